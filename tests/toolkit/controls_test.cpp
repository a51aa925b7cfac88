// The page controls ImGui lacks, run in headless frames: an area that fits its content, an area
// the wheel scrolls vertically only, centred rows, and the bar that keeps frames coming.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "toolkit/controls.hpp"
#include "toolkit/headless.hpp"

namespace tk = morvane::toolkit;

namespace {

// Runs the body between Begin and End in a window that starts at 0,0 and covers the display, so
// positions given to wheel_at can be read as display coordinates. NoDecoration also takes away the
// panel's own scrollbars.
void full_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
}

}  // namespace

TEST(Controls, FitScrollAreaTakesTheHeightOfItsContentUpToTheLimit) {
    struct Case {
        const char* what;
        int rows;
        float max_height;
    } cases[] = {{"three rows fit", 3, 400.0f}, {"one row fits", 1, 400.0f}, {"forty rows stop at the limit", 40, 200.0f}};
    // A new window for each case, so no size remembered from the previous case can affect this
    // one.
    for (const Case& c : cases) {
        tk::HeadlessWindow w;
        float area_height = 0.0f, below_y = 0.0f, row_pitch = 0.0f;
        w.start(tk::make_app([&](tk::Frame&) {
            full_window([&] {
                const float top = ImGui::GetCursorScreenPos().y;
                tk::fit_scroll_area("rows", c.max_height, [&] {
                    for (int i = 0; i < c.rows; ++i) ImGui::TextUnformatted(("Row " + std::to_string(i)).c_str());
                    row_pitch = ImGui::GetTextLineHeightWithSpacing();
                });
                // Must come straight after the area: ImGui reports the rectangle of the last item
                // submitted, and the "Below" text would replace it.
                area_height = ImGui::GetItemRectSize().y;
                below_y = ImGui::GetCursorScreenPos().y - top;
                ImGui::TextUnformatted("Below");
            });
        }));
        // ImGui learns a window's content size by laying it out, so early frames may not have
        // settled. Each frame overwrites the captured values, and the checks see those of the
        // third.
        w.run_frames(3);
        // The pitch includes the gap under a row, and n rows have only n - 1 gaps. With a pitch of
        // 19 and a spacing of 4, three rows take 57 - 4 = 53.
        const float content = c.rows * row_pitch - ImGui::GetStyle().ItemSpacing.y;  // no border, no padding
        const float expected = std::min(std::ceil(content), c.max_height);
        EXPECT_NEAR(area_height, expected, 1.5f) << c.what;
        EXPECT_GT(below_y, area_height) << c.what;  // the next item follows the area, not the page bottom
        EXPECT_TRUE(w.find("Row 0")) << c.what;
        EXPECT_TRUE(w.find("Below")) << c.what;
    }
}

TEST(Controls, VerticalWheelAreaScrollsDownOnlyWithThePlainWheel) {
    tk::HeadlessWindow w;
    float scroll_x = 0.0f, scroll_y = 0.0f;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            // Applies to the next window begun, which is the area's own. The content exceeds 600
            // by 400 both ways, so a scroll_x of 0 can't be put down to a lack of room.
            ImGui::SetNextWindowContentSize(ImVec2(4000.0f, 4000.0f));
            tk::vertical_wheel_area("grid", 600.0f, 400.0f, 0, [&] {
                ImGui::TextUnformatted("Cell");
                // Read inside the body, where the current window is the area and not the panel.
                scroll_x = ImGui::GetScrollX();
                scroll_y = ImGui::GetScrollY();
            });
        });
    }));
    w.run_frames(2);
    w.wheel_at(100.0f, 100.0f, 0.0f, -2.0f);  // a horizontal wheel
    EXPECT_EQ(scroll_x, 0.0f);
    EXPECT_EQ(scroll_y, 0.0f);
    w.wheel_at(100.0f, 100.0f, -1.0f, 0.0f, true);  // Shift + wheel: ImGui would scroll sideways
    EXPECT_EQ(scroll_x, 0.0f);
    EXPECT_GT(scroll_y, 0.0f);
    // The Shift step sets the measure: the plain step that follows must add the same distance, so
    // 50 would become about 100.
    const float after_one = scroll_y;
    w.wheel_at(100.0f, 100.0f, -1.0f);
    EXPECT_NEAR(scroll_y, 2 * after_one, 0.5f);
    w.wheel_at(100.0f, 100.0f, 5.0f);  // back up past the top stops at the top
    EXPECT_EQ(scroll_y, 0.0f);
    // A downward step, because at the top an upward one would leave scroll_y at 0 even if it
    // reached the area.
    w.wheel_at(1000.0f, 700.0f, -1.0f);  // outside the area
    EXPECT_EQ(scroll_y, 0.0f);
}

TEST(Controls, CentredRowCentresItemsOfDifferentHeightsAndEndsBelowTheRow) {
    tk::HeadlessWindow w;
    float small_top = 0, big_top = 0, row_top = 0, after = 0;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            row_top = ImGui::GetCursorScreenPos().y;
            {
                // The inner block ends the row's life before `after` is read. An item 10 high in a
                // row of 40 starts (40 - 10) / 2 = 15 below the top; one of 40 starts at the top.
                tk::CentredRow row(40.0f);
                row.next(10.0f);
                small_top = ImGui::GetCursorScreenPos().y;
                ImGui::Dummy(ImVec2(20.0f, 10.0f));
                row.next(40.0f);
                big_top = ImGui::GetCursorScreenPos().y;
                ImGui::Dummy(ImVec2(20.0f, 40.0f));
            }
            after = ImGui::GetCursorScreenPos().y;
        });
    }));
    w.run_frames(2);
    EXPECT_FLOAT_EQ(small_top, row_top + 15.0f);
    EXPECT_FLOAT_EQ(big_top, row_top);
    EXPECT_FLOAT_EQ(after, row_top + 40.0f + ImGui::GetStyle().ItemSpacing.y);
}

TEST(Controls, BusyBarAsksForTheNextFrameWhileShown) {
    tk::HeadlessWindow w;
    bool shown = true;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            if (shown) tk::busy_bar(200.0f, 8.0f);
        });
    }));
    w.run_frame();
    EXPECT_TRUE(w.last_requests().repaint);
    // The frame callback holds `shown` by reference, so the next frame leaves the bar out and its
    // requests must no longer carry the repaint.
    shown = false;
    w.run_frame();
    EXPECT_FALSE(w.last_requests().repaint);
}
