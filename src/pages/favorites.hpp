#pragma once
// The Favorites page.
#include <cstddef>
#include <optional>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Play, Download and Remove (by position in the list drawn) fill the slots.
void favorites_page(const std::vector<Favorite>& favorites, std::optional<PlayRequest>& play_request, std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal);

}  // namespace morvane
