#include "pages/timers.hpp"
// The Timers page body and its left column, the New timer form.

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <utility>

#include "app/name_cache.hpp"
#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "pages/settings.hpp"
#include "pages/timer_labels.hpp"
#include "recorder/timer_form.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/date_picker.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

using namespace timer_labels;

// A number field that keeps its value in range, also a typed one.
bool number_field(const char* id, float width, std::uint32_t& value, std::uint32_t min, std::uint32_t max,
                  const char* format) {
    ImGui::SetNextItemWidth(width);
    // The speed of 0.25 means about four pixels of dragging for each step of one.
    const bool changed = ImGui::DragScalar(id, ImGuiDataType_U32, &value, 0.25f, &min, &max, format,
                                           ImGuiSliderFlags_AlwaysClamp);
    // AlwaysClamp acts only on an edit. This also pulls in a value set elsewhere, so a minute of
    // 75 becomes 59, and `changed` does not report that.
    value = std::clamp(value, min, max);
    // Every id passed in must therefore begin with "##"; a shorter string would be read past its
    // end.
    toolkit::label_last_item(id + 2);  // without the "##"
    return changed;
}

void channel_picker(App& app) {
    TimerForm& form = app.timer_form;
    const ChannelPickerCache& cache = refresh_timer_picker(app);
    const float line = ImGui::GetTextLineHeight();
    const float pitch = line + ImGui::GetStyle().ItemSpacing.y;
    const bool no_channels = app.library.channels.empty();
    const std::size_t count = no_channels ? 1 : cache.rows.size() + (cache.more ? 1 : 0);
    // Rows are one text line each, so the list's height is known before it is drawn.
    const float content = std::max(static_cast<float>(count) * pitch - ImGui::GetStyle().ItemSpacing.y, line);
    const float list_height = std::min(content, 150.0f);
    constexpr float margin = 4.0f, list_width = 352.0f;

    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(
        at, ImVec2(at.x + list_width + 2 * margin, at.y + list_height + 2 * margin), IM_COL32(26, 26, 26, 255));
    ImGui::SetCursorScreenPos(ImVec2(at.x + margin, at.y + margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    toolkit::scroll_home_on_change("timer_channel_picker", form.channel_search, false, true);
    const bool open = ImGui::BeginChild("timer_channel_picker", ImVec2(list_width, list_height), false);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    if (open) {
        if (no_channels) {
            grey_label("No channels yet — add a provider first.");
        } else {
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(count), pitch);
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    const auto index = static_cast<std::size_t>(i);
                    if (index == cache.rows.size()) {
                        grey_label("…keep typing to narrow the list");
                        continue;
                    }
                    const std::size_t position = cache.rows[index];
                    if (position >= app.library.channels.size()) continue;
                    const Channel& channel = app.library.channels[position];
                    const std::string id = std::to_string(channel.id);
                    ImGui::PushID(id.c_str());
                    const ImVec2 row = ImGui::GetCursorScreenPos();
                    // The name is drawn as text, not as the label, so "##" in a name cannot hide it.
                    if (ImGui::Selectable("##pick", form.channel == channel.id, 0, ImVec2(0.0f, line))) {
                        form.channel = channel.id;
                    }
                    ImDrawList* draw = ImGui::GetWindowDrawList();
                    const std::string name = toolkit::one_line_text(channel.name, draw->GetClipRectMax().x - row.x);
                    draw->AddText(row, ImGui::GetColorU32(ImGuiCol_Text), name.data(), name.data() + name.size());
                    ImGui::PopID();
                }
            }
        }
    }
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(ImVec2(list_width + 2 * margin, list_height + 2 * margin));
}

// One line of a fixed height whatever is chosen, so that a pick never moves the picker and the
// controls below it: a name too long for the column ends in an ellipsis and shows whole on hover.
void chosen_channel_line(const App& app) {
    const TimerForm& form = app.timer_form;
    const Channel* channel = form.channel ? channel_by_id(app.library, app.names, *form.channel) : nullptr;
    ImFont* chosen_font = toolkit::font(toolkit::kProportional, 15.0f);
    const float height = std::max(chosen_font->FontSize, ImGui::GetTextLineHeight());
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (!channel) {
        grey_label("No channel chosen yet");
    } else if (const std::string line = toolkit::one_line_text(fill("✔ {}", channel->name), width, chosen_font,
                                                                chosen_font->FontSize);
               chosen_font->CalcTextSizeA(chosen_font->FontSize, FLT_MAX, 0.0f, line.c_str()).x <= width) {
        label(line, kGreen, 15.0f);
    } else {
        // Cut first to what the column shows, so a name of any length costs what is drawn.
        ImGui::PushFont(chosen_font);
        ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(kGreen));
        ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), at, ImVec2(at.x + width, at.y + height), at.x + width,
                                  at.x + width, line.data(), line.data() + line.size(), nullptr);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::Dummy(ImVec2(width, height));
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
            toolkit::bounded_text(channel->name, toolkit::kTitleLines);
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(ImVec2(0.0f, height));
}

void text_box(const char* id, const char* hint, std::string& text) {
    ImGui::SetNextItemWidth(360.0f);
    ImGui::InputTextWithHint(id, hint, &text);
    toolkit::label_last_item(id + 2);
}

void timer_start_row(TimerForm& form) {
    toolkit::CentredRow row(34.0f);
    const float field = ImGui::GetFrameHeight();
    // Each `next` call takes the height of the item drawn right after it, so the two must stay
    // paired.
    row.next(field);
    toolkit::date_picker_button("timer_date", form.date);
    row.next(toolkit::CentredRow::text_height());
    ImGui::TextUnformatted("at");
    row.next(field);
    number_field("##timer_hour", 36.0f, form.hour, 0, 23, kTwoDigitFormat);
    row.next(toolkit::CentredRow::text_height());
    ImGui::TextUnformatted(":");
    row.next(field);
    number_field("##timer_minute", 36.0f, form.minute, 0, 59, kTwoDigitFormat);
    row.next(34.0f);
    // The fields to the left are already drawn by now, so they show the new start from the next
    // frame.
    if (styled_button(" Now ")) set_timer_form_start(form, local_now());
}

void timer_length_row(TimerForm& form) {
    static constexpr std::array<std::pair<const char*, std::uint32_t>, 5> kLengths{{
        {"30 min", 30}, {"1 h", 60}, {"1½ h", 90}, {"2 h", 120}, {"3 h", 180}}};
    // A length of zero is ruled out, and 1440 minutes is one full day.
    number_field("##timer_length", 80.0f, form.minutes, 1, 1440, minutes_suffix);
    for (const auto& [text, minutes] : kLengths) {
        ImGui::SameLine();
        if (ImGui::SmallButton(text)) form.minutes = minutes;
    }
}

void repeat_choices(Repeat& repeat) {
    // A new Repeat value needs an entry here as well as a name in repeat_display_name, or it
    // cannot be chosen.
    for (Repeat choice : {Repeat::Once, Repeat::Daily, Repeat::Weekdays, Repeat::Weekly}) {
        const std::string text(repeat_display_name(choice));
        if (ImGui::Selectable(text.c_str(), choice == repeat) && choice != repeat) repeat = choice;
    }
}

void timer_repeat_row(TimerForm& form) {
    ImGui::AlignTextToFramePadding();
    strong_label("Repeat");
    ImGui::SameLine();
    // ImGui wants a null-terminated string, which a string_view does not promise, hence the copy.
    const std::string shown(repeat_display_name(form.repeat));
    ImGui::SetNextItemWidth(180.0f);
    if (ImGui::BeginCombo("##timer_repeat", shown.c_str())) {
        repeat_choices(form.repeat);
        ImGui::EndCombo();
    }
}

void timer_pad_row(TimerForm& form) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Start");
    ImGui::SameLine();
    number_field("##timer_pad_before", 70.0f, form.pad_before, 0, 60, minutes_suffix);
    ImGui::SameLine();
    ImGui::TextUnformatted("early, end");
    ImGui::SameLine();
    number_field("##timer_pad_after", 70.0f, form.pad_after, 0, 120, minutes_suffix);
    ImGui::SameLine();
    ImGui::TextUnformatted("late");
}

}  // namespace

void new_timer_form(App& app) {
    TimerForm& form = app.timer_form;
    // Long texts (a channel's name, add_timer's messages, the FFmpeg advice) wrap in the column.
    ImGui::PushTextWrapPos(0.0f);
    section_heading("New timer");
    vertical_space(6.0f);
    strong_label("Channel");
    chosen_channel_line(app);
    text_box("##timer_channel_search", "Type to find a channel…", form.channel_search);
    channel_picker(app);

    vertical_space(8.0f);
    strong_label("Title (optional)");
    text_box("##timer_title", "e.g. Evening news", form.title);

    vertical_space(8.0f);
    strong_label("Starts");
    timer_start_row(form);

    vertical_space(8.0f);
    strong_label("Length");
    timer_length_row(form);
    // Drawn after the start and length rows, so it reflects a change made in this same frame.
    if (const std::optional<std::string> end = timer_end_line(form)) grey_label(*end);

    vertical_space(8.0f);
    timer_repeat_row(form);
    timer_pad_row(form);

    vertical_space(10.0f);
    if (action_button("⏰  Add timer", 200.0f, 34.0f)) {
        Result<std::string> added = add_timer(form, app.library, *app.shared);
        // The flag is kept with the message because both are drawn in later frames too, until the
        // next press replaces them.
        form.message_ok = added.ok();
        if (added) {
            form.message = added.value();
            app.status = added.value();
            // Only the title is cleared here; after a failure it stays as well, so the entry can
            // be corrected and sent again.
            form.title.clear();
        } else {
            form.message = added.error();
        }
        toolkit::request_next_frame();  // the status bar was drawn before this button
    }
    if (!form.message.empty()) label(form.message, form.message_ok ? kGreen : kRed);

    vertical_space(8.0f);
    styled_label(ffmpeg_status_label());
    ImGui::PopTextWrapPos();
}

void timers_page(float available_height, App& app) {
    constexpr float left_width = 400.0f;
    const float content_height = std::max(available_height - 20.0f, 1.0f);
    // The frames fill the height; their content (height less margins and border) is never below H − 20.
    const float frame_height = std::max(available_height, content_height + 18.0f);
    framed_panel("timer_form_column", [&] {
        toolkit::fit_scroll_area("timer_form_scroll", ImGui::GetContentRegionAvail().y, [&] { new_timer_form(app); });
    }, frame_height, left_width);
    ImGui::SameLine(0.0f, 6.0f);
    framed_panel("timer_lists_column", [&] {
        // Long names and the table at its narrowest may need more than the column: it scrolls sideways.
        if (ImGui::BeginChild("timer_lists_scroll", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar))
            timer_lists(app);
        ImGui::EndChild();
    }, frame_height);
}

}  // namespace morvane
