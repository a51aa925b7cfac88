/*
 * Draws the parts of the dashboard: stat cards, quick actions, the favourite and now-on-TV
 * columns, and the line of upcoming timers. Clicks are not acted on here but written to the
 * caller's page, play request or channel selection. Both columns go through list_column and
 * list_frame, which draw just the rows in view. dashboard_channel_lists keeps the now-on-TV rows
 * in the App's dashboard cache and rebuilds them when the list, the second or the time zone
 * changes; the row texts are made later, when a row is first drawn. Those rows point into the
 * channel list and the guide, so both must outlive them.
 */
#include "pages/dashboard.hpp"

#include <algorithm>
#include <chrono>
#include <functional>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "pages/list_parts.hpp"
#include "pages/record_id.hpp"
#include "platform/local_zone.hpp"
#include "providers/guide_ops.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr float kListHeight = 240.0f;  // inside the frame

void dashboard_stat_card_text(std::string_view caption, std::size_t count) {
    // With no vertical spacing the count sits directly under its caption; the horizontal spacing
    // keeps the theme's value.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 12.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kGreyText));
    ImGui::TextUnformatted(caption.data(), caption.data() + caption.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    bold_text(std::to_string(count), 26.0f);
    ImGui::PopStyleVar();
}

void dashboard_stat_card(std::string_view caption, std::size_t count, float card_width) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(48, 48, 48, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18.0f, 16.0f));
    // The child window's id comes from the caption, so cards drawn in the same window need
    // different captions.
    const std::string id = fill("##card{}", caption);
    // The height of 90 is 58 for the text plus 32 for the padding of 16 above and below. A child
    // without a border ignores WindowPadding unless AlwaysUseWindowPadding is set.
    const bool open = ImGui::BeginChild(id.c_str(), ImVec2(card_width, 58.0f + 32.0f), false,
                                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoScrollWithMouse);
    // BeginChild has already taken up these styles, so they are popped before the text is drawn
    // and do not reach anything inside the card. The 3 must equal the number of style variables
    // pushed above.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    if (open) dashboard_stat_card_text(caption, count);
    // EndChild is due even when BeginChild returned false, so it stands outside the test.
    ImGui::EndChild();
}

// The frame is 18 taller than the list area in it: 240 + 18 = 258.
constexpr float kListFrameHeight = kListHeight + 18.0f;

// A column `width` wide: its heading, then its list.
void list_column(const char* id, std::string_view heading, float width, const std::function<void()>& list) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // Room for the heading, one item spacing and the frame. With a spacing of 4 and a heading font
    // of 21 that makes 258 + 4 + 21 = 283. The font named here must be the one section_heading
    // uses, or the list is cut off or leaves a gap.
    const float height = kListFrameHeight + ImGui::GetStyle().ItemSpacing.y + toolkit::font("bold", 21.0f)->FontSize;
    const bool open = ImGui::BeginChild(id, ImVec2(width, height), false,
                                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoScrollWithMouse);
    // Popped before the content is drawn, so the zero padding applies to the column itself and the
    // framed list inside gets the theme's padding back.
    ImGui::PopStyleVar();
    if (open) {
        section_heading(heading);
        list();
    }
    ImGui::EndChild();
}

// The frame holding a scroll area of `count` rows of which only those in view are drawn.
void list_frame(std::size_t count, const std::function<void(std::size_t)>& row) {
    framed_panel("list", [&] {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(count));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) row(static_cast<std::size_t>(i));
        }
    }, kListFrameHeight);
}

}  // namespace

void dashboard_stat_cards(float gap, const std::array<std::pair<std::string_view, std::size_t>, 4>& cards,
                          float card_width) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // SameLine joins a card to the one before it, so the first card goes without.
        if (i > 0) ImGui::SameLine(0.0f, gap);
        dashboard_stat_card(cards[i].first, cards[i].second, card_width);
    }
}

void dashboard_quick_actions(Page& page) {
    // A row too wide for the page goes on over as many lines as it needs.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    bool first = true;
    for (const auto& [label, target] : kQuickActions) {
        const std::string text = fill("     {}     ", label);
        ImGui::PushFont(toolkit::font(toolkit::kProportional, 13.0f));
        // The width has to be known before the button is drawn, so it is worked out from the
        // padded text in the 13 point font plus the frame padding on both sides. It must agree
        // with what styled_button draws, or the line breaks come at the wrong place.
        const float width = ImGui::CalcTextSize(text.c_str()).x + 2.0f * style.FramePadding.x;
        ImGui::PopFont();
        // GetItemRectMax still refers to the previous button here. If that one ends at 500, with a
        // spacing of 8 and a width of 120, the next button stays on the line when the right edge
        // is at 628 or beyond; otherwise it starts a new line.
        if (!first && ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right) ImGui::SameLine();
        first = false;
        if (styled_button(text)) page = target;
        toolkit::label_last_item(fill("Quick action: {}", label));
    }
}

// Channels with nothing on at this moment are left out, so a row's position is not the channel's
// position. The rows hold pointers and not copies, and become invalid when the channels or the
// guide's programmes are moved or replaced.
std::vector<NowOnTvRow> now_on_tv_rows(const std::vector<Channel>& channels, const GuideIndex& guide_index,
                                       const Guide& guide, GuideOverlaps& guide_overlaps, std::int64_t now) {
    std::vector<NowOnTvRow> rows;
    for (const Channel& channel : channels) {
        if (const Programme* on = now_next_ref(guide_index, guide, guide_overlaps, channel.id, now).now) {
            rows.push_back({&channel, on});
        }
    }
    return rows;
}

std::string now_on_tv_text(const Channel& channel, const Programme& programme) {
    return fill("{}  —  {}  ({}–{})", channel.name, programme.title,
                format_local(local_from_unix(programme.start), "%H:%M"),
                format_local(local_from_unix(programme.stop), "%H:%M"));
}

void favorite_channel_rows(const std::vector<Channel>& favorite_channels, std::size_t i,
                           std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& channel_select) {
    const Channel& channel = favorite_channels[i];
    // The id scope keeps two channels of the same name apart; the pop at the end must be reached
    // on each path.
    push_record_id(channel.id);
    bool double_clicked = false;
    const bool clicked = selectable_label(channel.name, false, 0.0f, &double_clicked);
    // The double click is tested first, so a frame that reports both a click and a double click
    // starts playback and leaves the selection alone.
    if (double_clicked) {
        play_request = PlayRequest{channel.stream_url, channel.name};
    } else if (clicked) {
        channel_select = channel.id;
    }
    ImGui::PopID();
}

void favorite_channels_list(const std::vector<Channel>& favorite_channels, std::optional<PlayRequest>& play_request,
                            std::optional<std::uint64_t>& channel_select) {
    list_frame(favorite_channels.size(),
               [&](std::size_t i) { favorite_channel_rows(favorite_channels, i, play_request, channel_select); });
}

void favorite_channels_column(float column_width, const std::vector<Channel>& favorite_channels,
                              std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& channel_select) {
    list_column("favorite_channels_column", "Favorite Channels", column_width,
                [&] { favorite_channels_list(favorite_channels, play_request, channel_select); });
}

// texts is an optional store parallel to on_now. Where it is null or too short for a row, that
// row's text is built for this frame and then dropped.
void now_on_tv_list(const std::vector<NowOnTvRow>& on_now, std::optional<std::uint64_t>& channel_select,
                    std::vector<std::string>* texts) {
    list_frame(on_now.size(), [&](std::size_t i) {
        const NowOnTvRow& row = on_now[i];
        push_record_id(row.channel->id);
        std::string made;
        std::string& text = texts && i < texts->size() ? (*texts)[i] : made;
        // An empty text means not made yet. Writing through the reference fills the store in
        // place, so a row is formatted when it first comes into view and reused in later frames.
        if (text.empty()) text = now_on_tv_text(*row.channel, *row.programme);
        if (selectable_label(text, false)) channel_select = row.channel->id;
        ImGui::PopID();
    });
}

void now_on_tv_column(float column_width, const std::vector<NowOnTvRow>& on_now,
                      std::optional<std::uint64_t>& channel_select, std::vector<std::string>* texts) {
    list_column("now_on_tv_column", "Now on TV", column_width,
                [&] { now_on_tv_list(on_now, channel_select, texts); });
}

void dashboard_channel_lists(float column_width, const std::vector<Channel>& favorite_channels,
                             const std::vector<Channel>& first_mapped, std::optional<PlayRequest>& play_request,
                             std::optional<std::uint64_t>& channel_select, App& app) {
    favorite_channels_column(column_width, favorite_channels, play_request, channel_select);
    // The two columns stand 8 apart on top of the theme's spacing.
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 8.0f);
    const std::int64_t now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
                                 .time_since_epoch()
                                 .count();
    // Without favourites the second column falls back to first_mapped, while the first column is
    // still drawn, with no rows. This has to be a reference, because its address is part of the
    // cache test below.
    const std::vector<Channel>& shown = favorite_channels.empty() ? first_mapped : favorite_channels;
    DashboardCache::OnNow& on_now = app.dashboard_cache.on_now;
    const std::uint64_t zone = local_zone_stamp();
    // The time is in whole seconds, so frames within one second share the rows. The zone is
    // compared because the stored texts show local times.
    if (on_now.list != &shown || on_now.second != now || on_now.zone != zone) {
        on_now = {&shown, now, zone, now_on_tv_rows(shown, app.guide_index, app.guide, app.guide_overlaps, now), {}};
        // Gives each row an empty text, which now_on_tv_list fills on first drawing. The rebuild
        // above has dropped the old texts, so none can end up beside another programme.
        on_now.texts.resize(on_now.rows.size());
    }
    now_on_tv_column(column_width, on_now.rows, channel_select, &on_now.texts);
}

std::string upcoming_timers_line(const std::vector<std::string>& texts) {
    if (texts.empty()) return "none";
    std::string line;
    for (const std::string& text : texts) {
        // The separator depends on the line so far and not on the position, so empty texts at the
        // start add none: "", "A", "B" gives A and B with one separator between them.
        if (!line.empty()) line += "     •     ";
        line += text;
    }
    return line;
}

void dashboard_upcoming_timers(const std::vector<std::string>& texts) {
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
    ImGui::TextUnformatted("Upcoming timers:");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    // One line, whatever the channel names hold. It takes the page's width and no more, so a line
    // cut at the edge never widens the page area (which would then scroll sideways).
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const std::string line = toolkit::one_line_text(upcoming_timers_line(texts), width);
    // The position is read before Dummy moves the cursor on. Dummy reserves the space in the
    // layout, and AddText then paints there without taking part in the layout itself.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, ImGui::GetTextLineHeight()));
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(toolkit::to_imgui(toolkit::kGreyText)), line.data(),
                                        line.data() + line.size());
}

}  // namespace morvane
