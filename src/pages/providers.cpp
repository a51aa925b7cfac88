#include "pages/providers.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "common/unicode.hpp"
#include "model/ids.hpp"
#include "model/local_time.hpp"
#include "pages/form_grid.hpp"
#include "providers/jobs.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text_fit.hpp"
#include "toolkit/text.hpp"

namespace morvane {
namespace {

constexpr float left_column_width = 470.0f;
constexpr float column_gap = 6.0f;
constexpr float button_height = 34.0f;
// Below the body: the item gap after the columns, 14, the 1-point line and its gap, 14 and the
// 34-high help links.
constexpr float footer_height = 6.0f + 14.0f + 1.0f + 6.0f + 14.0f + button_height;
// A card's name and status text wrap short of the buttons, never narrower than this.
constexpr float card_text_min_width = 150.0f;

// A column in the page's frame look, as high as its content (at most `max_height`; beyond, it scrolls).
void column_frame(const char* id, float width, float max_height, const std::function<void()>& body) {
    // Two colours and three style variables are pushed here, and the counts in the pops below must
    // match. They stay pushed while the body is drawn.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(31, 31, 31, 255));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(180, 180, 180, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    toolkit::fit_scroll_area(id, max_height, body, true, width);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

// The lines a text takes wrapped at `width`, at a size, as the card draws it: a name of any
// length is cut to a few lines first.
float wrapped_lines(const std::string& text, float size, float width) {
    ImFont* font = toolkit::font(toolkit::kProportional, size);
    const std::string cut = toolkit::lines_that_fit(text, width, width, toolkit::kTitleLines, font, font->FontSize);
    const ImVec2 extent = font->CalcTextSizeA(font->FontSize, FLT_MAX, width, cut.c_str());
    return std::max(std::round(extent.y / font->FontSize), 1.0f);
}

// The card's two texts, each wrapped at `width`, with the gap between them: as high as a 15-point
// and a 12-point line while they fit on one line each.
float provider_status_height(const std::string& name, const std::string& status, float width) {
    return 15.0f * wrapped_lines(name, 15.0f, width) + ImGui::GetStyle().ItemSpacing.y +
           12.0f * wrapped_lines(status, 12.0f, width);
}

void boxed(const char* id, const char* name, std::string& text, float width, const char* hint, bool password = false) {
    ImGui::SetNextItemWidth(width);
    // A null hint becomes an empty string because ImGui expects a real one.
    ImGui::InputTextWithHint(id, hint ? hint : "", &text, password ? ImGuiInputTextFlags_Password : 0);
    toolkit::label_last_item(name);
}

// For rows that hold both a text box and a button: the taller of the two decides, so neither is
// cut when the font size changes.
float row_height_with_button() { return std::max(ImGui::GetFrameHeight(), button_height); }

// Overwrites whatever the slot held. The job is taken by value and moved in, so it must own all it
// needs after the frame ends.
void start_provider_job(std::optional<PendingJob>& pending_job, const char* text, JobFn job) {
    pending_job = PendingJob{text, std::move(job)};
}

}  // namespace

// --- decisions ---

Provider provider_from_form(const ProviderForm& form) {
    Provider p;
    // The form knows only two kinds, so a Stalker provider never comes from here. The fields of
    // both kinds are copied whichever is chosen.
    p.kind = form.xtream ? ProviderKind::Xtream : ProviderKind::M3u;
    p.base_url = trim_copy(form.server);
    p.username = trim_copy(form.username);
    p.password = form.password;
    p.playlist_url = trim_copy(form.playlist);
    p.epg_url = trim_copy(form.guide);
    p.name = trim_copy(form.name);
    // Uses the trimmed address, so a name of blanks counts as missing too. With Xtream and no
    // server the name stays empty, which import_check then rejects for the missing server.
    if (p.name.empty()) p.name = form.xtream ? p.base_url : "Playlist";
    p.enabled = true;
    return p;
}

Result<Provider> import_check(const ProviderForm& form) {
    Provider p = provider_from_form(form);
    if (p.kind == ProviderKind::Xtream) {
        // Tests the trimmed texts, so a server or username of blanks is refused. The password is
        // not trimmed, so one made of spaces passes.
        if (p.base_url.empty() || p.username.empty() || p.password.empty())
            return make_error("Enter the server, username and password.");
    } else if (p.playlist_url.empty()) {
        return make_error("Enter a playlist address or choose a file.");
    }
    return p;
}

Result<std::string> guide_import_check(const ProviderForm& form) {
    std::string address = trim_copy(form.guide);
    if (address.empty()) return make_error("Enter a guide address or choose a file.");
    return address;
}

std::string_view provider_kind_name(ProviderKind kind) {
    switch (kind) {
        case ProviderKind::Xtream:
            return "Xtream Codes";
        case ProviderKind::Stalker:
            return "Stalker portal";
        case ProviderKind::M3u:
            // Leaves the switch for the shared return, which also gives a value outside the enum a
            // text. Without a default case, a compiler can still warn when a new kind is not
            // handled.
            break;
    }
    return "M3U playlist";
}

std::string provider_status_text(const Provider& provider, std::size_t channel_count) {
    std::string last_update = "never";
    if (provider.last_sync) {
        // Rounded down to whole seconds, the unit the local time conversion is given. A provider
        // that was never synced skips this and keeps "never".
        const auto seconds = std::chrono::floor<std::chrono::seconds>(*provider.last_sync).time_since_epoch().count();
        last_update = format_local(local_from_unix(seconds), "%Y-%m-%d %H:%M");
    }
    return fill("{}  •  {} channels  •  last update {}", provider_kind_name(provider.kind), channel_count,
                last_update);
}

const std::unordered_map<std::uint64_t, std::size_t>& provider_channel_counts(App& app) {
    ProviderChannelCounts& cache = app.provider_counts;
    // Compares for any difference, not just a higher number. The map is refilled in place inside
    // app, so iterators into it must not be kept across a call that may count again. A provider
    // without channels gets no entry, and readers must take that as 0.
    if (cache.generation != app.guide_generation) {
        cache.counts.clear();
        for (const Channel& c : app.library.channels) ++cache.counts[c.provider_id];
        cache.generation = app.guide_generation;
    }
    return cache.counts;
}

// --- the page ---

void providers_page(App& app, bool busy, std::optional<PendingJob>& pending_job) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float max_height = std::max(available.y - footer_height, 300.0f + 16.0f);
    column_frame("add_provider", left_column_width, max_height,
                 [&] { add_provider_column(app, busy, pending_job); });
    ImGui::SameLine(0.0f, column_gap);
    const float right_width = std::max(ImGui::GetContentRegionAvail().x, kProviderListMinWidth);
    column_frame("provider_list", right_width, max_height,
                 [&] { provider_list(right_width, app, busy, pending_job); });
}

void add_provider_column(App& app, bool busy, std::optional<PendingJob>& pending_job) {
    ProviderForm& form = app.provider_form;
    section_heading("Add a provider");
    // Drawn before the fields, so a change of kind swaps the fields in the same frame.
    provider_kind_choice(form);
    provider_form_fields(app);
    vertical_space(6.0f);
    provider_form_actions(app, busy, pending_job);
    // Comes after the form's buttons, so a failed import check shows at once. One from the
    // guide-only form further down shows on the next frame.
    if (!form.message.empty()) {
        ImGui::PushTextWrapPos(0.0f);  // job errors can be long: they wrap inside the column
        grey_text(form.message);
        ImGui::PopTextWrapPos();
    }
    vertical_space(12.0f);
    ImGui::Separator();
    section_heading("Import a guide only");
    guide_only_form(app, busy, pending_job);
}

void provider_kind_choice(ProviderForm& form) {
    // A ring round each circle: the unchosen one is as dark as the column otherwise.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(150, 150, 150, 255));
    // Only the flag changes; texts typed for the other kind stay in the form and return when the
    // user switches back.
    if (ImGui::RadioButton("M3U playlist", !form.xtream)) form.xtream = false;
    ImGui::SameLine();
    if (ImGui::RadioButton("Xtream Codes", form.xtream)) form.xtream = true;
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

void provider_form_fields(App& app) {
    ProviderForm& form = app.provider_form;
    // All six labels are passed for either kind, though Xtream draws five of the rows and M3U
    // three.
    FormGrid grid({"Name", "Server", "Username", "Password", "Playlist", "Guide (optional)"}, 10.0f, 8.0f);
    const float box = ImGui::GetFrameHeight();
    grid.row("Name", box, box, [&] { boxed("##name", "Name box", form.name, 300.0f, "My TV"); });
    if (form.xtream) {
        grid.row("Server", box, box, [&] { boxed("##server", "Server box", form.server, 300.0f, "http://server:port"); });
        grid.row("Username", box, box, [&] { boxed("##username", "Username box", form.username, 300.0f, nullptr); });
        grid.row("Password", box, box,
                 [&] { boxed("##password", "Password box", form.password, 300.0f, nullptr, true); });
    } else {
        const float row = row_height_with_button();
        grid.row("Playlist", row, row, [&] { playlist_field(app); });
    }
    grid.row("Guide (optional)", box, box,
             [&] { boxed("##guide", "Guide box", form.guide, 300.0f, "XMLTV address, .xml or .xml.gz"); });
}

void playlist_field(App& app) {
    toolkit::CentredRow row(row_height_with_button());
    row.next(ImGui::GetFrameHeight());
    boxed("##playlist", "Playlist box", app.provider_form.playlist, 220.0f, "http://… or a file");
    row.next(button_height);
    // The part after ## is not shown but counts towards the button's identity, which keeps it
    // apart from the guide form's Browse.
    if (styled_button(" Browse ##playlist")) open_chooser(app, ChooserTarget::Playlist);
}

void provider_form_actions(App& app, bool busy, std::optional<PendingJob>& pending_job) {
    toolkit::CentredRow row(button_height);
    row.next(button_height);
    // The group makes the one or two buttons a single item of the row, so one next() is enough for
    // both kinds.
    ImGui::BeginGroup();
    ImGui::BeginDisabled(busy);
    provider_form_buttons(app, pending_job);
    ImGui::EndDisabled();
    ImGui::EndGroup();
    // The parameter disables the buttons, while app.busy holds the progress text and decides
    // whether the spinner shows.
    if (app.busy) {
        row.next(toolkit::CentredRow::text_height());
        toolkit::spinner();
        row.next(toolkit::CentredRow::text_height());
        ImGui::TextUnformatted(app.busy->c_str());
    }
}

void provider_form_buttons(App& app, std::optional<PendingJob>& pending_job) {
    ProviderForm& form = app.provider_form;
    if (form.xtream) {
        if (styled_button(" Test login ")) {
            // Needs no library id, so testing a login uses none up.
            start_provider_job(pending_job, "Testing login…", test_login_job(provider_from_form(form)));
        }
        ImGui::SameLine();
    }
    if (styled_button(" Import ")) {
        Result<Provider> checked = import_check(form);
        if (!checked) {
            form.message = checked.error();
            // Leaving early is fine here because provider_form_actions closes the disabled block
            // and the group. An id is taken only after this check, so a rejected form costs none.
            return;
        }
        const std::optional<std::uint64_t> id = take_next_id(app.library.next_id);
        if (!id) {
            form.message = "Could not import: the library has no ids left.";
            return;
        }
        Provider provider = std::move(checked).value();
        provider.id = *id;  // used up now, even when the import fails later
        start_provider_job(pending_job, "Importing…", import_provider_job(std::move(provider)));
    }
}

void guide_only_form(App& app, bool busy, std::optional<PendingJob>& pending_job) {
    toolkit::CentredRow row(row_height_with_button());
    row.next(ImGui::GetFrameHeight());
    // Edits the same text as the guide field of the form above, so typing in one box changes both.
    boxed("##guide_only", "Guide only box", app.provider_form.guide, 250.0f, "XMLTV address or file");
    row.next(button_height);
    if (styled_button(" Browse ##guide")) open_chooser(app, ChooserTarget::Guide);
    // Two buttons on the page read Browse, so this one gets its own name. The call must directly
    // follow the button it names.
    toolkit::label_last_item("Guide Browse");
    row.next(button_height);
    guide_import_button(app.provider_form, busy, pending_job);
}

void guide_import_button(ProviderForm& form, bool busy, std::optional<PendingJob>& pending_job) {
    ImGui::BeginDisabled(busy);
    if (styled_button(" Import guide ")) {
        // Both outcomes run on to EndDisabled below; a return inside this block would leave
        // ImGui's disabled state open.
        Result<std::string> address = guide_import_check(form);
        if (!address) {
            form.message = address.error();
        } else {
            start_provider_job(pending_job, "Importing guide…", import_guide_job(std::move(address).value()));
        }
    }
    ImGui::EndDisabled();
}

void provider_list(float width, App& app, bool busy, std::optional<PendingJob>& pending_job) {
    const float top = ImGui::GetCursorPosY();
    section_heading("Your providers");
    std::optional<std::uint64_t> delete_request;
    if (app.library.providers.empty()) {
        grey_text("None yet.");
    } else {
        const auto& counts = provider_channel_counts(app);
        for (const Provider& provider : app.library.providers) {
            const auto count = counts.find(provider.id);
            // Each card repeats the labels Refresh and Delete, so the provider's id is what tells
            // their buttons apart.
            ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(provider.id)));
            provider_card(provider, count == counts.end() ? 0 : count->second, busy, pending_job, delete_request);
            ImGui::PopID();
            ImGui::Separator();
        }
    }
    // The content is at least 300 high, and as wide as the column inside its frame.
    const float used = ImGui::GetCursorPosY() - top;
    // The 18 is the frame's padding and border on both sides, 2 × (8 + 1). A width of 500 gives
    // 482, and with 120 already used the spacer is 180 high; longer lists get no extra height.
    ImGui::Dummy(ImVec2(std::max(width - 18.0f, 0.0f), std::max(300.0f - used, 0.0f)));
    // Only now that no card is drawn from the list any more.
    if (delete_request) delete_provider(app, *delete_request);
}

void provider_card(const Provider& provider, std::size_t channel_count, bool busy,
                   std::optional<PendingJob>& pending_job, std::optional<std::uint64_t>& delete_request) {
    // The texts wrap short of the two buttons, so a long name never pushes them out of the column.
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 13.0f));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttons = ImGui::CalcTextSize(" Refresh ").x + ImGui::CalcTextSize(" Delete ").x +
                          4.0f * style.FramePadding.x + 2.0f * style.ItemSpacing.x;
    ImGui::PopFont();
    const float text_width = std::max(ImGui::GetContentRegionAvail().x - buttons, card_text_min_width);
    const std::string status = provider_status_text(provider, channel_count);
    const float status_height = provider_status_height(provider.name, status, text_width);
    toolkit::CentredRow row(std::max(status_height, button_height));
    row.next(status_height);
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
    provider_status_line(provider, channel_count);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    row.next(button_height);
    refresh_provider_button(provider, busy, pending_job);
    row.next(button_height);
    if (styled_button(" Delete ")) delete_request = provider.id;
}

void provider_status_line(const Provider& provider, std::size_t channel_count) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 15.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
    toolkit::bounded_text(provider.name, toolkit::kTitleLines);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 12.0f));
    grey_text(provider_status_text(provider, channel_count));
    ImGui::PopFont();
}

void refresh_provider_button(const Provider& provider, bool busy, std::optional<PendingJob>& pending_job) {
    // The provider already has its id, so unlike a first import this takes no new one from the
    // library.
    ImGui::BeginDisabled(busy);
    // The job owns a whole copy (plain password included): later changes do not reach it.
    if (styled_button(" Refresh ")) start_provider_job(pending_job, "Refreshing…", import_provider_job(provider));
    ImGui::EndDisabled();
}

void provider_help_links(std::optional<std::string>& web_link) {
    // Half of the space beyond 234 goes in front: 1034 available gives 400. In a narrower window
    // it stays at 0, so the links never move left of the margin.
    const float leading = std::max((ImGui::GetContentRegionAvail().x - 234.0f) * 0.5f, 0.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + leading);
    if (action_button("Free M3U List", 114.0f, button_height)) web_link = free_m3u_list_address;
    ImGui::SameLine(0.0f, 2.0f);
    if (action_button("Free EPG List", 110.0f, button_height)) web_link = free_epg_list_address;
}

}  // namespace morvane
