/*
 * Fills the lowered texts and the id maps with one template, run once per list, so that both
 * halves share the same positions. Lookups by id take the library as it is now along with the
 * names and search the list itself when the two disagree. A refresh is therefore needed for speed
 * in those lookups, but for a right answer wherever the lowered texts are read by position.
 */
#include "app/name_cache.hpp"

#include <algorithm>

#include "common/unicode.hpp"

namespace morvane {
namespace {

template <typename Record, typename Name>
void build(const std::vector<Record>& records, Name name, std::vector<std::string>& lowered,
           std::unordered_map<std::uint64_t, std::size_t>& at) {
    lowered.clear();
    lowered.reserve(records.size());
    at.clear();
    at.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        lowered.push_back(to_lower(name(records[i])));
        at.emplace(records[i].id, i);  // ids are unique; the first keeps its place if not
    }
}

// A mapped position counts only when it lies inside the current list and the record there has the
// id. The pointer returned points into the library's vector, so it lasts only until that list
// changes.
template <typename Record>
const Record* find(const std::vector<Record>& records, const std::unordered_map<std::uint64_t, std::size_t>& at,
                   std::uint64_t id) {
    if (auto it = at.find(id); it != at.end() && it->second < records.size() && records[it->second].id == id) {
        return &records[it->second];
    }
    // The map was built for another version of the list: look the id up the slow way.
    auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == id; });
    return it == records.end() ? nullptr : &*it;
}

}  // namespace

bool refresh_lowered_names(LoweredNames& names, const Library& library, std::uint64_t generation) {
    // Generation 0 never counts as built. The sizes catch a list that changed under the same
    // generation: 500 names against 501 channels lowers all three lists again.
    if (names.generation == generation && names.generation != 0 && names.channels.size() == library.channels.size() &&
        names.movies.size() == library.movies.size() && names.series.size() == library.series.size()) {
        return false;
    }
    build(library.channels, [](const Channel& c) -> const std::string& { return c.name; }, names.channels,
          names.channel_at);
    build(library.movies, [](const Movie& m) -> const std::string& { return m.title; }, names.movies, names.movie_at);
    build(library.series, [](const Series& s) -> const std::string& { return s.title; }, names.series,
          names.series_at);
    names.generation = generation;
    ++names.builds;
    return true;
}

void carry_lowered_names(LoweredNames& names, std::uint64_t from, std::uint64_t to) {
    // Without the zero test, names that were never built would be marked as current.
    if (names.generation == from && from != 0) names.generation = to;
}

const Channel* channel_by_id(const Library& library, const LoweredNames& names, std::uint64_t id) {
    return find(library.channels, names.channel_at, id);
}
const Movie* movie_by_id(const Library& library, const LoweredNames& names, std::uint64_t id) {
    return find(library.movies, names.movie_at, id);
}
const Series* series_by_id(const Library& library, const LoweredNames& names, std::uint64_t id) {
    return find(library.series, names.series_at, id);
}

}  // namespace morvane
