/*
 * Carries requests from application code to whatever runs the frames. Frame methods read and write
 * plain fields of the FrameState behind the frame, while RepaintHandle methods change atomics in a
 * shared RepaintState and then wake the loop, so they also work from other threads and between
 * frames.
 */
#include <algorithm>

#include "toolkit/frame_state.hpp"

namespace morvane::toolkit {

void RepaintHandle::request_repaint() const {
    if (!state_) return;
    state_->count.fetch_add(1);
    state_->pending.store(true);
    // The flag is stored before the wake, so a loop that wakes at once already finds the request.
    state_->notify();
}

void RepaintHandle::request_repaint_after(std::chrono::milliseconds delay) const {
    if (!state_) return;
    state_->count.fetch_add(1);
    // A negative delay counts as zero. A later deadline never replaces an earlier one that is
    // still waiting.
    state_->add_deadline(detail::Clock::now() + std::max(delay, std::chrono::milliseconds(0)));
    state_->notify();
}

std::uint64_t RepaintHandle::request_count() const {
    return state_ ? state_->count.load() : 0;
}

std::uint64_t Frame::number() const {
    return s_->number;
}
bool Frame::close_requested() const {
    return s_->close_requested;
}
void Frame::cancel_close() {
    s_->cancel_close = true;
}
void Frame::close_window() {
    s_->close_window = true;
}
void Frame::request_screenshot() {
    s_->screenshot_requested = true;
}
const std::optional<Image>& Frame::screenshot() const {
    return s_->screenshot;
}
void Frame::request_repaint() {
    s_->repaint = true;
}

void Frame::request_repaint_after(std::chrono::milliseconds delay) {
    delay = std::max(delay, std::chrono::milliseconds(0));
    // The shortest delay wins: 500 ms and then 200 ms leaves 200 ms, and a further 300 ms changes
    // nothing.
    s_->repaint_after = s_->repaint_after ? std::min(*s_->repaint_after, delay) : delay;
}

RepaintHandle Frame::repaint_handle() const {
    return RepaintHandle(s_->repaint_state);
}

namespace {

class FunctionApp final : public Application {
public:
    FunctionApp(std::function<void(Frame&)> frame, std::function<void()> shutdown)
        : frame_(std::move(frame)), shutdown_(std::move(shutdown)) {}
    void update_frame(Frame& frame) override {
        // Calling an empty std::function throws, so a callback that was not given is skipped.
        if (frame_) frame_(frame);
    }
    void shutdown() override {
        if (shutdown_) shutdown_();
    }

private:
    std::function<void(Frame&)> frame_;
    std::function<void()> shutdown_;
};

}  // namespace

std::unique_ptr<Application> make_app(std::function<void(Frame&)> update_frame, std::function<void()> shutdown) {
    return std::make_unique<FunctionApp>(std::move(update_frame), std::move(shutdown));
}

}  // namespace morvane::toolkit
