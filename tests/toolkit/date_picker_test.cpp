// The date-picker button and its calendar popup, driven headless.
#include <gtest/gtest.h>
#include <imgui.h>

#include "toolkit/date_picker.hpp"
#include "toolkit/headless.hpp"

namespace tk = morvane::toolkit;
using namespace std::chrono;

namespace {

// Lives outside the frame callback, so the date picked in one frame is still there in the next.
// `changes` counts the frames in which the button reported a change.
struct Picker {
    year_month_day date = year{2024} / February / day{10};
    int changes = 0;
    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration);
        if (tk::date_picker_button("timer_date", date)) ++changes;
        ImGui::End();
    }
};

}  // namespace

TEST(DatePicker, ShowsTheDateAndPicksADayFromTheCalendar) {
    tk::HeadlessWindow w;
    Picker p;
    w.start(tk::make_app([&](tk::Frame&) { p.draw(); }));
    // The button's label has to be drawn once before click can find it.
    w.run_frame();
    ASSERT_TRUE(w.click("2024-02-10 📆"));
    w.run_frame();
    EXPECT_TRUE(w.find("February 2024"));
    EXPECT_TRUE(w.find("29"));  // a leap year
    ASSERT_TRUE(w.click("21"));
    EXPECT_EQ(p.date, year{2024} / February / day{21});
    EXPECT_EQ(p.changes, 1);
    w.run_frame();
    EXPECT_FALSE(w.find("February 2024"));  // the popup closed
    EXPECT_TRUE(w.find("2024-02-21 📆"));
}

TEST(DatePicker, StepsMonthsAndYears) {
    tk::HeadlessWindow w;
    Picker p;
    // The last day of a year: one step forward has to carry into January of the next.
    p.date = year{2023} / December / day{31};
    w.start(tk::make_app([&](tk::Frame&) { p.draw(); }));
    w.run_frame();
    ASSERT_TRUE(w.click("2023-12-31 📆"));
    ASSERT_TRUE(w.click(">"));
    EXPECT_TRUE(w.find("January 2024"));
    ASSERT_TRUE(w.click("<<"));
    EXPECT_TRUE(w.find("January 2023"));
    // Stepping through the calendar moves only the month on view; the date stays as it was until a
    // day is clicked.
    EXPECT_EQ(p.changes, 0);
    // The day is joined to the month on view, January 2023 after one month forward and one year
    // back, not to the December the picker opened with.
    ASSERT_TRUE(w.click("5"));
    EXPECT_EQ(p.date, year{2023} / January / day{5});
}
