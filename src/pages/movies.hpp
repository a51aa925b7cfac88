#pragma once
// The Movies page: categories, the film list and the selected film's details.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Play, Download and Favorite fill the three slots.
void movies_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library, CategoryFilter& movie_filter, std::string& movie_search, std::optional<std::uint64_t>& selected_movie, const std::string& lowered_search, std::optional<PlayRequest>& play_request, std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle);

}  // namespace morvane
