#pragma once
// What the page benchmarks share: a generated library at the size users have (names from a small
// vocabulary in mixed case, some accented, over many categories of two providers, with a guide on
// air for a third of the channels), the shell in a headless window on a chosen page, and the bare
// ImGui frame they are measured against, which draws the same visible rows as plain selectables
// with the shell's fonts.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.hpp"
#include "bench_support.hpp"
#include "app/name_cache.hpp"
#include "model/orders.hpp"
#include "providers/guide_ops.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/headless.hpp"

namespace morvane::bench {

namespace tk = morvane::toolkit;

// The search text the bare frames show in their search box.
inline constexpr const char* kBareSearch = "news";


// The i-th generated name: two or three words of the vocabulary and a number.
inline std::string generated_name(std::size_t i) {
    static constexpr std::array<const char*, 24> words = {
        "News", "Sport", "CINEMA", "Kids", "Música", "Documentary", "Comedy", "Drama", "WORLD", "Live",
        "Classic", "Nature", "Série", "Action", "Family", "History", "Science", "Travel", "Food", "Jazz",
        "Économie", "Weather", "Arts", "Club"};
    std::string name = words[i % words.size()];
    name += ' ';
    name += words[(i / words.size()) % words.size()];
    if (i % 3 == 0) {
        name += ' ';
        name += words[(i / 7) % words.size()];
    }
    name += ' ';
    name += std::to_string(i);
    return name;
}

struct LibrarySize {
    std::size_t channels = 0, films = 0, series = 0;
    std::size_t categories = 200;  // per content kind, split between the two providers
};

// A library of that size, sorted as save_library keeps it, and a guide on air now for every third
// channel.
inline Library generated_library(const LibrarySize& size) {
    Library library;
    for (std::uint64_t p : {1u, 2u}) {
        Provider provider;
        provider.id = p;
        provider.name = "Provider " + std::to_string(p);
        provider.kind = ProviderKind::Xtream;
        provider.enabled = true;
        library.providers.push_back(provider);
    }
    std::uint64_t id = 10;
    for (ContentKind kind : {ContentKind::Live, ContentKind::Movie, ContentKind::Series}) {
        for (std::size_t c = 0; c < size.categories; ++c) {
            library.categories.push_back(
                {1 + c % 2, std::to_string(c), generated_name(c * 31 + static_cast<std::size_t>(kind)), kind});
        }
    }
    const auto place = [&](auto& record, std::size_t i) {
        record.id = ++id;
        record.provider_id = 1 + i % 2;
        record.external_id = std::to_string(i);
        record.category_id = std::to_string(i % std::max<std::size_t>(size.categories, 1));
    };
    for (std::size_t i = 0; i < size.channels; ++i) {
        Channel c;
        place(c, i);
        c.name = generated_name(i);
        c.number = static_cast<std::int32_t>(i + 1);
        c.epg_id = "guide." + std::to_string(i);
        c.stream_url = "http://server.example/live/" + std::to_string(i) + ".ts";
        library.channels.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < size.films; ++i) {
        Movie m;
        place(m, i);
        m.title = generated_name(i * 7 + 3);
        m.year = std::to_string(1950 + i % 75);
        m.genre = "Drama";
        m.rating = "7.1";
        m.plot = "A film made of generated words, long enough to wrap over a few lines of the details column.";
        m.stream_url = "http://server.example/movie/" + std::to_string(i) + ".mp4";
        library.movies.push_back(std::move(m));
    }
    for (std::size_t i = 0; i < size.series; ++i) {
        Series s;
        place(s, i);
        s.title = generated_name(i * 11 + 5);
        library.series.push_back(std::move(s));
    }
    sort_library(library);
    library.next_id = id;
    return library;
}

inline Guide generated_guide(const Library& library) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Guide guide;
    for (std::size_t i = 0; i < library.channels.size(); i += 3) {
        const Channel& c = library.channels[i];
        Programme on{"Programme of " + c.name, "", "", "", now - 600, now + 3000};
        Programme next{"Later on " + c.name, "", "", "", now + 3000, now + 6600};
        guide.programmes[c.epg_id] = {on, next};
    }
    return guide;
}

// Wraps an application and adds up the time its frame code takes, apart from ImGui's rendering
// and the headless runner's reading back of the drawn texts.
class TimedApplication : public tk::Application {
public:
    explicit TimedApplication(std::unique_ptr<tk::Application> inner) : inner_(std::move(inner)) {}
    void update_frame(tk::Frame& frame) override {
        const auto start = std::chrono::steady_clock::now();
        inner_->update_frame(frame);
        spent_ += std::chrono::steady_clock::now() - start;
        ++frames_;
        vertices_ = ImGui::GetIO().MetricsRenderVertices;  // of the frame before
        glyphs_ = 0;
        for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) glyphs_ += font->Glyphs.Size;
    }
    int glyphs() const { return glyphs_; }
    int vertices() const { return vertices_; }
    void shutdown() override { inner_->shutdown(); }
    tk::Application& inner() { return *inner_; }
    // Microseconds per frame since the last reset.
    double frame_code_us() const {
        return frames_ ? std::chrono::duration<double, std::micro>(spent_).count() / static_cast<double>(frames_) : 0.0;
    }
    void reset() {
        spent_ = {};
        frames_ = 0;
    }

private:
    std::unique_ptr<tk::Application> inner_;
    std::chrono::steady_clock::duration spent_{};
    std::size_t frames_ = 0;
    int vertices_ = 0;
    int glyphs_ = 0;  // baked in every font of the atlas, which the runner matches drawn quads against
};

inline TimedApplication& timed(tk::HeadlessWindow& window) { return *static_cast<TimedApplication*>(window.app()); }

// Runs the benchmark's frames and reports the frame code's own time beside the whole frame's.
template <typename Each>
void run_frames(benchmark::State& state, tk::HeadlessWindow& window, Each&& each) {
    timed(window).reset();
    for (auto _ : state) {
        each();
        window.run_frame();
    }
    state.counters["frame_code_us"] = timed(window).frame_code_us();
    state.counters["vertices"] = timed(window).vertices();
    state.counters["glyphs"] = timed(window).glyphs();
}
inline void run_frames(benchmark::State& state, tk::HeadlessWindow& window) {
    run_frames(state, window, [] {});
}

// The shell in a headless window (the real frame, fonts and theme) with that library, on that
// page; `prepare` sets page state before the first frame.
inline std::unique_ptr<tk::HeadlessWindow> start_shell(Library library, Page page,
                                                       const std::function<void(App&)>& prepare = {}) {
    use_empty_data_folder();
    auto window = std::make_unique<tk::HeadlessWindow>();
    window->start([&](const tk::RepaintHandle&) -> std::unique_ptr<tk::Application> {
        set_up_fonts_and_theme();
        App app = load_app_state([] {}, std::nullopt);
        app.guide = generated_guide(library);
        app.library = std::move(library);
        app.guide_index = build_guide_index(app.library.channels, app.guide);
        ++app.guide_generation;
        app.page = page;
        if (prepare) prepare(app);
        return std::make_unique<TimedApplication>(std::make_unique<MorvaneApplication>(std::move(app)));
    });
    window->run_frames(4);  // measured, cached and settled
    return window;
}

inline App& shell_app(tk::HeadlessWindow& window) {
    return static_cast<MorvaneApplication&>(timed(window).inner()).app();
}

// The reference frame, as a lean ImGui program would draw what the page shows: the side panel's
// buttons, the page title, the search row, and three bordered scrolling columns (one child window
// each, the least a layout of three columns scrolling apart needs): the visible category rows and
// list rows as plain selectables (list rows at `row_font` points, only the rows in view being
// submitted), and the right column's texts and buttons.
struct BareLine {
    std::string text;
    float size = 13.0f;
    bool grey = false;
    bool wrapped = false;
};

struct BareRows {
    std::string title;
    std::string search_note;               // grey text after the search box, or empty
    std::vector<std::string> categories;  // every category row's text
    std::vector<std::string> rows;        // every list row's text, in list order
    std::vector<std::string> notes;       // a grey text beside the row ("Now: …"), or empty
    std::vector<BareLine> details;        // the right column's texts, top to bottom
    std::vector<std::string> buttons;     // then its buttons
    float row_font = 13.0f;
    float list_width = 600.0f;
};

inline std::unique_ptr<tk::HeadlessWindow> start_bare(BareRows rows) {
    auto window = std::make_unique<tk::HeadlessWindow>();
    window->start([rows = std::move(rows)](const tk::RepaintHandle&) mutable {
        set_up_fonts_and_theme();
        return std::make_unique<TimedApplication>(tk::make_app([rows = std::move(rows),
                                                                search = std::string(kBareSearch)](tk::Frame&) mutable {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(display);
            ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::BeginGroup();
            for (const char* label : {"Live TV", "Providers", "Dashboard", "Guide", "Timers", "Downloads", "Movies",
                                      "Series", "Favorites", "Search", "Settings"}) {
                ImGui::Button(label, ImVec2(181, 32));
            }
            ImGui::EndGroup();
            ImGui::SameLine();
            ImGui::BeginGroup();
            ImGui::PushFont(tk::font("bold", 30.0f));
            ImGui::TextUnformatted(rows.title.c_str());
            ImGui::PopFont();
            const float height = display.y - 160.0f;
            ImGui::BeginChild("##categories", ImVec2(220.0f, height), true);
            ImGuiListClipper categories;
            categories.Begin(static_cast<int>(rows.categories.size()));
            while (categories.Step()) {
                for (int i = categories.DisplayStart; i < categories.DisplayEnd; ++i) {
                    ImGui::PushID(i);
                    ImGui::Selectable(rows.categories[static_cast<std::size_t>(i)].c_str());
                    ImGui::PopID();
                }
            }
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginGroup();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Search:");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(220.0f);
            ImGui::InputText("##search", &search);
            if (!rows.search_note.empty()) {
                ImGui::SameLine();
                ImGui::TextDisabled("%s", rows.search_note.c_str());
            }
            // The list at the pages' pitch: rows 24 high and the theme's 6 between them.
            ImGui::BeginChild("##rows", ImVec2(rows.list_width, height - 40.0f), true);
            ImGuiListClipper list;
            list.Begin(static_cast<int>(rows.rows.size()), 30.0f);
            while (list.Step()) {
                for (int i = list.DisplayStart; i < list.DisplayEnd; ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    ImGui::PushID(i);
                    ImGui::PushFont(tk::font(tk::kProportional, rows.row_font));
                    const ImVec2 size = ImGui::CalcTextSize(rows.rows[at].c_str());
                    ImGui::Selectable(rows.rows[at].c_str(), false, 0, ImVec2(size.x, 24.0f));
                    ImGui::PopFont();
                    if (at < rows.notes.size() && !rows.notes[at].empty()) {
                        ImGui::SameLine();
                        ImGui::PushFont(tk::font(tk::kProportional, 12.0f));
                        ImGui::TextUnformatted(rows.notes[at].c_str());
                        ImGui::PopFont();
                    }
                    ImGui::PopID();
                }
            }
            ImGui::EndChild();
            ImGui::EndGroup();
            ImGui::SameLine();
            ImGui::BeginChild("##details", ImVec2(320.0f, height), true);
            for (const BareLine& line : rows.details) {
                ImGui::PushFont(tk::font(tk::kProportional, line.size));
                if (line.wrapped) ImGui::PushTextWrapPos(0.0f);
                if (line.grey) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(170, 170, 170, 255));
                ImGui::TextUnformatted(line.text.c_str());
                if (line.grey) ImGui::PopStyleColor();
                if (line.wrapped) ImGui::PopTextWrapPos();
                ImGui::PopFont();
            }
            for (const std::string& label : rows.buttons) ImGui::Button(label.c_str(), ImVec2(288.0f, 32.0f));
            ImGui::EndChild();
            ImGui::EndGroup();
            ImGui::End();
        }));
    });
    window->run_frames(4);
    return window;
}

}  // namespace morvane::bench
