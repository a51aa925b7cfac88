/*
 * Puts the library's lists, the guide references and the timer references in order, and edits
 * favourites and provider content. The four library lists share one path: each gives sort_by_name
 * a way to read its name, and that function returns early on an ordered list or sorts lowered keys
 * and then moves the items. The other sorts compare a stored field directly. favorite_of and
 * same_favorite build and match the entries that toggle_favorite adds or removes. No lock is
 * taken, so the caller must keep other threads off the lists.
 */
#include "model/orders.hpp"

#include <utility>

#include "common/unicode.hpp"

namespace morvane {
namespace {

// a's name key is after b's, found without making either key.
bool key_after(std::string_view a, std::string_view b) { return compare_lowered(a, b) > 0; }

// Stable sort by a lowered name computed once per item. A list already in order (a saved library
// always is) is left as it stands, which is what the stable sort would give.
template <class T, class Name>
void sort_by_name(std::vector<T>& items, Name name) {
    if (items.size() < 2) return;
    bool ordered = true;
    // Equal neighbours count as ordered, so duplicates alone do not force a sort. The loop stops
    // at the first pair out of order: "b", "a", "c" ends after one comparison.
    for (std::size_t i = 1; i < items.size() && ordered; ++i) ordered = !key_after(name(items[i - 1]), name(items[i]));
    if (ordered) return;
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(name_key(name(items[i])), i);
    // The index in the pair is left out of the comparison; items with equal keys keep their order
    // because the sort is stable.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    // Each index occurs once among the keys, so no item is moved from twice.
    for (auto& k : keys) sorted.push_back(std::move(items[k.second]));
    items = std::move(sorted);
}

// T is Timer or const Timer, which lets both sort_timer_refs overloads share one comparison. The
// pointers are reordered and the timers stay where they are.
template <class T>
void sort_timers(std::vector<T*>& timers) {
    std::stable_sort(timers.begin(), timers.end(), [](const Timer* a, const Timer* b) { return a->start < b->start; });
}

}  // namespace

std::string name_key(std::string_view name) { return to_lower(name); }

bool less_ignore_case(std::string_view a, std::string_view b) { return compare_lowered(a, b) < 0; }

void sort_channels(std::vector<Channel>& channels) {
    sort_by_name(channels, [](const Channel& c) -> const std::string& { return c.name; });
}

void sort_movies(std::vector<Movie>& movies) {
    sort_by_name(movies, [](const Movie& m) -> const std::string& { return m.title; });
}

void sort_series(std::vector<Series>& series) {
    sort_by_name(series, [](const Series& s) -> const std::string& { return s.title; });
}

void sort_categories(std::vector<Category>& categories) {
    sort_by_name(categories, [](const Category& c) -> const std::string& { return c.name; });
}

void sort_library(Library& library) {
    sort_channels(library.channels);
    sort_movies(library.movies);
    sort_series(library.series);
    sort_categories(library.categories);
}

void sort_m3u_categories(std::vector<Category>& categories) {
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Category& a, const Category& b) { return a.name < b.name; });
}

void sort_programmes(std::vector<Programme>& programmes) {
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const Programme& a, const Programme& b) { return a.start < b.start; });
}

void sort_guide_keys(std::vector<const std::string*>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
}

void sort_guide_keys(std::vector<std::string_view>& keys) { std::stable_sort(keys.begin(), keys.end()); }

void sort_timer_refs(std::vector<const Timer*>& timers) { sort_timers(timers); }

void sort_timer_refs(std::vector<Timer*>& timers) { sort_timers(timers); }

Favorite favorite_of(const Channel& c) {
    return Favorite{c.provider_id, ContentKind::Live, c.external_id, c.name, c.stream_url};
}
Favorite favorite_of(const Movie& m) {
    return Favorite{m.provider_id, ContentKind::Movie, m.external_id, m.title, m.stream_url};
}
Favorite favorite_of(const Series& s) { return Favorite{s.provider_id, ContentKind::Series, s.external_id, s.title, ""}; }

// The name and stream address are left out, so a favourite still matches its record after either
// changes.
bool same_favorite(const Favorite& a, const Favorite& b) {
    return a.provider_id == b.provider_id && a.content == b.content && a.content_id == b.content_id;
}

// Toggling twice does not restore the list exactly: an entry taken from the middle comes back at
// the end.
void toggle_favorite(Library& library, Favorite f) {
    auto& favs = library.favorites;
    auto it = std::find_if(favs.begin(), favs.end(), [&](const Favorite& x) { return same_favorite(x, f); });
    if (it != favs.end()) {
        favs.erase(it);
    } else {
        favs.push_back(std::move(f));
    }
}

void remove_provider_content(Library& library, std::uint64_t provider_id) {
    // The generic parameter lets one test serve all four record types, each of which needs a
    // provider_id field.
    auto owned = [provider_id](const auto& r) { return r.provider_id == provider_id; };
    std::erase_if(library.categories, owned);
    std::erase_if(library.channels, owned);
    std::erase_if(library.movies, owned);
    std::erase_if(library.series, owned);
}

}  // namespace morvane
