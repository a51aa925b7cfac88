#pragma once
// The main window: its description, the application interface the toolkit drives once a frame,
// the per-frame requests (close, screenshot, next frame), and the cross-thread repaint handle.
// The shell draws with plain ImGui calls inside update_frame; the same code runs unchanged in the
// headless runner of toolkit/headless.hpp.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.hpp"
#include "toolkit/image.hpp"

namespace morvane::toolkit {

namespace detail {
struct RepaintState;
struct FrameState;
}  // namespace detail

// Asks the UI thread for a new frame. Copyable, callable from any thread, never blocks on the UI
// thread; a request after the window is gone does nothing. A default-made handle does nothing.
class RepaintHandle {
public:
    RepaintHandle() = default;
    explicit RepaintHandle(std::shared_ptr<detail::RepaintState> state) : state_(std::move(state)) {}

    // A new frame as soon as possible.
    void request_repaint() const;
    // A new frame no later than `delay` from now.
    void request_repaint_after(std::chrono::milliseconds delay) const;
    // How many requests were made through handles of this window (tests read it).
    std::uint64_t request_count() const;

private:
    std::shared_ptr<detail::RepaintState> state_;
};

// What the toolkit hands to update_frame: this frame's input that ImGui does not carry and the
// requests the frame leaves for the toolkit. Valid only during the call.
class Frame {
public:
    explicit Frame(detail::FrameState& state) : s_(&state) {}

    // Frames drawn before this one.
    std::uint64_t number() const;

    // The main window was asked to close since the last frame (by the user, or by close_window in
    // an earlier frame). Unless cancel_close is called in this frame, the window closes after it
    // and the toolkit calls Application::shutdown.
    bool close_requested() const;
    void cancel_close();
    // Asks the window to close: the next frame sees close_requested, and may still cancel it.
    void close_window();

    // Asks for an image of the window as drawn at the end of this frame; it arrives in a later
    // frame through screenshot().
    void request_screenshot();
    // The image delivered in this frame, if any.
    const std::optional<Image>& screenshot() const;

    // Another frame as soon as possible / no later than `delay` from now.
    void request_repaint();
    void request_repaint_after(std::chrono::milliseconds delay);

    // A handle for other threads (and for later frames).
    RepaintHandle repaint_handle() const;

private:
    detail::FrameState* s_;
};

// The application the toolkit drives: update_frame once a frame on the UI thread, shutdown once
// when the window has closed (or the loop is torn down).
class Application {
public:
    virtual ~Application() = default;
    virtual void update_frame(Frame& frame) = 0;
    virtual void shutdown() {}
};

// Called once when the window and the ImGui context exist, before the first frame. Fonts and the
// theme may be set up here (toolkit/fonts.hpp, toolkit/theme.hpp).
using AppFactory = std::function<std::unique_ptr<Application>(const RepaintHandle&)>;

// An application made of two callables (tests, small tools).
std::unique_ptr<Application> make_app(std::function<void(Frame&)> update_frame, std::function<void()> shutdown = {});

struct WindowOptions {
    std::string title = "Morvane";
    // WM_CLASS (instance and class) on X11.
    std::string app_name = "Morvane";
    // Inner size and minimum inner size, in logical points.
    int width = 1370;
    int height = 810;
    int min_width = 960;
    int min_height = 620;
    // An ICO file's bytes; its largest, deepest image becomes the window icon. Empty, or an ICO
    // that does not decode: no icon of our own.
    std::span<const unsigned char> icon_ico;
    // false: the window opens without taking the keyboard focus.
    bool focused = true;
    // true: the window stays below other windows (_NET_WM_STATE_BELOW on X11).
    bool below = false;
};

// Opens the window, runs the event loop until it closes, then calls shutdown. An error (no
// display, no window, no OpenGL 3 context, the loop failing) comes back with its description.
Status run_window(const WindowOptions& options, const AppFactory& factory);

// run_window for main: on an error writes "Error: ", the description and a line break to
// standard error and returns 1; otherwise returns 0.
int run_app(const WindowOptions& options, const AppFactory& factory);

}  // namespace morvane::toolkit
