#pragma once
// The frame loop and exit of the App, and the toolkit application that drives them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "toolkit/window.hpp"

namespace morvane {

// Fonts ("bold" family included) and the dark style, for the current ImGui context.
void set_up_fonts_and_theme();

// Starts reading the data files on another thread, for the next app_new to take (so that they are
// read while the window opens).
void start_reading_data_files();

// Start-up: fonts and theme, the data files, the shared state and, except in a screenshot run,
// the scheduler thread.
App app_new(const toolkit::RepaintHandle& ctx, std::optional<std::string> screenshot_path);

// The seven steps of a frame.
void update_frame(App& app, toolkit::Frame& frame);

class MorvaneApplication : public toolkit::Application {
public:
    explicit MorvaneApplication(App app) : app_(std::move(app)) {}
    void update_frame(toolkit::Frame& frame) override;
    void shutdown() override;
    App& app() { return app_; }

private:
    App app_;
    bool shut_down_ = false;
};

// app_new, then the `--page` start page.
std::unique_ptr<MorvaneApplication> create_app(const toolkit::RepaintHandle& ctx, const std::vector<std::string>& args,
                                               std::optional<std::string> screenshot_path);

}  // namespace morvane
