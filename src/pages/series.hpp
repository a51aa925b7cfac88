#pragma once
// The Series page: categories, the series list and the selected series with its episodes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// "Load episodes" fills episode_request; an episode's Play and Download and the Favorite fill the others.
void series_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library, CategoryFilter& series_filter, std::string& series_search, std::optional<std::uint64_t>& selected_series, const std::map<std::uint64_t, std::vector<Episode>>& episodes, const std::string& lowered_search, std::optional<Series>& episode_request, std::optional<Favorite>& favorite_toggle, std::optional<DownloadRequest>& download_request, std::optional<PlayRequest>& play_request);

}  // namespace morvane
