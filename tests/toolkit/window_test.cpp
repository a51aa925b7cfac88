// The real window under X (Xvfb in the test script): size, screenshot, close, repaint wake-ups,
// window-manager hints, and the error path without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/x_server.hpp"
#include "toolkit/layout_watch.hpp"
#include "toolkit/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace tk = morvane::toolkit;

namespace {

// An empty DISPLAY counts as none, like an unset one. Only the variable is read and no connection
// is tried, so a DISPLAY that names a dead server does not skip the test.
bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A file that cannot be opened gives an empty vector here, not an error.
std::vector<unsigned char> builtin_icon() {
    std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/assets/morvane.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct WindowFacts {
    std::string wm_class, wm_instance;
    bool below = false;
    bool has_icon = false;
};

// Has to run inside a frame: it finds the window through the current GLFW context, which is there
// only while the window is. A fact that cannot be read keeps its default, so the test fails on its
// expectation.
WindowFacts read_window_facts() {
    WindowFacts f;
    Display* dpy = glfwGetX11Display();
    Window w = glfwGetX11Window(glfwGetCurrentContext());
    XClassHint hint{};
    // Xlib allocates both strings and leaves them to the caller, so they are copied into the
    // result before being freed.
    if (XGetClassHint(dpy, w, &hint)) {
        f.wm_instance = hint.res_name;
        f.wm_class = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    // Hands a property's items to `each` as longs, because Xlib returns 32-bit items as an array
    // of long, even where long has 64 bits. The length limit counts 32-bit units: a 256 by 256
    // icon takes 2 + 65,536 = 65,538 of them, well within 1 << 20.
    auto property = [&](const char* name, Atom type, auto&& each) {
        Atom actual;
        int format;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 20, False, type, &actual, &format, &count,
                               &rest, &data) == Success &&
            data) {
            each(reinterpret_cast<long*>(data), count);
            XFree(data);
        }
    };
    const Atom below = XInternAtom(dpy, "_NET_WM_STATE_BELOW", False);
    property("_NET_WM_STATE", XA_ATOM, [&](long* v, unsigned long n) {
        for (unsigned long i = 0; i < n; ++i)
            f.below = f.below || static_cast<Atom>(v[i]) == below;
    });
    // The property holds width, height, then the pixels, image after image. Only the first image
    // is checked, and n > 2 comes first so that v[0] and v[1] exist.
    property("_NET_WM_ICON", XA_CARDINAL,
             [&](long* v, unsigned long n) { f.has_icon = n > 2 && v[0] == 256 && v[1] == 256; });
    return f;
}

}  // namespace

TEST(Window, OpensAtItsInnerSizeAndDeliversAScreenshot) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    const auto icon = builtin_icon();
    tk::WindowOptions opt;
    opt.icon_ico = icon;
    opt.focused = false;
    opt.below = true;
    ImVec2 size;
    WindowFacts facts;
    std::optional<tk::Image> shot;
    int shutdowns = 0;
    auto status = tk::run_window(opt, [&](const tk::RepaintHandle&) {
        return tk::make_app(
            [&](tk::Frame& f) {
                // Keeps frames coming without input; an idle loop might never reach the frame
                // numbers used below.
                f.request_repaint();
                size = ImGui::GetIO().DisplaySize;
                // Red square at the top left, blue at the bottom right.
                ImDrawList* bg = ImGui::GetBackgroundDrawList();
                bg->AddRectFilled(ImVec2(0, 0), ImVec2(40, 30), IM_COL32(255, 0, 0, 255));
                bg->AddRectFilled(ImVec2(size.x - 40, size.y - 30), size, IM_COL32(0, 0, 255, 255));
                if (f.number() == 2) facts = read_window_facts();
                if (f.number() == 5) f.request_screenshot();
                // The picture is polled for in each frame after the request. It is kept before the
                // window closes, and only the first one counts.
                if (f.screenshot() && !shot) {
                    shot = f.screenshot();
                    f.close_window();
                }
            },
            [&] { ++shutdowns; });
    });
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(size.x, 1370);
    EXPECT_EQ(size.y, 810);
    EXPECT_EQ(facts.wm_class, "Morvane");
    EXPECT_EQ(facts.wm_instance, "Morvane");
    EXPECT_TRUE(facts.below);
    EXPECT_TRUE(facts.has_icon);
    EXPECT_EQ(shutdowns, 1);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 1370);
    ASSERT_EQ(shot->height, 810);
    // Rows lie top to bottom without padding, four bytes a pixel: (5, 5) starts at (5 * 1370 + 5)
    // * 4 = 27,420.
    auto px = [&](int x, int y) { return &shot->rgba[(static_cast<std::size_t>(y) * shot->width + x) * 4]; };
    EXPECT_EQ(px(5, 5)[0], 255);
    EXPECT_EQ(px(5, 5)[2], 0);
    // The blue square covers x from 1330 and y from 780, so this point lies inside it. Together
    // with the red corner it shows up a flipped picture or swapped red and blue.
    EXPECT_EQ(px(1365, 805)[2], 255);
    EXPECT_EQ(px(1365, 805)[0], 0);
    EXPECT_EQ(px(700, 400)[3], 255);
}

TEST(Window, CancelledCloseKeepsTheWindowOpen) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    std::vector<std::uint64_t> close_frames;
    auto status = tk::run_window({}, [&](const tk::RepaintHandle&) {
        return tk::make_app([&](tk::Frame& f) {
            f.request_repaint();
            if (f.close_requested()) {
                close_frames.push_back(f.number());
                // Only the first request is cancelled; the size is already 1 here because the
                // frame was just added.
                if (close_frames.size() == 1) f.cancel_close();
            }
            if (f.number() == 3 || f.number() == 8) f.close_window();
        });
    });
    ASSERT_TRUE(status) << status.error();
    // A close asked for in frame 3 is seen in frame 4 and cancelled, so the loop lives on to frame
    // 8, whose request is seen in 9 and ends it. Without the cancel the list would stop at 4.
    EXPECT_EQ(close_frames, (std::vector<std::uint64_t>{4, 9}));
}

TEST(Window, TimedRepaintWakesAnIdleLoop) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    std::atomic<bool> done{false}, rescued{false};
    std::thread watchdog;
    auto status = tk::run_window({}, [&](const tk::RepaintHandle& handle) {
        // If timed repaints fail, the loop would sleep forever and hang the test. After 600 waits
        // of 50 ms, about 30 seconds, this thread records that and drives the frames itself until
        // the window closes.
        watchdog = std::thread([&done, &rescued, handle] {
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) {
                rescued = true;
                while (!done) {
                    handle.request_repaint();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
        return tk::make_app([&](tk::Frame& f) {
            f.request_repaint_after(std::chrono::milliseconds(20));
            if (f.number() == 20) f.close_window();
        });
    });
    // Has to come before the join, since the watchdog's rescue loop ends only on this flag. The
    // thread exists only if the window got as far as creating the app.
    done = true;
    if (watchdog.joinable()) watchdog.join();
    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(rescued);
}

TEST(Window, AChangedLayoutGetsItsFrameAndThenTheLoopIdles) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    // Frames are counted, so no other test's window may send this one events: a display of its own.
    morvane::test::XServer server(morvane::test::XServer::Use::Private);
    ASSERT_FALSE(server.display().empty()) << "no private X server";
    morvane::test::ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    std::atomic<int> frames{0}, lines{3};
    std::atomic<bool> close{false};
    int at_rest = 0;
    // Other tests' windows on the same display can send this one an expose event at any time, and
    // each brings a frame; so a change is tried again when such a frame falls into its count.
    struct Attempt {
        int after_change = 0, at_rest_again = 0;
    };
    std::vector<Attempt> attempts;
    // At least 2 frames, the requested one and one for the changed layout, at most the watch's
    // limit on top of the requested one, and none between the two counts.
    const auto clean = [](const Attempt& a) {
        return a.after_change >= 2 && a.after_change <= 1 + tk::detail::LayoutWatch::kMostInARow &&
               a.at_rest_again == a.after_change;
    };
    std::thread control;
    auto status = tk::run_window({}, [&](const tk::RepaintHandle& handle) {
        control = std::thread([&, handle] {
            // Frames stop coming once nothing changes: the count then holds still for a while.
            const auto settle = [&] {
                // No frame count is -1, so at least one wait takes place. The count is returned
                // once it has not moved for 300 ms, or after 100 tries as it then stands.
                int seen = -1;
                for (int tries = 0; tries < 100 && seen != frames.load(); ++tries) {
                    seen = frames.load();
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                return seen;
            };
            // The first frame can take a while on a loaded machine; the count only holds still after it.
            for (int tries = 0; tries < 200 && frames.load() == 0; ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            at_rest = settle();
            for (int i = 0; i < 3 && (attempts.empty() || !clean(attempts.back())); ++i) {
                const int before = frames.load();
                lines = lines == 3 ? 60 : 3;  // a scroll bar is needed now, or no longer
                // Changing `lines` wakes nothing by itself; this request brings the one frame that
                // notices it.
                handle.request_repaint();
                Attempt a;
                a.after_change = settle() - before;
                // Counted from the same `before`, so it equals after_change only if no frame came
                // during the second wait.
                a.at_rest_again = settle() - before;
                attempts.push_back(a);
            }
            // Set before the request, so that the frame it wakes already sees the flag.
            close = true;
            handle.request_repaint();
        });
        return tk::make_app([&](tk::Frame& f) {
            ++frames;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            // NoDecoration includes NoScrollbar; taking that bit out lets the scroll bar come and
            // go with the number of lines.
            ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration & ~ImGuiWindowFlags_NoScrollbar);
            for (int i = 0; i < lines; ++i) ImGui::Text("Line %d", i);
            ImGui::End();
            if (close) f.close_window();
        });
    });
    // `at_rest` and `attempts` are plain variables written by the control thread, so they may be
    // read only after this join.
    if (control.joinable()) control.join();
    ASSERT_TRUE(status) << status.error();
    EXPECT_GT(at_rest, 0);
    ASSERT_FALSE(attempts.empty());
    const Attempt& last = attempts.back();
    EXPECT_GE(last.after_change, 2) << "the requested frame and one more for its layout";
    EXPECT_LE(last.after_change, 1 + tk::detail::LayoutWatch::kMostInARow);
    EXPECT_EQ(last.at_rest_again, last.after_change) << "then nothing: the loop waits for events";
}

TEST(Window, RepaintHandleIsSafeFromOtherThreadsAndAfterTheWindowIsGone) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    tk::RepaintHandle kept;
    std::atomic<bool> stop{false};
    std::thread spammer;
    std::atomic<int> frames{0};
    auto status = tk::run_window({}, [&](const tk::RepaintHandle& handle) {
        kept = handle;
        // The handle is captured by value because the thread outlives this callback and goes on
        // requesting after run_window has returned.
        spammer = std::thread([&stop, handle] {
            while (!stop)
                handle.request_repaint();
        });
        return tk::make_app([&](tk::Frame& f) {
            // Only the other thread's requests drive these frames.
            if (++frames == 30) f.close_window();
        });
    });
    // The thread is started by the app's creation, so without one the window never opened and
    // there is nothing to join.
    if (!spammer.joinable()) FAIL() << status.error();
    ASSERT_TRUE(status) << status.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // requests keep coming after the window
    stop = true;
    spammer.join();
    // By now the window is gone and the other thread has ended, so these calls test the kept copy
    // alone.
    kept.request_repaint();
    kept.request_repaint_after(std::chrono::milliseconds(1));
    EXPECT_GE(frames.load(), 30);
    EXPECT_GT(kept.request_count(), 30u);
}

TEST(Window, NoDisplayIsAnErrorOnStandardError) {
    morvane::test::ScopedEnv env;
    env.set("DISPLAY", ":987654");
    env.set("WAYLAND_DISPLAY", nullptr);
    bool created = false;
    testing::internal::CaptureStderr();
    const int code = tk::run_app({}, [&](const tk::RepaintHandle&) {
        created = true;
        return tk::make_app([](tk::Frame& f) { f.close_window(); });
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    // The app must not be created when no window can be opened.
    EXPECT_FALSE(created);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    // "Error: " and the line break take 8 bytes, so more than 10 means that a message of at least
    // 3 stands between them.
    EXPECT_GT(err.size(), 10u);
}

// The OpenGL 3.2+ renderer draws a window's draw list in pieces of 65,536 vertices, so a page
// with many items never runs out of 16-bit indices (the headless driver declares the same).
TEST(Window, DrawListsMayHoldMoreThan65536Vertices) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    bool offsets = false;
    std::optional<tk::Image> shot;
    auto status = tk::run_window({}, [&](const tk::RepaintHandle&) {
        return tk::make_app([&](tk::Frame& f) {
            f.request_repaint();
            offsets = (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset) != 0;
            // 30,000 squares of 4 vertices in one list; the last ones, bottom right, in green.
            ImDrawList* bg = ImGui::GetBackgroundDrawList();
            for (int i = 0; i < 30'000; ++i) {
                // 200 squares a row, 6 pixels apart, in 150 rows 5 pixels apart. The green ones,
                // from 29,800 on, are the whole last row, at y = 149 * 5 = 745.
                const float x = static_cast<float>(i % 200) * 6.0f, y = static_cast<float>(i / 200) * 5.0f;
                bg->AddRectFilled(ImVec2(x, y), ImVec2(x + 4, y + 4),
                                  i >= 29'800 ? IM_COL32(0, 255, 0, 255) : IM_COL32(90, 90, 90, 255));
            }
            if (f.number() == 3) f.request_screenshot();
            if (f.screenshot() && !shot) {
                shot = f.screenshot();
                f.close_window();
            }
        });
    });
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(offsets);
    ASSERT_TRUE(shot);
    const auto px = [&](int x, int y) { return &shot->rgba[(static_cast<std::size_t>(y) * shot->width + x) * 4]; };
    // (2, 747) lies in square 29,800, whose first vertex is number 119,200. Cut to 16 bits that
    // would be 53,664, a vertex of a grey square, and the green would be missing.
    EXPECT_EQ(px(2, 5 * 149 + 2)[1], 255) << "a square past the 65,536th vertex is drawn";
    EXPECT_EQ(px(2, 5 * 149 + 2)[0], 0);
}
