// The list orders and the library operations.
// Designated initializers name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "model/orders.hpp"

namespace {

using namespace morvane;

std::vector<std::string> names_of(const std::vector<Channel>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back(c.name);
    return out;
}

// Ids count up from 1 in the order of the names given.
std::vector<Channel> channels_named(std::initializer_list<const char*> names) {
    std::vector<Channel> out;
    std::uint64_t id = 1;
    for (const char* n : names) {
        Channel c;
        c.id = id++;
        c.name = n;
        out.push_back(c);
    }
    return out;
}

// Names that are equal once lowered must keep their order, and the different capitals in "Apple",
// "apple" and "APPLE" make a swap visible.
TEST(NameOrder, SortsByLoweredNameStably) {
    // Lowered names are compared byte by byte, with no number or language rules. "10 News" comes
    // before "2 News" because 1 is below 2, and a name that starts with an accented letter follows
    // "Zebra" because its first byte, 0xC3, is above all ASCII. A word-ending sigma lowers to CF
    // 82, just below the ordinary CF 83. The accented name is written as two literals because the
    // c of "clair" would otherwise be read as part of the hex escape.
    struct Case {
        const char* what;
        std::vector<Channel> in;
        std::vector<std::string> out;
    } cases[] = {
        {"mixed list",
         channels_named({"Zebra", "apple", "Apple", "apple pie", "10 News", "2 News", "\xC3\x89" "clair", "eclair", ""}),
         {"", "10 News", "2 News", "apple", "Apple", "apple pie", "eclair", "Zebra", "\xC3\x89" "clair"}},
        {"equal once lowered keep their order", channels_named({"Apple", "apple", "APPLE"}), {"Apple", "apple", "APPLE"}},
        {"final sigma lowers below sigma", channels_named({"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"}),
         {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"}},
        {"dotted capital I lowers to i and a combining dot", channels_named({"\xC4\xB0stanbul", "istanbul"}),
         {"istanbul", "\xC4\xB0stanbul"}},
        {"one item", channels_named({"Only"}), {"Only"}},
        {"none", {}, {}},
    };
    for (auto& c : cases) {
        sort_channels(c.in);
        EXPECT_EQ(names_of(c.in), c.out) << c.what;
    }
}

TEST(NameOrder, LessIgnoreCase) {
    // False in both directions means the two names are equal in this order.
    EXPECT_FALSE(less_ignore_case("BBC", "bbc"));
    EXPECT_FALSE(less_ignore_case("bbc", "BBC"));
    EXPECT_TRUE(less_ignore_case("bbc", "bbc one"));
    EXPECT_TRUE(less_ignore_case("z", "\xC3\xA9"));  // an accented letter after z
    // Final sigma needs a cased letter before it and none after.
    EXPECT_TRUE(less_ignore_case("\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x83"));   // ΟΣ -> ος
    EXPECT_FALSE(less_ignore_case("\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"));  // ΣΟ -> σο, equal
    // The same capital sigma lowers in two ways depending on its place: only one at the end of a
    // word becomes CF 82.
    EXPECT_EQ(name_key("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
    EXPECT_EQ(name_key("\xC4\xB0"), "i\xCC\x87");
}

TEST(SortLibrary, SortsTheFourContentListsOnly) {
    Library lib;
    // Both the ids and the names run backwards, so sorting by either one would show.
    lib.providers = {Provider{.id = 2, .name = "b"}, Provider{.id = 1, .name = "a"}};
    lib.favorites = {Favorite{.provider_id = 1, .content_id = "z"}, Favorite{.provider_id = 1, .content_id = "a"}};
    lib.channels = channels_named({"b", "A"});
    lib.movies = {Movie{.title = "y"}, Movie{.title = "X"}};
    lib.series = {Series{.title = "q"}, Series{.title = "P"}};
    // A plain byte order would leave "Sports" first, since capitals come before small letters. The
    // kinds differ too, which shows that the categories are ordered by name and not grouped by
    // content.
    lib.categories = {Category{.name = "Sports", .content = ContentKind::Live},
                      Category{.name = "films", .content = ContentKind::Movie}};
    sort_library(lib);
    EXPECT_EQ(lib.providers[0].id, 2u);
    EXPECT_EQ(lib.favorites[0].content_id, "z");
    EXPECT_EQ(lib.channels[0].name, "A");
    EXPECT_EQ(lib.movies[0].title, "X");
    EXPECT_EQ(lib.series[0].title, "P");
    EXPECT_EQ(lib.categories[0].name, "films");
}

TEST(PlainOrders, M3uCategoriesThenNameOrder) {
    std::vector<Category> cats;
    for (const char* n : {"news", "Sports", "music", "Kids"}) cats.push_back(Category{.name = n});
    // M3U categories use the plain byte order, so all capitals come before small letters. The same
    // list goes through sort_categories next, which ignores case and moves "Sports" to the end.
    sort_m3u_categories(cats);
    std::vector<std::string> got;
    for (auto& c : cats) got.push_back(c.name);
    EXPECT_EQ(got, (std::vector<std::string>{"Kids", "Sports", "music", "news"}));
    sort_categories(cats);
    got.clear();
    for (auto& c : cats) got.push_back(c.name);
    EXPECT_EQ(got, (std::vector<std::string>{"Kids", "music", "news", "Sports"}));
}

TEST(PlainOrders, ProgrammesEpisodesKeysAndTimers) {
    // Two programmes share start 5 and must stay in the order given, b before c. A negative start
    // is valid and comes first.
    std::vector<Programme> ps = {{.title = "b", .start = 5}, {.title = "a", .start = -3}, {.title = "c", .start = 5}};
    sort_programmes(ps);
    EXPECT_EQ(ps[0].title, "a");
    EXPECT_EQ(ps[1].title, "b");
    EXPECT_EQ(ps[2].title, "c");

    // A type local to this test can be sorted, so sort_episodes is a template that relies on the
    // season and episode members.
    struct Ep {
        std::string name;
        std::int32_t season = 0;
        std::int32_t episode = 0;
    };
    // Season decides first and episode second, both as signed numbers: season -1 comes before
    // season 0 despite its episode 9. The two entries for season 1, episode 2 keep their order.
    std::vector<Ep> eps = {{"s1e2", 1, 2}, {"s1e0", 1, 0}, {"s0e5", 0, 5}, {"s-1", -1, 9}, {"s1e2b", 1, 2}};
    sort_episodes(eps);
    std::vector<std::string> got;
    for (auto& e : eps) got.push_back(e.name);
    EXPECT_EQ(got, (std::vector<std::string>{"s-1", "s0e5", "s1e0", "s1e2", "s1e2b"}));

    std::string k1 = "b", k2 = "B", k3 = "ab", k4 = "a";
    // The pointers are ordered by the texts they point to, not by address, and case matters: "B"
    // comes before "a". The strings must outlive the list.
    std::vector<const std::string*> keys = {&k1, &k2, &k3, &k4};
    sort_guide_keys(keys);
    EXPECT_EQ((std::vector<std::string>{*keys[0], *keys[1], *keys[2], *keys[3]}),
              (std::vector<std::string>{"B", "a", "ab", "b"}));
    std::vector<std::string_view> views = {"b", "\xC3\xA9", "a"};
    sort_guide_keys(views);
    EXPECT_EQ(views[0], "a");
    EXPECT_EQ(views[2], "\xC3\xA9");

    using namespace std::chrono;
    Timer a, b, c;
    a.id = 1;
    a.start = local_days(2024y / 1 / 2) + 10h;
    b.id = 2;
    b.start = local_days(2024y / 1 / 1) + 23h;
    c.id = 3;
    c.start = a.start;
    // Timers 1 and 3 start at the same moment, so timer 1 has to stay ahead of timer 3, while
    // timer 2 starts a day earlier and moves to the front.
    std::vector<const Timer*> refs = {&a, &b, &c};
    sort_timer_refs(refs);
    EXPECT_EQ(refs[0]->id, 2u);
    EXPECT_EQ(refs[1]->id, 1u);
    EXPECT_EQ(refs[2]->id, 3u);
}

// A favorite is known by provider, content kind and content id together. The three below each
// share a part of that with another, such as id "100" under two providers, and must still count as
// separate.
TEST(ToggleFavorite, IdentityIsProviderContentAndId) {
    Library lib;
    Favorite a{.provider_id = 1, .content = ContentKind::Live, .content_id = "100", .title = "A"};
    Favorite b{.provider_id = 1, .content = ContentKind::Movie, .content_id = "m", .title = "B"};
    Favorite c{.provider_id = 2, .content = ContentKind::Live, .content_id = "100", .title = "C"};
    toggle_favorite(lib, a);  // appends on an empty list
    toggle_favorite(lib, b);
    toggle_favorite(lib, c);
    ASSERT_EQ(lib.favorites.size(), 3u);

    // Another title does not matter: it is the same favourite, and it goes.
    Favorite renamed = a;
    renamed.title = "Renamed";
    toggle_favorite(lib, renamed);
    ASSERT_EQ(lib.favorites.size(), 2u);
    EXPECT_EQ(lib.favorites[0].title, "B");

    // Another content, or an id differing only in case, is another favourite.
    toggle_favorite(lib, Favorite{.provider_id = 1, .content = ContentKind::Series, .content_id = "m"});
    toggle_favorite(lib, Favorite{.provider_id = 1, .content = ContentKind::Movie, .content_id = "M"});
    // Favorites B and C were left, and neither of the two new ones matched B, so both were
    // appended instead of removing it.
    EXPECT_EQ(lib.favorites.size(), 4u);

    // Toggling one from the middle removes it; toggling again appends it last.
    toggle_favorite(lib, c);
    EXPECT_EQ(lib.favorites.size(), 3u);
    toggle_favorite(lib, c);
    EXPECT_EQ(lib.favorites.back().title, "C");

    // With two copies (a hand-written file) only the first goes.
    Library twice;
    twice.favorites = {a, b, a};
    twice.favorites[2].title = "second";
    toggle_favorite(twice, a);
    ASSERT_EQ(twice.favorites.size(), 2u);
    // The copy that is left carries the title of the second one, which proves that the first was
    // removed.
    EXPECT_EQ(twice.favorites[1].title, "second");
}

TEST(RemoveProviderContent, DropsOnlyThatProvidersContent) {
    Library lib;
    lib.next_id = 9;
    lib.providers = {Provider{.id = 1}, Provider{.id = 2}};
    // Belongs to the provider whose content is removed, and must survive all the same.
    lib.favorites = {Favorite{.provider_id = 1, .content_id = "x"}};
    lib.categories = {Category{.provider_id = 1, .name = "a"}, Category{.provider_id = 2, .name = "b"}};
    lib.channels = {Channel{.id = 3, .provider_id = 2}, Channel{.id = 4, .provider_id = 1},
                    Channel{.id = 5, .provider_id = 2}};
    lib.movies = {Movie{.id = 6, .provider_id = 1}};
    lib.series = {Series{.id = 7, .provider_id = 1}, Series{.id = 8, .provider_id = 2}};
    Library before = lib;
    // Drops the provider's categories, channels, movies and series, but not its provider entry or
    // its favorites. next_id stays at 9, so the ids that were freed are not given out again.
    remove_provider_content(lib, 1);
    EXPECT_EQ(lib.providers, before.providers);
    EXPECT_EQ(lib.favorites, before.favorites);
    EXPECT_EQ(lib.next_id, 9u);
    ASSERT_EQ(lib.channels.size(), 2u);
    // The channels that stay keep their order, though the one removed stood between them.
    EXPECT_EQ(lib.channels[0].id, 3u);
    EXPECT_EQ(lib.channels[1].id, 5u);
    EXPECT_TRUE(lib.movies.empty());
    EXPECT_EQ(lib.series.size(), 1u);
    EXPECT_EQ(lib.categories.size(), 1u);
    // An id that no record carries removes nothing.
    remove_provider_content(lib, 77);
    EXPECT_EQ(lib.channels.size(), 2u);
}

}  // namespace
