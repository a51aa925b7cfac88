#pragma once
// The Live TV page: categories, the channel list with its search row, and the selected channel's
// panel (pages/channel_panel.hpp). UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The three columns at their narrowest (220, the list's 300, the panel's 320, and the two gaps of
// 8): a narrower page area scrolls sideways.
inline constexpr float kLiveTvPageMinWidth = 220.0f + 8.0f + 300.0f + 8.0f + 320.0f;

// Draws from app.live_list_cache (brought up to date by the router); a click selects a channel,
// a double-click fills play_request with its address and name.
void live_tv_page(float available_height, App& app, std::size_t channel_count, std::size_t row_count,
                  const std::vector<std::uint64_t>& recording_ids, std::optional<PlayRequest>& play_request);

// The left column: the category list on live_filter.
void live_category_column(float available_height, App& app);

// The middle column, `width` wide: the search row above the channel list.
void live_channel_column(float width, float available_height, App& app, std::size_t channel_count,
                         std::size_t row_count, const std::vector<std::uint64_t>& recording_ids,
                         std::optional<PlayRequest>& play_request);

// "Search:", the text box on live_search and the counter.
void live_search_row(std::string& live_search, std::size_t channel_count, std::size_t row_count);

// One row: the selectable text and, when something is on, "Now: {}".
void live_channel_row(const Channel& channel, bool recording, const Programme* on_now,
                      std::optional<std::uint64_t>& selected_channel, std::optional<PlayRequest>& play_request);

// "Channels: {0}   Showing: {1} of {0}".
std::string live_counter_text(std::size_t channel_count, std::size_t row_count);
// The search box is 220 wide, narrower (down to 120) when the column could not show the whole
// counter beside it.
float live_search_box_width(float column_width, float others_width);
// "● " while recording, then "{number}  " when the channel has one, then the name.
std::string live_channel_row_text(const Channel& channel, bool recording);

}  // namespace morvane
