#pragma once
// Headless frames for tests: the application's real frame code runs in an ImGui context with no
// window and no GPU (font atlas built, draw data kept only for the driver), and a small driver
// moves the mouse, clicks or double-clicks an item found by its label and types text.
//
// Items are found in the last frame drawn: by the visible text ImGui drew (whitespace is ignored
// when comparing, so "  Start  " finds the button showing "Start"; one text is one font on one
// line with single blanks between its words, so neighbouring items stay apart), or by a name given with
// label_last_item (toolkit/item_label.hpp) for items without a visible text. Each click, key or
// typed text runs the frames it needs (move, press, release) and one frame more, so that what it
// opened (a popup, a new page) has been drawn and can be found when it returns.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/window.hpp"

namespace morvane::toolkit {

struct HeadlessOptions {
    int width = 1370;
    int height = 810;
};

struct ItemRect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    // Drawn uncut: no edge of the area that clips it (a column, a scroll area, the window) runs
    // through it. The rectangle is always the part that can be seen.
    bool whole = true;
    float center_x() const { return (min_x + max_x) * 0.5f; }
    float center_y() const { return (min_y + max_y) * 0.5f; }
};

// What the application asked of the toolkit in one frame.
struct FrameRequests {
    bool close_requested = false;  // the frame saw a close request
    bool close_cancelled = false;
    bool close_window = false;  // the frame called close_window
    bool screenshot_requested = false;
    bool screenshot_delivered = false;
    bool repaint = false;                                    // another frame as soon as possible
    std::optional<std::chrono::milliseconds> repaint_after;  // the shortest delay asked for
    // Not asked by the application: the layout differed from the frame before, so the window
    // loop draws one more frame (toolkit/layout_watch.hpp).
    bool layout_changed = false;
};

// A scroll area's offsets, in points.
struct ScrollOffset {
    float x = 0, y = 0;
    float max_x = 0, max_y = 0;
};

enum class Key { Enter, Tab, Backspace, Delete, Escape, Left, Right, Up, Down, Home, End };

class HeadlessWindow {
public:
    explicit HeadlessWindow(HeadlessOptions options = {});
    // Calls shutdown when the application has not been shut down yet.
    ~HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    RepaintHandle repaint_handle() const;

    // Creates the application as run_window does: the ImGui context exists, no frame yet.
    void start(const AppFactory& factory);
    void start(std::unique_ptr<Application> app);
    Application* app() const;

    // One frame; false (and nothing run) once the window has closed.
    bool run_frame();
    void run_frames(int count);
    bool closed() const;
    // Frames drawn so far.
    std::uint64_t frame_count() const;
    const FrameRequests& last_requests() const;

    // The user's close button: the next frame sees a close request.
    void request_close();
    // The window's inner size from the next frame on, as when the user resizes it.
    void resize(int width, int height);

    // --- driver ---
    std::optional<ItemRect> find(std::string_view label) const;
    // The same among the items whose centre lies inside the region: for a text drawn in more than
    // one place (a navigation entry and the page title of the same name, one button of each row).
    std::optional<ItemRect> find_in(std::string_view label, const ItemRect& region) const;
    // Every item of that label drawn in the last frame (named ones first), whole or cut.
    std::vector<ItemRect> find_all(std::string_view label) const;
    // Every text drawn in the last frame, in drawing order (for test failure messages).
    std::vector<std::string> visible_texts() const;
    // The same with where each lies; named items carry their name in brackets.
    std::vector<std::pair<std::string, ItemRect>> visible_items() const;

    // A scroll area (an ImGui window or child) of the last frame, by the id its code gave it.
    struct ScrollArea {
        ItemRect rect;  // the part of the screen it shows
        float origin_x = 0, origin_y = 0;  // the top left of its inner area, seen or not
        float scroll_x = 0, scroll_y = 0, max_x = 0, max_y = 0;
        // Scroll bars shown; ImGui also scrolls an area without one, by a horizontal wheel.
        bool bar_x = false, bar_y = false;
    };
    std::optional<ScrollArea> scroll_area(std::string_view id) const;

    void move_mouse(float x, float y);
    void click_at(float x, float y);
    void double_click_at(float x, float y);
    // One turn of the mouse wheel over a point (positive `vertical` scrolls up, as a wheel pushed
    // away does), with Shift held when asked.
    void wheel_at(float x, float y, float vertical, float horizontal = 0.0f, bool shift = false);
    // Each returns false, running no frame, when no item of that label was drawn.
    bool hover(std::string_view label);
    bool click(std::string_view label);
    bool click_in(std::string_view label, const ItemRect& region);
    bool double_click(std::string_view label);
    // Clicks the item, then types the text into whatever took the keyboard focus.
    bool type_into(std::string_view label, std::string_view text);
    // The scroll area (a child window) of this id, as the last frame left it; nothing when no
    // such area was drawn in it.
    std::optional<ScrollOffset> scroll_of(std::string_view area_id) const;
    // Moves that area as its scroll bars would (a negative value keeps that axis) and runs a frame;
    // false, running no frame, when no such area was drawn.
    bool scroll_area_to(std::string_view area_id, float x, float y);
    void type_text(std::string_view utf8);
    void press_key(Key key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvane::toolkit
