// Guide merge and pruning, the channel matching index and now/next.
#include <gtest/gtest.h>

#include "providers/guide_ops.hpp"

namespace morvane {
namespace {

Programme prog(const std::string& title, std::int64_t start, std::int64_t stop) {
    Programme p;
    p.title = title;
    p.start = start;
    p.stop = stop;
    return p;
}

Channel channel(std::uint64_t id, const std::string& name, const std::string& epg_id) {
    Channel c;
    c.id = id;
    c.name = name;
    c.epg_id = epg_id;
    return c;
}

TEST(MergeGuide, ImportedListsReplaceWholeAndOthersStay) {
    Guide stored;
    stored.names = {{"a", "Old A"}, {"b", "B"}};
    stored.programmes["a"] = {prog("a1", 0, 10), prog("a2", 10, 20)};
    stored.programmes["keep"] = {prog("k", 0, 10)};
    Guide incoming;
    incoming.names = {{"a", "New A"}, {"c", "C"}};
    incoming.programmes["a"] = {prog("late", 30, 40), prog("only", 10, 20), prog("same", 10, 15)};
    incoming.programmes["c"] = {prog("c1", 0, 5)};
    merge_guide(stored, incoming);
    EXPECT_EQ(stored.names.at("a"), "New A");
    EXPECT_EQ(stored.names.at("b"), "B");  // no incoming name: kept
    EXPECT_EQ(stored.names.at("c"), "C");
    ASSERT_EQ(stored.programmes.at("a").size(), 3u);  // never joined with the old list
    EXPECT_EQ(stored.programmes.at("a")[0].title, "only");
    EXPECT_EQ(stored.programmes.at("a")[1].title, "same");  // stable for equal starts
    EXPECT_EQ(stored.programmes.at("a")[2].title, "late");
    EXPECT_EQ(stored.programmes.at("keep").size(), 1u);
    EXPECT_EQ(stored.programmes.at("c").size(), 1u);
}

TEST(PruneGuide, DropsWhatStoppedADayAgoOrEarlier) {
    const std::int64_t now = 1'700'000'000;
    Guide g;
    g.names = {{"gone", "Gone"}};
    g.programmes["x"] = {prog("edge", 0, now - 86400), prog("kept", 0, now - 86399), prog("future", now, now + 10)};
    g.programmes["gone"] = {prog("old", 0, now - 90000)};
    prune_guide(g, now);
    ASSERT_EQ(g.programmes.at("x").size(), 2u);
    EXPECT_EQ(g.programmes.at("x")[0].title, "kept");
    EXPECT_EQ(g.programmes.count("gone"), 0u);
    EXPECT_EQ(g.names.at("gone"), "Gone");  // names stay
    Guide empty;
    prune_guide(empty, now);
    EXPECT_EQ(empty, Guide{});
}

TEST(NormalizeChannelName, Table) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"News 24 HD", "news24hd"}, {"news-24-hd", "news24hd"}, {"NEWS24 (HD)", "news24hd"},
        {"ΣΟΦΟΣ", "σοφοσ"},                 // capital sigma always the ordinary small sigma
        {"İstanbul", "i\xCC\x87stanbul"},   // full mapping: i with combining dot above
        {"Ⅻ ½ ٣", "ⅻ½٣"},                   // Nl, No and Nd are kept
        {"Télé-Québec!", "téléquébec"}, {"!!! ---", ""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_channel_name(c.in), c.out) << c.in;
}

TEST(BuildGuideIndex, MatchesByIdThenByName) {
    Guide g;
    const std::vector<Programme> some = {prog("p", 0, 10)};
    for (const char* key : {"BBC.uk", "bbc.UK", "cnn.us", " padded ", "sky-news", "Empty.key", "named.key"})
        g.programmes[key] = some;
    g.names = {{"named.key", "Arte HD"}, {"orphan", "Orphan Channel"}, {"sky-news", "Totally Different"}};
    const std::vector<Channel> channels = {
        channel(1, "x", "bbc.uk"),             // case-insensitive id: the byte-smaller key wins
        channel(2, "x", "CNN.US"),
        channel(3, "Arte-HD", ""),             // blank id: by display name
        channel(4, "Arte HD", "unknown.id"),   // unmatched id: by display name
        channel(5, "Sky News", "  "),          // blank: by a key that normalises like the name
        channel(6, "x", " padded "),           // spaces kept: matches the padded key only
        channel(7, "padded", "padded"),        // id misses; name matches the key " padded "
        channel(8, "Orphan Channel", ""),      // display name without programmes: never a target
        channel(9, "---", ""),                 // normalises to nothing
        channel(10, "Totally Different", ""),  // display name claims before keys
    };
    const GuideIndex index = build_guide_index(channels, g);
    EXPECT_EQ(index.at(1), "BBC.uk");
    EXPECT_EQ(index.at(2), "cnn.us");
    EXPECT_EQ(index.at(3), "named.key");
    EXPECT_EQ(index.at(4), "named.key");
    EXPECT_EQ(index.at(5), "sky-news");
    EXPECT_EQ(index.at(6), " padded ");
    EXPECT_EQ(index.at(7), " padded ");
    EXPECT_EQ(index.count(8), 0u);
    EXPECT_EQ(index.count(9), 0u);
    EXPECT_EQ(index.at(10), "sky-news");
    EXPECT_EQ(index.size(), 8u);
}

TEST(NowNext, EveryBoundary) {
    Guide g;
    g.programmes["k"] = {prog("a", 100, 200), prog("b", 200, 300), prog("c", 400, 500)};
    const GuideIndex index = {{1, "k"}, {2, "vanished"}};
    const struct {
        std::int64_t now;
        const char* now_title;   // nullptr: absent
        const char* next_title;
    } cases[] = {
        {50, nullptr, "a"},    // before the first
        {100, "a", "b"},       // at a start
        {199, "a", "b"},
        {200, "b", "c"},       // at a stop: that one has ended, the next is on
        {300, nullptr, "c"},   // gap
        {399, nullptr, "c"},
        {400, "c", nullptr},   // the last
        {499, "c", nullptr},
        {500, nullptr, nullptr},  // all ended
    };
    for (const auto& c : cases) {
        const NowNext r = now_next(index, g, 1, c.now);
        EXPECT_EQ(r.now ? r.now->title : "-", c.now_title ? c.now_title : "-") << c.now;
        EXPECT_EQ(r.next ? r.next->title : "-", c.next_title ? c.next_title : "-") << c.now;
    }
    EXPECT_FALSE(now_next(index, g, 3, 150).now);   // no index entry
    EXPECT_FALSE(now_next(index, g, 2, 150).next);  // key without a list
    Guide one;
    one.programmes["k"] = {prog("only", 100, 200)};
    EXPECT_EQ(now_next(index, one, 1, 150).now->title, "only");
    EXPECT_FALSE(now_next(index, one, 1, 200).now);
}

// Real guides overlap: a long programme listed before shorter ones inside it. What is on stays on
// whatever the stops of the programmes around it.
TEST(NowNext, OverlappingProgrammesStayOnUntilTheyStop) {
    Guide g;
    g.programmes["k"] = {prog("film", 100, 400), prog("short", 110, 120), prog("news", 130, 140),
                         prog("late", 500, 600)};
    const GuideIndex index = {{1, "k"}};
    const struct {
        std::int64_t now;
        const char* now_title;
        const char* next_title;
    } cases[] = {
        {105, "film", "short"},  // as for ordered lists
        {115, "film", "short"},  // the long one, as the search finds it
        {125, "film", "news"},   // between the inner ones the long one is still on
        {200, "film", "late"},   // after the inner ones
        {399, "film", "late"},
        {400, nullptr, "late"},
        {600, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const NowNext r = now_next(index, g, 1, c.now);
        EXPECT_EQ(r.now ? r.now->title : "-", c.now_title ? c.now_title : "-") << c.now;
        EXPECT_EQ(r.next ? r.next->title : "-", c.next_title ? c.next_title : "-") << c.now;
    }
}

}  // namespace
}  // namespace morvane
