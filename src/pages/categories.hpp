#pragma once
// What the Live TV, Movies and Series pages share: the category lists that set a page's category
// filter, the predicates that pick the rows of a page's list, and the cache of those rows.
// UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_state.hpp"
#include "model/library.hpp"

namespace morvane {

// --- category lists (drawn inside the page's category scroll area) ---

// The first row ("All Channels" …) clears the filter; a category row chooses its provider's
// category. A click moves the highlight from the next frame on.
void live_category_list(const std::vector<Category>& categories, CategoryFilter& live_filter);
void movie_category_list(const std::vector<Category>& categories, CategoryFilter& movie_filter);
void series_category_list(const std::vector<Category>& categories, CategoryFilter& series_filter);

// Positions in the library's categories of those of the kind, in library order.
std::vector<std::size_t> category_rows(const std::vector<Category>& categories, ContentKind kind);
// The row of this category is highlighted: the filter names its provider and external id.
bool category_selected(const CategoryFilter& filter, const Category& category);

// The left column of the three pages: a frame 220 wide whose content (204 wide, height − 20
// high) is a scroll area shrinking to the list.
void category_column(const char* id, float page_height, const std::vector<Category>& categories, ContentKind kind,
                     CategoryFilter& filter);

// --- predicates ---

// A record with this provider and category id passes the filter (every record passes "All").
bool in_category(const CategoryFilter& filter, std::uint64_t provider_id, std::string_view category_id);

// Positions, in list order, of the records in the filter's category whose lower-cased name or
// title holds the lower-cased search text (an empty text holds in every name; spaces count).
// `lowered` holds the lower-cased names by position (the App's LoweredNames); a name it lacks is
// lower-cased on the spot.
std::vector<std::size_t> channel_matches_filter(const std::vector<Channel>& channels,
                                                const std::vector<std::string>& lowered,
                                                const CategoryFilter& filter, std::string_view lowered_search);
std::vector<std::size_t> movie_matches_filter(const std::vector<Movie>& movies, const std::vector<std::string>& lowered,
                                              const CategoryFilter& filter, std::string_view lowered_search);
std::vector<std::size_t> series_matches_filter(const std::vector<Series>& series,
                                               const std::vector<std::string>& lowered, const CategoryFilter& filter,
                                               std::string_view lowered_search);

// --- the rows' cache ---

// "{generation}|{filter}|{lowered search}": differs whenever one of the three does.
std::string list_cache_key(std::uint64_t generation, const CategoryFilter& filter, std::string_view lowered_search);

// "{filter}|{search}": what the user chose the rows by; the list starts at its top when it changes
// (a library change alone keeps the list where it was).
std::string list_filter_text(const CategoryFilter& filter, std::string_view search);

// Rebuilds the rows when the key differs from the stored one; true when it did.
template <typename Rebuild>
bool refresh_list_cache(ListCache& cache, std::string key, Rebuild&& rebuild) {
    if (key == cache.cache_key) return false;
    cache.rows = rebuild();
    cache.cache_key = std::move(key);
    return true;
}

}  // namespace morvane
