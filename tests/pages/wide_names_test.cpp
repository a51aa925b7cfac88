// Provider texts holding characters above U+FFFF (📺, 🔴) are drawn through the toolkit's
// stand-ins on every page that shows them, never as U+FFFD; in headless frames of the shell.
#include <gtest/gtest.h>

#include <string>

#include "app/headless_shell_support.hpp"
#include "app/job_results.hpp"
#include "model/orders.hpp"
#include "toolkit/fonts.hpp"

namespace morvane {
namespace {

class WideNames : public test::HeadlessShellTest {
protected:
    App wide_app(Page page) {
        App app = fresh_app();
        app.library.providers.push_back(test::provider(1, "📺 Home TV"));
        Channel channel = test::channel(1, 1, "📺 News 24");
        // The key that ties the channel to its guide entries: the names and programmes below are
        // stored under the same "news".
        channel.epg_id = "news";
        app.library.channels.push_back(channel);
        Movie movie;
        movie.id = 2;
        movie.provider_id = 1;
        movie.external_id = "m2";
        movie.title = "🔴 Live Film";
        app.library.movies.push_back(movie);
        Series series;
        series.id = 3;
        series.provider_id = 1;
        series.external_id = "s3";
        series.title = "📺 Show";
        app.library.series.push_back(series);
        app.library.favorites.push_back(favorite_of(channel));
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // has to return an App.
        EXPECT_TRUE(save_app_library(app));
        Guide guide;
        guide.names["news"] = channel.name;
        // The programme begins where the guide's view begins and lasts 3600 seconds, so it falls
        // inside the hours the page draws.
        const std::int64_t start = app.guide_view_start.time_since_epoch().count();
        Programme p;
        p.title = "🔴 Breaking";
        p.start = start;
        p.stop = start + 3600;
        guide.programmes["news"] = {p};
        apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});
        app.selected_channel = 1;
        app.selected_movie = 2;
        // The two searches match the plain words behind the wide characters: "live" finds "🔴 Live
        // Film" and "news" finds "📺 News 24".
        app.search_text = "live";
        app.timer_form.channel_search = "news";
        app.page = page;
        return app;
    }
    bool shows_drawable(std::string_view text) const {
        // The expected text goes through the same conversion as the drawn one. A search for the
        // raw name would fail, since its first character is replaced before drawing.
        return shows_part(toolkit::drawable_text(text));
    }
};

TEST_F(WideNames, AreDrawnThroughTheirStandInsOnEveryPage) {
    const struct {
        Page page;
        std::vector<const char*> names;
    } cases[] = {
        {Page::LiveTv, {"📺 News 24", "🔴 Breaking"}},
        {Page::Movies, {"🔴 Live Film"}},
        {Page::Series, {"📺 Show"}},
        {Page::Guide, {"📺 News 24", "🔴 Breaking"}},
        {Page::Search, {"🔴 Live Film"}},
        {Page::Favorites, {"📺 News 24"}},
        {Page::Providers, {"📺 Home TV"}},
        {Page::Timers, {"📺 News 24"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(page_title_text(c.page));
        // Builds a new App for each page, so nothing carries over from the page before.
        start(wide_app(c.page));
        for (const char* name : c.names) EXPECT_TRUE(shows_drawable(name)) << name << ": " << all_texts();
        // The three bytes are U+FFFD in UTF-8. This also catches a broken character in texts the
        // table doesn't name.
        EXPECT_FALSE(shows_part("\xEF\xBF\xBD")) << "no U+FFFD: " << all_texts();
    }
}

}  // namespace
}  // namespace morvane
