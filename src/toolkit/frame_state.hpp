#pragma once
// Internal to the toolkit: the state behind Frame and RepaintHandle, shared by the window loop and
// the headless runner.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

#include "toolkit/window.hpp"

namespace morvane::toolkit::detail {

using Clock = std::chrono::steady_clock;

struct RepaintState {
    // Wakes the event loop; set while the loop runs, cleared (under the mutex) before the window
    // system goes away, so a late request from another thread never touches it.
    std::mutex mutex;
    std::function<void()> wake;

    std::atomic<bool> pending{false};
    std::atomic<Clock::rep> deadline{std::numeric_limits<Clock::rep>::max()};
    std::atomic<std::uint64_t> count{0};

    void set_wake(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        wake = std::move(fn);
    }
    void notify() {
        std::lock_guard lock(mutex);
        if (wake) wake();
    }
    // The earliest requested deadline, reset to none.
    std::optional<Clock::time_point> take_deadline() {
        Clock::rep d = deadline.exchange(std::numeric_limits<Clock::rep>::max());
        if (d == std::numeric_limits<Clock::rep>::max()) return std::nullopt;
        return Clock::time_point(Clock::duration(d));
    }
    void add_deadline(Clock::time_point t) {
        Clock::rep want = t.time_since_epoch().count();
        Clock::rep cur = deadline.load();
        while (want < cur && !deadline.compare_exchange_weak(cur, want)) {
        }
    }
};

struct FrameState {
    std::uint64_t number = 0;
    bool close_requested = false;
    bool cancel_close = false;
    bool close_window = false;
    bool screenshot_requested = false;
    std::optional<Image> screenshot;
    bool repaint = false;
    std::optional<std::chrono::milliseconds> repaint_after;
    std::shared_ptr<RepaintState> repaint_state;
};

// The frame being drawn on the UI thread (null between frames), so that drawing code deep inside a
// page can ask for the next frame without being handed the Frame.
FrameState*& current_frame();

// Sets current_frame for the span of one update_frame call.
class CurrentFrameScope {
public:
    explicit CurrentFrameScope(FrameState& state) { current_frame() = &state; }
    ~CurrentFrameScope() { current_frame() = nullptr; }
    CurrentFrameScope(const CurrentFrameScope&) = delete;
    CurrentFrameScope& operator=(const CurrentFrameScope&) = delete;
};

}  // namespace morvane::toolkit::detail
