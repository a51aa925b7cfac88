// One headless frame of the TV Guide (20,000 mapped channels, 300,000 programmes, a Find text), one
// of the Search page (50,000 channels, 100,000 films, 10,000 series) and one of the Dashboard on
// the large library (the Search page's, with the guide and 1,000 favourite channels), each next to
// a bare ImGui frame that draws the same visible rows with the same fonts, in the same headless
// runner. They run as on most desktops: TZ unset, the zone read from /etc/localtime. The
// libraries are generated here, in memory.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/frame.hpp"
#include "bench_support.hpp"
#include "app/text_fill.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "pages/dashboard.hpp"
#include "pages/guide.hpp"
#include "providers/guide_ops.hpp"
#include "app/router.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/fonts_internal.hpp"
#include "toolkit/headless.hpp"

namespace {

namespace tk = morvane::toolkit;
using namespace morvane;

constexpr std::size_t kGuideChannels = 20'000;
constexpr std::size_t kProgrammesPerChannel = 15;  // 300,000 in all
// Kept in lower case because guide_rows_shown looks for it in names passed through to_lower, where
// "News" would never match.
constexpr const char* kGuideFind = "news";

// A fresh empty data folder, and the zone as a desktop has it: TZ unset, /etc/localtime read.
void use_empty_data_folder() {
    // The bench:: qualifier matters: an unqualified call would find this function itself and
    // recurse without end.
    bench::use_empty_data_folder();
    // The app builders call this helper before load_app_state, so TZ is already gone when the
    // state is set up.
    unsetenv("TZ");
}

std::int64_t unix_now() {
    // The cast drops the fraction of a second, so the count is whole seconds since the epoch, the
    // unit of the programme start and stop times.
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

// Exactly 16 entries, because name_for and the programme titles pick with random() % 16. A shorter
// list would be read past its end, and with a longer one the added words would never be drawn.
const char* const kWords[] = {"News", "Sport", "Cinema", "Kids", "Music", "Docs", "Comedy", "Drama",
                              "Travel", "Food", "History", "Nature", "World", "Local", "Classic", "Live"};

// A name of two words and a number, sorted as the library keeps its lists.
std::string name_for(std::mt19937& random, std::size_t i, const char* kind) {
    // The index keeps names of one kind distinct even when the same words are drawn. A given word
    // turns up in 1 - (15/16)² = 31/256 of the names, so among 20,000 channels about 2,400 match
    // "news".
    return fill("{} {} {} {}", kWords[random() % 16], kWords[random() % 16], kind, i);
}

// Builds the TV Guide state from nothing. Both the page benchmark and guide_rows_shown call it, so
// the two sides of the pair work from the same channels; only the clock reading differs between
// calls.
App guide_app() {
    use_empty_data_folder();
    App app = load_app_state([] {}, std::nullopt);
    // The seed is fixed, and std::mt19937 gives the same sequence for the same seed, so each call
    // repeats the same draws. The bare rows match the page's only because of this.
    std::mt19937 random(16);
    const std::int64_t now = unix_now();
    for (std::size_t i = 0; i < kGuideChannels; ++i) {
        Channel c;
        c.id = i + 1;
        c.provider_id = 1;
        c.external_id = std::to_string(i);
        c.name = name_for(random, i, "TV");
        c.epg_id = "ch" + std::to_string(i);
        // The .invalid top-level domain is reserved and never resolves, so these streams lead
        // nowhere.
        c.stream_url = "http://example.invalid/" + c.external_id;
        app.library.channels.push_back(std::move(c));
        // The key is put together again instead of read from c.epg_id, because c was moved from on
        // the line above. It has to stay the same text as epg_id, which ties the channel to its
        // programmes.
        std::vector<Programme>& list = app.guide.programmes["ch" + std::to_string(i)];
        // The first programme starts between 4 and 5 hours ago. The 15 programmes last 30, 45, 60
        // or 75 minutes each, at least 7.5 hours together, so the list reaches 2.5 hours or more
        // past now and something is on air for each channel.
        std::int64_t start = now - 4 * 3600 - static_cast<std::int64_t>(random() % 3600);
        for (std::size_t p = 0; p < kProgrammesPerChannel; ++p) {
            const std::int64_t length = 1800 + static_cast<std::int64_t>(random() % 4) * 900;
            list.push_back({fill("{} programme {}", kWords[random() % 16], p), "", "About this programme.", "",
                            start, start + length});
            // The next programme starts where this one stops, which leaves neither gaps nor
            // overlaps in a channel's list.
            start += length;
        }
    }
    // Sorts by plain byte order of the name. Afterwards a channel's position no longer follows
    // from its id, so programmes must be looked up through the id. This order also decides which
    // matches guide_rows_shown meets first.
    std::sort(app.library.channels.begin(), app.library.channels.end(),
              [](const Channel& a, const Channel& b) { return a.name < b.name; });
    // Built only now that the channels are in their final order and the programmes are filled in;
    // a later change to either would need a new index.
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    // The guide was filled in by hand, so the generation is raised for anything that compares it
    // to tell whether its cached data is still current.
    ++app.guide_generation;
    app.guide_find = kGuideFind;
    app.page = Page::Guide;
    return app;
}

// The channels, films and series of the large library.
void fill_large_library(App& app) {
    // This seed is separate from the ones used for programmes, so the Search and Dashboard states
    // start from the same names.
    std::mt19937 random(15);
    for (std::size_t i = 0; i < 50'000; ++i) {
        Channel c;
        // The counter is raised first and the raised value becomes the id. The same counter runs
        // on through the film and series loops, so no two entries share an id.
        c.id = app.library.next_id = app.library.next_id + 1;
        c.provider_id = 1;
        // The letter in front keeps external ids apart between kinds: channel 5 is "c5", film 5
        // "m5" and series 5 "s5", all under provider 1.
        c.external_id = "c" + std::to_string(i);
        c.name = name_for(random, i, "TV");
        c.stream_url = "http://example.invalid/live/" + c.external_id;
        app.library.channels.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < 100'000; ++i) {
        Movie m;
        m.id = app.library.next_id = app.library.next_id + 1;
        m.provider_id = 1;
        m.external_id = "m" + std::to_string(i);
        m.title = name_for(random, i, "Film");
        m.stream_url = "http://example.invalid/movie/" + m.external_id + ".mp4";
        app.library.movies.push_back(std::move(m));
    }
    for (std::size_t i = 0; i < 10'000; ++i) {
        Series s;
        s.id = app.library.next_id = app.library.next_id + 1;
        s.provider_id = 1;
        s.external_id = "s" + std::to_string(i);
        s.title = name_for(random, i, "Show");
        app.library.series.push_back(std::move(s));
    }
}

// Unlike the other two builders this one leaves the channels in the order they were generated.
// search_rows_shown takes the first hits in that same order, so sorting here would change its rows
// too.
App search_app() {
    use_empty_data_folder();
    App app = load_app_state([] {}, std::nullopt);
    fill_large_library(app);
    ++app.guide_generation;
    app.search_text = "news";  // a word of every eighth name: 200 hits of each kind
    app.page = Page::Search;
    return app;
}

constexpr std::size_t kFavoriteChannels = 1'000;

// The large library with the guide of the first 20,000 channels (300,000 programmes, on air now)
// and every twentieth of them a favourite.
App dashboard_app() {
    use_empty_data_folder();
    App app = load_app_state([] {}, std::nullopt);
    fill_large_library(app);
    // Sorting comes before the guide is handed out, so "the first 20,000" below means the first by
    // name, not the first generated.
    std::sort(app.library.channels.begin(), app.library.channels.end(),
              [](const Channel& a, const Channel& b) { return a.name < b.name; });
    std::mt19937 random(17);
    const std::int64_t now = unix_now();
    for (std::size_t i = 0; i < kGuideChannels; ++i) {
        // A reference into the vector, valid through the loop because nothing is added to or
        // removed from the channels while it runs.
        Channel& c = app.library.channels[i];
        c.epg_id = "ch" + std::to_string(i);
        std::vector<Programme>& list = app.guide.programmes[c.epg_id];
        std::int64_t start = now - 4 * 3600 - static_cast<std::int64_t>(random() % 3600);
        for (std::size_t p = 0; p < kProgrammesPerChannel; ++p) {
            const std::int64_t length = 1800 + static_cast<std::int64_t>(random() % 4) * 900;
            list.push_back({fill("{} programme {}", kWords[random() % 16], p), "", "About this programme.", "",
                            start, start + length});
            start += length;
        }
        // 20,000 channels at one in twenty give 1,000 favourites, just the limit, so starting from
        // an empty list the size test does not bite. It would if kGuideChannels grew.
        if (i % 20 == 0 && app.library.favorites.size() < kFavoriteChannels)
            app.library.favorites.push_back(favorite_of(c));
    }
    // Has to follow the loop: before it these channels have no epg_id and their programmes are not
    // in the guide.
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    ++app.guide_generation;
    app.page = Page::Dashboard;
    return app;
}

// The texts a frame drew, to show that both frames of a pair draw the same amount.
void count_texts(benchmark::State& state, const tk::HeadlessWindow& window) {
    state.counters["texts"] = static_cast<double>(window.visible_texts().size());
    std::size_t glyphs = 0;
    // size() counts UTF-8 bytes, not characters: "▶" adds 3. The counter is therefore named
    // text_bytes, and it compares the two frames of a pair without being a glyph count.
    for (const std::string& t : window.visible_texts()) glyphs += t.size();
    state.counters["text_bytes"] = static_cast<double>(glyphs);
}

// Runs a whole app headless. Building the library, starting the window and warming up all happen
// before the timed loop, and the texts are counted after it, so only run_frame is measured.
void run_app_frames(benchmark::State& state, App (*make)()) {
    tk::HeadlessWindow window;
    App app = make();
    // The callback moves the app out of the local variable, so it can serve one start only, and
    // app must not be used afterwards.
    window.start([&](const tk::RepaintHandle&) -> std::unique_ptr<tk::Application> {
        set_up_fonts_and_theme();
        return std::make_unique<MorvaneApplication>(std::move(app));
    });
    window.run_frames(3);  // the first frames build the caches and settle the scroll areas
    for (auto _ : state) window.run_frame();
    count_texts(state, window);
}

// With --benchmark_repetitions: the fastest run, the figure least disturbed by other work on the
// machine.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// --- the bare frames: the shell's panels and the same visible rows, in plain ImGui ----------------

void bare_side_panel() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(218, display.y));
    ImGui::Begin("##side", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(tk::font("bold", 30.0f));
    ImGui::TextUnformatted("MORVANE");
    ImGui::PopFont();
    for (const char* label : {"Live TV", "Providers", "Dashboard", "Guide", "Timers", "Downloads", "Movies", "Series",
                              "Favorites", "Search", "Settings"}) {
        // Drawn for its cost only; the click result is dropped.
        ImGui::Button(label, ImVec2(181, 32));
    }
    ImGui::TextUnformatted("Version 3001");
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(218, 0));
    ImGui::SetNextWindowSize(ImVec2(display.x - 218, display.y));
    // There is no End for this window here. It stays open so that the page body draws into it, and
    // bare_status_bar closes it.
    ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
}

// Closes the "##page" window that bare_side_panel opened. The two must be called as a pair, with
// the page body between them and the window stack balanced by that body.
void bare_status_bar() {
    ImGui::TextUnformatted("Guide imported.");
    ImGui::End();
}

// A headless frame of the side panel, a page area drawn by `page` and the status line.
template <typename Page>
void run_bare_frames(benchmark::State& state, Page&& page) {
    // Within this template Page is the type of the callable and hides the enum of the same name.
    // The window is a local, so it is destroyed before the callable that its app refers to.
    tk::HeadlessWindow window;
    window.start([&](const tk::RepaintHandle&) {
        set_up_fonts_and_theme();
        return tk::make_app([&](tk::Frame&) {
            bare_side_panel();
            page();
            bare_status_bar();
        });
    });
    // The same three untimed frames as in run_app_frames, so both sides of a pair enter the timed
    // loop equally warm.
    window.run_frames(3);
    for (auto _ : state) window.run_frame();
    count_texts(state, window);
}

// One programme block, ready to draw. The strings are copies, since the app they come from is gone
// once guide_rows_shown returns. The span's left edge counts from the end of the 220 pixel name
// column.
struct BareBlock {
    GuideBlockSpan span;
    std::string title, times;
};
struct BareRow {
    std::string name;
    std::vector<BareBlock> blocks;
};

void BM_GuideFrame(benchmark::State& state) { run_app_frames(state, guide_app); }
BENCHMARK(BM_GuideFrame)->ComputeStatistics("min", fastest);

// The rows the page shows first, with their blocks' spans and texts worked out beforehand.
std::vector<BareRow> guide_rows_shown(std::size_t count) {
    // A second app from the same seed. It is costly to build, so this function is called before
    // the timed loop and only its short result is kept.
    const App app = guide_app();
    // The view's start is turned into a plain count so that it can be set against p.start and
    // p.stop, which are seconds since the epoch.
    const std::int64_t start = app.guide_view_start.time_since_epoch().count(), end = start + kGuideWindowSeconds;
    std::vector<BareRow> rows;
    for (const Channel& c : app.library.channels) {
        // Stops once enough rows are found, so the remaining names are not lowered. With fewer
        // matches than asked for, the result is just shorter.
        if (rows.size() == count) break;
        if (to_lower(c.name).find(kGuideFind) == std::string::npos) continue;
        BareRow row{c.name, {}};
        for (const Programme& p : app.guide.programmes.at(app.guide_index.at(c.id))) {
            // A programme outside the visible window yields no span and is left out;
            // bare_guide_page therefore draws every block it is given without testing it.
            if (const auto span = guide_block_span(p.start, p.stop, start, end)) {
                row.blocks.push_back({*span, p.title, guide_block_times(p)});
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The page area of the TV Guide: title, toolbar, ruler and the rows, in plain ImGui.
void bare_guide_page(const std::vector<BareRow>& rows) {
    ImGui::PushFont(tk::font("bold", 30.0f));
    ImGui::TextUnformatted("TV Guide");
    ImGui::PopFont();
    for (const char* b : {"  ◀ Earlier  ", "  Now  ", "  Later ▶  "}) {
        ImGui::Button(b, ImVec2(0, 34));
        // Also runs after the last button, which puts the text that follows on the toolbar's row.
        ImGui::SameLine();
    }
    ImGui::TextUnformatted("5000 mapped channels • Fri Mar 14, 10:30 AM – 4:30 PM");
    ImGui::SameLine();
    ImGui::TextUnformatted("Find:");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImFont* f12 = tk::font(tk::kProportional, 12.0f);
    ImFont* f13 = tk::font(tk::kProportional, 13.0f);
    ImFont* f14 = tk::font(tk::kProportional, 14.0f);
    const ImVec2 ruler = ImGui::GetCursorScreenPos();
    // Twelve marks, 120 pixels apart, after the 220 pixel name column: 220 + 12 × 120 = 1660, the
    // width used for the ruler and for each row below. These numbers have to change together.
    for (int i = 0; i < 12; ++i) {
        const float x = ruler.x + 220.0f + static_cast<float>(i) * 120.0f;
        draw->AddText(f12, 12.0f, ImVec2(x + 5, ruler.y + 6), IM_COL32_WHITE, "10:30 AM");
        draw->AddLine(ImVec2(x, ruler.y), ImVec2(x, ruler.y + 24), IM_COL32(80, 80, 80, 255));
    }
    // Drawing through the draw list does not move ImGui's cursor. This empty item takes up the
    // ruler's 24 pixels; without it the grid would start on top of the ruler.
    ImGui::Dummy(ImVec2(1660, 24));
    // The 40 pixels held back leave room under the grid for the status line.
    ImGui::BeginChild("grid", ImVec2(0, ImGui::GetContentRegionAvail().y - 40), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    // A child window has its own draw list. With the parent's list from above, the rows would not
    // be clipped to the grid or scroll with it.
    draw = ImGui::GetWindowDrawList();
    // Only rows that can be seen are drawn. A row takes 73 pixels, so a 600 pixel grid gives 8
    // whole rows plus 2 for the cut-off row and a spare, 10 in all, limited by the rows at hand.
    const std::size_t shown =
        std::min(rows.size(), static_cast<std::size_t>(ImGui::GetWindowHeight() / 73.0f) + 2);
    for (std::size_t r = 0; r < shown; ++r) {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        // The row's id goes under the block's id, so block 0 of one row and block 0 of the next
        // are different items although both are named "##b".
        ImGui::PushID(static_cast<int>(r));
        // The last argument intersects this clip with the current one, so a row cannot paint
        // outside the grid.
        draw->PushClipRect(min, ImVec2(min.x + 1660, min.y + 72), true);
        draw->AddRectFilled(min, ImVec2(min.x + 1660, min.y + 72), IM_COL32(30, 30, 30, 255));
        draw->AddRectFilled(min, ImVec2(min.x + 220, min.y + 72), IM_COL32(24, 24, 24, 255));
        draw->AddText(f14, 14.0f, ImVec2(min.x + 10, min.y + 29), IM_COL32_WHITE, rows[r].name.c_str());
        for (std::size_t b = 0; b < rows[r].blocks.size(); ++b) {
            const BareBlock& block = rows[r].blocks[b];
            const ImVec2 bmin(min.x + 220 + block.span.left, min.y + 3);
            const ImVec2 bmax(bmin.x + block.span.width, min.y + 69);
            ImGui::SetCursorScreenPos(bmin);
            ImGui::PushID(static_cast<int>(b));
            // Stands for the clickable area of a block: 66 pixels high, the same as from bmin to
            // bmax (3 to 69). ImGui does not accept a zero size here, so the span must have a
            // width.
            ImGui::InvisibleButton("##b", ImVec2(block.span.width, 66));
            ImGui::PopID();
            draw->AddRectFilled(bmin, bmax, IM_COL32(49, 72, 89, 255));
            draw->AddRect(bmin, bmax, IM_COL32(70, 95, 112, 255));
            // A second, tighter clip cuts long titles at the block's edge. It is popped after each
            // block, while the row's own clip stays until the row is done.
            draw->PushClipRect(ImVec2(bmin.x + 2, bmin.y + 2), ImVec2(bmax.x - 2, bmax.y - 2), true);
            draw->AddText(f13, 13.0f, ImVec2(bmin.x + 7, min.y + 9), IM_COL32_WHITE, block.title.c_str());
            draw->AddText(f12, 12.0f, ImVec2(bmin.x + 7, min.y + 29), IM_COL32(220, 220, 220, 255),
                          block.times.c_str());
            draw->PopClipRect();
        }
        draw->PopClipRect();
        ImGui::PopID();
        // The buttons have moved the cursor, so it is set by hand to the next row: 72 pixels of
        // row and 1 of gap, the 73 that the row count above divides by.
        ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + 73));
    }
    ImGui::EndChild();
}

void BM_BareGuideFrame(benchmark::State& state) {
    const std::vector<BareRow> rows = guide_rows_shown(12);
    run_bare_frames(state, [&] { bare_guide_page(rows); });
}
BENCHMARK(BM_BareGuideFrame)->ComputeStatistics("min", fastest);

void BM_SearchFrame(benchmark::State& state) { run_app_frames(state, search_app); }
BENCHMARK(BM_SearchFrame)->ComputeStatistics("min", fastest);

// The first rows the Search page shows: channel hits of the search text.
std::vector<std::string> search_rows_shown(std::size_t count) {
    std::vector<std::string> names;
    const App app = search_app();
    for (const Channel& c : app.library.channels) {
        if (names.size() == count) break;
        // The text has to match search_text in search_app, or the bare frame would show rows other
        // than the page's.
        if (to_lower(c.name).find("news") != std::string::npos) names.push_back(c.name);
    }
    return names;
}

// The page area of the Search page, in plain ImGui.
void bare_search_page(const std::vector<std::string>& names) {
    ImGui::PushFont(tk::font("bold", 30.0f));
    ImGui::TextUnformatted("Search");
    ImGui::PopFont();
    ImGui::TextUnformatted("Find:");
    ImGui::SameLine();
    ImGui::Button("news", ImVec2(360, 0));
    ImGui::BeginChild("results", ImVec2(0, ImGui::GetContentRegionAvail().y - 40), true);
    const std::size_t shown = std::min(names.size(), static_cast<std::size_t>(ImGui::GetWindowHeight() / 40.0f) + 1);
    for (std::size_t i = 0; i < shown; ++i) {
        // The three buttons have the same labels in each row, and ImGui derives ids from labels,
        // so the row number is needed to tell them apart.
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        // Reserves the space of the kind label, which is painted through the draw list and takes
        // up none itself. SameLine then continues to the right of it.
        ImGui::Dummy(ImVec2(70, 24));
        ImGui::GetWindowDrawList()->AddText(ImVec2(cell.x + 12, cell.y + 5), IM_COL32(170, 170, 170, 255), "Channel");
        ImGui::SameLine();
        ImGui::TextUnformatted(names[i].c_str());
        ImGui::PushFont(tk::font(tk::kProportional, 13.0f));
        for (const char* b : {" ▶ Play ", " ☆ ", " ⏰ Timer "}) {
            ImGui::SameLine();
            ImGui::Button(b, ImVec2(0, 34));
        }
        ImGui::PopFont();
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void BM_BareSearchFrame(benchmark::State& state) {
    const std::vector<std::string> names = search_rows_shown(20);
    run_bare_frames(state, [&] { bare_search_page(names); });
}
BENCHMARK(BM_BareSearchFrame)->ComputeStatistics("min", fastest);

void BM_DashboardFrame(benchmark::State& state) { run_app_frames(state, dashboard_app); }
BENCHMARK(BM_DashboardFrame)->ComputeStatistics("min", fastest);

// What the Dashboard shows, worked out beforehand: the favourite channels' names and the Now on
// TV rows' texts.
struct BareDashboard {
    std::vector<std::string> favorites, on_now;
    std::size_t channels = 0, movies = 0, series = 0;
};

// Works out the Dashboard's texts and counts once, outside the timing. Walking 50,000 channels
// against up to 1,000 favourites is slow, but it happens before the first frame.
BareDashboard dashboard_shown() {
    const App app = dashboard_app();
    BareDashboard shown{{}, {}, app.library.channels.size(), app.library.movies.size(), app.library.series.size()};
    std::vector<Channel> favorites;
    for (const Channel& c : app.library.channels) {
        for (const Favorite& f : app.library.favorites) {
            // The external id alone is enough here, because all channels share one provider and
            // dashboard_app makes only channels favourites. The break adds a channel once even if
            // two favourites named it.
            if (f.content_id == c.external_id) {
                favorites.push_back(c);
                shown.favorites.push_back(c.name);
                break;
            }
        }
    }
    GuideOverlaps overlaps;
    // The rows point at their channel and programme, so favorites and app must live until the loop
    // ends. The texts are copied out, which lets the result outlive both.
    for (const NowOnTvRow& row : now_on_tv_rows(favorites, app.guide_index, app.guide, overlaps, unix_now()))
        shown.on_now.push_back(now_on_tv_text(*row.channel, *row.programme));
    return shown;
}

void bare_list_column(const char* id, const char* heading, float width, const std::vector<std::string>& rows) {
    ImGui::BeginChild(id, ImVec2(width, 300), false, ImGuiWindowFlags_NoBackground);
    ImGui::PushFont(tk::font("bold", 21.0f));
    ImGui::TextUnformatted(heading);
    ImGui::PopFont();
    // Both columns use the name "list", which does not clash because ImGui forms the id within the
    // enclosing child, and those have different ids.
    ImGui::BeginChild("list", ImVec2(0, 258), true);
    // The clipper submits only the rows in view, so 1,000 favourites cost about as much as the few
    // that fit in 258 pixels. It relies on all rows having the same height.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::PushID(i);
            ImGui::Selectable(rows[static_cast<std::size_t>(i)].c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::EndChild();
}

// The page area of the Dashboard, in plain ImGui.
void bare_dashboard_page(const BareDashboard& shown) {
    ImGui::PushFont(tk::font("bold", 30.0f));
    ImGui::TextUnformatted("Dashboard");
    ImGui::PopFont();
    const std::pair<const char*, std::size_t> cards[] = {{"LIVE CHANNELS", shown.channels},
                                                         {"MOVIES", shown.movies},
                                                         {"SERIES", shown.series},
                                                         {"FAVORITES", shown.favorites.size()}};
    // Four cards have three gaps of 10 pixels between them, hence the 30: a width of 1030 gives
    // cards of 250.
    const float card_width = (ImGui::GetContentRegionAvail().x - 30.0f) * 0.25f;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) ImGui::SameLine(0.0f, 10.0f);
        // The caption is also the child's id, so two cards must not share one.
        ImGui::BeginChild(cards[i].first, ImVec2(card_width, 90.0f), true);
        ImGui::PushFont(tk::font(tk::kProportional, 12.0f));
        ImGui::TextUnformatted(cards[i].first);
        ImGui::PopFont();
        ImGui::PushFont(tk::font("bold", 26.0f));
        ImGui::TextUnformatted(std::to_string(cards[i].second).c_str());
        ImGui::PopFont();
        ImGui::EndChild();
    }
    ImGui::PushFont(tk::font("bold", 21.0f));
    ImGui::TextUnformatted("Quick Actions");
    ImGui::PopFont();
    bool first = true;
    for (const char* label : {"     Live TV     ", "     TV Guide     ", "     Timers     ", "     Movies     ",
                              "     Series     ", "     Favorites     ", "     Search     ", "     Providers     "}) {
        if (!first) ImGui::SameLine();
        first = false;
        ImGui::Button(label, ImVec2(0, 34));
    }
    // Two columns with one gap of 16 pixels: a width of 1016 gives 500 each.
    const float column_width = (ImGui::GetContentRegionAvail().x - 16.0f) * 0.5f;
    bare_list_column("favorites", "Favorite Channels", column_width, shown.favorites);
    ImGui::SameLine(0.0f, 16.0f);
    bare_list_column("on_now", "Now on TV", column_width, shown.on_now);
    ImGui::TextUnformatted("Upcoming timers:");
    ImGui::SameLine();
    ImGui::TextUnformatted("none");
}

void BM_BareDashboardFrame(benchmark::State& state) {
    const BareDashboard shown = dashboard_shown();
    run_bare_frames(state, [&] { bare_dashboard_page(shown); });
}
BENCHMARK(BM_BareDashboardFrame)->ComputeStatistics("min", fastest);

// --- the page area alone, without the headless runner -----------------------------------------
// The runner reads every glyph of a frame back for its driver, a cost that dwarfs the page's own
// work; these frames run in a context of their own that only lays out and renders, so the pair
// compares the page's work with the bare drawing of the same rows.

class RawFrames {
public:
    // The order counts: a new context becomes current by itself only when there is none yet, so it
    // is selected explicitly before the settings and fonts are applied to it.
    RawFrames() : ctx_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(ctx_);
        // A null name keeps ImGui from reading or writing its settings file, so no saved layout
        // can affect a run.
        ImGui::GetIO().IniFilename = nullptr;
        tk::detail::fonts_attach_context();
        set_up_fonts_and_theme();
    }
    ~RawFrames() { ImGui::DestroyContext(ctx_); }
    // The destructor frees the context, so a copy would free it a second time.
    RawFrames(const RawFrames&) = delete;
    RawFrames& operator=(const RawFrames&) = delete;

    template <typename Body>
    void frame(Body&& body) {
        ImGuiIO& io = ImGui::GetIO();
        // Nothing is sent to a graphics device, so there is no real texture. Any non-zero id will
        // do, set again whenever the font code reports a change.
        if (tk::detail::fonts_prepare_frame()) io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
        // Size and time step have to be set before NewFrame, which uses them. The page window
        // below fills the rest of this area: 218 + 1152 = 1370 wide, and 780 of the 810 pixels
        // high.
        io.DisplaySize = ImVec2(1370, 810);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(218, 0));
        ImGui::SetNextWindowSize(ImVec2(1152, 780));
        ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
        ImGui::Render();
    }

private:
    ImGuiContext* ctx_;
};

template <typename Body>
void run_raw(benchmark::State& state, Body&& body) {
    // Lives until the function returns, because the vertex count below is read from this context's
    // last frame.
    RawFrames frames;
    // The body is passed on as a named object and never moved from, so the same one can serve the
    // warm-up and each timed frame.
    for (int i = 0; i < 3; ++i) frames.frame(body);  // fonts baked, caches built
    for (auto _ : state) frames.frame(body);
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
}

void BM_GuidePageAlone(benchmark::State& state) {
    App app = guide_app();
    run_raw(state, [&] { show_page(app); });
}
BENCHMARK(BM_GuidePageAlone)->ComputeStatistics("min", fastest);

void BM_BareGuidePageAlone(benchmark::State& state) {
    // Twelve rows are enough: the 780 pixel page leaves less than 740 for the grid, so at most 740
    // / 73 = 10 whole rows plus 2 are drawn.
    const std::vector<BareRow> rows = guide_rows_shown(12);
    run_raw(state, [&] { bare_guide_page(rows); });
}
BENCHMARK(BM_BareGuidePageAlone)->ComputeStatistics("min", fastest);

void BM_SearchPageAlone(benchmark::State& state) {
    App app = search_app();
    run_raw(state, [&] { show_page(app); });
}
BENCHMARK(BM_SearchPageAlone)->ComputeStatistics("min", fastest);

void BM_BareSearchPageAlone(benchmark::State& state) {
    // The list is under 740 pixels high, which makes at most 18 rows of 40 pixels plus 1, so 20
    // names cover it.
    const std::vector<std::string> names = search_rows_shown(20);
    run_raw(state, [&] { bare_search_page(names); });
}
BENCHMARK(BM_BareSearchPageAlone)->ComputeStatistics("min", fastest);

void BM_DashboardPageAlone(benchmark::State& state) {
    App app = dashboard_app();
    run_raw(state, [&] { show_page(app); });
}
BENCHMARK(BM_DashboardPageAlone)->ComputeStatistics("min", fastest);

void BM_BareDashboardPageAlone(benchmark::State& state) {
    const BareDashboard shown = dashboard_shown();
    run_raw(state, [&] { bare_dashboard_page(shown); });
}
BENCHMARK(BM_BareDashboardPageAlone)->ComputeStatistics("min", fastest);

}  // namespace

int main(int argc, char** argv) {
    // A missing zone file only brings a note on stderr; the benchmarks still run.
    if (access("/etc/localtime", R_OK) != 0)
        std::fprintf(stderr, "note: no /etc/localtime; the zone look-ups are not those of a desktop\n");
    // Each entry names a page benchmark and then its bare partner. The names are plain strings
    // that the compiler does not check, so renaming a benchmark function means changing its entry
    // here as well.
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_GuideFrame", "BM_BareGuideFrame", 1.5, ""},
                                              {"BM_GuidePageAlone", "BM_BareGuidePageAlone", 1.5, ""},
                                              {"BM_DashboardFrame", "BM_BareDashboardFrame", 1.5, ""},
                                              {"BM_DashboardPageAlone", "BM_BareDashboardPageAlone", 0, ""},
                                              {"BM_SearchFrame", "BM_BareSearchFrame", 0, ""},
                                              {"BM_SearchPageAlone", "BM_BareSearchPageAlone", 0, ""},
                                          });
}
