#pragma once
// The Search page: the Find box and the result rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The "Find:" row.
void search_box(std::string& search_text);

// The rows; their buttons fill the four slots.
void search_results(const std::string& lowered_search, const std::vector<Channel>& channels, const std::vector<Movie>& movies, const std::vector<Series>& series, std::optional<PlayRequest>& play_request, std::optional<Favorite>& favorite_toggle, std::optional<std::uint64_t>& timer_request, std::optional<DownloadRequest>& download_request);

}  // namespace morvane
