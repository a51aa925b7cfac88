#pragma once
// Lower-cased names of the library's channels, films and series, and their positions by id, built
// once per library change (keyed by the guide generation, raised by every library save and guide
// import; a guide import carries the names over, a favourites-only save raises no generation) so
// that a page's filter is a substring search over ready texts, whatever the library's size.
// UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/library.hpp"

namespace morvane {

struct LoweredNames {
    std::uint64_t generation = 0;  // the generation it was built for; 0 before the first build
    std::uint64_t builds = 0;      // how many times the names were lowered (tests read it)
    std::vector<std::string> channels;  // to_lower(library.channels[i].name)
    std::vector<std::string> movies;    // to_lower(library.movies[i].title)
    std::vector<std::string> series;    // to_lower(library.series[i].title)
    std::unordered_map<std::uint64_t, std::size_t> channel_at, movie_at, series_at;  // id -> position
};

// Rebuilds the names when the generation changed or a list's length no longer matches; true when
// it rebuilt them.
bool refresh_lowered_names(LoweredNames& names, const Library& library, std::uint64_t generation);

// For a change that leaves the library's lists as they were (a guide import) but raises the
// generation: names built for `from` stand for `to`, so they are not lowered again. Names built
// for another generation are left to be rebuilt.
void carry_lowered_names(LoweredNames& names, std::uint64_t from, std::uint64_t to);

// The record with the id, through the position map (checked against the record, so a stale map
// never gives another record); nullptr when the library has none.
const Channel* channel_by_id(const Library& library, const LoweredNames& names, std::uint64_t id);
const Movie* movie_by_id(const Library& library, const LoweredNames& names, std::uint64_t id);
const Series* series_by_id(const Library& library, const LoweredNames& names, std::uint64_t id);

// True when the lowered text holds the lowered needle (an empty needle is in every text).
inline bool lowered_contains(std::string_view lowered_text, std::string_view lowered_needle) {
    return lowered_needle.empty() || lowered_text.find(lowered_needle) != std::string_view::npos;
}

}  // namespace morvane
