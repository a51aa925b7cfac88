// One headless frame of the TV Guide whose first row holds 1,000,000 programmes on the air at once
// (a hostile guide), next to the same frame with 300,000 programmes back to back on that row; 20
// channels in all, the others with an ordinary day. Besides the steady frame: the first frames (the
// row's caches built), and the peak memory those add and the process's peak. The guides are
// generated here, in memory. And the now/next look-up of that row beside the same on the
// back-to-back row.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "app/frame.hpp"
#include "app/router.hpp"
#include "app/text_fill.hpp"
#include "bench_support.hpp"
#include "pages/guide.hpp"
#include "providers/guide_ops.hpp"
#include "toolkit/headless.hpp"

namespace {

namespace tk = morvane::toolkit;
using namespace morvane;

constexpr std::size_t kChannels = 20;
constexpr std::size_t kOverlapping = 1'000'000;
constexpr std::size_t kBackToBack = 300'000;

void use_empty_data_folder() {
    bench::use_empty_data_folder();
    setenv("TZ", "UTC", 1);
}

std::int64_t unix_now() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

// The first row's programmes: all on the air now, their starts spread over the two hours before
// it; or back to back, ten minutes each, with now in the middle of them.
std::vector<Programme> first_row(bool overlapping, std::int64_t now) {
    std::vector<Programme> list;
    if (overlapping) {
        list.reserve(kOverlapping);
        for (std::size_t i = 0; i < kOverlapping; ++i) {
            const auto at = static_cast<std::int64_t>(i * 7200 / kOverlapping);
            list.push_back({fill("On {}", i % 1000), "", "", "", now - 7200 + at,
                            now + 600 + static_cast<std::int64_t>(i % 7200)});
        }
    } else {
        list.reserve(kBackToBack);
        const std::int64_t first = now - static_cast<std::int64_t>(kBackToBack / 2) * 600;
        for (std::size_t i = 0; i < kBackToBack; ++i) {
            const std::int64_t start = first + static_cast<std::int64_t>(i) * 600;
            list.push_back({fill("Show {}", i % 1000), "", "", "", start, start + 600});
        }
    }
    return list;
}

App guide_app(bool overlapping) {
    use_empty_data_folder();
    App app = load_app_state([] {}, std::nullopt);
    std::mt19937 random(16);
    const std::int64_t now = unix_now();
    for (std::size_t i = 0; i < kChannels; ++i) {
        Channel c;
        c.id = i + 1;
        c.provider_id = 1;
        c.external_id = std::to_string(i);
        c.name = fill("Channel {:02}", i);
        c.epg_id = "ch" + std::to_string(i);
        c.stream_url = "http://example.invalid/" + c.external_id;
        app.library.channels.push_back(std::move(c));
        std::vector<Programme>& list = app.guide.programmes["ch" + std::to_string(i)];
        if (i == 0) {
            list = first_row(overlapping, now);
            continue;
        }
        std::int64_t start = now - 4 * 3600 - static_cast<std::int64_t>(random() % 3600);
        for (std::size_t p = 0; p < 15; ++p) {
            const std::int64_t length = 1800 + static_cast<std::int64_t>(random() % 4) * 900;
            list.push_back({fill("Programme {}", p), "", "", "", start, start + length});
            start += length;
        }
    }
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    ++app.guide_generation;
    app.page = Page::Guide;
    // The window starts a quarter of an hour before now whatever the clock says, so each run
    // shows the same part of the crowded row: 60 pixels of starts, the rest begun before it.
    app.guide_view_start = std::chrono::sys_seconds(std::chrono::seconds(now - 900));
    return app;
}

void run_guide_frames(benchmark::State& state, bool overlapping) {
    tk::HeadlessWindow window;
    App app = guide_app(overlapping);
    double first_seconds = 0;
    const long long gain = bench::peak_memory_gain([&] {
        const auto began = std::chrono::steady_clock::now();
        window.start([&](const tk::RepaintHandle&) -> std::unique_ptr<tk::Application> {
            set_up_fonts_and_theme();
            return std::make_unique<MorvaneApplication>(std::move(app));
        });
        window.run_frames(3);  // the first frames build the caches and settle the scroll areas
        first_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    });
    state.counters["process_peak_MB"] = static_cast<double>(bench::status_bytes("VmHWM:")) / 1e6;
    for (auto _ : state) window.run_frame();
    state.counters["first_3_frames_s"] = first_seconds;
    state.counters["frames_peak_gain_MB"] = static_cast<double>(gain) / 1e6;
    state.counters["texts"] = static_cast<double>(window.visible_texts().size());
}

void BM_GuideFrameOverlapping(benchmark::State& state) { run_guide_frames(state, true); }
BENCHMARK(BM_GuideFrameOverlapping)->Unit(benchmark::kMillisecond);

void BM_GuideFrameBackToBack(benchmark::State& state) { run_guide_frames(state, false); }
BENCHMARK(BM_GuideFrameBackToBack)->Unit(benchmark::kMillisecond);

// What is on now on that row, as the Live TV list, the channel panel and the Dashboard ask it every
// frame.
void run_now_next(benchmark::State& state, bool overlapping) {
    App app = guide_app(overlapping);
    const std::int64_t now = unix_now();
    for (auto _ : state)
        benchmark::DoNotOptimize(now_next_ref(app.guide_index, app.guide, app.guide_overlaps, 1, now).now);
}

void BM_NowNextOverlapping(benchmark::State& state) { run_now_next(state, true); }
BENCHMARK(BM_NowNextOverlapping);

void BM_NowNextBackToBack(benchmark::State& state) { run_now_next(state, false); }
BENCHMARK(BM_NowNextBackToBack);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::run_benchmarks(argc, argv,
                                             {
                                                 {"BM_GuideFrameOverlapping", "BM_GuideFrameBackToBack", 2.0, ""},
                                                 {"BM_NowNextOverlapping", "BM_NowNextBackToBack", 2.0, ""},
                                             });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\nPeak resident memory of the whole run (ru_maxrss): %.0f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return status;
}
