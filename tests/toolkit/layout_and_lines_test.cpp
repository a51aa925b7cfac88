// One more frame after a changed layout (and none after a steady one), scroll areas that start at
// their top when what their rows are made from changes, texts above U+FFFF drawn through their
// stand-ins, and lines on whole pixels; in headless frames.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/headless.hpp"
#include "toolkit/layout_watch.hpp"
#include "toolkit/strokes.hpp"
#include "toolkit/text.hpp"

namespace tk = morvane::toolkit;

namespace {

// Checks how the toolkit behaves across consecutive headless frames and where its drawing lands.
// Each test draws through this full-display window, changes a captured variable between frames,
// and reads the outcome from last_requests, scroll_of or ImGui's draw data. Timing is the common
// thread: ImGui knows a window's content size only after its items are submitted, so a changed
// layout needs a further frame, while sending an area to its start must work within the frame of
// the change. The body runs between Begin and End, so what it draws belongs to the panel.
void full_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
}

TEST(LayoutWatch, AChangedLayoutAsksForOneMoreFrameAndASteadyOneForNothing) {
    tk::HeadlessWindow w;
    int lines = 3;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            ImGui::BeginChild("list", ImVec2(300, 120), true);
            for (int i = 0; i < lines; ++i) ImGui::TextUnformatted(("Line " + std::to_string(i)).c_str());
            ImGui::EndChild();
        });
    }));
    // The first frames are themselves a change from nothing, so the layout gets three frames to
    // settle before being called steady.
    w.run_frames(3);
    EXPECT_FALSE(w.last_requests().layout_changed) << "a steady frame asks for nothing";
    w.run_frame();
    EXPECT_FALSE(w.last_requests().layout_changed);

    const struct {
        const char* what;
        int lines;
    } changes[] = {{"rows added: a scroll bar comes", 40}, {"rows removed: it goes", 2}, {"the list emptied", 0}};
    for (const auto& c : changes) {
        lines = c.lines;
        // One frame with the new line count must raise the flag. With 40 lines the content far
        // exceeds the 120 pixel child and a scroll bar appears; with 2 it goes away again.
        w.run_frame();
        EXPECT_TRUE(w.last_requests().layout_changed) << c.what;
        // layout_changed and repaint are separate: the first comes from watching the layout, the
        // second from the application's own request.
        EXPECT_FALSE(w.last_requests().repaint) << c.what << ": the application asked for nothing";
        w.run_frames(2);
        EXPECT_FALSE(w.last_requests().layout_changed) << c.what << ": settled";
    }
}

TEST(LayoutWatch, AScrollAskedForInAFrameIsDrawnInTheNext) {
    tk::HeadlessWindow w;
    bool jump = false;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            ImGui::BeginChild("list", ImVec2(300, 120), true);
            for (int i = 0; i < 100; ++i) ImGui::TextUnformatted(("Line " + std::to_string(i)).c_str());
            // exchange reads the flag and clears it, so the scroll is requested in one frame only.
            // SetScrollY takes effect when the child next begins, hence the extra frame expected
            // below.
            if (std::exchange(jump, false)) ImGui::SetScrollY(500.0f);
            ImGui::EndChild();
        });
    }));
    w.run_frames(3);
    ASSERT_FALSE(w.last_requests().layout_changed);
    jump = true;
    w.run_frame();
    EXPECT_TRUE(w.last_requests().layout_changed);
    w.run_frame();
    EXPECT_EQ(w.scroll_of("list")->y, 500.0f);
}

TEST(LayoutWatch, ALayoutThatNeverSettlesStopsAskingAfterAFewFrames) {
    tk::HeadlessWindow w;
    bool tall = false;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            // Heights alternate between 2000 and 10, so no two consecutive frames match and the
            // watch always has a reason to ask.
            tall = !tall;  // every frame differs from the one before
            ImGui::Dummy(ImVec2(10.0f, tall ? 2000.0f : 10.0f));
        });
    }));
    int asked = 0;
    for (int i = 0; i < 20; ++i) {
        w.run_frame();
        if (w.last_requests().layout_changed) ++asked;
    }
    // The count spans all 20 frames, so it would also exceed the limit if asking resumed after a
    // pause without the layout having settled.
    EXPECT_EQ(asked, tk::detail::LayoutWatch::kMostInARow) << "the loop cannot be kept drawing";
}

// 200 rows in a scroll area that starts at its top when `filter` changes.
struct FilteredList {
    std::string filter = "all";
    // Picks the axis that goes home on a change: true for sideways, false for vertical. The other
    // axis is left alone.
    bool horizontal = false;
    float first_row_y = 0.0f;  // of row 0, in this frame, relative to the area's top
    void draw() {
        full_window([&] {
            // A content width of 2000 makes a sideways offset of 300 reachable; the 0 leaves the
            // height to be worked out from the rows.
            ImGui::SetNextWindowContentSize(ImVec2(2000.0f, 0.0f));
            // Has to precede BeginChild, so that the new offset applies while this frame's rows
            // are being placed.
            tk::scroll_home_on_change("rows", filter, horizontal, !horizontal);
            ImGui::BeginChild("rows", ImVec2(300, 200), true, ImGuiWindowFlags_HorizontalScrollbar);
            const float top = ImGui::GetWindowPos().y;
            for (int i = 0; i < 200; ++i) {
                // The cursor position includes the scroll offset: at offset 900 row 0 lies roughly
                // 900 pixels above the top, at 0 just below it.
                if (i == 0) first_row_y = ImGui::GetCursorScreenPos().y - top;
                ImGui::TextUnformatted((filter + " row " + std::to_string(i)).c_str());
            }
            ImGui::EndChild();
        });
    }
};

TEST(ScrollHome, AnAreaStartsAtItsTopInTheFrameItsFilterChanges) {
    tk::HeadlessWindow w;
    FilteredList list;
    w.start(tk::make_app([&](tk::Frame&) { list.draw(); }));
    w.run_frames(2);
    ASSERT_TRUE(w.scroll_area_to("rows", 300.0f, 900.0f));
    w.run_frame();
    // The list has already been drawn with this filter, so there is no change and the user's
    // offset stays.
    EXPECT_EQ(w.scroll_of("rows")->y, 900.0f) << "the first time and unchanged inputs move nothing";

    list.filter = "news";
    w.run_frame();
    EXPECT_EQ(w.scroll_of("rows")->y, 0.0f);
    EXPECT_EQ(w.scroll_of("rows")->x, 300.0f) << "the other axis keeps its offset";
    // scroll_of alone could report 0 while the rows were still laid out at the old offset; the
    // measured position rules that out.
    EXPECT_LT(list.first_row_y, 20.0f) << "the first row is in view in that same frame";

    ASSERT_TRUE(w.scroll_area_to("rows", -1.0f, 900.0f));
    w.run_frames(2);
    EXPECT_EQ(w.scroll_of("rows")->y, 900.0f) << "a steady filter keeps the user's offset";
}

TEST(ScrollHome, BothAxesCanBeSentHomeForTheSameArea) {
    tk::HeadlessWindow w;
    bool home_left = false;
    std::string filter = "a";
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            // The area has no rows, so its content size is set by hand: 2000 by 4000 leaves room
            // for offsets of 500 and 700 in a 300 by 200 child.
            ImGui::SetNextWindowContentSize(ImVec2(2000.0f, 4000.0f));
            tk::scroll_home_on_change("grid", filter, false, true);
            // A one-shot request for the horizontal axis, made after the vertical one above; both
            // must reach the same BeginChild.
            if (std::exchange(home_left, false)) tk::scroll_next_area_home(true, false);
            ImGui::BeginChild("grid", ImVec2(300, 200), true, ImGuiWindowFlags_HorizontalScrollbar);
            ImGui::EndChild();
        });
    }));
    w.run_frames(2);
    ASSERT_TRUE(w.scroll_area_to("grid", 500.0f, 700.0f));
    home_left = true;
    w.run_frame();
    EXPECT_EQ(w.scroll_of("grid")->x, 0.0f);
    // The filter did not change in this frame, so the vertical offset survives.
    EXPECT_EQ(w.scroll_of("grid")->y, 700.0f);
    ASSERT_TRUE(w.scroll_area_to("grid", 500.0f, 700.0f));
    filter = "b";
    // Now both triggers fire in one frame. Each asks for a different axis, and the second call
    // must not undo the first.
    home_left = true;
    w.run_frame();
    EXPECT_EQ(w.scroll_of("grid")->x, 0.0f);
    EXPECT_EQ(w.scroll_of("grid")->y, 0.0f);
}

TEST(DrawableText, UsualTextsAreDrawnWithoutACopyAndWideOnesThroughTheirStandIns) {
    std::string buffer;
    const std::string plain = "BBC One HD ★ ▶ Ünïcödé";
    const std::string_view same = tk::drawable_view(plain, buffer);
    // Comparing addresses, not contents: the view has to refer to the caller's own bytes, with the
    // buffer left untouched.
    EXPECT_EQ(same.data(), plain.data()) << "no copy";
    EXPECT_TRUE(buffer.empty());
    const std::string wide = "📺 News 🔴 Live";
    EXPECT_EQ(tk::drawable_view(wide, buffer), tk::drawable_text(wide));
    // EE 80 82 is the UTF-8 form of U+E002, in the private-use range.
    EXPECT_NE(tk::drawable_text(wide).find("\xEE\x80\x82"), std::string::npos) << "📺's stand-in";

    tk::HeadlessWindow w;
    w.start(tk::make_app([&](tk::Frame&) {
        full_window([&] {
            tk::text(wide);
            // Text placed straight on a draw list must go through the same replacement as text
            // submitted as an item.
            tk::add_text(ImGui::GetWindowDrawList(), ImVec2(10, 300), IM_COL32_WHITE, "🔴 Recording");
            // An empty text is drawn as well, so the frame covers zero-length input.
            tk::text("");
        });
    }));
    w.run_frames(2);
    bool shown = false, added = false;
    for (const std::string& t : w.visible_texts()) {
        shown = shown || t == tk::drawable_text(wide);
        added = added || t == tk::drawable_text("🔴 Recording");
        EXPECT_EQ(t.find("\xEF\xBF\xBD"), std::string::npos) << "no U+FFFD in " << t;
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(added);
}

// The positions of every vertex of the given colour in the last frame's draw data.
std::vector<ImVec2> vertices_of(ImU32 colour) {
    std::vector<ImVec2> out;
    // ImGui's draw data is valid from the end of one frame until the next begins, so the caller
    // must have run a frame and still hold its window.
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == colour) out.push_back(v.pos);
        }
    }
    return out;
}

// Within the rounding of the miter at a corner.
bool whole(float f) { return std::fabs(f - std::round(f)) < 0.01f; }

TEST(Strokes, BordersAndLinesLandOnWholePixels) {
    // The colours act as tags: vertices are picked by exact colour, so these two must differ from
    // each other and from everything else drawn in the frame.
    const ImU32 border = IM_COL32(70, 95, 112, 255), line = IM_COL32(80, 80, 80, 255);
    // Both parities matter. A centred stroke 1 pixel wide fills whole pixels when its path runs at
    // a half coordinate, one 2 pixels wide when it runs at a whole one.
    for (const float thickness : {1.0f, 2.0f}) {
        tk::HeadlessWindow w;
        w.start(tk::make_app([&](tk::Frame&) {
            full_window([&] {
                ImDrawList* draw = ImGui::GetWindowDrawList();
                tk::stroke_inside(draw, ImVec2(100, 100), ImVec2(160, 166), border, thickness);
                tk::vertical_line(draw, 300, 50, 74, line, thickness);
            });
        }));
        w.run_frames(2);
        for (const ImU32 colour : {border, line}) {
            const std::vector<ImVec2> vs = vertices_of(colour);
            // Stops before vs[0] is read, and keeps a stroke that was not drawn at all from
            // passing.
            ASSERT_FALSE(vs.empty()) << thickness;
            float min_x = vs[0].x, max_x = vs[0].x;
            for (const ImVec2& v : vs) {
                EXPECT_TRUE(whole(v.x) && whole(v.y)) << thickness << " px: (" << v.x << ", " << v.y << ")";
                min_x = std::min(min_x, v.x);
                max_x = std::max(max_x, v.x);
            }
            // The line texture holds one pixel of fading edge on each side of the stroke.
            if (colour == line) {
                EXPECT_NEAR(min_x, 300.0f - 1.0f, 0.01f) << thickness;
                // For a thickness of 2 the line covers 300 to 302, and with the fading edges the
                // vertices reach from 299 to 303.
                EXPECT_NEAR(max_x, 300.0f + thickness + 1.0f, 0.01f) << thickness;
            } else {
                EXPECT_NEAR(min_x, 100.0f - 1.0f, 0.01f) << thickness;
                // The outer bounds are 99 and 161 for both thicknesses, so a thicker border grows
                // inwards only.
                EXPECT_NEAR(max_x, 160.0f + 1.0f, 0.01f) << thickness << ": inside the rectangle";
            }
        }
    }
}

}  // namespace
