#pragma once
// Controls the pages need that ImGui 1.86 does not have: the theme's strong, faint and grey colours,
// a spinner, an animated bar for work of unknown size, a scroll area that shrinks to its content,
// a scroll area that takes the mouse wheel for vertical scrolling only, and rows whose items are
// centred vertically. UI thread, inside a frame.
#include <cstdint>
#include <functional>
#include <string_view>

#include "toolkit/theme.hpp"

struct ImVec2;

namespace morvane::toolkit {

// Text that should stand out (selected names, headings inside panels).
inline constexpr Rgb kStrongText{255, 255, 255};
// The background of every other row in striped lists: a shade above the panel fill.
inline constexpr Rgb kFaintFill{0x2C, 0x2C, 0x2C};
// Secondary text.
inline constexpr Rgb kGreyText{170, 170, 170};

// Asks for another frame as soon as possible, from drawing code (animations). Does nothing outside
// a frame.
void request_next_frame();
// Asks for a frame no later than the delay from now, from drawing code.
void request_frame_after(int milliseconds);

// A ring with a gap, turning with the clock, one text line high; it asks for the frames it needs.
void spinner();

// A bar with no fill and no text: a short block sweeps from left to right while it is shown. It
// asks for the next frame itself, since the loop draws only on events.
void busy_bar(float width, float height);

// A scroll area as high as its content was in the previous frame, at most `max_height` (0: no
// limit), so a short list does not leave an empty box below it. Rows beyond the height scroll.
// `width` 0 fills the width that is left. With `sideways`, rows wider than the area scroll
// sideways too (the height then counts the scroll bar).
void fit_scroll_area(const char* id, float max_height, const std::function<void()>& body, bool border = false,
                     float width = 0.0f, bool sideways = false);

// Wraps the texts that follow, until ImGui::PopTextWrapPos, at the right edge of the area as it
// shows unscrolled. ImGui's own wrap at the edge (a position of 0) follows the width of the last
// frame's content in an area that scrolls sideways, so there a long line would never wrap.
void push_text_wrap_at_edge();

// A scroll area of the given size (0 fills the rest, as in ImGui) whose content may be wider than
// it; the mouse wheel scrolls it vertically only (Shift+wheel and a horizontal wheel do nothing),
// and only the scroll bar moves it sideways. `flags` are extra ImGui window flags.
void vertical_wheel_area(const char* id, float width, float height, int flags, const std::function<void()>& body);

// The scroll area begun next (the next child window) starts at its left edge (`horizontal`)
// and/or its top (`vertical`) in this very frame; the other axis keeps its offset. Call it just
// before the area begins.
void scroll_next_area_home(bool horizontal, bool vertical);
// scroll_next_area_home when `inputs` (what the area's rows are made from: a filter, a search
// text) differ from those given for the area `id` when it was last drawn; true when they did. The
// first time nothing moves. Call it just before the area `id` begins, in the window that holds it.
bool scroll_home_on_change(const char* id, std::string_view inputs, bool horizontal, bool vertical);

// Items laid out left to right in a row of a given height, each centred vertically:
//     CentredRow row(34.0f);
//     row.next(20.0f); ImGui::TextUnformatted("Name");
//     row.next(34.0f); styled_button("Save");
// When it goes out of scope the cursor is on the line below the row.
class CentredRow {
public:
    explicit CentredRow(float height);
    ~CentredRow();
    CentredRow(const CentredRow&) = delete;
    CentredRow& operator=(const CentredRow&) = delete;
    // Places the cursor for an item of this height.
    void next(float item_height);
    // The height of a text line at the current font, for next().
    static float text_height();

private:
    float height_;
    float start_x_, top_y_;  // screen position of the row's top left
    bool first_ = true;
};

}  // namespace morvane::toolkit
