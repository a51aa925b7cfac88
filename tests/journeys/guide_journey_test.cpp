// The programme guide and timers: a timer for the current minute that comes due while the program
// runs and records from a local MPEG-TS stream; "Import a guide only" with a public guide from a
// file and then a packed one from an address; the TV Guide's mapped rows; a programme chosen in the
// grid and "Record this programme", which the Timers page then lists.
#include <mutex>

#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "model/local_time.hpp"
#include "support/gzip.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;

std::int64_t local_second() { return local_now().whole_seconds().time_since_epoch().count() % 60; }

// The guide moved so that its first programme began `before` seconds ago (on a five-minute mark).
std::string guide_on_now(const fs::path& file, std::int64_t before,
                         const std::vector<std::pair<std::string, std::string>>& renamed_ids) {
    const std::string xmltv = test::read_file(file);
    const std::int64_t start = (unix_now() - before) / 300 * 300;
    return moved_guide(xmltv, start - first_programme_start(xmltv), renamed_ids);
}

TEST_F(Journeys, GuidesTimersAndARecordingThatComesDue) {
    StreamServer streams;
    test::write_file(root() / "us.m3u", with_local_streams(test::read_file(fixture("m3u/us.m3u")), streams));
    imported_earlier(root() / "us.m3u", "US channels");
    // The public guides, moved to now, under the ids of channels of the playlist: five channels
    // carry CNN.us, three CNNInternational.us.
    test::write_file(root() / "cnn.xml", guide_on_now(fixture("xmltv/epg.xml"), 20 * 60,
                                                      {{"CNNInternationalEurope.us", "CNN.us"}}));
    test::LocalServer guides;
    const std::string packed = test::gzip_member(
        guide_on_now(fixture("xmltv/tv_augment_automatic_type_5-2.xml"), 30 * 60, {{"itv1.itv.com", "CNNInternational.us"}}));
    guides.server.Get("/itv.xml.gz", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(packed, "application/gzip");
    });
    guides.start();

    // The local clock stands a few seconds before the end of a minute when the timer is added.
    use_zone_with_local_second(54, 1s);
    open_app();
    go_to("Timers");
    type_into("timer_channel_search", "CNN International");
    click("CNN International (720p)");
    see("✔ CNN International (720p)");
    enter_number("timer_length", "1");
    enter_number("timer_pad_before", "0");
    enter_number("timer_pad_after", "0");
    click(" Now ");
    if (local_second() >= 57) {  // too little of the minute left: the next one
        wait_for([] { return local_second() < 57; }, "the next minute", 5s);
        click(" Now ");
    }
    click("⏰  Add timer");
    see("Timer added for CNN International (720p). It starts recording now.");

    // Meanwhile, the guides: a file, then a packed one from an address.
    import_guide((root() / "cnn.xml").string());
    see_part("Guide imported for 2 channels; 5 of your channels matched.");
    go_to("Guide");
    see("TV Guide");
    see_part("5 mapped channels • ");
    see("CNN (360p)");
    see("Fareed Zakaria GPS");
    import_guide(guides.url("/itv.xml.gz"));
    see_part("Guide imported for 1 channels; 8 of your channels matched.");
    go_to("Guide");
    see_part("8 mapped channels • ");
    see("Midsomer Murders");

    // A programme that starts later, chosen in the grid and recorded with a timer.
    click("Fareed Zakaria GPS");
    see_part("CNN (360p)  •  ");
    click("⏰  Record this programme");
    see("TV Guide");
    go_to("Timers");
    // The outcome stands under the New timer form (the status line may have moved on to the
    // recording's own news meanwhile).
    see_part("Timer added: CNN (360p) on ");
    see("Scheduled");
    see("CNN (360p) – Fareed Zakaria GPS");

    // The timer that came due has recorded the rest of its minute.
    wait_to_see("Done", 90s);
    see("Finished.");
    Timer recorded;
    {
        std::lock_guard lock(app().shared->mutex);
        for (const Timer& t : app().shared->timers.timers)
            if (t.channel_name == "CNN International (720p)") recorded = t;
    }
    EXPECT_EQ(recorded.status, TimerStatus::Done);
    std::error_code ec;
    EXPECT_GT(fs::file_size(recorded.last_file, ec), 0u) << recorded.last_file;
    see(recorded.last_file);
}

}  // namespace
}  // namespace morvane::journey
