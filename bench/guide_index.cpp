// Matching 20,000 library channels against a guide of 20,000 channels (by id in another letter
// case, by display name, by key, or not at all), next to the bare hash-table work of a lookup per
// channel; now/next for every channel; and one now/next on a hostile list (a long programme still
// on behind 1,000,000 short ones that have ended): walked back, through the overlaps, and the first
// look-up after a rebuild that makes them, beside the same on a list as long whose programmes
// follow each other.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.hpp"
#include "common/unicode.hpp"
#include "providers/guide_ops.hpp"

namespace {

// Times building the index that ties channels to guide entries, and asking it what is on for each
// channel. data() makes the guide and the channels once, on its first call; the benchmarks make
// that call before their loops, so it is not timed, and only read the result. The now/next pair
// shares one template, which builds the index untimed and takes the lookup to measure as an
// argument. The hash-table benchmark is the reference of both ratios main prints.
constexpr int kChannels = 20'000;

struct Data {
    morvane::Guide guide;
    std::vector<morvane::Channel> channels;
};

const Data& data() {
    static const Data d = [] {
        Data d;
        for (int i = 0; i < kChannels; ++i) {
            const std::string key = "Channel" + std::to_string(i) + ".Example.tv";
            d.guide.names[key] = "Channel " + std::to_string(i) + " HD";
            auto& list = d.guide.programmes[key];
            for (int p = 0; p < 20; ++p) {
                morvane::Programme prog;
                prog.title = "Programme";
                // Twenty half-hours end to end, so each guide channel covers ten hours from the
                // same start.
                prog.start = 1'741'564'800 + p * 1800;
                prog.stop = prog.start + 1800;
                list.push_back(prog);
            }
            morvane::Channel ch;
            ch.id = static_cast<std::uint64_t>(i + 1);
            // 5,000 channels take each branch. For i = 5 the name is "CHANNEL 5 (HD)" against the
            // guide's "Channel 5 HD"; for i = 2 the id is in no guide key and the name differs
            // from "Channel2.Example.tv" only in its punctuation.
            switch (i % 4) {
                case 0: ch.epg_id = "channel" + std::to_string(i) + ".example.tv"; ch.name = "x"; break;  // id, other case
                case 1: ch.name = "CHANNEL " + std::to_string(i) + " (HD)"; break;                          // display name
                case 2: ch.epg_id = "unknown"; ch.name = "Channel" + std::to_string(i) + "-Example-tv"; break;  // key
                default: ch.name = "Nothing Like It " + std::to_string(i); break;                          // no match
            }
            d.channels.push_back(ch);
        }
        return d;
    }();
    return d;
}

void BM_BuildGuideIndex(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        // The index is destroyed at the end of the iteration, so freeing it is timed too, as is
        // the table of the reference.
        auto index = morvane::build_guide_index(d.channels, d.guide);
        state.counters["matched"] = static_cast<double>(index.size());
        benchmark::DoNotOptimize(index);
    }
}

// The floor: one lower-cased table of the keys and one lookup per channel.
void BM_HashTableReference(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        std::unordered_map<std::string, const std::string*> table;
        table.reserve(d.guide.programmes.size());
        for (const auto& [key, list] : d.guide.programmes) table.try_emplace(morvane::to_lower(key), &key);
        std::size_t hits = 0;
        // Only channels of the first kind hit, 5,000 of 20,000: the other ids are empty or
        // "unknown", yet each costs a lookup.
        for (const auto& ch : d.channels) hits += table.count(morvane::to_lower(ch.epg_id));
        benchmark::DoNotOptimize(hits);
    }
}

// now/next for every channel, as a list asks each frame; on_now says whether something is on.
template <typename OnNow>
void now_next_all_channels(benchmark::State& state, OnNow on_now) {
    const Data& d = data();
    const auto index = morvane::build_guide_index(d.channels, d.guide);
    // One minute into the sixth programme: 5 * 1800 skips five half-hours, and 60 more seconds
    // land inside the next.
    const std::int64_t now = 1'741'564'800 + 5 * 1800 + 60;
    for (auto _ : state) {
        std::size_t on = 0;
        for (const auto& ch : d.channels) on += on_now(index, d.guide, ch.id, now);
        benchmark::DoNotOptimize(on);
    }
}

void BM_NowNextAllChannels(benchmark::State& state) {
    now_next_all_channels(state, [](const auto& index, const auto& guide, std::uint64_t id, std::int64_t now) {
        return morvane::now_next(index, guide, id, now).now.has_value();
    });
}

void BM_NowNextRefAllChannels(benchmark::State& state) {
    now_next_all_channels(state, [](const auto& index, const auto& guide, std::uint64_t id, std::int64_t now) {
        // Here `now` is a pointer, null when nothing is on, where now_next gives an optional.
        return morvane::now_next_ref(index, guide, id, now).now != nullptr;
    });
}

// The pages' form: on an ordinary guide it must cost what the walking form costs.
void BM_NowNextOverlapsAllChannels(benchmark::State& state) {
    morvane::GuideOverlaps overlaps;
    now_next_all_channels(state, [&](const auto& index, const auto& guide, std::uint64_t id, std::int64_t now) {
        return morvane::now_next_ref(index, guide, overlaps, id, now).now != nullptr;
    });
}

constexpr std::int64_t kLongList = 1'000'000;
constexpr std::int64_t kDay = 1'741'564'800;

struct OneList {
    morvane::Guide guide;
    morvane::GuideIndex index = {{1, "k"}};
    morvane::GuideOverlaps overlaps;
    std::int64_t now = 0;
};

morvane::Programme programme(std::int64_t start, std::int64_t stop) {
    morvane::Programme p;
    p.start = start;
    p.stop = stop;
    return p;
}

// Hostile: one programme on all day, then a second each that ended long before now. Ordinary: as
// many one-second programmes back to back, now in the middle.
OneList& one_list(bool hostile) {
    static const auto make = [](bool h) {
        OneList l;
        auto& list = l.guide.programmes["k"];
        list.reserve(kLongList + 1);
        if (h) list.push_back(programme(kDay, kDay + 4 * kLongList));
        for (std::int64_t i = 0; i < kLongList; ++i) list.push_back(programme(kDay + 1 + i, kDay + 2 + i));
        l.now = h ? kDay + 2 + kLongList + 3'600 : kDay + kLongList / 2;
        return l;
    };
    static OneList hostile_list = make(true), ordinary_list = make(false);
    return hostile ? hostile_list : ordinary_list;
}

// `found`: whether something is on (the long programme, on the hostile list).
template <typename Look>
void one_look_up(benchmark::State& state, bool hostile, Look look) {
    OneList& l = one_list(hostile);
    (void)look(l);  // the overlaps made, as by the first frame after a rebuild
    for (auto _ : state) benchmark::DoNotOptimize(look(l).now);
    state.counters["found"] = look(l).now != nullptr;
}

void BM_NowNextHostileWalked(benchmark::State& state) {
    one_look_up(state, true, [](OneList& l) { return morvane::now_next_ref(l.index, l.guide, 1, l.now); });
}

void BM_NowNextHostile(benchmark::State& state) {
    one_look_up(state, true, [](OneList& l) { return morvane::now_next_ref(l.index, l.guide, l.overlaps, 1, l.now); });
}

void BM_NowNextOrdinaryList(benchmark::State& state) {
    one_look_up(state, false,
                [](OneList& l) { return morvane::now_next_ref(l.index, l.guide, l.overlaps, 1, l.now); });
}

// Once per list after each rebuild of the index: the look-up that makes the list's tree.
void BM_NowNextHostileFirst(benchmark::State& state) {
    OneList& l = one_list(true);
    for (auto _ : state) {
        morvane::GuideOverlaps fresh;
        benchmark::DoNotOptimize(morvane::now_next_ref(l.index, l.guide, fresh, 1, l.now).now);
        state.PauseTiming();
        fresh = {};
        state.ResumeTiming();
    }
}

BENCHMARK(BM_BuildGuideIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashTableReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NowNextAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NowNextRefAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NowNextOverlapsAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NowNextHostileWalked);
BENCHMARK(BM_NowNextHostile);
BENCHMARK(BM_NowNextOrdinaryList);
BENCHMARK(BM_NowNextHostileFirst)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_BuildGuideIndex", "BM_HashTableReference", 0, ""},
                                              {"BM_NowNextRefAllChannels", "BM_HashTableReference", 0, ""},
                                              {"BM_NowNextOverlapsAllChannels", "BM_NowNextRefAllChannels", 1.1, ""},
                                              {"BM_NowNextHostileWalked", "BM_NowNextOrdinaryList", 0, ""},
                                              {"BM_NowNextHostile", "BM_NowNextOrdinaryList", 5.0, ""},
                                              {"BM_NowNextHostileFirst", "BM_NowNextHostileWalked", 0, ""},
                                          });
}
