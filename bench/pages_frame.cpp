// One headless frame of the Live TV and Movies pages on 100,000 channels or films with a search
// active, steady and right after the search text changed, each next to a bare ImGui frame that
// draws the same visible rows as plain selectables with the same fonts, in the same run and the
// same headless runner (which reads every drawn glyph back, a cost both sides pay alike).
#include <benchmark/benchmark.h>

#include "common/unicode.hpp"
#include "pages/categories.hpp"
#include "pages/live_tv.hpp"
#include "pages_bench_support.hpp"

namespace {

using namespace morvane;
using namespace morvane::bench;

constexpr std::size_t kLibrarySize = 100'000;
// Two searches that each match about a twelfth of the generated names.
constexpr const char* kSearches[] = {"news", "sport"};

LibrarySize channels_only() { return {kLibrarySize, 0, 0, 200}; }
LibrarySize films_only() { return {0, kLibrarySize, 0, 200}; }

std::vector<std::string> category_texts(const Library& library, ContentKind kind, const char* first) {
    std::vector<std::string> texts{first};
    for (std::size_t at : category_rows(library.categories, kind)) texts.push_back(library.categories[at].name);
    return texts;
}

std::vector<std::string> lowered_names(const std::vector<Channel>& channels) {
    std::vector<std::string> out;
    for (const Channel& c : channels) out.push_back(to_lower(c.name));
    return out;
}

void BM_LiveTvFrame(benchmark::State& state) {
    Library library = generated_library(channels_only());
    const std::uint64_t chosen = library.channels[3].id;
    auto window = start_shell(std::move(library), Page::LiveTv, [&](App& app) {
        app.live_search = kSearches[0];
        app.selected_channel = chosen;
    });
    run_frames(state, *window);
    state.counters["rows"] = static_cast<double>(shell_app(*window).live_list_cache.rows.size());
}
BENCHMARK(BM_LiveTvFrame)->Unit(benchmark::kMicrosecond);

void BM_LiveTvFrameAfterSearchChange(benchmark::State& state) {
    Library library = generated_library(channels_only());
    auto window = start_shell(std::move(library), Page::LiveTv);
    App& app = shell_app(*window);
    std::size_t turn = 0;
    run_frames(state, *window, [&] { app.live_search = kSearches[++turn % 2]; });
}
BENCHMARK(BM_LiveTvFrameAfterSearchChange)->Unit(benchmark::kMicrosecond);

void BM_LiveTvBareRows(benchmark::State& state) {
    const Library library = generated_library(channels_only());
    const Guide guide = generated_guide(library);
    const GuideIndex index = build_guide_index(library.channels, guide);
    BareRows rows;
    rows.categories = category_texts(library, ContentKind::Live, "All Channels");
    rows.row_font = 14.0f;
    rows.list_width = 506.0f;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (std::size_t at : channel_matches_filter(library.channels, lowered_names(library.channels), {}, kSearches[0])) {
        const Channel& c = library.channels[at];
        rows.rows.push_back(live_channel_row_text(c, false));
        const NowNextRef on = now_next_ref(index, guide, c.id, now);
        rows.notes.push_back(on.now ? "Now: " + on.now->title : "");
    }
    auto window = start_bare(std::move(rows));
    run_frames(state, *window);
}
BENCHMARK(BM_LiveTvBareRows)->Unit(benchmark::kMicrosecond);

void BM_MoviesFrame(benchmark::State& state) {
    Library library = generated_library(films_only());
    const std::uint64_t chosen = library.movies[5].id;
    auto window = start_shell(std::move(library), Page::Movies, [&](App& app) {
        app.movie_search = kSearches[0];
        app.selected_movie = chosen;
    });
    run_frames(state, *window);
    state.counters["rows"] = static_cast<double>(shell_app(*window).movie_list_cache.rows.size());
}
BENCHMARK(BM_MoviesFrame)->Unit(benchmark::kMicrosecond);

void BM_MoviesFrameAfterSearchChange(benchmark::State& state) {
    Library library = generated_library(films_only());
    auto window = start_shell(std::move(library), Page::Movies);
    App& app = shell_app(*window);
    std::size_t turn = 0;
    run_frames(state, *window, [&] { app.movie_search = kSearches[++turn % 2]; });
}
BENCHMARK(BM_MoviesFrameAfterSearchChange)->Unit(benchmark::kMicrosecond);

void BM_MoviesBareRows(benchmark::State& state) {
    const Library library = generated_library(films_only());
    std::vector<std::string> lowered;
    for (const Movie& m : library.movies) lowered.push_back(to_lower(m.title));
    BareRows rows;
    rows.categories = category_texts(library, ContentKind::Movie, "All Movies");
    rows.list_width = 506.0f;
    for (std::size_t at : movie_matches_filter(library.movies, lowered, {}, kSearches[0])) {
        rows.rows.push_back(library.movies[at].title);
    }
    auto window = start_bare(std::move(rows));
    run_frames(state, *window);
}
BENCHMARK(BM_MoviesBareRows)->Unit(benchmark::kMicrosecond);

// The shell's own frame around a page, for scale: the side panel, the status bar and an empty
// Dashboard.
void BM_ShellAroundAnEmptyPage(benchmark::State& state) {
    auto window = start_shell(Library{}, Page::Dashboard);
    run_frames(state, *window);
}
BENCHMARK(BM_ShellAroundAnEmptyPage)->Unit(benchmark::kMicrosecond);

// The work a changed search adds to a frame, alone: one substring pass over the ready lowered names.
void BM_SearchPassOverLoweredNames(benchmark::State& state) {
    const Library library = generated_library(channels_only());
    const std::vector<std::string> lowered = lowered_names(library.channels);
    std::size_t turn = 0;
    for (auto _ : state) {
        auto rows = channel_matches_filter(library.channels, lowered, {}, kSearches[++turn % 2]);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SearchPassOverLoweredNames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
