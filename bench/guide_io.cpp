// guide.json at the size of a large subscription: 2,000 channels, a week of programmes each
// (about 300,000 programmes). Our writer and reader next to simdjson parsing the same text alone.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <string>

#include "bench_support.hpp"
#include "model/data_files.hpp"
#include "model/guide_io.hpp"

namespace {

using morvane::Guide;
using morvane::Programme;

// Times writing, reading, saving and loading one large guide, with simdjson as the yardstick.
// make_guide builds it from a fixed seed, so the data repeats from run to run; guide() and
// guide_text() keep the guide and its JSON in statics, made on first use. The in-memory readers
// work on that text, the file benchmarks in a folder that DataFolder creates and names in
// MORVANE_DATA_DIR before the first save. Each benchmark ends with set_counters, which bases
// throughput on the same text.
Guide make_guide() {
    Guide g;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(20, 100);  // minutes: about 21 programmes a day
    const std::int64_t week_start = 1'741'564'800;        // 2025-03-10T00:00:00Z
    for (int c = 0; c < 2000; ++c) {
        const std::string id = "channel" + std::to_string(c) + ".example.tv";
        g.names[id] = "Channel " + std::to_string(c) + " HD";
        auto& list = g.programmes[id];
        // No step in the loop head: t moves to the end of the programme just made, so the list has
        // no gaps. The last one starts within the week but may end up to 99 minutes after it.
        for (std::int64_t t = week_start; t < week_start + 7 * 86'400;) {
            const std::int64_t stop = t + 60 * length(rng);
            Programme p;
            // The quotes here and the line break in the description must be escaped in JSON, so
            // writer and reader meet escapes in each programme.
            p.title = "Programme " + std::to_string(t % 9973) + " \"live\"";
            // Varied by start time: the first t is minute 29,026,080, a multiple of 3 and even, so
            // that programme gets "Episode 28" and the category News.
            p.subtitle = (t / 60) % 3 == 0 ? "Episode " + std::to_string(t % 97) : "";
            p.description = "A description of the programme, long enough to be typical: news, "
                            "weather and sport, with an accent é and a line\nbreak.";
            p.category = (t / 60) % 2 == 0 ? "News" : "Sport";
            p.start = t;
            p.stop = stop;
            list.push_back(std::move(p));
            t = stop;
        }
    }
    return g;
}

const Guide& guide() {
    static const Guide g = make_guide();
    return g;
}

const std::string& guide_text() {
    static const std::string text = morvane::guide_to_json(guide());
    return text;
}

std::size_t programme_count() {
    std::size_t n = 0;
    for (const auto& [k, v] : guide().programmes) n += v.size();
    return n;
}

void set_counters(benchmark::State& state) {
    // Set after the loop, when iterations() is final. The size is that of guide_text(), also for
    // the file benchmarks, so their bytes per second compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * guide_text().size()));
    state.counters["programmes"] = static_cast<double>(programme_count());
}

void BM_GuideToJson(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = morvane::guide_to_json(guide());
        benchmark::DoNotOptimize(text.data());
    }
    set_counters(state);
}
BENCHMARK(BM_GuideToJson)->Unit(benchmark::kMillisecond);

void BM_GuideFromJson(benchmark::State& state) {
    for (auto _ : state) {
        auto g = morvane::guide_from_json(guide_text());
        if (!g) state.SkipWithError("the guide did not read back");
        benchmark::DoNotOptimize(g);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    set_counters(state);
}
BENCHMARK(BM_GuideFromJson)->Unit(benchmark::kMillisecond);

// The reference: simdjson's DOM parser on the same text, building only its own tape.
void BM_SimdjsonParseOnly(benchmark::State& state) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(guide_text());
    for (auto _ : state) {
        auto doc = parser.parse(padded);
        if (doc.error()) state.SkipWithError("simdjson refused the guide");
        benchmark::DoNotOptimize(doc);
    }
    set_counters(state);
}
BENCHMARK(BM_SimdjsonParseOnly)->Unit(benchmark::kMillisecond);

// The whole save and load through the data folder (a fresh temporary one).
class DataFolder {
public:
    DataFolder() {
        // The process id keeps two programs running at once apart. Objects within one program
        // share the path, so only one may live at a time.
        dir_ = std::filesystem::temp_directory_path() / ("morvane-bench-guide-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The 1 replaces a value already set, so the benchmarks keep out of a data folder the user
        // has named.
        setenv("MORVANE_DATA_DIR", dir_.c_str(), 1);
    }
    ~DataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

void BM_SaveGuide(benchmark::State& state) {
    DataFolder folder;
    for (auto _ : state) {
        auto s = morvane::save_guide(guide());
        if (!s) state.SkipWithError(s.error().c_str());
    }
    set_counters(state);
}
BENCHMARK(BM_SaveGuide)->Unit(benchmark::kMillisecond);

// One parser reused from load to load, as start-up reads its files and as the reference parses.
void BM_LoadGuide(benchmark::State& state) {
    DataFolder folder;
    if (!morvane::save_guide(guide())) state.SkipWithError("could not save the guide");
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        Guide g = morvane::load_guide(parser);
        if (g.programmes.empty()) state.SkipWithError("the guide did not load");
        benchmark::DoNotOptimize(g);
        state.PauseTiming();  // taking the guide apart belongs to no load
        g = Guide{};
        morvane::bench::settle_freed_blocks();
        state.ResumeTiming();
    }
    set_counters(state);
}
BENCHMARK(BM_LoadGuide)->Unit(benchmark::kMillisecond);

// Reference for load_guide (see parse_file_with_simdjson).
void BM_SimdjsonLoadFile(benchmark::State& state) {
    DataFolder folder;
    if (!morvane::save_guide(guide())) state.SkipWithError("could not save the guide");
    morvane::bench::parse_file_with_simdjson(state, (morvane::data_dir() / "guide.json").string());
    set_counters(state);
}
BENCHMARK(BM_SimdjsonLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Loading may take at most twice simdjson's time: 30 ms against 20 is 1.5 and meets the goal, 50
// gives 2.5 and prints MISSED. The second ratio has goal 0 and is only shown; the exit status is 0
// either way.
int main(int argc, char** argv) {
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_LoadGuide", "BM_SimdjsonLoadFile", 2.0, ""},
                                              {"BM_GuideFromJson", "BM_SimdjsonParseOnly", 0, ""},
                                          });
}
