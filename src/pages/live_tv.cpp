#include "pages/live_tv.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "pages/categories.hpp"
#include "pages/channel_panel.hpp"
#include "pages/list_parts.hpp"
#include "providers/guide_ops.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr ImU32 kRecordingRed = IM_COL32(229, 72, 72, 255);
constexpr ImU32 kGrey = IM_COL32(170, 170, 170, 255);

void write_channel_row_text(std::string& text, const Channel& channel, bool recording) {
    text.assign(recording ? "● " : "");
    if (channel.number) {
        char number[16];
        const auto [end, error] = std::to_chars(number, number + sizeof number, *channel.number);
        text.append(number, error == std::errc{} ? end : number).append("  ");
    }
    text.append(channel.name);
}

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The row fonts, looked up once per list rather than twice per row.
struct RowLook {
    ImFont* name = nullptr;
    ImFont* note = nullptr;
};

RowLook row_look() {
    return {toolkit::font(toolkit::kProportional, 14.0f), toolkit::font(toolkit::kProportional, 12.0f)};
}

void channel_row(const RowLook& look, const Channel& channel, bool recording, const Programme* on_now,
                 std::optional<std::uint64_t>& selected_channel, std::optional<PlayRequest>& play_request) {
    // One buffer for every row's texts: the rows in view change each frame, their texts rarely.
    static std::string text;
    toolkit::CentredRow row(kRowHeight);
    row.next(kRowHeight);
    ImGui::PushFont(look.name);
    if (recording) ImGui::PushStyleColor(ImGuiCol_Text, kRecordingRed);
    bool double_clicked = false;
    write_channel_row_text(text, channel, recording);
    if (selectable_label(text, selected_channel == channel.id, kRowHeight, &double_clicked)) {
        selected_channel = channel.id;
        if (double_clicked) play_request = PlayRequest{channel.stream_url, channel.name};
    }
    if (recording) ImGui::PopStyleColor();
    ImGui::PopFont();
    if (on_now) {
        ImGui::PushFont(look.note);
        row.next(toolkit::CentredRow::text_height());
        ImGui::PushStyleColor(ImGuiCol_Text, kGrey);
        text.assign("Now: ").append(on_now->title);
        toolkit::one_line_label(text);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
}

void live_channel_list(float width, float height, App& app, std::size_t channel_count,
                       const std::vector<std::uint64_t>& recording_ids, std::optional<PlayRequest>& play_request) {
    if (channel_count == 0) {
        grey_text("No channels yet. Add a provider first.");
        if (styled_button("  Go to Providers  ")) app.page = Page::Providers;
        return;
    }
    const std::vector<Channel>& channels = app.library.channels;
    const std::vector<std::size_t>& rows = app.live_list_cache.rows;
    std::optional<std::uint64_t> selected = app.selected_channel;
    const std::int64_t now = unix_now();
    const RowLook look = row_look();
    const auto draw_rows = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const std::size_t at = rows[i];
            if (at >= channels.size()) {  // rows of a list that changed without a save
                ImGui::Dummy(ImVec2(0.0f, kRowHeight));
                continue;
            }
            const Channel& channel = channels[at];
            const bool recording =
                std::find(recording_ids.begin(), recording_ids.end(), channel.id) != recording_ids.end();
            const NowNextRef on = now_next_ref(app.guide_index, app.guide, app.guide_overlaps, channel.id, now);
            RecordId id(channel.id);
            channel_row(look, channel, recording, on.now, selected, play_request);
        }
    };
    virtual_list("live_channel_rows", width, height, rows.size(), kRowPitch,
                 list_filter_text(app.live_filter, app.live_search), draw_rows);
    app.selected_channel = selected;
}

}  // namespace

void live_tv_page(float available_height, App& app, std::size_t channel_count, std::size_t row_count,
                  const std::vector<std::uint64_t>& recording_ids, std::optional<PlayRequest>& play_request) {
    live_category_column(available_height, app);
    ImGui::SameLine();
    // Measured after the category column and SameLine, so it is the room still free. Of 1,000 the
    // list takes 660; of 600 it takes the minimum of 300, as 260 would be too narrow.
    const float width = list_column_width(ImGui::GetContentRegionAvail().x, 340.0f, 300.0f);
    live_channel_column(width, available_height, app, channel_count, row_count, recording_ids, play_request);
    ImGui::SameLine();
    live_panel_column(available_height, app);
}

void live_category_column(float available_height, App& app) {
    category_column("live_categories", available_height, app.library.categories, ContentKind::Live, app.live_filter);
}

void live_channel_column(float width, float available_height, App& app, std::size_t channel_count,
                         std::size_t row_count, const std::vector<std::uint64_t>& recording_ids,
                         std::optional<PlayRequest>& play_request) {
    // Both functions run inside this call, so capturing the parameters by reference is sound.
    list_column(
        "live_list", width, available_height,
        [&] { live_search_row(app.live_search, channel_count, row_count); },
        [&](float list_width, float list_height) {
            live_channel_list(list_width, list_height, app, channel_count, recording_ids, play_request);
        });
}

void live_search_row(std::string& live_search, std::size_t channel_count, std::size_t row_count) {
    const std::string counter = live_counter_text(channel_count, row_count);
    const float column_width = ImGui::GetContentRegionAvail().x;
    const float others = ImGui::CalcTextSize("Search:").x + ImGui::CalcTextSize(counter.c_str()).x +
                         2.0f * ImGui::GetStyle().ItemSpacing.x;
    // When even the narrowest box leaves no room for the counter, it goes on a line of its own.
    const bool one_line = column_width - others >= 120.0f;
    {
        toolkit::CentredRow row(ImGui::GetFrameHeight());
        row.next(toolkit::CentredRow::text_height());
        ImGui::TextUnformatted("Search:");
        row.next(ImGui::GetFrameHeight());
        const float label_width = ImGui::CalcTextSize("Search:").x + ImGui::GetStyle().ItemSpacing.x;
        ImGui::SetNextItemWidth(one_line ? live_search_box_width(column_width, others)
                                         : std::clamp(column_width - label_width, 120.0f, 220.0f));
        ImGui::InputTextWithHint("##live_search", "channel name", &live_search);
        toolkit::label_last_item("live search box");
        if (one_line) {
            row.next(toolkit::CentredRow::text_height());
            grey_text(counter);
        }
    }
    if (!one_line) grey_text(counter);
}

float live_search_box_width(float column_width, float others_width) {
    // With 250 for the others, a column of 600 gives 220, 400 gives 150, and 300 gives 120, where
    // the counter no longer fits and is cut at the column's edge.
    return std::clamp(column_width - others_width, 120.0f, 220.0f);
}

void live_channel_row(const Channel& channel, bool recording, const Programme* on_now,
                      std::optional<std::uint64_t>& selected_channel, std::optional<PlayRequest>& play_request) {
    channel_row(row_look(), channel, recording, on_now, selected_channel, play_request);
}

std::string live_counter_text(std::size_t channel_count, std::size_t row_count) {
    // The placeholders are filled in order, so the total is passed twice: 35 rows of 1200 channels
    // read "Channels: 1200   Showing: 35 of 1200".
    return fill("Channels: {}   Showing: {} of {}", channel_count, row_count, channel_count);
}

std::string live_channel_row_text(const Channel& channel, bool recording) {
    std::string text;
    write_channel_row_text(text, channel, recording);
    return text;
}

}  // namespace morvane
