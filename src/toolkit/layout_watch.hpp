#pragma once
// Internal to the toolkit: tells the window loop, which draws only on events, that a frame laid
// the windows out differently from the frame before (an item removed, a list emptied, a text
// wrapping anew), so that one more frame shows the scroll bars and wrapping that layout calls for.
// Shared by the window loop and the headless runner. UI thread, after ImGui::Render.
#include <cstdint>

namespace morvane::toolkit::detail {

class LayoutWatch {
public:
    // At most this many frames in a row are asked for by a changing layout, so a layout that never
    // settles (a scroll bar that comes and goes) cannot keep the loop drawing.
    static constexpr int kMostInARow = 3;

    // Call once after each frame is rendered: true when one more frame should be drawn, because
    // the windows' places, sizes, contents' sizes, scroll bars or offsets differ from the previous
    // frame's, or a scroll asked for in this frame takes effect only in the next.
    bool wants_another_frame();

private:
    std::uint64_t last_ = 0;
    int in_a_row_ = 0;
};

}  // namespace morvane::toolkit::detail
