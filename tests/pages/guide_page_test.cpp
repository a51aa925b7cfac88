// The TV Guide: the grid's geometry, its row filter, which programmes meet the window, the toolbar,
// ruler and panel texts, and the page itself in headless frames on a fixture library and guide.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include <algorithm>
#include <functional>
#include <mutex>
#include <random>

#include "app/router.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "guide_and_search_support.hpp"
#include "pages/guide.hpp"
#include "pages/guide_panel.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using test::programme;
using test::unix_now;

// Midnight UTC, so sums such as kFriday + 9 * 3600 + 47 * 60 read as the clock time 09:47 UTC in
// the cases below.
constexpr std::int64_t kFriday = 1'741'910'400;  // 2025-03-14T00:00:00Z
constexpr std::int64_t kWs = kFriday + 10 * 3600;  // a window start
// The window is six hours long, which makes this 16:00 UTC. At 240 px an hour it is 1440 px wide,
// the figure behind every left edge and width expected below.
constexpr std::int64_t kWe = kWs + kGuideWindowSeconds;

// A span is the programme's time clipped to the window, scaled at 240 px an hour, less a 3 px gap
// and never narrower than 36 px. Five minutes are 20 px, 17 px after the gap, so the minimum
// applies. The left edge is counted from the window start.
TEST(GuideGrid, BlockOffsetsAndWidths) {
    const struct {
        const char* shows;
        std::int64_t start, stop;
        std::optional<GuideBlockSpan> span;
    } cases[] = {
        {"an hour inside the window: 240 px less 3", kWs + 3600, kWs + 7200, GuideBlockSpan{240.0f, 237.0f}},
        {"started before the window: drawn from its left edge", kWs - 1800, kWs + 1800, GuideBlockSpan{0.0f, 117.0f}},
        {"runs past the window end: cut there", kWe - 3600, kWe + 3600, GuideBlockSpan{1200.0f, 237.0f}},
        {"covers the whole window", kWs - 100, kWe + 100, GuideBlockSpan{0.0f, 1437.0f}},
        {"five minutes: 36 px, not 17", kWs + 600, kWs + 900, GuideBlockSpan{40.0f, 36.0f}},
        {"no length at all, inside the window", kWs + 3600, kWs + 3600, GuideBlockSpan{240.0f, 36.0f}},
        {"stop before start, inside the window", kWs + 3600, kWs + 1800, GuideBlockSpan{240.0f, 36.0f}},
        {"stop one second after the window start", kWs - 3600, kWs + 1, GuideBlockSpan{0.0f, 36.0f}},
        {"stop equal to the window start: not drawn", kWs - 3600, kWs, std::nullopt},
        {"start equal to the window end: not drawn", kWe, kWe + 3600, std::nullopt},
        {"wholly after the window: not drawn", kWe + 60, kWe + 3600, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto span = guide_block_span(c.start, c.stop, kWs, kWe);
        // Fatal on purpose: once both sides agree, an engaged span means c.span is engaged too, so
        // the dereferences below hold.
        ASSERT_EQ(span.has_value(), c.span.has_value()) << c.shows;
        if (!span) continue;
        EXPECT_FLOAT_EQ(span->left, c.span->left) << c.shows;
        EXPECT_FLOAT_EQ(span->width, c.span->width) << c.shows;
    }
    // The last second of the window still gets its minimum block, starting 0.07 px short of the end.
    const auto last = guide_block_span(kWe - 1, kWe + 10, kWs, kWe);
    ASSERT_TRUE(last);
    // 21,599 of the 21,600 seconds put the left edge at about 1439.93 px, so the 36 px block
    // reaches past the window's right edge to about 1475.93 px. The tolerance covers float
    // rounding at this size.
    EXPECT_NEAR(last->left, 1440.0f - 240.0f / 3600.0f, 1e-3f);
    EXPECT_FLOAT_EQ(last->width, kGuideMinBlockWidth);
}

// Positions in the list, not programmes, of those that meet the test window. latest_stops gives
// the running maximum of the stops: it never falls even where the stops themselves do, so it can
// be searched in order.
std::vector<std::size_t> shown(const std::vector<Programme>& list) {
    return programmes_in_window(list, latest_stops(list), kWs, kWe);
}

// In the "long" case the running maximum is kWs + 10800 for the first four entries, so it alone
// would let x, y and z through. They are left out because their own stops are not after the window
// start, which leaves positions 0 and 4.
TEST(GuideGrid, EveryProgrammeThatMeetsTheWindowIsDrawnWhateverTheOverlaps) {
    const struct {
        const char* shows;
        std::vector<Programme> list;
        std::vector<std::size_t> drawn;
    } cases[] = {
        {"ordered: the ones touching the edges from outside are left out",
         {programme("a", kWs - 3600, kWs), programme("b", kWs, kWs + 3600), programme("c", kWs + 3600, kWe),
          programme("d", kWe, kWe + 3600)},
         {1, 2}},
        // Stops do not rise here: a search on stops alone lands past the long programme.
        {"a long programme listed before short ones that ended before the window",
         {programme("long", kWs - 7200, kWs + 10800), programme("x", kWs - 5400, kWs - 3600),
          programme("y", kWs - 3600, kWs - 1800), programme("z", kWs - 1800, kWs),
          programme("after", kWs + 10800, kWs + 14400)},
         {0, 4}},
        {"a short programme inside a long one",
         {programme("film", kWs, kWs + 4 * 3600), programme("news", kWs + 3600, kWs + 7200),
          programme("next", kWs + 4 * 3600, kWs + 5 * 3600)},
         {0, 1, 2}},
        {"two programmes with one start",
         {programme("first", kWs + 600, kWs + 1800), programme("second", kWs + 600, kWs + 3600)},
         {0, 1}},
        {"the window inside one programme", {programme("marathon", kWs - 86400, kWe + 86400)}, {0}},
        {"all ended before the window", {programme("a", kWs - 7200, kWs - 3600), programme("b", kWs - 3600, kWs)}, {}},
        {"all after the window", {programme("a", kWe, kWe + 60), programme("b", kWe + 60, kWe + 120)}, {}},
        {"no programmes", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.list), c.drawn) << c.shows;
}

// Compares the search with a plain scan over random lists. The seed is fixed, so a round number
// named in a failure can be reproduced.
TEST(GuideGrid, WindowSearchAgreesWithLookingAtEveryProgramme) {
    std::mt19937_64 random(16);
    for (int round = 0; round < 300; ++round) {
        std::vector<Programme> list;
        // Starts begin 30 hours before the window and move on by about an hour on average, so
        // lists of up to 39 entries can end before the window, inside it or after it.
        std::int64_t start = kWs - 30 * 3600;
        // The count can be 0, so the empty list is also tried.
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // The step is never negative, which keeps the list ordered by start as the search
            // requires; a step of 0 gives two programmes the same start.
            start += static_cast<std::int64_t>(random() % 7200);
            // Mostly back to back, sometimes a long one that others overlap.
            const std::int64_t length = random() % 5 == 0 ? static_cast<std::int64_t>(random() % (40 * 3600))
                                                            : static_cast<std::int64_t>(random() % 5400);
            list.push_back(programme("p", start, start + length));
        }
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Both comparisons are strict: a programme that stops exactly at the window start or
            // starts exactly at its end does not meet the window.
            if (list[i].stop > kWs && list[i].start < kWe) expected.push_back(i);
        }
        ASSERT_EQ(shown(list), expected) << "round " << round;
    }
}

// Painting order of every programme that meets the window: by start, of one start the longer first.
std::vector<std::size_t> painting_order(const std::vector<Programme>& list) {
    std::vector<std::size_t> order = shown(list);
    // A longer programme is painted before a shorter one of the same start, otherwise it would
    // cover the shorter one completely. Programmes equal in start and stop keep their list order,
    // so the one listed last ends on top.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return list[a].start != list[b].start ? list[a].start < list[b].start : list[a].stop > list[b].stop;
    });
    return order;
}

// For each pixel column of the programme area, the block painted last over its centre (the one
// seen there), among the given blocks in painting order; npos where none is.
std::vector<std::size_t> seen_per_column(const std::vector<Programme>& list, const std::vector<std::size_t>& blocks,
                                         float phase) {
    // 1440 columns are not enough: a minimum block at the last second ends near 1475.93 px, and
    // the phase adds less than one more pixel, so 1480 holds every block.
    std::vector<std::size_t> seen(1480, std::string::npos);
    for (std::size_t b : blocks) {
        // The optional is dereferenced unchecked, so the given blocks must all meet the window.
        const GuideBlockSpan span = *guide_block_span(list[b].start, list[b].stop, kWs, kWe);
        for (std::size_t c = 0; c < seen.size(); ++c) {
            const float centre = static_cast<float>(c) + 0.5f;
            // phase is the fraction of a pixel by which the programme area is shifted. A 36 px
            // block at left 0 covers columns 0 to 35 with phase 0.3, but columns 1 to 36 with
            // phase 0.75, because the centre 0.5 then lies before its edge. A later block
            // overwrites an earlier one, as painting does.
            if (centre >= phase + span.left && centre < phase + span.left + span.width) seen[c] = b;
        }
    }
    return seen;
}

// Nothing may be dropped from an ordinary guide. Back to back starts lie at least 60 seconds, or 4
// px, apart, so even where a 36 px block is overlapped by the next one, its first 4 px stay in
// view.
TEST(GuideGrid, BlocksOfANormalGuideAreAllLaidOut) {
    std::mt19937_64 random(23);
    for (int round = 0; round < 200; ++round) {
        std::vector<Programme> list;
        std::int64_t start = kWs + static_cast<std::int64_t>(random() % 600);
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            // Back to back, from one minute (narrower than a block) to two hours, sometimes with a
            // shorter second programme of the same start drawn on top of the first (both cut at the
            // window's end would be one block: the shorter alone would show).
            const std::int64_t length = 60 + static_cast<std::int64_t>(random() % 7200);
            list.push_back(programme("p", start, start + length));
            // The second programme lasts at least 900 seconds and ends over 600 seconds before the
            // window's end, so the longer one shows at least 40 px to the right of it. Without
            // these limits the longer one could be hidden and rightly left out.
            if (length >= 1800 && start + length / 2 < kWe - 600 && random() % 5 == 0) {
                list.push_back(programme("same start", start, start + length / 2));
            }
            start += length;
        }
        // The result may depend on where the area sits within a pixel, so a whole and a half pixel
        // position are both tried.
        for (const float phase : {0.0f, 0.5f}) {
            EXPECT_EQ(guide_visible_blocks(list, latest_stops(list), kWs, kWe, phase), painting_order(list))
                << "round " << round;
        }
    }
}

// The opposite of the normal guide: thousands of blocks share the same pixels. The kept blocks
// must be few, in painting order, give the same picture as painting them all, and each be seen in
// some column.
TEST(GuideGrid, BlocksHiddenUnderLaterOnesAreLeftOutAndThePictureStaysTheSame) {
    std::mt19937_64 random(7);
    const struct {
        const char* shows;
        std::function<Programme(std::size_t)> make;
        std::size_t count;
    } cases[] = {
        {"on air together, starts spread over the window's first hours",
         [&](std::size_t) {
             // From one hour before the window to three hours into it, in no order; the sort below
             // puts the list in the order the search needs.
             const std::int64_t start = kWs - 3600 + static_cast<std::int64_t>(random() % (4 * 3600));
             return programme("on", start, start + 60 + static_cast<std::int64_t>(random() % (8 * 3600)));
         },
         20'000},
        {"one start and one stop, over and over", [](std::size_t) { return programme("same", kWs + 600, kWs + 4000); },
         5'000},
        {"short ones a few seconds apart", [](std::size_t i) {
             // Three seconds are 0.2 px, so about five blocks start in each pixel column, and each
             // is widened from 2 px to the 36 px minimum. Most of them are therefore covered by
             // their followers.
             const std::int64_t start = kWs + static_cast<std::int64_t>(i) * 3;
             return programme("tiny", start, start + 30);
         },
         5'000},
    };
    for (const auto& c : cases) {
        std::vector<Programme> list;
        for (std::size_t i = 0; i < c.count; ++i) list.push_back(c.make(i));
        // Stable, so programmes of one start stay in the order they were made, and painting_order
        // settles ties between equal ones by that same order.
        std::stable_sort(list.begin(), list.end(), [](const Programme& a, const Programme& b) { return a.start < b.start; });
        for (const float phase : {0.0f, 0.3f, 0.75f}) {
            const std::vector<std::size_t> visible = guide_visible_blocks(list, latest_stops(list), kWs, kWe, phase);
            // The bound follows from the picture: a column shows one block at most, so no more
            // than 1480 blocks can be seen.
            EXPECT_LE(visible.size(), 1480u) << c.shows << ": no more blocks than pixel columns";
            const std::vector<std::size_t> all = painting_order(list);
            std::vector<std::size_t> rank(list.size());
            // Turns painting order into a lookup: rank[i] is the place of programme i in it, which
            // lets the check below compare two kept blocks directly.
            for (std::size_t i = 0; i < all.size(); ++i) rank[all[i]] = i;
            EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end(),
                                       [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; }))
                << c.shows << ": in painting order";
            const std::vector<std::size_t> seen = seen_per_column(list, visible, phase);
            // Nothing that can be seen was dropped: every column shows the same programme as when
            // all of them are painted.
            EXPECT_EQ(seen, seen_per_column(list, all, phase)) << c.shows << ", phase " << phase;
            for (std::size_t b : visible) {
                // And nothing hidden was kept: a block that wins no column would be laid out and
                // drawn for nothing.
                EXPECT_NE(std::find(seen.begin(), seen.end(), b), seen.end()) << c.shows << ": each shows somewhere";
            }
        }
    }
    // A million programmes on air at once: the row keeps what its pixels can show.
    std::vector<Programme> million;
    million.reserve(1'000'000);
    // The division is in whole numbers, so a hundred programmes share each start and the starts
    // never fall. They run from an hour before the window to 6399 seconds into it, and every stop
    // lies at or past the window's end, so all of them are on air together.
    for (std::int64_t i = 0; i < 1'000'000; ++i) million.push_back(programme("", kWs - 3600 + i / 100, kWe + i));
    const std::vector<std::size_t> visible = guide_visible_blocks(million, latest_stops(million), kWs, kWe, 0.0f);
    EXPECT_LE(visible.size(), 1480u);
    EXPECT_FALSE(visible.empty());
}

// Texts and running maxima are kept for each list key. The test plants a false text in an entry:
// if it comes back, the entry was reused; if the true text comes back, it was built again.
TEST(GuideGrid, ListEntriesAreKeptUntilTheListTheGenerationOrTheZoneChanges) {
    test::ScopedZone utc("UTC0");
    GuideListCache cache;
    std::vector<Programme> list{programme("long", 0, 3600), programme("short", 600, 1200),
                                programme("late", 3600, 5400)};
    // Returns a reference into the cache, so an assignment through it changes the stored entry.
    const auto entry = [&](std::uint64_t generation, const std::string& zone, const std::string& key,
                           const std::vector<Programme>& programmes) -> GuideListCache::List& {
        return guide_list_entry(cache, generation, zone, key, programmes);
    };
    // The second value is 3600 although that programme stops at 1200, because the longer one
    // before it is still running.
    EXPECT_EQ(entry(1, "", "a", list).latest_stop, (std::vector<std::int64_t>{3600, 3600, 5400}));
    EXPECT_EQ(guide_block_times(entry(1, "", "a", list), list, 1), "12:10–12:20 AM");
    // A text that formatting could not produce, so the next line can tell a kept text from one
    // worked out again.
    entry(1, "", "a", list).times[1] = "kept";
    EXPECT_EQ(guide_block_times(entry(1, "", "a", list), list, 1), "kept") << "worked out once";
    list.push_back(programme("later", 5400, 9000));  // another length: built again
    EXPECT_EQ(entry(1, "", "a", list).latest_stop.back(), 9000);
    EXPECT_EQ(guide_block_times(entry(1, "", "a", list), list, 1), "12:10–12:20 AM");
    const std::vector<Programme> replaced{programme("one", 0, 50)};
    // The same key with one programme instead of four is built again from the new list: its only
    // latest stop is 50.
    EXPECT_EQ(entry(1, "", "a", replaced).latest_stop, std::vector<std::int64_t>{50});
    entry(1, "", "b", list);
    // A second key of the same generation is added beside the first.
    EXPECT_EQ(cache.lists.size(), 2u);
    entry(2, "", "b", list);
    EXPECT_EQ(cache.lists.size(), 1u) << "a new generation drops the lists of the old one";
    // Planted under one zone text and read back unchanged with the same one; only the other zone
    // text below makes the entry be written again.
    entry(2, "=CET-1", "b", list).times[0] = "old zone";
    EXPECT_EQ(guide_block_times(entry(2, "=CET-1", "b", list), list, 0), "old zone");
    EXPECT_EQ(guide_block_times(entry(2, "=UTC0", "b", list), list, 0), "12:00–1:00 AM") << "another zone: written again";
}

// A row needs both a name that contains the text and an entry in the guide index: "three" matches
// BBC Three by name, yet gives no row since channel 5 has no entry.
TEST(GuideGrid, RowFilter) {
    std::vector<Channel> channels = {test::channel(1, 1, "BBC One"), test::channel(2, 1, "bbc two"),
                                     test::channel(3, 1, "Film 4"), test::channel(4, 1, "Channel One"),
                                     test::channel(5, 1, "BBC Three")};
    std::vector<std::string> lowered;
    // Runs parallel to channels, one lowered name at the same position for each; a missing or
    // reordered entry would match the wrong channel.
    for (const Channel& c : channels) lowered.push_back(to_lower(c.name));
    const GuideIndex index{{1, "g1"}, {2, "g2"}, {3, "g3"}, {4, "g4"}};  // 5 has no guide
    const struct {
        const char* find;
        std::vector<std::uint64_t> rows;
    } cases[] = {
        {"", {1, 2, 3, 4}},   {"bbc", {1, 2}},      {"BBC", {}},  // the caller lowers the text
        {" one", {1, 4}},     {"one ", {}},         {"three", {}}, {"zzz", {}},
    };
    for (const auto& c : cases) {
        // Blanks count as part of the text: " one" is found in "bbc one" and "channel one", while
        // "one " is not, as nothing follows the word in either name.
        EXPECT_EQ(guide_channel_matches_filter(channels, lowered, index, c.find), c.rows) << "'" << c.find << "'";
    }
}

// The window start is rounded down to a half hour of UTC, not of the local clock. In Nepal, 5 h 45
// min ahead, 10:47 is 05:02 UTC, which rounds to 05:00 UTC and shows as 10:45 AM. In the TZ
// notation used here, a minus sign means east of UTC.
TEST(GuideTexts, NowRoundsOnUtcSeconds) {
    const struct {
        const char* zone;
        std::int64_t at_10_47_local;
        const char* label;
    } cases[] = {
        {"CET-1", kFriday + 9 * 3600 + 47 * 60, "3 mapped channels • Fri Mar 14, 10:30 AM – 4:30 PM"},
        {"NPT-5:45", kFriday + 5 * 3600 + 2 * 60, "3 mapped channels • Fri Mar 14, 10:45 AM – 4:45 PM"},
        {"UTC0", kFriday + 10 * 3600 + 47 * 60, "3 mapped channels • Fri Mar 14, 10:30 AM – 4:30 PM"},
    };
    for (const auto& c : cases) {
        test::ScopedZone zone(c.zone);
        EXPECT_EQ(guide_window_text(3, guide_start_for(c.at_10_47_local), kGuideWindowSeconds), c.label) << c.zone;
    }
}

TEST(GuideTexts, RulerHasTwelveLabelsFromTheWindowStart) {
    test::ScopedZone zone("UTC0");
    const auto labels = guide_ruler_labels(std::chrono::sys_seconds(std::chrono::seconds(kWs)), kGuideWindowSeconds);
    // One label for each half hour, without one for the window's end at 4:00 PM.
    EXPECT_EQ(labels, (std::vector<std::string>{"10:00 AM", "10:30 AM", "11:00 AM", "11:30 AM", "12:00 PM", "12:30 PM",
                                                "1:00 PM", "1:30 PM", "2:00 PM", "2:30 PM", "3:00 PM", "3:30 PM"}));
    // Ticks whose date cannot be formed keep their place without a label.
    const auto far = guide_ruler_labels(std::chrono::sys_seconds(std::chrono::seconds(INT64_MAX / 2)), 3600);
    EXPECT_EQ(far, (std::vector<std::string>{"", ""}));
}

// Blocks write AM or PM once, after the stop, even when the start is in the other half of the day:
// 23:30 to 00:45 becomes "11:30–12:45 AM". The detail line uses the 24-hour clock instead.
TEST(GuideTexts, BlockTimesAndDetailLine) {
    test::ScopedZone zone("UTC0");
    Channel bbc = test::channel(1, 1, "BBC One");
    Programme news = programme("News", kWs, kWs + 5400);
    Programme late = programme("Late film", kFriday + 23 * 3600 + 30 * 60, kFriday + 24 * 3600 + 45 * 60);
    late.subtitle = "Episode 2";
    EXPECT_EQ(guide_block_times(news), "10:00–11:30 AM");
    EXPECT_EQ(guide_block_times(late), "11:30–12:45 AM");
    const struct {
        const char* shows;
        const Programme& p;
        const Channel* channel;
        const char* line;
    } cases[] = {
        {"no subtitle: ends with the stop", news, &bbc, "BBC One  •  Fri Mar 14, 10:00 – 11:30"},
        {"a subtitle, and a stop after midnight as a bare time", late, &bbc,
         "BBC One  •  Fri Mar 14, 23:30 – 00:45  •  Episode 2"},
        {"the channel has left the library", news, nullptr, "  •  Fri Mar 14, 10:00 – 11:30"},
    };
    // Without a channel the name is empty but the separator stays, so that line begins with blanks
    // and a bullet.
    for (const auto& c : cases) EXPECT_EQ(guide_programme_detail_line(c.p, c.channel), c.line) << c.shows;
    // A time beyond any calendar shows as the epoch.
    EXPECT_EQ(format_local(guide_local_time(INT64_MAX), "%Y-%m-%d %H:%M"), "1970-01-01 00:00");
}

// The page in headless frames on the fixture library and guide.
class GuidePage : public test::FixturePages {
protected:
    // Fixes the time zone after the base has set up the environment, so that expected clock texts
    // do not depend on the machine that runs the tests.
    void SetUp() override {
        FixturePages::SetUp();
        env.set("TZ", "UTC0");
    }

    // Also fills ws, lists, one and four, so a test must call this before it uses them.
    App guide_app() { return guide_fixture_app(Page::Guide); }
};

TEST_F(GuidePage, ToolbarMovesTheWindowAndShowsItInTheSameFrame) {
    start(guide_app());
    // The text the toolbar should show for a window start; 2 is the number of channels given a
    // guide by the fixture.
    const auto label = [&](std::int64_t start) {
        return guide_window_text(2, std::chrono::sys_seconds(std::chrono::seconds(start)), kGuideWindowSeconds);
    };
    EXPECT_TRUE(shows(label(ws))) << all_texts();
    click("  Later ▶  ");
    // A step is three hours, half the window. The two steps back that follow therefore end three
    // hours before the first start, not at it.
    EXPECT_EQ(app().guide_view_start.time_since_epoch().count(), ws + 10'800);
    EXPECT_TRUE(shows(label(ws + 10'800))) << all_texts();
    click("  ◀ Earlier  ");
    click("  ◀ Earlier  ");
    EXPECT_EQ(app().guide_view_start.time_since_epoch().count(), ws - 10'800);
    // The clock may pass a half hour while the click is handled, so the time is taken on both
    // sides and either window start is accepted.
    const std::int64_t before = unix_now();
    click("  Now  ");
    const std::int64_t after = unix_now();
    const std::int64_t now_start = app().guide_view_start.time_since_epoch().count();
    EXPECT_EQ(now_start % 1800, 0);
    EXPECT_TRUE(now_start == guide_start_for(before).time_since_epoch().count() ||
                now_start == guide_start_for(after).time_since_epoch().count());
}

TEST_F(GuidePage, RowsRulerAndBlocksAtTheirPlaces) {
    start(guide_app());
    const auto first = window.find(one.name), second = window.find(four.name);
    ASSERT_TRUE(first && second) << all_texts();
    // Rows are sorted by name, so the channel found first here lies exactly one row below the
    // other.
    EXPECT_FLOAT_EQ(first->min_y - second->min_y, kGuideRowPitch) << "BBC Four sorts before BBC One";
    // The first programme of each list starts at the window start, at x = 220 in its row.
    const auto block = window.find(lists[0][0].title);
    ASSERT_TRUE(block) << all_texts();
    const auto labels = guide_ruler_labels(app().guide_view_start, kGuideWindowSeconds);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(shows(labels[i])) << labels[i] << ": " << all_texts();
    // Label 8 belongs four hours after the window start, 960 px to the right of the first one.
    EXPECT_FALSE(shows(labels[8])) << "past the right edge of the window";
    const auto tick = window.find(labels[0]);
    ASSERT_TRUE(tick);
    // Texts are inset from what they label, 7 px in a block and 5 px at a ruler tick. Taking the
    // insets off compares the edges themselves, and the next check does the same with the 10 px
    // inset of the channel name.
    EXPECT_NEAR(block->min_x - 7.0f, tick->min_x - 5.0f, 1.0f) << "block and ruler tick share x";
    EXPECT_NEAR(block->min_x - 7.0f - kGuideChannelColumn, first->min_x - 10.0f, 1.0f);
    EXPECT_TRUE(shows(guide_block_times(lists[0][0])));
}

TEST_F(GuidePage, FindNarrowsTheRowsButNotTheCount) {
    start(guide_app());
    ASSERT_TRUE(window.type_into("guide_find", "FOUR")) << all_texts();
    // The capitals still find the channel: the filter does not lower the text it is given, so the
    // page must have done it first.
    EXPECT_EQ(app().guide_row_cache.rows, std::vector<std::uint64_t>{four.id});
    EXPECT_TRUE(shows(four.name));
    EXPECT_FALSE(shows(one.name));
    // The count is of channels with a guide, not of the rows left by the filter.
    EXPECT_TRUE(shows_part("2 mapped channels"));
    // Goes on in the same field, which now holds "FOURx" and matches no name.
    window.type_text("x");
    EXPECT_TRUE(app().guide_row_cache.rows.empty());
    EXPECT_FALSE(shows(four.name));
}

TEST_F(GuidePage, RowListIsKeptUntilFindOrLibraryChanges) {
    App app = guide_app();
    // The return value says whether the list was built again, which is what this test watches.
    EXPECT_TRUE(refresh_guide_rows(app));
    EXPECT_FALSE(refresh_guide_rows(app)) << "a steady frame keeps the list";
    app.guide_find = "one";
    EXPECT_TRUE(refresh_guide_rows(app));
    EXPECT_EQ(app.guide_row_cache.rows, std::vector<std::uint64_t>{one.id});
    app.library.channels.erase(std::find(app.library.channels.begin(), app.library.channels.end(), one));
    // Fatal, since the refresh that follows is meant to see a library change that was saved.
    ASSERT_TRUE(save_app_library(app));
    EXPECT_TRUE(refresh_guide_rows(app));
    // The find text is still "one", and the only mapped channel it matched has gone.
    EXPECT_TRUE(app.guide_row_cache.rows.empty());
}

TEST_F(GuidePage, RecordThisProgrammeStaysOnTheGuide) {
    start(guide_app());
    // The first list belongs to BBC One and its first programme starts at the window start, so it
    // is running and can be recorded.
    const Programme& p = lists[0][0];  // on the air now
    click(p.title);
    ASSERT_TRUE(app().guide_selection);
    EXPECT_EQ(app().guide_selection->channel_id, one.id);
    EXPECT_EQ(app().guide_selection->programme, p);
    EXPECT_TRUE(shows_spaced(guide_programme_detail_line(p, &one))) << all_texts();
    click("Record this programme");
    EXPECT_EQ(app().page, Page::Guide);
    EXPECT_TRUE(app().status.starts_with("Timer added")) << app().status;
    EXPECT_EQ(app().timer_form.message, app().status);
    EXPECT_TRUE(app().timer_form.message_ok);
    EXPECT_EQ(app().timer_form.channel, one.id);
    EXPECT_EQ(app().timer_form.title, p.title);
    {
        // The lock ends with its block, so the next click does not run the page while this test
        // holds the shared mutex.
        std::lock_guard lock(app().shared->mutex);
        ASSERT_EQ(app().shared->timers.timers.size(), 1u);
        EXPECT_EQ(app().shared->timers.timers[0].title, p.title);
        EXPECT_EQ(app().shared->timers.timers[0].minutes, static_cast<std::uint32_t>((p.stop - p.start) / 60));
    }
    EXPECT_TRUE(std::filesystem::exists(data / "timers.json"));

    click("Record this programme");  // the same again overlaps the first
    EXPECT_EQ(app().page, Page::Guide);
    // The refusal appears both as the status and as the form's message, with message_ok false, and
    // the timer list checked below still holds one entry.
    EXPECT_TRUE(app().status.starts_with("This overlaps another timer on ")) << app().status;
    EXPECT_EQ(app().timer_form.message, app().status);
    EXPECT_FALSE(app().timer_form.message_ok);
    std::lock_guard lock(app().shared->mutex);
    EXPECT_EQ(app().shared->timers.timers.size(), 1u);
}

TEST_F(GuidePage, RecordThisProgrammeWithAnUnwritableDataFolderSaysTheTimerWasNotSaved) {
    start(guide_app());
    // Done after the app has started, so only the saving of the timer meets the blocked folder.
    block_data_folder();
    click(lists[0][0].title);
    click("Record this programme");
    EXPECT_FALSE(app().timer_form.message_ok);
    EXPECT_TRUE(app().timer_form.message.starts_with("Could not save: ")) << app().timer_form.message;
    EXPECT_EQ(app().status, app().timer_form.message);
    // The click changed the status; this frame makes the drawn texts follow it before they are
    // checked.
    window.run_frame();
    EXPECT_FALSE(shows_part("Timer added")) << all_texts();
    EXPECT_TRUE(shows_part("Could not save: ")) << all_texts();
    // The Timers page shows the same, in red.
    app().page = Page::Timers;
    window.run_frames(2);
    EXPECT_TRUE(shows_part(app().timer_form.message)) << all_texts();
    EXPECT_FALSE(shows_part("Timer added")) << all_texts();
}

TEST_F(GuidePage, BlockBordersAndRulerTicksLandOnWholePixels) {
    start(guide_app());
    // Draw data belongs to the last frame, so one is run just before it is read.
    window.run_frame();
    const ImU32 border = IM_COL32(70, 95, 112, 255), tick = IM_COL32(80, 80, 80, 255);
    std::size_t borders = 0, ticks = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            // Strokes are told apart by their vertex colour alone. A change of either colour on
            // the page must be made here too, or the counts below fall to zero.
            if (v.col != border && v.col != tick) continue;
            ++(v.col == border ? borders : ticks);
            // A stroke of whole pixels has the edges of its line texture on whole pixels too.
            EXPECT_NEAR(v.pos.x, std::round(v.pos.x), 0.01f) << v.pos.x << ", " << v.pos.y;
            EXPECT_NEAR(v.pos.y, std::round(v.pos.y), 0.01f) << v.pos.x << ", " << v.pos.y;
        }
    }
    // Without the two counts the test would pass when no vertex had either colour, having checked
    // nothing.
    EXPECT_GT(borders, 0u) << "blocks were drawn, one of them on air (2 px)";
    EXPECT_GT(ticks, 0u);
}

TEST_F(GuidePage, TimerOptionsOpensTheFilledForm) {
    start(guide_app());
    const Programme& p = lists[1][1];
    click(p.title);
    click("Timer options…");
    EXPECT_EQ(app().page, Page::Timers);
    const TimerForm& form = app().timer_form;
    EXPECT_EQ(form.channel, four.id);
    EXPECT_EQ(form.title, p.title);
    const LocalDateTime start = local_from_unix(p.start);
    EXPECT_EQ(form.date, std::chrono::year_month_day(start.day()));
    // The expected minute of the day is computed in UTC and equals the local one only because
    // SetUp sets the zone to UTC0.
    EXPECT_EQ(form.hour * 60 + form.minute,
              static_cast<std::uint32_t>((p.start % 86400) / 60));
    EXPECT_EQ(form.minutes, static_cast<std::uint32_t>((p.stop - p.start) / 60));
    std::lock_guard lock(app().shared->mutex);
    EXPECT_TRUE(app().shared->timers.timers.empty()) << "nothing added";
}

TEST_F(GuidePage, PlayChannelAndEndedProgrammes) {
    App a = guide_app();
    // Comes before the app is moved into start, while this local one can still be changed.
    use_stub_player(a);
    // A programme that ended: only Play is offered.
    a.guide_selection = GuideSelection{one.id, programme("Yesterday", ws - 86400, ws - 86400 + 1800)};
    start(std::move(a));
    EXPECT_TRUE(shows("Yesterday"));
    EXPECT_FALSE(shows("Record this programme"));
    EXPECT_FALSE(shows("Timer options…"));
    click("Play channel");
    EXPECT_EQ(app().status, "Opening " + one.name + "\u2026");
    // The player is a separate program, so the test waits for the file it writes. The only
    // argument must be the channel's stream address.
    EXPECT_EQ(wait_for_player_args(), std::vector<std::string>{one.stream_url});
    EXPECT_EQ(app().page, Page::Guide);
}

TEST_F(GuidePage, ActionsOfAChannelGoneFromTheLibraryDoNothing) {
    App a = guide_app();
    // An id the library does not hold, with a programme that is on the air, so the buttons are
    // still drawn and can be clicked.
    a.guide_selection = GuideSelection{999'999, lists[0][0]};
    // Copied before the app is moved, to show that neither click changed it.
    const std::string status = a.status;
    start(std::move(a));
    EXPECT_TRUE(shows_spaced(guide_programme_detail_line(lists[0][0], nullptr))) << all_texts();
    click("Record this programme");
    click("Play channel");
    EXPECT_EQ(app().page, Page::Guide);
    EXPECT_EQ(app().status, status);
    std::lock_guard lock(app().shared->mutex);
    EXPECT_TRUE(app().shared->timers.timers.empty());
}

TEST_F(GuidePage, RecordingChannelIsMarked) {
    App a = guide_app();
    ActiveRecording recording;
    recording.channel_id = four.id;
    recording.channel_name = four.name;
    a.shared->recordings.push_back(std::move(recording));
    start(std::move(a));
    // The mark and the name are drawn as one text, so the plain name alone is found again only
    // once the recording has gone.
    EXPECT_TRUE(shows("● " + four.name)) << all_texts();
    EXPECT_TRUE(shows(one.name));
    {
        std::lock_guard lock(app().shared->mutex);
        app().shared->recordings.clear();
    }
    // The row follows the list of recordings on the next frame, with no event needed to clear the
    // mark.
    window.run_frame();
    EXPECT_TRUE(shows(four.name));
    EXPECT_FALSE(shows("● " + four.name));
}

TEST_F(GuidePage, OverlappingAndSameStartProgrammesAreAllDrawnAndEachHasItsOwnBlock) {
    App a = guide_app();
    // Listed by start: a long film that began before the window, two short ones inside it that
    // ended before the window, and two with one start, the shorter first.
    const std::vector<Programme> overlapping{
        programme("Long film", ws - 7200, ws + 10800), programme("Early news", ws - 5400, ws - 3600),
        programme("Weather", ws - 3600, ws - 1800),    programme("Alpha", ws + 3600, ws + 5400),
        programme("Beta", ws + 3600, ws + 9000),
    };
    const Channel three = playlist_channel(a, "BBC Three");
    import_guide(a, {{three.name, overlapping}});
    start(std::move(a));
    EXPECT_TRUE(shows("Long film")) << all_texts();
    EXPECT_FALSE(shows("Weather"));
    // The longer of the two goes underneath, so both show and each takes the clicks where it shows.
    const auto alpha = window.find("Alpha"), beta = window.find("Beta");
    ASSERT_TRUE(alpha && beta) << all_texts();
    EXPECT_FLOAT_EQ(alpha->min_x, beta->min_x);
    // Both blocks start at the same x. Alpha's half hour is 117 px wide and Beta's hour and a half
    // 357 px. The title is inset 7 px, so this point is 207 px into the blocks, past Alpha but
    // still on Beta.
    window.click_at(alpha->min_x + 200.0f, alpha->center_y());
    ASSERT_TRUE(app().guide_selection);
    EXPECT_EQ(app().guide_selection->programme.title, "Beta");
    // 27 px in, both blocks lie under the pointer, and the one painted on top takes the click.
    window.click_at(alpha->min_x + 20.0f, alpha->center_y());
    EXPECT_EQ(app().guide_selection->programme.title, "Alpha");
    EXPECT_EQ(app().guide_selection->channel_id, three.id);
    // The film is on now: selected, it offers the recording buttons.
    click("Long film");
    EXPECT_EQ(app().guide_selection->programme.title, "Long film");
    // It started two hours before the window and stops three hours into it, so the current time
    // falls within it.
    EXPECT_TRUE(shows("Record this programme"));
}

TEST_F(GuidePage, WheelScrollsTheRowsVerticallyOnlyAndTheRulerFollowsTheRows) {
    App a = guide_app();
    std::vector<std::pair<std::string, std::vector<Programme>>> many;
    for (const Channel& c : a.library.channels) {
        // Takes up to 30 short names and gives them the two lists in turn, enough rows for the
        // grid to scroll vertically.
        if (c.provider_id == 1 && c.name.size() < 16 && many.size() < 30) many.emplace_back(c.name, lists[many.size() % 2]);
    }
    import_guide(a, many);
    start(std::move(a));
    const std::string& top_name = many.front().first;
    const auto top = window.find(top_name);
    ASSERT_TRUE(top) << all_texts();
    const float x = 700.0f, y = top->center_y() + 100.0f;
    window.wheel_at(x, y, 0.0f, -3.0f);  // a sideways wheel
    window.wheel_at(x, y, -1.0f, 0.0f, true);  // Shift with the wheel scrolls down, not sideways
    // guide_scroll is the sideways offset, and neither wheel movement may change it.
    EXPECT_EQ(app().guide_scroll, 0.0f);
    EXPECT_FALSE(shows(top_name)) << "the rows moved up";

    // The ruler is drawn at the offset the rows had at the end of the previous frame.
    const std::string tick = guide_ruler_labels(app().guide_view_start, kGuideWindowSeconds)[2];
    const auto before = window.find(tick);
    ASSERT_TRUE(before);
    // Written from outside to stand for an offset left by the previous frame; 120 px is one half
    // hour on the ruler.
    app().guide_scroll = 120.0f;
    window.run_frame();
    const auto moved = window.find(tick);
    ASSERT_TRUE(moved);
    EXPECT_FLOAT_EQ(moved->min_x, before->min_x - 120.0f);
    EXPECT_EQ(app().guide_scroll, 0.0f) << "then it takes the rows' own offset again";
}

TEST_F(GuidePage, EmptyGuideShowsTheToolbarAndTheNoticeOnly) {
    App a = fresh_app();
    a.page = Page::Guide;
    // A selection left from an earlier guide. With no guide data, neither its title nor its
    // buttons may be drawn.
    a.guide_selection = GuideSelection{1, programme("Old", 0, 10)};
    start(std::move(a));
    EXPECT_TRUE(shows_part("0 mapped channels • ")) << all_texts();
    EXPECT_TRUE(shows_part("No guide data yet.")) << all_texts();
    EXPECT_FALSE(shows("Old"));
    EXPECT_FALSE(shows("Play channel"));
}

}  // namespace
}  // namespace morvane
