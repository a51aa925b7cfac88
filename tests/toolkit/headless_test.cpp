// The headless runner drives real ImGui frame code: clicks, double-clicks, typing, and the
// requests a frame leaves (close, screenshot, repaint).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>
#include <thread>

#include "toolkit/fonts.hpp"
#include "toolkit/headless.hpp"
#include "toolkit/item_label.hpp"

namespace tk = morvane::toolkit;

namespace {

// Drives the headless window as a user would and checks what the application and the window report
// back. Each test starts an app whose callback draws ImGui items, runs a frame so that there are
// items to look up, then finds them by visible text or given name and clicks, types or scrolls.
// The remaining tests follow requests made through the Frame, such as closing, screenshots and
// repaints, whose results show up in last_requests or in a later frame. Callbacks capture test
// locals by reference, and those locals are how a frame's effects reach the assertions.
std::string joined(const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts)
        s += "'" + t + "' ";
    return s;
}

// A small form like the shell's pages: a full-screen panel with buttons, a text box, a list.
struct Form {
    int clicks = 0;
    int cancels = 0;
    std::string name;
    std::string search;
    // Zero-based row indices; -1 means that no row has been selected or opened yet.
    int selected = -1;
    int opened = -1;

    void draw() {
        // Position and size are set before Begin on every frame, so the panel fills the display
        // and its items stay in view to be found and clicked.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("Providers");
        if (ImGui::Button("  Start  ")) ++clicks;
        ImGui::SameLine();
        if (ImGui::Button("  Cancel  ")) ++cancels;
        ImGui::InputTextWithHint("##name", "Name of the provider", &name);
        ImGui::InputText("##search", &search);
        // ImGui hides everything from "##" on, and this box has no hint either, so it shows no
        // text to search for. The name must be attached straight after the box, while it is still
        // the last item.
        tk::label_last_item("search box");
        for (int i = 0; i < 3; ++i) {
            std::string label = "Channel " + std::to_string(i + 1);
            // AllowDoubleClick makes the row report the second press as well; without it the
            // double-click test inside would not be reached at the right moment.
            if (ImGui::Selectable(label.c_str(), selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
                selected = i;
                // A single click only selects. On a double click both fields end up with the same
                // index.
                if (ImGui::IsMouseDoubleClicked(0)) opened = i;
            }
        }
        ImGui::End();
    }
};

}  // namespace

TEST(Headless, ClicksAButtonFoundByItsLabel) {
    tk::HeadlessWindow w;
    Form form;
    w.start(tk::make_app([&](tk::Frame&) { form.draw(); }));
    // Lookups work on what a frame has drawn, so one frame has to run before the first find.
    w.run_frame();
    ASSERT_TRUE(w.find("  Start  ")) << joined(w.visible_texts());
    EXPECT_TRUE(w.click("  Start  "));
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.cancels, 0);
    // The drawn label is "  Cancel  "; leading and trailing blanks are ignored when it is
    // compared.
    EXPECT_TRUE(w.click("Cancel"));  // blanks are not part of the comparison
    EXPECT_EQ(form.cancels, 1);
    EXPECT_EQ(form.clicks, 1);
}

TEST(Headless, UnknownLabelRunsNoFrame) {
    tk::HeadlessWindow w;
    Form form;
    w.start(tk::make_app([&](tk::Frame&) { form.draw(); }));
    w.run_frame();
    const auto before = w.frame_count();
    // A failed lookup must have no side effect: click returns false and the frame counter stays
    // where it was.
    EXPECT_FALSE(w.click("No such button"));
    EXPECT_FALSE(w.find("Start  Cancel"));  // two items are two texts
    EXPECT_EQ(w.frame_count(), before);
}

TEST(Headless, TypesIntoTextBoxesFoundByHintAndByName) {
    tk::HeadlessWindow w;
    Form form;
    w.start(tk::make_app([&](tk::Frame&) { form.draw(); }));
    w.run_frame();
    ASSERT_TRUE(w.type_into("Name of the provider", "Bob’s TV ★"));
    EXPECT_EQ(form.name, "Bob’s TV ★");
    // The text box still has the keyboard after type_into. One Backspace removes the whole star,
    // which is three bytes in UTF-8.
    w.press_key(tk::Key::Backspace);
    EXPECT_EQ(form.name, "Bob’s TV ");
    ASSERT_TRUE(w.type_into("search box", "news"));
    EXPECT_EQ(form.search, "news");
    // Typing into the second box must move the focus first, otherwise "news" would have been
    // appended to the name.
    EXPECT_EQ(form.name, "Bob’s TV ");
}

TEST(Headless, DoubleClickOpensARow) {
    tk::HeadlessWindow w;
    Form form;
    w.start(tk::make_app([&](tk::Frame&) { form.draw(); }));
    w.run_frame();
    ASSERT_TRUE(w.click("Channel 2"));
    // Rows are labelled from 1 but stored from 0, so "Channel 2" is index 1.
    EXPECT_EQ(form.selected, 1);
    EXPECT_EQ(form.opened, -1);
    ASSERT_TRUE(w.double_click("Channel 3"));
    EXPECT_EQ(form.selected, 2);
    EXPECT_EQ(form.opened, 2);
}

TEST(Headless, ItemsScrolledOutOfSightAreNotFound) {
    tk::HeadlessWindow w({400, 300});
    w.start(tk::make_app([&](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration);
        // The child is 100 pixels high and holds 50 rows, so the first is visible while row 40
        // lies far below the clipped area.
        ImGui::BeginChild("rows", ImVec2(0, 100));
        for (int i = 0; i < 50; ++i)
            ImGui::Text("Row %d", i);
        ImGui::EndChild();
        ImGui::End();
    }));
    w.run_frames(2);
    EXPECT_TRUE(w.find("Row 0"));
    EXPECT_FALSE(w.find("Row 40"));
}

// What a layout test asks: whether an item is cut by the area that clips it, where a scroll area
// stands, and the same after the wheel and the window's size moved things.
TEST(Headless, TellsWholeItemsFromCutOnesAndReportsScrollAreas) {
    tk::HeadlessWindow w({400, 300});
    w.start(tk::make_app([&](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        // The horizontal scrollbar flag lets the long line widen the scrollable content beyond the
        // 200 pixel column, which gives the sideways scrolling below something to move.
        ImGui::BeginChild("rows", ImVec2(200, 100), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::TextUnformatted("Short");
        ImGui::TextUnformatted("A line far too long to be seen whole in a column two hundred wide");
        ImGui::Button("Wide button");
        tk::label_last_item("wide button");
        ImGui::SameLine(160.0f);  // across the column's right edge
        ImGui::Button("Beyond");
        tk::label_last_item("beyond");
        for (int i = 0; i < 20; ++i) ImGui::Text("Row %d", i);
        ImGui::EndChild();
        ImGui::End();
    }));
    w.run_frames(2);
    // True only when the item was found and nothing clips it; an item that is not found counts as
    // not whole.
    const auto whole = [&](std::string_view label) { return w.find(label) && w.find(label)->whole; };
    EXPECT_TRUE(whole("Short"));
    EXPECT_TRUE(whole("wide button"));
    EXPECT_FALSE(w.find("A line far too long to be seen whole in a column two hundred wide"))
        << "its end is not drawn at all: " << joined(w.visible_texts());
    ASSERT_TRUE(w.find("beyond"));
    EXPECT_FALSE(whole("beyond")) << "a named item cut by the column's edge";
    EXPECT_FALSE(whole("Beyond"));
    // find_all returns every match, so a size of one also rules out the same row being recorded
    // twice.
    ASSERT_EQ(w.find_all("Row 0").size(), 1u);

    auto rows = w.scroll_area("rows");
    // The assertion guards the dereferences below; an unknown area name yields an empty result, as
    // checked further down.
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->scroll_x, 0.0f);
    EXPECT_GT(rows->max_x, 0.0f);
    EXPECT_GT(rows->max_y, 0.0f);
    EXPECT_TRUE(rows->bar_x && rows->bar_y);
    EXPECT_LE(rows->rect.max_x - rows->rect.min_x, 200.0f);
    EXPECT_FALSE(w.scroll_area("no such area"));

    // The pointer is put 5 pixels inside the area's corner so that the wheel goes to this child.
    // The vertical amount is 0 and the sideways one -5, which moves scroll_x up from 0.
    w.wheel_at(rows->rect.min_x + 5.0f, rows->rect.min_y + 5.0f, 0.0f, -5.0f);
    // The area is looked up again to read its offset after the wheel.
    rows = w.scroll_area("rows");
    ASSERT_TRUE(rows);
    EXPECT_GT(rows->scroll_x, 0.0f);
    EXPECT_TRUE(whole("Beyond")) << "in view once the column scrolled sideways";

    w.resize(300, 200);
    // The new size is checked after a frame has run with it; the page callback also reads
    // DisplaySize, so it is laid out at 300 by 200.
    w.run_frame();
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 300.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 200.0f);
}

TEST(Headless, CloseRequestCanBeCancelledAndThenGoesThrough) {
    tk::HeadlessWindow w;
    int frames_seeing_close = 0;
    bool guard = true;
    int shutdowns = 0;
    // The second callable given to make_app runs on shutdown; counting its calls shows that
    // closing triggers it once.
    w.start(tk::make_app(
        [&](tk::Frame& f) {
            if (f.close_requested()) {
                ++frames_seeing_close;
                // Cancelling affects the current request only, so the guard has to be applied
                // again each time a close is requested.
                if (guard) f.cancel_close();
            }
        },
        [&] { ++shutdowns; }));
    w.run_frame();
    w.request_close();
    w.run_frame();
    EXPECT_TRUE(w.last_requests().close_requested);
    EXPECT_TRUE(w.last_requests().close_cancelled);
    EXPECT_FALSE(w.closed());
    w.run_frame();
    EXPECT_FALSE(w.last_requests().close_requested);  // one request, seen once
    guard = false;
    w.request_close();
    // The frame that accepts the close still runs and returns true. Only the next call returns
    // false, without invoking the callback, which is why frames_seeing_close stops at 2: one
    // cancelled request and one accepted.
    EXPECT_TRUE(w.run_frame());
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(w.run_frame());
    EXPECT_EQ(frames_seeing_close, 2);
}

TEST(Headless, CloseWindowIsSeenAsACloseRequestInTheNextFrame) {
    tk::HeadlessWindow w;
    std::vector<bool> seen;
    w.start(tk::make_app([&](tk::Frame& f) {
        seen.push_back(f.close_requested());
        // Frame numbers start at 0. The request made in frame 1 is visible in frame 2, and nobody
        // cancels it there, so the window closes.
        if (f.number() == 1) f.close_window();
    }));
    w.run_frames(5);
    EXPECT_TRUE(w.closed());
    // Five frames were asked for but only three ran: the entries belong to frames 0, 1 and 2.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

TEST(Headless, ScreenshotArrivesInALaterFrameWithTheWindowSize) {
    tk::HeadlessWindow w({640, 480});
    // Holds the number of each frame that saw a screenshot, so a second delivery of the same
    // picture would show up as an extra entry.
    std::vector<std::uint64_t> delivered;
    int width = 0, height = 0;
    w.start(tk::make_app([&](tk::Frame& f) {
        if (f.number() == 3) f.request_screenshot();
        if (f.screenshot()) {
            delivered.push_back(f.number());
            width = f.screenshot()->width;
            height = f.screenshot()->height;
        }
    }));
    // Runs frames 0 to 3. The request is made in the last of them, so nothing may have been
    // delivered yet; frame 4 then brings the picture.
    w.run_frames(4);
    EXPECT_TRUE(w.last_requests().screenshot_requested);
    EXPECT_TRUE(delivered.empty());
    w.run_frame();
    EXPECT_TRUE(w.last_requests().screenshot_delivered);
    w.run_frames(3);
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST(Headless, RepaintRequestsAreRecorded) {
    tk::HeadlessWindow w;
    w.start(tk::make_app([&](tk::Frame& f) {
        f.request_repaint_after(std::chrono::seconds(1));
        // Several delays in one frame combine to the shortest: 1 s and 250 ms leave 250 ms,
        // whichever order they are given in would be expected to win by length.
        f.request_repaint_after(std::chrono::milliseconds(250));
        if (f.number() == 0) f.request_repaint();
    }));
    w.run_frame();
    EXPECT_TRUE(w.last_requests().repaint);
    ASSERT_TRUE(w.last_requests().repaint_after);
    EXPECT_EQ(*w.last_requests().repaint_after, std::chrono::milliseconds(250));
    w.run_frame();
    // Requests belong to a single frame; frame 1 does not ask for an immediate repaint, so the
    // flag from frame 0 must be gone.
    EXPECT_FALSE(w.last_requests().repaint);

    tk::RepaintHandle handle = w.repaint_handle();
    // The thread works on a copy of the handle, yet the count is read through the original, so
    // copies share their state. Joining first ensures that the request has been made before the
    // count is read.
    std::thread([handle] { handle.request_repaint(); }).join();
    EXPECT_EQ(handle.request_count(), 1u);
    tk::RepaintHandle{}.request_repaint();  // a default handle does nothing
}

TEST(Headless, WideSymbolsAreFoundAsDrawn) {
    tk::HeadlessWindow w;
    int clicked = 0;
    w.start(tk::make_app([&](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("p", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::Button(tk::drawable_text("2024-05-01 📆").c_str())) ++clicked;
        if (ImGui::Button("⏰ Timer")) ++clicked;
        ImGui::End();
    }));
    w.run_frame();
    EXPECT_TRUE(w.click("2024-05-01 📆")) << joined(w.visible_texts());
    EXPECT_TRUE(w.click("⏰ Timer")) << joined(w.visible_texts());
    EXPECT_EQ(clicked, 2);
}

TEST(Headless, NeighbouringLabelsStayApart) {
    tk::HeadlessWindow w;
    w.start(tk::make_app([&](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("p", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("Busy now");
        ImGui::SameLine();
        ImGui::TextUnformatted("Last thing done.");
        // This size is first asked for here, so it is baked before the second frame; that is why
        // the test runs two.
        ImGui::PushFont(tk::font(tk::kProportional, 21));
        ImGui::TextUnformatted("Big");
        ImGui::PopFont();
        // Zero spacing makes the two texts touch, leaving only the change of font size to tell
        // them apart, whereas the pair above is separated by a normal gap.
        ImGui::SameLine(0, 0);
        ImGui::TextUnformatted("small");
        ImGui::End();
    }));
    w.run_frames(2);
    EXPECT_TRUE(w.find("Busy now")) << joined(w.visible_texts());
    EXPECT_TRUE(w.find("Last thing done."));
    EXPECT_FALSE(w.find("Busy now Last thing done."));
    EXPECT_TRUE(w.find("Big")) << joined(w.visible_texts());
    EXPECT_TRUE(w.find("small"));
}

TEST(Headless, FindsATextInsideARegionWhenItIsDrawnTwice) {
    tk::HeadlessWindow w;
    int left = 0, right = 0;
    w.start(tk::make_app([&](tk::Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("p", nullptr, ImGuiWindowFlags_NoDecoration);
        // Both buttons show "Movies"; the part after "##" only gives them different ImGui IDs,
        // without which they would clash.
        if (ImGui::Button("Movies##left")) ++left;
        ImGui::SameLine(400.0f);
        if (ImGui::Button("Movies##right")) ++right;
        ImGui::End();
    }));
    w.run_frame();
    const auto first = w.find("Movies");
    ASSERT_TRUE(first) << joined(w.visible_texts());
    EXPECT_LT(first->max_x, 400.0f) << "without a region, the first one drawn";
    // The fields are left, top, right and bottom. The region starts where the second button is
    // placed, so the first one lies outside it.
    const tk::ItemRect right_half{400.0f, 0.0f, 2000.0f, 2000.0f};
    const auto second = w.find_in("Movies", right_half);
    ASSERT_TRUE(second);
    EXPECT_GT(second->min_x, 400.0f);
    EXPECT_FALSE(w.find_in("Movies", tk::ItemRect{0.0f, 500.0f, 2000.0f, 2000.0f})) << "none below";
    EXPECT_TRUE(w.click_in("Movies", right_half));
    EXPECT_EQ(right, 1);
    // Clicking must use the match inside the region; going by the label alone would have hit the
    // left button.
    EXPECT_EQ(left, 0);
}
