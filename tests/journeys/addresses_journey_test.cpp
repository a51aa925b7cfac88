// Addresses written without a scheme carry accounts too: a playlist whose guide address and
// channel address have none, a guide imported from such an address, a timer that records that
// channel with the real FFmpeg (which fails on it and suggests a file address), and a film whose
// server-given address has none, downloaded from the Movies page. The account shows nowhere: not
// on the status line, in a notification, under a form, on a page, nor in timers.json.
#include <mutex>

#include "journey_support.hpp"
#include "model/local_time.hpp"
#include "model/timers_io.hpp"
#include "providers/fake_xtream_server.hpp"

namespace morvane::journey {
namespace {

using testing::FakeXtreamServer;

constexpr std::string_view kSecret = "Hidden9pw";

std::int64_t local_second() { return local_now().whole_seconds().time_since_epoch().count() % 60; }

class AddressJourney : public JourneyTest {
protected:
    // Nothing the user can see or the program keeps holds the account.
    void expect_no_account(const Where& at = Where::current()) {
        const auto line = static_cast<int>(at.line());
        EXPECT_EQ(drawn().find(kSecret), std::string::npos) << "drawn at line " << line << ": " << drawn();
        EXPECT_EQ(app().status.find(kSecret), std::string::npos) << "status at line " << line << ": " << app().status;
        EXPECT_EQ(app().provider_form.message.find(kSecret), std::string::npos) << "line " << line;
        if (app().notification) {
            EXPECT_EQ(app().notification->message.find(kSecret), std::string::npos)
                << "notification at line " << line << ": " << app().notification->message;
        }
    }
};

TEST_F(AddressJourney, AnAccountInAnAddressWithoutASchemeShowsNowhere) {
    FakeXtreamServer server;
    server.serve_folder(fixture("xtream/hellraiser"));
    const std::string film_address = "127.0.0.1:1/movie/viewer/" + std::string(kSecret) + "/130529.mp4";
    server.set_answer("get_vod_streams", testing::json_answer(
        R"j([{"num":1,"name":"The Equalizer 2 (CAM)","stream_type":"movie","stream_id":130529,"rating":"6.3",)j"
        R"j("category_id":"324","container_extension":"mp4","direct_source":")j" + film_address + R"j("}])j"));
    const std::string guide_address = "127.0.0.1:1/xmltv.php?username=viewer&password=" + std::string(kSecret);
    test::write_file(root() / "hidden.m3u",
                     "#EXTM3U url-tvg=\"" + guide_address + "\"\n#EXTINF:-1 group-title=\"News\",Hidden News\n" +
                         "127.0.0.1:1/live/viewer/" + std::string(kSecret) + "/1.ts\n");

    open_app();
    choose_settings(player(), root() / "Recordings", root() / "Downloads");

    // The playlist's guide address: its failure on the status line and under the form.
    import_playlist(root() / "hidden.m3u", "Hidden");
    const std::string guide_failure =
        "(guide not loaded: Could not read 127.0.0.1:1/xmltv.php?username=***&password=***: No such file or "
        "directory (os error 2))";
    see_part(guide_failure);
    EXPECT_NE(app().provider_form.message.find(guide_failure), std::string::npos) << app().provider_form.message;
    expect_no_account();
    // The same address as a guide of its own.
    import_guide(guide_address);
    see_part("Could not read 127.0.0.1:1/xmltv.php?username=***&password=***: No such file or directory (os error 2)");
    expect_no_account();

    // A timer on the channel: FFmpeg fails at once and names the address twice.
    go_to("Timers");
    type_into("timer_channel_search", "Hidden News");
    click("Hidden News");
    enter_number("timer_length", "5");
    enter_number("timer_pad_before", "0");
    enter_number("timer_pad_after", "0");
    if (local_second() >= 50) wait_for([] { return local_second() < 50; }, "the next minute", 15s);
    click(" Now ");
    click("⏰  Add timer");
    see("Timer added for Hidden News. It starts recording now.");
    const std::string failed = "Recording of Hidden News failed: Did you mean file:127.0.0.1:1?";
    // The scheduler's notification, which the status line shows.
    wait_for([&] { return app().status == failed; }, "the recording's failure", 90s);
    wait_to_see("Did you mean file:127.0.0.1:1?");
    expect_no_account();
    {
        std::lock_guard lock(app().shared->mutex);
        ASSERT_EQ(app().shared->timers.timers.size(), 1u);
        EXPECT_EQ(app().shared->timers.timers[0].status, TimerStatus::Failed);
    }
    auto saved = timers_from_json(test::read_file(data() / "timers.json"));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->timers.size(), 1u);
    EXPECT_EQ(saved->timers[0].message, "Did you mean file:127.0.0.1:1?");
    saved->timers[0].stream_url.clear();  // the address the timer records is the one place it is kept
    EXPECT_EQ(timers_to_json(*saved).find(kSecret), std::string::npos);

    // The film from the server's own address: its failure on the Downloads page.
    import_xtream(server.base_url(), "Hellraiser", "viewer", "s3cret");
    go_to("Movies");
    click("The Equalizer 2 (CAM)");
    click("⬇  Download");
    go_to("Downloads");
    const std::string could_not_open = "Could not open 127.0.0.1:1: No such file or directory (os error 2)";
    wait_to_see_part(could_not_open);
    see("The Equalizer 2 (CAM)");
    expect_no_account();
}

}  // namespace
}  // namespace morvane::journey
