#include "app/frame.hpp"

#include <future>

#include <algorithm>
#include <filesystem>
#include "app/text_fill.hpp"
#include <system_error>

#include <imgui.h>

#include "app/chooser.hpp"
#include "app/dialogs.hpp"
#include "app/frame_rules.hpp"
#include "app/job_results.hpp"
#include "app/navigation.hpp"
#include "recorder/scheduler.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/image.hpp"
#include "toolkit/theme.hpp"

namespace morvane {
namespace {

constexpr float side_width = 218.0f;
// NoBringToFrontOnFocus keeps a clicked panel from covering an open dialog.
constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

// The page area scrolls, both ways, only where a page cannot fit the window; at the default size
// and above every page fits and no scroll bar shows.
constexpr ImGuiWindowFlags central_flags = (panel_flags & ~ImGuiWindowFlags_NoScrollbar) | ImGuiWindowFlags_HorizontalScrollbar;

// A borderless, square panel window at a fixed place.
template <typename Body>
void panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding, ImGuiWindowFlags flags, Body&& body) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    if (ImGui::Begin(id, nullptr, flags)) body();
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void screenshot_step(App& app, toolkit::Frame& frame) {
    if (!app.screenshot_path) return;
    // The image is requested once, while every frame of the run looks for it; the repaint request
    // keeps frames coming when no input would cause one.
    if (screenshot_tick(app)) frame.request_screenshot();
    frame.request_repaint();
    if (const auto& image = frame.screenshot()) {
        const std::filesystem::path path(*app.screenshot_path);
        std::error_code ignored;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
        (void)toolkit::write_image(path, *image);  // a failed image still ends the run
        // Lets the close through refuse_close, so that no dialog can hold up the end of the run.
        app.close_confirmed = true;
        frame.close_window();
    }
}

void draw_panels(App& app) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The bottom panel is as high as its one row, at least 20.
    const float bottom_height = std::max(20.0f, ImGui::GetFrameHeight() + 12.0f);
    panel("##side", ImVec2(0, 0), ImVec2(side_width, display.y), IM_COL32(0x16, 0x16, 0x16, 255), ImVec2(18, 4), panel_flags,
          [&] { side_navigation(app); });
    panel("##status", ImVec2(side_width, display.y - bottom_height), ImVec2(display.x - side_width, bottom_height),
          IM_COL32(0x25, 0x25, 0x25, 255), ImVec2(26, 6), panel_flags, [&] { status_bar(app.status, app.busy); });
    // Margins 30 left and right, 32 top, 8 bottom: the padding gives 8, a space the rest.
    panel("##central", ImVec2(side_width, 0), ImVec2(display.x - side_width, display.y - bottom_height),
          IM_COL32(0x25, 0x25, 0x25, 255), ImVec2(30, 8), central_flags, [&] {
              ImGui::SetCursorPosY(32.0f);
              central_panel(app);
          });
}

}  // namespace

void set_up_fonts_and_theme() {
    toolkit::FontSet fonts = toolkit::default_font_set();
    std::vector<std::string> bold = fonts.family(toolkit::kProportional);
    if (auto bytes = toolkit::read_system_font(toolkit::SystemFont::SansBold)) {
        fonts.add_font("sans_bold", std::move(*bytes));
        bold.insert(bold.begin(), "sans_bold");
    }
    fonts.family("bold") = std::move(bold);
    // Every size the pages draw at, baked before the first frame so none is drawn at a neighbour.
    for (float size : {11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 18.0f, 20.0f, 21.0f, 26.0f, 30.0f}) {
        fonts.preload.emplace_back(std::string(toolkit::kProportional), size);
    }
    for (float size : {21.0f, 26.0f, 30.0f}) {
        fonts.preload.emplace_back("bold", size);
    }
    toolkit::set_fonts(std::move(fonts));

    toolkit::Theme theme = toolkit::stock_dark_theme();
    theme.item_spacing_x = 8.0f;
    theme.item_spacing_y = 6.0f;
    theme.noninteractive.fg.color = {0xE1, 0xE1, 0xE1};
    theme.inactive.fg.color = {0xE1, 0xE1, 0xE1};
    theme.selection_fill = {0x3A, 0x5F, 0x8A};
    theme.extreme_bg = {0x1A, 0x1A, 0x1A};
    theme.window_fill = {0x2B, 0x2B, 0x2B};
    theme.panel_fill = {0x25, 0x25, 0x25};
    toolkit::set_theme(theme);
}

namespace {

std::future<DataFiles>& started_reading() {
    static std::future<DataFiles> files;
    return files;
}

}  // namespace

void start_reading_data_files() { started_reading() = std::async(std::launch::async, load_data_files); }

App app_new(const toolkit::RepaintHandle& ctx, std::optional<std::string> screenshot_path) {
    // The data files are read while the window opens and the fonts are baked.
    std::future<DataFiles> files = std::move(started_reading());
    if (!files.valid()) files = std::async(std::launch::async, load_data_files);
    set_up_fonts_and_theme();
    toolkit::bake_fonts();
    const bool screenshot_run = screenshot_path.has_value();
    App app = load_app_state([ctx] { ctx.request_repaint(); }, std::move(screenshot_path), files.get());
    if (!screenshot_run) {
        try {
            start_scheduler(app.shared, app.repaint);
        } catch (const std::system_error& e) {
            // Without the scheduler no timer starts; the rest of the program still works.
            app.status = fill("The timer scheduler could not be started: {}", e.what());
        }
    }
    return app;
}

void update_frame(App& app, toolkit::Frame& frame) {
    drain_job_results(app);
    take_chooser_answer(app);
    take_scheduler_messages(app);
    screenshot_step(app, frame);
    // Brings a frame about once a second without any input, so text that depends on the clock
    // keeps up.
    frame.request_repaint_after(std::chrono::seconds(1));
    if (app.busy) frame.request_repaint_after(std::chrono::milliseconds(50));  // the spinner turns
    // Checked before the drawing, so the dialog that refuse_close raises appears in this same
    // frame.
    if (frame.close_requested() && refuse_close(app)) frame.cancel_close();
    draw_panels(app);
    draw_windows(app, frame);
    chooser_overlay(app);
}

// The morvane:: is needed: unqualified, the name would find this member function, which takes no
// App.
void MorvaneApplication::update_frame(toolkit::Frame& frame) { morvane::update_frame(app_, frame); }

void MorvaneApplication::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    shutdown_app(app_);
}

std::unique_ptr<MorvaneApplication> create_app(const toolkit::RepaintHandle& ctx, const std::vector<std::string>& args,
                                               std::optional<std::string> screenshot_path) {
    App app = app_new(ctx, std::move(screenshot_path));
    // Comes after the loading, since the preselection needs the library's channels and films.
    apply_start_page(app, args);
    return std::make_unique<MorvaneApplication>(std::move(app));
}

}  // namespace morvane
