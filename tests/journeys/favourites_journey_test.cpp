// Favourites made where the user meets the items (the Live TV channel panel, the film and series
// details, the Search results), gathered on the Favorites page and the Dashboard, and one removed.
#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "model/library_io.hpp"
#include "providers/fake_xtream_server.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;
using testing::FakeXtreamServer;

std::vector<std::string> saved_favourites() {
    std::vector<std::string> titles;
    for (const Favorite& f : load_library().favorites) titles.push_back(f.title);
    return titles;
}

TEST_F(Journeys, FavouritesFromTheirPagesAndFromSearch) {
    FakeXtreamServer server;
    server.serve_folder(fixture("xtream/hellraiser"));
    open_app();
    import_xtream(server.base_url(), "Hellraiser", "viewer", "s3cret");

    // From their own pages: a channel, the film and a series.
    go_to("Live TV");
    type_into("live search box", "bbc two hd (720p)");
    click("UK: BBC Two HD (720p)");
    click("☆  Favorite");
    see("★  Favorited");
    go_to("Movies");
    click("The Equalizer 2 (CAM)");
    click("☆  Favorite");
    see("★  Favorited");
    go_to("Series");
    type_into("series search box", "anarchy");
    click("Sons Of Anarchy");
    click(" ☆ Favorite ");
    see(" ★ Favorited ");

    // From Search: another channel and another series, with the row's own star.
    go_to("Search");
    type_into("search_text", "itv1 london");
    see("Channel");
    click_in_row(" ☆ ", "UK: ITV1 London FHD (1080p) (L)");
    type_into("search_text", "vikings", app().search_text.size());
    see("Series");
    click_in_row(" ☆ ", "Vikings");
    const std::vector<std::string> made{"UK: BBC Two HD (720p)", "The Equalizer 2 (CAM)", "Sons Of Anarchy",
                                        "UK: ITV1 London FHD (1080p) (L)", "Vikings"};
    EXPECT_EQ(saved_favourites(), made);

    go_to("Favorites");
    for (const std::string& title : made) see(title);
    see(" ⬇ Download ");  // the film's row alone offers it
    go_to("Dashboard");
    see("FAVORITES  5");
    see("Favorite Channels");
    see("UK: BBC Two HD (720p)");
    see("UK: ITV1 London FHD (1080p) (L)");

    // The film's favourite removed on the Favorites page: its details offer the star again.
    go_to("Favorites");
    click_in_row(" Remove ", "The Equalizer 2 (CAM)");
    do_not_see("The Equalizer 2 (CAM)");
    see("Vikings");
    EXPECT_EQ(saved_favourites(), (std::vector<std::string>{"UK: BBC Two HD (720p)", "Sons Of Anarchy",
                                                            "UK: ITV1 London FHD (1080p) (L)", "Vikings"}));
    go_to("Movies");
    see("☆  Favorite");
}

}  // namespace
}  // namespace morvane::journey
