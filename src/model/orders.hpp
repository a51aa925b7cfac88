#pragma once
// The library operations and the orders of every sorted list. Every sort is stable and in place.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/guide.hpp"
#include "model/library.hpp"
#include "model/timers.hpp"

namespace morvane {

// Name order: both texts lower-cased by the full Unicode mapping (root locale), then compared by
// their UTF-8 bytes, the shorter first when one is a prefix of the other.
bool less_ignore_case(std::string_view a, std::string_view b);

// The name key a sort compares; sorts compute it once per item, not once per comparison.
std::string name_key(std::string_view name);

void sort_channels(std::vector<Channel>& channels);        // by name
void sort_movies(std::vector<Movie>& movies);              // by title
void sort_series(std::vector<Series>& series);             // by title
void sort_categories(std::vector<Category>& categories);   // by name, every content kind in one list
void sort_library(Library& library);                       // the four above; providers and favourites keep their order

// By name in plain byte order, case counting ("Sports" before "music").
void sort_m3u_categories(std::vector<Category>& categories);
// By start, earliest first.
void sort_programmes(std::vector<Programme>& programmes);
// References to guide keys, by the key text in plain byte order.
void sort_guide_keys(std::vector<const std::string*>& keys);
void sort_guide_keys(std::vector<std::string_view>& keys);
// References to timers, by start, earliest first.
void sort_timer_refs(std::vector<const Timer*>& timers);
void sort_timer_refs(std::vector<Timer*>& timers);

// Episodes (any record with `season` and `episode` signed numbers): season, then episode.
template <class E>
void sort_episodes(std::vector<E>& episodes) {
    std::stable_sort(episodes.begin(), episodes.end(), [](const E& a, const E& b) {
        if (a.season != b.season) return a.season < b.season;
        return a.episode < b.episode;
    });
}

// Two favourites are the same when provider_id, content and content_id (byte for byte) are equal.
bool same_favorite(const Favorite& a, const Favorite& b);

// The favourite that names a record: by provider, kind and the provider's own id, so it outlives a
// refresh that gives the record a new library id. A series has no stream address of its own.
Favorite favorite_of(const Channel& channel);
Favorite favorite_of(const Movie& movie);
Favorite favorite_of(const Series& series);

// Removes the first favourite the same as f, or appends f when there is none.
void toggle_favorite(Library& library, Favorite f);

// Drops the provider's categories, channels, films and series; the provider, the favourites and
// next_id stay.
void remove_provider_content(Library& library, std::uint64_t provider_id);

}  // namespace morvane
