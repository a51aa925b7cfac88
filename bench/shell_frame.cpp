// One headless frame of the shell (side navigation, status bar, an empty Dashboard) next to a
// bare ImGui frame that draws one empty window, in the same run and the same headless runner.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/frame.hpp"
#include "bench_support.hpp"
#include "toolkit/headless.hpp"

namespace {

namespace tk = morvane::toolkit;

using morvane::bench::use_empty_data_folder;

void BM_BareImGuiFrame(benchmark::State& state) {
    tk::HeadlessWindow window;
    window.start(tk::make_app([](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##empty", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
    }));
    window.run_frames(3);
    for (auto _ : state) window.run_frame();
}
BENCHMARK(BM_BareImGuiFrame);

// The same labels and buttons as the shell draws, in plain ImGui, with the shell's font set: the
// headless runner reads every drawn glyph back against every baked font, a cost of the runner
// that grows with the fonts baked, not of the shell's own work.
void BM_BareImGuiFrameSameItems(benchmark::State& state) {
    tk::HeadlessWindow window;
    window.start([](const tk::RepaintHandle&) {
        morvane::set_up_fonts_and_theme();
        return tk::make_app([](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##items", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("MORVANE");
        for (const char* label : {"Live TV", "Providers", "Dashboard", "Guide", "Timers", "Downloads", "Movies",
                                  "Series", "Favorites", "Search", "Settings"}) {
            ImGui::Button(label, ImVec2(181, 32));
        }
        ImGui::TextUnformatted("Version 3001");
        ImGui::TextUnformatted("Dashboard");
        ImGui::TextUnformatted("Quick Actions");
        ImGui::End();
        });
    });
    window.run_frames(3);
    for (auto _ : state) window.run_frame();
}
BENCHMARK(BM_BareImGuiFrameSameItems);

void BM_ShellFrame(benchmark::State& state) {
    use_empty_data_folder();
    tk::HeadlessWindow window;
    window.start([](const tk::RepaintHandle& handle) -> std::unique_ptr<tk::Application> {
        morvane::set_up_fonts_and_theme();
        return std::make_unique<morvane::MorvaneApplication>(
            morvane::load_app_state([handle] { handle.request_repaint(); }, std::nullopt));
    });
    window.run_frames(3);
    for (auto _ : state) window.run_frame();
}
BENCHMARK(BM_ShellFrame);

}  // namespace

int main(int argc, char** argv) {
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_ShellFrame", "BM_BareImGuiFrameSameItems", 0, ""},
                                              {"BM_ShellFrame", "BM_BareImGuiFrame", 0, ""},
                                          });
}
