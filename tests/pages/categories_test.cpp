// The category lists and list predicates shared by Live TV, Movies and Series: which rows a list
// holds and highlights, and which records a filter and a search pick, in which order.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/name_cache.hpp"
#include "common/unicode.hpp"
#include "pages/categories.hpp"

namespace morvane {
namespace {

// Pairs the provider with the category id, because an id alone is ambiguous: two providers may
// both use "1". A default CategoryFilter, written {} in the tables below, stands for no filter.
// The id is moved in untouched, so padding as in "1 " reaches the comparison.
CategoryFilter choose(std::uint64_t provider_id, std::string category_id) {
    return CategoryFilter{CategoryFilter::Choice{provider_id, std::move(category_id)}};
}

// Sets just the three fields the cases vary. The channel's own id and address keep their defaults,
// since these tests identify a channel by its position in the list.
Channel channel(std::uint64_t provider_id, std::string category_id, std::string name) {
    Channel c;
    c.provider_id = provider_id;
    c.category_id = std::move(category_id);
    c.name = std::move(name);
    return c;
}

// Names in many scripts, in two providers that both have a category "1".
std::vector<Channel> channels() {
    // The numbers beside the rows are the positions expected in the table of the first test.
    // Inserting a row in the middle shifts every later one, so a new channel belongs at the end,
    // with its position added to the case without filter or search.
    return {
        channel(1, "1", "BBC One"),                 // 0
        channel(1, "2", "ÉCOLE TV"),                // 1
        channel(2, "1", "ΟΔΥΣΣΕΥΣ"),                // 2  capital sigma at the end of a word
        channel(2, "1", "ПЕРВЫЙ КАНАЛ"),            // 3
        channel(1, "1", "CCTV 世界地理"),            // 4
        channel(2, "2", "Two  Spaces"),             // 5
        channel(1, "1 ", "Padded category id"),     // 6
        channel(2, "1", "Three   Spaces"),          // 7
        channel(1, "1", "İstanbul"),                // 8  dotted capital I lowers to i and a dot
    };
}

// Entry i of the result belongs to channel i. The predicate takes the two lists side by side, so
// order and length must match. The names go through the same to_lower as the search text, which is
// what lets the two be compared directly.
std::vector<std::string> lowered(const std::vector<Channel>& list) {
    std::vector<std::string> out;
    for (const Channel& c : list) out.push_back(to_lower(c.name));
    return out;
}

TEST(ListPredicates, FilterAndSearchPickPositionsInListOrder) {
    const std::vector<Channel> list = channels();
    // Each case is checked against all nine channels, so a listed position must match and an
    // unlisted one must not. For example, "two spaces" expects 5 and 7, because three spaces in a
    // row also contain two, while three spaces expect 7 alone.
    const struct {
        const char* what;
        CategoryFilter filter;
        std::string typed;  // as the user typed it; the caller lowers it
        std::vector<std::size_t> positions;
    } cases[] = {
        {"no filter, no search: every position in order", {}, "", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a category of provider 1 only", choose(1, "1"), "", {0, 4, 8}},
        {"the same category id of provider 2 is another category", choose(2, "1"), "", {2, 3, 7}},
        {"the category id compares byte for byte, no trimming", choose(1, "1 "), "", {6}},
        {"a category that no longer exists shows nothing", choose(9, "1"), "", {}},
        {"search in small letters finds capitals", {}, "bbc", {0}},
        {"search in capitals finds the same", {}, "BBC", {0}},
        {"accented capitals are found by small accented letters", {}, "école", {1}},
        {"and by accented capitals", {}, "ÉCOLE", {1}},
        {"an unaccented search does not find the accented name", {}, "ecole", {}},
        {"Greek capitals lower with the final sigma", {}, "οδυσσευς", {2}},
        {"the Greek word typed in capitals", {}, "ΟΔΥΣΣΕΥΣ", {2}},
        {"Cyrillic", {}, "первый", {3}},
        {"Chinese characters are searched as they are", {}, "世界", {4}},
        {"the dotted capital I lowers to i with a combining dot", {}, "i\xcc\x87stanbul", {8}},
        {"two spaces find only names with two spaces in a row", {}, "  ", {5, 7}},
        {"three spaces find the three-space name only", {}, "   ", {7}},
        {"a leading space is kept, not trimmed", {}, " one", {0}},
        {"search and category together", choose(2, "1"), "spaces", {7}},
        {"nothing matches", {}, "zzz", {}},
    };
    const std::vector<std::string> names = lowered(list);
    for (const auto& c : cases) {
        // The predicate is given text that is already lowered. "BBC" becomes "bbc" here, which is
        // why both spellings expect position 0.
        const std::string search = to_lower(c.typed);
        EXPECT_EQ(channel_matches_filter(list, names, c.filter, search), c.positions) << c.what;
        // Without ready lowered names (or with names of another version of the list) the names are
        // lowered on the spot, with the same result.
        EXPECT_EQ(channel_matches_filter(list, {}, c.filter, search), c.positions) << c.what << " (uncached)";
        // One name for nine channels cannot line up by position. The expected rows are still those
        // of the whole list, so a list of the wrong length must not hide channels or be read past
        // its end.
        EXPECT_EQ(channel_matches_filter(list, {"bbc one"}, c.filter, search), c.positions) << c.what << " (stale)";
    }
}

TEST(ListPredicates, FilmsAndSeriesSearchTheirTitles) {
    Library library;
    for (auto [provider, category, title] : {std::tuple{1, "10", "AutÓmata 2014"}, std::tuple{2, "10", "Automat"},
                                             std::tuple{1, "11", "Zoo"}}) {
        Movie m;
        // The size is read before the push, so the films get the ids 1, 2 and 3.
        m.id = library.movies.size() + 1;
        m.provider_id = static_cast<std::uint64_t>(provider);
        m.category_id = category;
        m.title = title;
        library.movies.push_back(m);
        Series s;
        // Gives the series the ids 101 to 103, apart from the films' 1 to 3.
        s.id = m.id + 100;
        s.provider_id = m.provider_id;
        s.category_id = m.category_id;
        s.title = m.title;
        library.series.push_back(s);
    }
    LoweredNames names;
    // Runs after the loop, so that the lowered names cover all three titles of both lists.
    refresh_lowered_names(names, library, 1);
    // One set of expected positions serves films and series, since both lists hold the same titles
    // in the same order. "auto" within provider 1's category "10" finds nothing: the film there
    // lowers to "autómata 2014", whose accented letter breaks the match, and "Automat" belongs to
    // provider 2.
    const struct {
        CategoryFilter filter;
        std::string typed;
        std::vector<std::size_t> positions;
    } cases[] = {
        {{}, "autómata", {0}},
        {{}, "AUTÓMATA", {0}},
        {{}, "automat", {1}},
        {choose(2, "10"), "", {1}},
        {choose(1, "10"), "auto", {}},
        {{}, "", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        const std::string search = to_lower(c.typed);
        EXPECT_EQ(movie_matches_filter(library.movies, names.movies, c.filter, search), c.positions) << c.typed;
        EXPECT_EQ(series_matches_filter(library.series, names.series, c.filter, search), c.positions) << c.typed;
    }
}

TEST(CategoryLists, RowsOfTheKindInLibraryOrderAndTheirHighlight) {
    const std::vector<Category> categories = {
        {1, "5", "News", ContentKind::Live},    {1, "6", "Films", ContentKind::Movie},
        {2, "5", "News", ContentKind::Live},    {2, "7", "Shows", ContentKind::Series},
        {1, "8", "Sport", ContentKind::Live},
    };
    // The rows are positions in the full category list, not a count within the kind. Live holds 0,
    // 2 and 4 because a film category and a series category lie between them.
    EXPECT_EQ(category_rows(categories, ContentKind::Live), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(category_rows(categories, ContentKind::Movie), (std::vector<std::size_t>{1}));
    EXPECT_EQ(category_rows(categories, ContentKind::Series), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(category_rows({}, ContentKind::Live).empty()) << "only the first row is left";

    // Two "News" rows: only the chosen provider's is highlighted.
    EXPECT_TRUE(category_selected(choose(2, "5"), categories[2]));
    // This row has the same id "5" and the same name as the chosen one and differs in its provider
    // alone, so a comparison by id or name would highlight both.
    EXPECT_FALSE(category_selected(choose(2, "5"), categories[0]));
    EXPECT_FALSE(category_selected({}, categories[0])) << "with no filter only the first row is highlighted";
    EXPECT_FALSE(category_selected(choose(1, "5 "), categories[0])) << "ids compare byte for byte";
}

TEST(ListCache, KeyChangesWithEachInputAndRowsRebuildOnlyThen) {
    // The reference key. Each of the next three checks changes one input and leaves the other two
    // as they are, so an input missing from the key would make its check fail.
    const std::string base = list_cache_key(4, {}, "news");
    EXPECT_NE(base, list_cache_key(5, {}, "news"));
    EXPECT_NE(base, list_cache_key(4, choose(1, "2"), "news"));
    EXPECT_NE(base, list_cache_key(4, {}, "news "));
    // The filter's text carries the category id's length, so no id and search pair reads as another.
    EXPECT_NE(list_cache_key(4, choose(1, "a|b"), "c"), list_cache_key(4, choose(1, "a"), "b|c"));

    ListCache cache;
    int builds = 0;
    // Counts its own calls, so the test can tell a real rebuild from a kept result. The rows 3, 1
    // are deliberately out of order: the cache has to store what it is given without sorting it.
    const auto rebuild = [&] {
        ++builds;
        return std::vector<std::size_t>{3, 1};
    };
    // True means the rows were rebuilt, which the first call on a fresh cache must do. The same
    // key again returns false and leaves the count at one.
    EXPECT_TRUE(refresh_list_cache(cache, base, rebuild));
    EXPECT_FALSE(refresh_list_cache(cache, base, rebuild));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(cache.rows, (std::vector<std::size_t>{3, 1}));
    // Changing the first input from 4 to 5 gives a new key, which is enough to rebuild although
    // filter and search are the same.
    EXPECT_TRUE(refresh_list_cache(cache, list_cache_key(5, {}, "news"), rebuild));
    EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace morvane
