// Lowered names and id positions follow the library through the generation counter.
#include <gtest/gtest.h>

#include "app/name_cache.hpp"

using namespace morvane;

namespace {

Channel channel(std::uint64_t id, std::string name) {
    Channel c;
    c.id = id;
    c.name = std::move(name);
    return c;
}

}  // namespace

TEST(LoweredNames, BuildsOncePerGenerationAndFindsRecordsById) {
    Library library;
    // Lowering has to go beyond ASCII: "É" becomes "é" and the Cyrillic capitals change too.
    library.channels = {channel(7, "BBC One HD"), channel(9, "ÉCOLE TV"), channel(12, "ТВ Центр")};
    Movie film;
    film.id = 20;
    film.title = "Ötzi";
    library.movies = {film};
    LoweredNames names;
    EXPECT_TRUE(refresh_lowered_names(names, library, 1));
    EXPECT_FALSE(refresh_lowered_names(names, library, 1));
    EXPECT_EQ(names.channels, (std::vector<std::string>{"bbc one hd", "école tv", "тв центр"}));
    EXPECT_EQ(names.movies, (std::vector<std::string>{"ötzi"}));
    ASSERT_NE(channel_by_id(library, names, 9), nullptr);
    EXPECT_EQ(channel_by_id(library, names, 9)->name, "ÉCOLE TV");
    // An id that no channel carries gives null rather than a neighbouring record.
    EXPECT_EQ(channel_by_id(library, names, 8), nullptr);
    EXPECT_EQ(movie_by_id(library, names, 20)->title, "Ötzi");
    // Ids are looked up per kind: 20 belongs to a movie, so asking for a series with that id gives
    // null.
    EXPECT_EQ(series_by_id(library, names, 20), nullptr);

    // A new generation rebuilds; so does a list whose length changed without one.
    library.channels.erase(library.channels.begin());
    EXPECT_TRUE(refresh_lowered_names(names, library, 1));
    EXPECT_EQ(names.channels.front(), "école tv");
    // Renaming leaves the length at two, so this change is announced by passing generation 2.
    library.channels[0].name = "Arte";
    EXPECT_TRUE(refresh_lowered_names(names, library, 2));
    EXPECT_EQ(names.channels.front(), "arte");
}

TEST(LoweredNames, AStaleMapNeverGivesAnotherRecord) {
    Library library;
    library.channels = {channel(1, "One"), channel(2, "Two")};
    LoweredNames names;
    refresh_lowered_names(names, library, 5);
    // The map was built with id 1 at position 0, where channel 2 now stands. A lookup that trusted
    // the stored position would return "Two", so the id of the record found there has to count.
    std::swap(library.channels[0], library.channels[1]);  // same length, no new generation
    ASSERT_NE(channel_by_id(library, names, 1), nullptr);
    EXPECT_EQ(channel_by_id(library, names, 1)->name, "One");
}

TEST(LoweredNames, ContainsIsASubstringTestWhereEmptyMatchesAll) {
    EXPECT_TRUE(lowered_contains("bbc one", ""));
    // The space is matched like any other character: "c o" starts at position 2 of "bbc one".
    EXPECT_TRUE(lowered_contains("bbc one", "c o"));
    EXPECT_FALSE(lowered_contains("bbc one", "two"));
    EXPECT_FALSE(lowered_contains("", "a"));
}
