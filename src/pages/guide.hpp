#pragma once
// The TV Guide's parts; the page router lays the page out around them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Earlier, Later, Now, the window line and the Find box.
void guide_toolbar(const GuideIndex& guide_index, std::chrono::sys_seconds& guide_view_start, std::string& guide_find, std::int64_t span_seconds);

// The notice shown while the guide index is empty.
void guide_empty_notice();

// The time ruler above the rows.
void guide_time_ruler(float total_width, std::int64_t span_seconds, float channel_column_width, std::chrono::sys_seconds window_start, float hour_width);

// The visible rows; a click on a programme fills programme_click.
void guide_rows(std::size_t first_row, std::size_t end_row, const std::vector<std::uint64_t>& channel_ids, App& app, float total_width, float channel_column_width, const std::vector<std::uint64_t>& recording_ids, std::chrono::sys_seconds window_start, std::chrono::sys_seconds window_end, float hour_width, std::int64_t now, std::optional<GuideSelection>& programme_click);

// The selected programme and its Record, Timer options and Play buttons.
void guide_programme_panel(float panel_height, const GuideSelection& selection, const Channel* channel, GuideActionSlot& guide_action);

// The channel has an entry in the guide index and its lower-cased name contains the Find text.
bool guide_channel_matches_filter(const Channel& channel, const GuideIndex& guide_index, const std::string& lowered_find);

}  // namespace morvane
