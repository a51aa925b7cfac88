// now/next with the guide's overlaps: the same answers as the plain rule on any list, and no walk
// back over a long run of programmes that have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "providers/guide_ops.hpp"

namespace morvane {
namespace {

Programme prog(std::int64_t start, std::int64_t stop) {
    Programme p;
    p.start = start;
    p.stop = stop;
    return p;
}

// The plain rule, written out: the binary search over the stops, then, when it does not land on a
// programme on now, every programme before the first started after now (by a binary search over
// the starts, as ever) looked at from the latest back.
NowNextRef plain_rule(const std::vector<Programme>& list, std::int64_t now) {
    std::size_t i = 0;
    if (!list.empty()) {
        std::size_t base = 0, size = list.size();
        while (size > 1) {
            const std::size_t half = size / 2;
            if (list[base + half].stop <= now) base += half;
            size -= half;
        }
        i = list[base].stop <= now ? base + 1 : base;
    }
    if (i < list.size() && list[i].start <= now) return {&list[i], i + 1 < list.size() ? &list[i + 1] : nullptr};
    const auto after = std::upper_bound(list.begin(), list.end(), now,
                                        [](std::int64_t t, const Programme& p) { return t < p.start; });
    const auto started = static_cast<std::size_t>(after - list.begin());
    NowNextRef r;
    r.next = started < list.size() ? &list[started] : nullptr;
    for (std::size_t p = started; p > 0; --p) {
        if (list[p - 1].stop > now) {
            r.now = &list[p - 1];
            break;
        }
    }
    return r;
}

// Starts ordered as the guide keeps them, but for Unordered (a guide file edited by hand); shape
// chooses what the lengths look like.
enum class Shape { BackToBack, Overlapping, Hostile, Unordered };

std::vector<Programme> random_list(std::mt19937_64& rng, std::size_t n, Shape shape) {
    std::vector<Programme> list;
    std::int64_t at = 1'000;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t start = at, length = 0;
        switch (shape) {
            case Shape::BackToBack:  // gaps, zero lengths, shared starts and stops
                start = at + (rng() % 4 == 0 ? static_cast<std::int64_t>(rng() % 5) : 0);
                length = rng() % 6 == 0 ? 0 : static_cast<std::int64_t>(rng() % 20);
                at = start + length;
                break;
            case Shape::Overlapping:  // equal starts, zero lengths, now and then a long one
                start = at + static_cast<std::int64_t>(rng() % 3);
                length = rng() % 8 == 0   ? static_cast<std::int64_t>(rng() % 400)
                         : rng() % 5 == 0 ? 0
                                          : static_cast<std::int64_t>(rng() % 15);
                at = start;
                break;
            case Shape::Hostile:  // stops before their starts, too
                start = at + static_cast<std::int64_t>(rng() % 3);
                length = static_cast<std::int64_t>(rng() % 300) - 100;
                at = start;
                break;
            case Shape::Unordered:  // stops in order with the starts, which are not
                start = at + static_cast<std::int64_t>(rng() % 40) - 20;
                length = static_cast<std::int64_t>(rng() % 10);
                at += 10;
                break;
        }
        list.push_back(prog(start, start + length));
    }
    return list;
}

// Every boundary of the list and a second either side, before all and after all.
std::vector<std::int64_t> times_to_ask(const std::vector<Programme>& list) {
    std::vector<std::int64_t> times = {-1, 0, 1'000'000'000};
    for (const Programme& p : list)
        for (const std::int64_t t : {p.start, p.stop})
            for (const std::int64_t d : {-1, 0, 1}) times.push_back(t + d);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

TEST(NowNextOverlaps, SameAnswersAsThePlainRuleOnRandomLists) {
    const struct {
        const char* what;
        Shape shape;
        std::size_t max_length;
        int seeds;
    } cases[] = {
        {"back to back, with gaps and zero lengths", Shape::BackToBack, 70, 300},
        {"overlapping, equal starts, zero lengths", Shape::Overlapping, 70, 400},
        {"stops before their starts", Shape::Hostile, 70, 200},
        {"starts out of order", Shape::Unordered, 70, 200},
        {"overlapping, trees several levels deep", Shape::Overlapping, 3'000, 12},
        {"back to back, long", Shape::BackToBack, 3'000, 6},
    };
    const GuideIndex index = {{1, "k"}};
    for (const auto& c : cases) {
        for (int seed = 0; seed < c.seeds; ++seed) {
            std::mt19937_64 rng(static_cast<std::uint64_t>(seed) * 7919 + c.max_length);
            Guide g;
            const std::size_t n = rng() % (c.max_length + 1);
            const auto& list = g.programmes["k"] = random_list(rng, n, c.shape);
            GuideOverlaps overlaps;  // made by the first look-up that needs it, used by the others
            for (const std::int64_t now : times_to_ask(list)) {
                const NowNextRef want = plain_rule(list, now);
                const NowNextRef got = now_next_ref(index, g, overlaps, 1, now);
                const NowNextRef walked = now_next_ref(index, g, 1, now);
                ASSERT_TRUE(got.now == want.now && got.next == want.next && walked.now == want.now &&
                            walked.next == want.next)
                    << c.what << ", seed " << seed << ", " << n << " programmes, now " << now << ": now at "
                    << (want.now ? want.now - list.data() : -1) << " is given as "
                    << (got.now ? got.now - list.data() : -1) << ", walked "
                    << (walked.now ? walked.now - list.data() : -1) << "; next at "
                    << (want.next ? want.next - list.data() : -1) << " is given as "
                    << (got.next ? got.next - list.data() : -1);
            }
        }
    }
}

// A long programme still on, then very many short ones inside it that have all ended: what is on
// is the long one, found through the tree, and only that list carries one.
TEST(NowNextOverlaps, LongProgrammeBehindManyEndedOnes) {
    constexpr std::int64_t kShort = 300'000;
    Guide g;
    auto& hostile = g.programmes["hostile"];
    hostile.reserve(kShort + 2);
    hostile.push_back(prog(0, 10 * kShort));
    for (std::int64_t i = 0; i < kShort; ++i) hostile.push_back(prog(1 + i, 2 + i));
    hostile.push_back(prog(5 * kShort, 5 * kShort + 10));
    auto& plain = g.programmes["plain"];
    for (std::int64_t i = 0; i < 1'000; ++i) plain.push_back(prog(i * 10, i * 10 + 10));
    const GuideIndex index = {{1, "hostile"}, {2, "plain"}};
    GuideOverlaps overlaps;

    const struct {
        std::int64_t now;
        std::ptrdiff_t now_at, next_at;  // -1: absent
    } cases[] = {
        {kShort + 1, 0, kShort + 1},          // every short one has ended
        {kShort / 2 + 1, kShort / 2 + 1, kShort / 2 + 2},  // one short one on, as the search lands
        {5 * kShort, kShort + 1, -1},         // the late one starts: it is on
        {5 * kShort + 10, 0, -1},             // it ended: the long one again
        {10 * kShort, -1, -1},
    };
    for (const auto& c : cases) {
        const NowNextRef r = now_next_ref(index, g, overlaps, 1, c.now);
        EXPECT_EQ(r.now ? r.now - hostile.data() : -1, c.now_at) << c.now;
        EXPECT_EQ(r.next ? r.next - hostile.data() : -1, c.next_at) << c.now;
        const NowNextRef want = plain_rule(hostile, c.now);
        EXPECT_TRUE(r.now == want.now && r.next == want.next) << c.now;
    }

    EXPECT_EQ(now_next_ref(index, g, overlaps, 2, 5'005).now, &plain[500]);
    EXPECT_FALSE(overlaps.lists.contains(&plain)) << "a look-up the search answers makes nothing";
    EXPECT_EQ(now_next_ref(index, g, overlaps, 2, 10'000).next, nullptr);
    EXPECT_EQ(now_next_ref(index, g, overlaps, 3, 5'005).now, nullptr) << "no index entry";
    ASSERT_EQ(overlaps.lists.size(), 2u);
    const auto& tree = overlaps.lists.at(&hostile);
    EXPECT_GT(tree.leaves, 0u);
    EXPECT_LE(tree.latest_stop.size(), hostile.size() / 2) << "at most half a stop per programme";
    const auto& none = overlaps.lists.at(&plain);
    EXPECT_EQ(none.leaves, 0u);
    EXPECT_TRUE(none.latest_stop.empty()) << "a list whose stops ascend needs nothing";
}

// An entry made for a list that has changed since (moved, or grown in place) is made anew rather
// than trusted: the list is known to ascend, then it holds a programme inside an earlier one.
TEST(NowNextOverlaps, ListChangedSinceItsEntryIsLookedAtAnew) {
    Guide g;
    auto& list = g.programmes["k"];
    const GuideIndex index = {{1, "k"}};
    const struct {
        const char* what;
        std::vector<Programme> before;
        bool grow_in_place;  // else replaced by a new list as long
    } cases[] = {
        {"moved, as long", {prog(100, 200), prog(300, 400)}, false},
        {"grown in place", {prog(0, 1'000)}, true},
    };
    for (const auto& c : cases) {
        GuideOverlaps overlaps;
        list = c.before;
        list.reserve(4);
        EXPECT_EQ(now_next_ref(index, g, overlaps, 1, 2'000).now, nullptr) << c.what;  // makes the entry
        ASSERT_TRUE(overlaps.lists.contains(&list)) << c.what;
        const Programme* storage = list.data();
        if (c.grow_in_place) list.push_back(prog(100, 200));
        else list = std::vector<Programme>{prog(0, 1'000), prog(100, 200)};
        ASSERT_EQ(list.data() == storage, c.grow_in_place) << c.what;
        const NowNextRef r = now_next_ref(index, g, overlaps, 1, 300);
        EXPECT_EQ(r.now, &list[0]) << c.what;
        EXPECT_EQ(r.next, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace morvane
