// The Movies page in the shell's real frame, on films imported from captured Xtream Codes answers
// served by a local fake server: search, details, play, favourite, and a film's download from
// that server to its end on the Downloads page, or to its cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "browse_pages_support.hpp"
#include "model/library_io.hpp"
#include "pages/downloads.hpp"
#include "pages/movies.hpp"
#include "support/local_server.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(MovieInfoLine, TheFieldsThatAreNotEmptyJoinedByBullets) {
    EXPECT_EQ(info_line("", "", ""), "");
    EXPECT_EQ(info_line("", "Drama", ""), "Drama");
    EXPECT_EQ(info_line("2014", "", "6.1"), "2014  •  6.1");
    EXPECT_EQ(info_line("2014", "Sci-Fi", "6.1"), "2014  •  Sci-Fi  •  6.1");
}

class MoviesPage : public test::BrowsePagesTest {
protected:
    void start_on_movies(App a) {
        a.page = Page::Movies;
        a.shared->settings.download_folder = (root / "Downloads").string();
        start(std::move(a));
    }
    const Movie& movie_titled(const std::string& title) {
        for (const Movie& m : app().library.movies) {
            if (m.title == title) return m;
        }
        throw std::runtime_error("no film " + title);
    }
    // Runs frames until the download row has ended (the worker runs on its own thread).
    void wait_for_end(std::size_t row) {
        ASSERT_TRUE(test::wait_until([&] {
            window.run_frame();
            return !download_status(app().downloads.at(row)).running();
        }, 30s));
        window.run_frames(2);
    }
};

TEST_F(MoviesPage, SearchChooseAndPlay) {
    start_on_movies(fixture_app());
    EXPECT_TRUE(shows("All Movies")) << all_texts();
    EXPECT_TRUE(shows("Select a movie"));

    // Typed in capitals with the accent, the search finds the title written in mixed case.
    ASSERT_TRUE(window.type_into("movie search box", "AUTÓMATA"));
    window.run_frame();
    ASSERT_EQ(app().movie_list_cache.rows.size(), 1u) << all_texts();
    const Movie& film = movie_titled("AutÓmata 2014");
    const auto row = at("AutÓmata 2014");  // once chosen, the title shows in the details too
    window.click_at(row.center_x(), row.center_y());
    EXPECT_EQ(app().selected_movie, film.id);
    EXPECT_TRUE(shows("AutÓmata 2014"));
    if (!info_line(film.year, film.genre, film.rating).empty()) {
        EXPECT_TRUE(shows_spaced(info_line(film.year, film.genre, film.rating))) << all_texts();
    }
    EXPECT_FALSE(std::filesystem::exists(root / "player-args")) << "a single click only chooses the film";

    window.double_click_at(row.center_x(), row.center_y());
    EXPECT_EQ(player_arguments(), std::vector<std::string>{film.stream_url});
    EXPECT_EQ(app().status, "Opening AutÓmata 2014…");

    // The details follow the chosen film, not the list: a search that hides it keeps them.
    ASSERT_TRUE(window.type_into("movie search box", ""));
    window.press_key(toolkit::Key::End);
    window.type_text("zzz");
    window.run_frame();
    EXPECT_TRUE(app().movie_list_cache.rows.empty());
    EXPECT_TRUE(shows("AutÓmata 2014")) << all_texts();
}

TEST_F(MoviesPage, ARefreshGivesNewIdsTheFilterStaysTheChoiceGoes) {
    App a = fixture_app();
    const Movie film = a.library.movies.front();
    a.selected_movie = film.id;
    a.movie_filter = CategoryFilter{CategoryFilter::Choice{film.provider_id, film.category_id}};
    start_on_movies(std::move(a));
    const std::size_t listed = app().movie_list_cache.rows.size();
    ASSERT_GT(listed, 0u);
    EXPECT_TRUE(shows(film.title)) << all_texts();

    // The provider's refresh, as its result is applied at the start of a frame.
    Provider tnt = app().library.providers.back();
    const std::uint64_t generation = app().guide_generation;
    app().job_tx.send(import_provider_job(tnt)());
    window.run_frame();
    EXPECT_GT(app().guide_generation, generation) << "the import saved the library";
    EXPECT_EQ(app().movie_list_cache.rows.size(), listed) << "the filter keeps working on the new records";
    for (std::size_t at : app().movie_list_cache.rows) EXPECT_NE(app().library.movies.at(at).id, film.id);
    EXPECT_TRUE(shows("Select a movie")) << "the chosen film's id is gone: " << all_texts();
}

TEST_F(MoviesPage, FavouriteTogglesAndSavesTheLibrary) {
    App a = fixture_app();
    const Movie film = a.library.movies.front();
    a.selected_movie = film.id;
    start_on_movies(std::move(a));
    ASSERT_TRUE(window.click("Favorite")) << all_texts();
    const Favorite wanted{film.provider_id, ContentKind::Movie, film.external_id, film.title, film.stream_url};
    EXPECT_EQ(load_library().favorites, std::vector<Favorite>{wanted});
    EXPECT_TRUE(shows("Favorited")) << all_texts();
    ASSERT_TRUE(window.click("Favorited"));
    EXPECT_TRUE(load_library().favorites.empty());
}

TEST_F(MoviesPage, DownloadFromTheServerEndsOnTheDownloadsPage) {
    App a = fixture_app();
    const Movie film = a.library.movies.front();
    a.selected_movie = film.id;
    // The film's own address, built by the import from the server's address, answers with the film.
    const std::string body = test::read_file(test::fixture("xmltv/dstv.com.epg.xml"));
    ASSERT_EQ(film.stream_url.rfind(xtream.origin(), 0), 0u) << film.stream_url;
    xtream.set_path(film.stream_url.substr(xtream.origin().size()), morvane::testing::fake_answer(200, body, "video/mp4"));
    start_on_movies(std::move(a));

    ASSERT_TRUE(window.click("Download")) << all_texts();
    ASSERT_EQ(app().downloads.size(), 1u) << app().status;
    const std::filesystem::path file = app().downloads[0].path;
    EXPECT_EQ(app().status, "Downloading " + film.title + " to " + file.string());
    wait_for_end(0);
    EXPECT_EQ(download_status(app().downloads[0]), test::done());
    EXPECT_EQ(test::read_file(file), body);
    const std::string downloaded = "Downloaded " + format_bytes(static_cast<double>(body.size()));
    EXPECT_TRUE(shows(downloaded)) << "under the button: " << all_texts();

    ASSERT_TRUE(window.click("Downloads"));
    EXPECT_EQ(app().page, Page::Downloads);
    EXPECT_TRUE(shows(film.title)) << all_texts();
    EXPECT_TRUE(shows(downloaded));
    EXPECT_TRUE(shows(file.string()));
    ASSERT_TRUE(window.click(" ▶ Play ")) << all_texts();
    EXPECT_EQ(player_arguments(), std::vector<std::string>{file.string()});

    ASSERT_TRUE(window.click(" Clear finished "));
    EXPECT_TRUE(app().downloads.empty());
    EXPECT_TRUE(shows("Nothing downloaded yet.")) << all_texts();
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file stays on disk";
}

TEST_F(MoviesPage, ARunningDownloadDisablesTheButtonUntilItIsCancelled) {
    // A server that sends a first piece of a film of unknown size, then nothing more until the
    // client goes (or the test ends).
    test::LocalServer slow;
    std::atomic<bool> release{false};
    slow.before_stop = [&] { release = true; };
    slow.server.Get("/slow.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("first piece of the film", 23);
            for (int i = 0; i < 10 && !release; ++i) std::this_thread::sleep_for(10ms);
            if (release || !sink.is_writable()) {
                sink.done();
                return false;
            }
            return true;
        });
    });
    slow.start();

    App a = fixture_app();
    Movie& film = a.library.movies.front();
    film.stream_url = slow.url("/slow.mp4");
    a.selected_movie = film.id;
    const std::string title = film.title;
    start_on_movies(std::move(a));

    ASSERT_TRUE(window.click("Download"));
    ASSERT_EQ(app().downloads.size(), 1u);
    ASSERT_TRUE(test::wait_until([&] { return app().downloads[0].done_bytes->load() == 23; }, 30s));
    window.run_frame();
    EXPECT_TRUE(shows_part("Downloading… 23 B")) << all_texts();
    EXPECT_TRUE(window.last_requests().repaint) << "the animated bar asks for frames";
    // Disabled: a press leaves no request, so no second row and no "already downloading" error.
    ASSERT_TRUE(window.click("Download"));
    EXPECT_EQ(app().downloads.size(), 1u);
    EXPECT_FALSE(app().notification) << app().notification->message;

    ASSERT_TRUE(window.click("Downloads"));
    EXPECT_TRUE(shows(title)) << all_texts();
    ASSERT_TRUE(window.click(" Cancel "));
    EXPECT_TRUE(app().downloads[0].cancel->load());
    wait_for_end(0);
    EXPECT_EQ(download_status(app().downloads[0]), (DownloadStatus{DownloadStatus::Cancelled{}}));
    EXPECT_TRUE(shows("Cancelled")) << all_texts();
    EXPECT_FALSE(shows("Cancel"));
    EXPECT_TRUE(shows("Remove from list"));

    // Back on Movies the ended row shows under the button, which works again: a new row.
    app().page = Page::Movies;
    window.run_frame();
    EXPECT_TRUE(shows("Cancelled")) << all_texts();
    release = true;  // the next answer ends after its first piece
    ASSERT_TRUE(window.click("Download"));
    ASSERT_EQ(app().downloads.size(), 2u) << app().status;
    wait_for_end(1);
    EXPECT_TRUE(shows("Downloaded 23 B")) << "the newest row is the one shown: " << all_texts();
}

}  // namespace
}  // namespace morvane
