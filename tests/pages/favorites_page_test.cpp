// The Favorites page: the row of each kind, and play, download and remove through the router.
#include <gtest/gtest.h>

#include "guide_and_search_support.hpp"
#include "model/library_io.hpp"
#include "pages/favorites.hpp"

namespace morvane {
namespace {

// Checks favourites at two levels: a table compares the functions that choose a row's tag and
// buttons, then the page is drawn in a headless shell and driven by clicks. The fixture puts three
// favourites and a stub player into an App and hands it to start(); from there state is read
// through app(). The click test is one ordered story: Play and Download come before Remove,
// because removing the first row would make the film's Play the first one on the page.
TEST(FavoriteRows, TagAndButtonsPerKind) {
    const struct {
        const char* shows;
        ContentKind content;
        const char* stream_url;
        const char* tag;
        FavoriteButtons buttons;
    } cases[] = {
        {"a channel plays but does not download", ContentKind::Live, "http://h/1.ts", "Channel", {true, false}},
        {"a film with an address plays and downloads", ContentKind::Movie, "http://h/2.mp4", "Movie", {true, true}},
        {"a film without an address only goes", ContentKind::Movie, "", "Movie", {false, false}},
        {"a series has no address: Remove only", ContentKind::Series, "", "Series", {false, false}},
        {"an episode plays", ContentKind::Episode, "http://h/3.mkv", "Episode", {true, false}},
    };
    for (const auto& c : cases) {
        // The kind alone does not settle the buttons: the two Movie cases differ just in the
        // address, and an empty one takes away both Play and Download.
        const Favorite f{1, c.content, "x", "Title", c.stream_url};
        EXPECT_EQ(content_tag(c.content), c.tag) << c.shows;
        EXPECT_EQ(favorite_buttons(f), c.buttons) << c.shows;
    }
}

class FavoritesPage : public test::FixturePages {
protected:
    // Keeps channel as a copy, so it outlives both the move of the App into start() and the
    // removal of its row. Saving here puts three favourites on disk, so the two found later show
    // that the removal wrote the file.
    App favorites_app() {
        App app = fixture_app();
        channel = playlist_channel(app, "BBC One");
        const Movie& movie = app.library.movies.front();
        const Series& series = app.library.series.front();
        // The film's favourite keeps the address it had when it was made: here a local file.
        film_file = root / "film.mp4";
        test::write_file(film_file, std::string(4096, 'f'));
        app.library.favorites = {
            {channel.provider_id, ContentKind::Live, channel.external_id, channel.name, channel.stream_url},
            {movie.provider_id, ContentKind::Movie, movie.external_id, movie.title, film_file.string()},
            {series.provider_id, ContentKind::Series, series.external_id, series.title, ""},
        };
        EXPECT_TRUE(save_app_library(app));
        app.page = Page::Favorites;
        use_stub_player(app);
        return app;
    }
    Channel channel;
    std::filesystem::path film_file;
};

TEST_F(FavoritesPage, EmptyListShowsTheNoticeOnly) {
    App a = fresh_app();
    a.page = Page::Favorites;
    start(std::move(a));
    EXPECT_TRUE(shows_spaced("No favorites yet. Use ☆ Favorite on a channel, movie or series.")) << all_texts();
    EXPECT_FALSE(shows("Remove"));
}

TEST_F(FavoritesPage, RowsPlayDownloadAndRemove) {
    start(favorites_app());
    // A reference into the live library: its indexes shift once a row is removed, which is why the
    // titles are copied before that click.
    const auto& favorites = app().library.favorites;
    for (const Favorite& f : favorites) EXPECT_TRUE(shows(f.title)) << f.title << ": " << all_texts();
    for (const char* tag : {"Channel", "Movie", "Series"}) EXPECT_TRUE(shows(tag)) << tag;
    // The series row has only Remove: one row of buttons fewer than the three rows' Removes.
    const auto series_row = window.find(favorites[2].title);
    // The film's row alone has this button, so the match lies in the row above the series.
    const auto download = window.find(" ⬇ Download ");
    ASSERT_TRUE(series_row && download);
    EXPECT_LT(download->max_y, series_row->min_y);

    click(" ▶ Play ");  // the first row's: the channel
    EXPECT_EQ(app().status, "Opening " + channel.name + "\u2026");
    // The player is a separate process, so the test waits for its argument file before comparing;
    // the address must be the sole argument.
    EXPECT_EQ(wait_for_player_args(), std::vector<std::string>{channel.stream_url});

    click(" ⬇ Download ");
    EXPECT_TRUE(app().status.starts_with("Downloading " + favorites[1].title + " to ")) << app().status;
    ASSERT_EQ(app().downloads.size(), 1u);

    const std::string second = favorites[1].title, third = favorites[2].title;
    click("Remove");  // the first row's
    ASSERT_EQ(app().library.favorites.size(), 2u);
    EXPECT_EQ(app().library.favorites[0].title, second);
    EXPECT_EQ(app().library.favorites[1].title, third);
    const Library saved = load_library();
    ASSERT_EQ(saved.favorites.size(), 2u) << "the removal is saved at once";
    EXPECT_EQ(saved.favorites[0].title, second);
    EXPECT_FALSE(shows(channel.name));
}

}  // namespace
}  // namespace morvane
