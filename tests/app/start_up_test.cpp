// The start-up values of the App: the TV Guide's window start and the first New timer form.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>

#include "app/app.hpp"
#include "app_test_support.hpp"
#include "model/settings_io.hpp"

namespace morvane {
namespace {

namespace chr = std::chrono;

// Reads the date and time as UTC, so the result does not depend on the local time zone.
std::int64_t unix_of(chr::year_month_day day, int hour, int minute, int second) {
    const auto t = chr::sys_days(day) + chr::hours(hour) + chr::minutes(minute) + chr::seconds(second);
    return chr::duration_cast<chr::seconds>(t.time_since_epoch()).count();
}

TEST(GuideStart, RoundsDownToTheHalfHour) {
    using namespace chr;
    const year_month_day day = 2025y / March / 14d;
    // One second before the half hour still falls back to 10:00:00, while a time exactly on a
    // boundary stays where it is.
    EXPECT_EQ(guide_start_for(unix_of(day, 10, 29, 59)).time_since_epoch().count(), unix_of(day, 10, 0, 0));
    EXPECT_EQ(guide_start_for(unix_of(day, 10, 30, 0)).time_since_epoch().count(), unix_of(day, 10, 30, 0));
    EXPECT_EQ(guide_start_for(unix_of(day, 0, 0, 0)).time_since_epoch().count(), unix_of(day, 0, 0, 0));
}

class StartUp : public test::TempHome {};

TEST_F(StartUp, TimerFormIsFiveMinutesAheadWithTheSettingsLengthAndPads) {
    using namespace chr;
    Settings settings = default_settings();
    // 23:57:30 plus five minutes is 00:02:30, so day and month both roll over. The expected values
    // hold while local time equals UTC.
    const TimerForm form = start_up_timer_form(settings, unix_of(2024y / May / 31d, 23, 57, 30));
    EXPECT_EQ(form.date, 2024y / June / 1d) << "the next day";
    EXPECT_EQ(form.hour, 0u);
    EXPECT_EQ(form.minute, 2u) << "seconds dropped";
    EXPECT_EQ(form.minutes, 60u);
    EXPECT_EQ(form.pad_before, 2u);
    EXPECT_EQ(form.pad_after, 5u);
    EXPECT_TRUE(form.message_ok);
    EXPECT_FALSE(form.channel);
    EXPECT_EQ(form.repeat, Repeat::Once);

    // A length of 0 is raised to 1 minute in the form.
    settings.default_duration_minutes = 0;
    EXPECT_EQ(start_up_timer_form(settings, 0).minutes, 1u);
}

TEST_F(StartUp, TimerFormTakesTheOffsetInForceFiveMinutesLater) {
    using namespace chr;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read the changed TZ.
    tzset();
    // 01:58 CET; five minutes later the clocks have gone forward: 03:03 CEST.
    const TimerForm form = start_up_timer_form(default_settings(), unix_of(2024y / March / 31d, 0, 58, 0));
    EXPECT_EQ(form.date, 2024y / March / 31d);
    EXPECT_EQ(form.hour, 3u);
    EXPECT_EQ(form.minute, 3u);
}

// The one-minute minimum belongs to the timer form alone; writing it back would change the user's
// setting.
TEST_F(StartUp, LengthZeroGivesTheFormOneMinuteButTheSettingsKeepZero) {
    std::filesystem::create_directories(data);
    test::write_file(data / "settings.json", R"({"default_duration_minutes": 0})");
    App app = fresh_app();
    EXPECT_EQ(app.timer_form.minutes, 1u);
    EXPECT_EQ(app.settings_form.default_duration_minutes, 0u);
    EXPECT_EQ(app.shared->settings.default_duration_minutes, 0u);
    // 1800 seconds are half an hour.
    EXPECT_EQ(app.guide_view_start.time_since_epoch().count() % 1800, 0);
    EXPECT_FALSE(std::filesystem::exists(data / "library.json")) << "nothing written at start-up";
}

}  // namespace
}  // namespace morvane
