// One headless frame of the Live TV and Movies pages on 100,000 channels or films with a search
// active, steady and right after the search text changed, each next to a bare ImGui frame that
// draws the same visible rows as plain selectables with the same fonts, in the same run and the
// same headless runner (which reads every drawn glyph back, a cost both sides pay alike).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/router.hpp"
#include "model/library_io.hpp"
#include "common/unicode.hpp"
#include "pages/categories.hpp"
#include "pages/channel_panel.hpp"
#include "pages/live_tv.hpp"
#include "pages/movies.hpp"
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
    rows.title = "Live TV";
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
    rows.search_note = live_counter_text(library.channels.size(), rows.rows.size());
    // The panel of the page's selected channel, which has a programme on now and one next.
    const Channel& chosen = library.channels[3];
    const NowNextRef on = now_next_ref(index, guide, chosen.id, now);
    rows.details = {{chosen.name, 20.0f, false, true},
                    {channel_category_name(library.categories, chosen), 13.0f, true, true},
                    {"Now: 17:40–18:30", 13.0f, true, true},
                    {on.now ? on.now->title : "", 13.0f, false, true},
                    {"Next: 18:30  " + (on.next ? on.next->title : ""), 13.0f, true, true}};
    rows.buttons = {"▶  Play", "☆  Favorite", "●  Record", "⏰  Timer recording…", "⏰  Record next programme"};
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
    rows.title = "Movies";
    rows.categories = category_texts(library, ContentKind::Movie, "All Movies");
    rows.list_width = 506.0f;
    for (std::size_t at : movie_matches_filter(library.movies, lowered, {}, kSearches[0])) {
        rows.rows.push_back(library.movies[at].title);
    }
    // The details of the page's selected film.
    const Movie& chosen = library.movies[5];
    rows.details = {{chosen.title, 18.0f, false, true},
                    {info_line(chosen.year, chosen.genre, chosen.rating), 13.0f, true, true},
                    {chosen.plot, 13.0f, false, true}};
    rows.buttons = {"▶  Play", "⬇  Download", "☆  Favorite"};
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

// A favourite toggle on 160,000 names (50,000 channels, 100,000 films, 10,000 series) with the
// page caches brought up to date after it, next to the same toggle saved as a whole library save
// (the guide index rebuilt, every name lowered again), which a toggle paid before, and next to
// the library's serialisation alone, which both pay. The data folder cannot be made, so no file is
// written; the library is still serialised first.
Library generated_favourites_library() { return generated_library({50'000, 100'000, 10'000, 200}); }

void use_unwritable_data_folder() {
    static const std::filesystem::path blocker = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "morvane-bench-blocker";
        std::ofstream(file) << "not a folder";
        return file;
    }();
    setenv("MORVANE_DATA_DIR", (blocker / "data").c_str(), 1);
}

void caches_after_a_favourite_toggle(benchmark::State& state, bool favourites_only) {
    use_unwritable_data_folder();
    App app;
    app.library = generated_favourites_library();
    app.guide = generated_guide(app.library);
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    refresh_live_list_cache(app);
    const Favorite favourite = favorite_of(app.library.channels[7]);
    for (auto _ : state) {
        toggle_favorite(app.library, favourite);
        benchmark::DoNotOptimize(favourites_only ? save_app_favorites(app) : save_app_library(app));
        refresh_lowered_names(app.names, app.library, app.guide_generation);
        refresh_live_list_cache(app);
    }
    state.counters["name_builds"] = static_cast<double>(app.names.builds);
}
void BM_CachesAfterAFavouriteToggle(benchmark::State& state) { caches_after_a_favourite_toggle(state, true); }
BENCHMARK(BM_CachesAfterAFavouriteToggle)->Unit(benchmark::kMicrosecond);
// The reference: the same toggle followed by a whole library save's rebuilds.
void BM_CachesAfterALibrarySave(benchmark::State& state) { caches_after_a_favourite_toggle(state, false); }
BENCHMARK(BM_CachesAfterALibrarySave)->Unit(benchmark::kMicrosecond);
// What both pay: the library serialised for its file.
void BM_LibrarySerialisationAlone(benchmark::State& state) {
    use_unwritable_data_folder();
    Library library = generated_favourites_library();
    for (auto _ : state) benchmark::DoNotOptimize(save_library(library));
}
BENCHMARK(BM_LibrarySerialisationAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
