#pragma once
// The Live TV page: categories, the channel list and the selected channel's panel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Draws from app.live_list_cache; a double-click on a row fills play_request.
void live_tv_page(float available_height, App& app, std::size_t channel_count, std::size_t row_count, const std::vector<std::uint64_t>& recording_ids, std::optional<PlayRequest>& play_request);

// The channel is in the chosen category (any, for "All") and its lower-cased name contains the
// lower-cased search text.
bool channel_matches_filter(const Channel& channel, const CategoryFilter& filter, const std::string& lowered_search);

}  // namespace morvane
