#pragma once
// The Series page: categories, the series list with its search row, and the chosen series with
// Load episodes, Favorite and its loaded episodes, each playable and downloadable. It only fills
// request slots; the router carries them out (episodes load on a job thread). UI thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The three columns at their narrowest (220, the list's 260, the details' 380, and the two gaps of
// 8): a narrower page area scrolls sideways.
inline constexpr float kSeriesPageMinWidth = 220.0f + 8.0f + 260.0f + 8.0f + 380.0f;

// The three columns. The list's positions are kept in `series_list_cache` until the generation of
// `names`, the filter or the lowered search change.
void series_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library,
                 const LoweredNames& names, CategoryFilter& series_filter, std::string& series_search,
                 std::optional<std::uint64_t>& selected_series,
                 const std::map<std::uint64_t, std::vector<Episode>>& episodes, const std::string& lowered_search,
                 ListCache& series_list_cache, std::optional<Series>& episode_request,
                 std::optional<Favorite>& favorite_toggle, std::optional<DownloadRequest>& download_request,
                 std::optional<PlayRequest>& play_request);

void series_category_column(float available_height, const std::vector<Category>& categories,
                            CategoryFilter& series_filter);
void series_list_column(float width, float available_height, const Library& library, const LoweredNames& names,
                        const CategoryFilter& series_filter, std::string& series_search,
                        const std::string& lowered_search, ListCache& series_list_cache,
                        std::optional<std::uint64_t>& selected_series);
// The visible rows [first, end); a click chooses the series (no double-click action).
void series_list_row(const std::vector<Series>& series, const std::vector<std::size_t>& rows, std::size_t first,
                     std::size_t end, std::optional<std::uint64_t>& selected_series);

// "Select a series", or the series' title, info line, plot, buttons and episodes.
void series_details(const Series* series, const std::vector<Favorite>& favorites,
                    const std::map<std::uint64_t, std::vector<Episode>>& episodes,
                    const std::vector<DownloadEntry>& downloads, std::optional<Series>& episode_request,
                    std::optional<Favorite>& favorite_toggle, std::optional<DownloadRequest>& download_request,
                    std::optional<PlayRequest>& play_request);
// " Load episodes " (always enabled) and the favourite button.
void series_detail_buttons(const Series& series, const std::vector<Favorite>& favorites,
                           std::optional<Series>& episode_request, std::optional<Favorite>& favorite_toggle);
void episode_rows(const Series& series, const std::vector<Episode>& list, const std::vector<DownloadEntry>& downloads,
                  std::optional<DownloadRequest>& download_request, std::optional<PlayRequest>& play_request);
// "⬇" (disabled while the episode's newest download runs), the label that plays it at a click,
// and that download's status.
void episode_row(const Series& series, const Episode& episode, const std::vector<DownloadEntry>& downloads,
                 std::optional<DownloadRequest>& download_request, std::optional<PlayRequest>& play_request);

// "{series} S{season:02}E{episode:02} {title}": the title of the episode's download and playback.
std::string episode_download_title(const std::string& series_title, const Episode& episode);
// "S{season:02}E{episode:02}  {title}".
std::string episode_label(const Episode& episode);

}  // namespace morvane
