// An Xtream Codes account from the login test to files on disk: the captured answers of a real
// provider served on 127.0.0.1, " Test login " and " Import ", a film downloaded from the Movies page
// and played from the Downloads page, a series' episodes loaded and one of them downloaded.
#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "providers/fake_xtream_server.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;
using testing::FakeXtreamServer;

// Bytes that show a misplaced or repeated block.
std::string film_bytes(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<char>(seed);
    }
    return s;
}

TEST_F(Journeys, XtreamAccountToAFilmAndAnEpisodeOnDisk) {
    FakeXtreamServer server;
    server.serve_folder(fixture("xtream/hellraiser"));
    // The captured catalogue has no episode answers: two episodes of its first series.
    server.set_series_info("3", testing::json_answer(R"({"info":{"name":"Criminal Minds"},"episodes":{"1":[
        {"id":"9001","episode_num":1,"title":"Pilot","container_extension":"mp4"},
        {"id":"9002","episode_num":2,"title":"Second","container_extension":"mp4"}]}})"));
    const std::string film = film_bytes(250'000, 7), episode = film_bytes(120'000, 11);
    server.set_path("/movie/viewer/s3cret/130529.mp4", testing::fake_answer(200, film, "video/mp4"));
    server.set_path("/series/viewer/s3cret/9001.mp4", testing::fake_answer(200, episode, "video/mp4"));

    open_app();
    choose_settings(player(), root() / "Recordings", root() / "Downloads");
    import_xtream(server.base_url(), "Hellraiser", "viewer", "s3cret");
    see_part("Hellraiser imported: ");
    see_part(" channels, 1 movies, ");
    see_part("Xtream Codes  •  ");

    // The film: chosen, downloaded, played from the Downloads page.
    go_to("Movies");
    see("All Movies");
    click("The Equalizer 2 (CAM)");
    see("6.3");  // the info line: only the rating is known
    click("⬇  Download");
    wait_to_see("Downloaded 250 KB");
    go_to("Downloads");
    const fs::path film_file = root() / "Downloads" / "The Equalizer 2 (CAM).mp4";
    see("The Equalizer 2 (CAM)");
    see("Downloaded 250 KB");
    see(film_file.string());
    EXPECT_EQ(test::read_file(film_file), film);
    click(" ▶ Play ");
    EXPECT_EQ(played(), std::vector<std::string>{film_file.string()});
    see_part("Opening The Equalizer 2 (CAM)…");

    // The series: its episodes loaded from the server, the first one downloaded.
    go_to("Series");
    click("Criminal Minds");
    click(" Load episodes ");
    wait_for_job();
    see_part("2 episodes loaded.");
    wait_to_see("S01E01  Pilot");  // the episode area takes its height from the next frame on
    see("S01E02  Second");
    click_in_row("⬇", "S01E01  Pilot");
    wait_to_see("Downloaded 120 KB");
    const fs::path episode_file = root() / "Downloads" / "Criminal Minds S01E01 Pilot.mp4";
    EXPECT_EQ(test::read_file(episode_file), episode);
    go_to("Downloads");
    see("Criminal Minds S01E01 Pilot");
    see(episode_file.string());
}

}  // namespace
}  // namespace morvane::journey
