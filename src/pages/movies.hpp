#pragma once
// The Movies page: categories, the film list with its search row, and the chosen film's details
// with Play, Download and Favorite. It only fills request slots; the router carries them out.
// UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The three columns at their narrowest (220, the list's 300, the details' 320, and the two gaps of
// 8): a narrower page area scrolls sideways.
inline constexpr float kMoviesPageMinWidth = 220.0f + 8.0f + 300.0f + 8.0f + 320.0f;

// The three columns. The film list's positions are kept in `movie_list_cache` until the
// generation of `names`, the filter or the lowered search change.
void movies_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library,
                 const LoweredNames& names, CategoryFilter& movie_filter, std::string& movie_search,
                 std::optional<std::uint64_t>& selected_movie, const std::string& lowered_search,
                 ListCache& movie_list_cache, std::optional<PlayRequest>& play_request,
                 std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle);

void movie_category_column(float available_height, const std::vector<Category>& categories,
                           CategoryFilter& movie_filter);
void movie_list_column(float width, float available_height, const Library& library, const LoweredNames& names,
                       const CategoryFilter& movie_filter, std::string& movie_search,
                       const std::string& lowered_search, ListCache& movie_list_cache,
                       std::optional<std::uint64_t>& selected_movie, std::optional<PlayRequest>& play_request);

// "Search:" and a text box on the text; `id` names the box for the headless driver
// ("movie search box").
void list_search_row(const char* id, std::string& search);

// The visible rows [first, end) of the film list.
void movie_list_row(const std::vector<Movie>& movies, const std::vector<std::size_t>& rows, std::size_t first,
                    std::size_t end, std::optional<std::uint64_t>& selected_movie,
                    std::optional<PlayRequest>& play_request);

// "Select a movie", or the film's title, info line, plot and buttons.
void movie_details(float available_height, const Movie* movie, const std::vector<Favorite>& favorites,
                   const std::vector<DownloadEntry>& downloads, std::optional<PlayRequest>& play_request,
                   std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle);
void movie_download_button(bool enabled, const Movie& movie, std::optional<DownloadRequest>& download_request);

// The head of the film and series details: the title at 18 points in the strong colour, the info
// line and the plot, wrapped to the column.
void details_heading(const std::string& title, const std::string& year, const std::string& genre,
                     const std::string& rating, const std::string& plot);
// Year, genre and rating, those that are not empty, joined by "  •  ".
std::string info_line(const std::string& year, const std::string& genre, const std::string& rating);

}  // namespace morvane
