// Every page at the smallest window and a few sizes above it, on a library with long names: each
// control is found drawn whole somewhere in the page area's reach, scrolling the page area and
// the columns that scroll as a user would (the mouse wheel, sideways with the horizontal wheel).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_shell_support.hpp"
#include "app/job_results.hpp"
#include "model/local_time.hpp"
#include "pages/live_tv.hpp"
#include "pages/movies.hpp"
#include "pages/providers.hpp"
#include "pages/series.hpp"
#include "pages/timers.hpp"

namespace morvane {
namespace {

using toolkit::HeadlessWindow;
using toolkit::ItemRect;

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{960, 620}, {1024, 640}, {1280, 720}, {1370, 810}};

const std::string kLongChannel =
    "Channel Four International Plus One, the channel with the longest name anyone has seen in a playlist";
const std::string kLongTitle = "The Long Programme Title That Goes On About Its Own Subject For Quite A While";
const std::string kLongMovie = "A Film With A Title So Long It Could Be Its Own Plot Summary, Part Two: The Return";
const std::string kLongSeries = "The Long Series Whose Name Runs On And On Past Every Column Of The Page";
constexpr std::uint64_t kProviders = 14;
const std::string kLongProvider = "A provider with a rather long name that goes on for a while longer than the card";

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Two providers, forty channels (ten on air, one with a long name), films, series with episodes,
// favourites of every kind, scheduled, finished and running timers, and downloads in each state.
App filled_app(App app) {
    Library& library = app.library;
    // Enough providers that their column reaches its greatest height, with the footer below it.
    library.providers = {test::provider(1, "Free TV UK"), test::provider(2, kLongProvider)};
    for (std::uint64_t id = 3; id <= kProviders; ++id) library.providers.push_back(test::provider(id, "Provider " + std::to_string(id)));
    library.categories.push_back(Category{1, "news", "News and a category name that is long too", ContentKind::Live});
    for (std::uint64_t id = 1; id <= 40; ++id) {
        std::string name = id == 3 ? kLongChannel : "Channel " + std::to_string(100 + id);
        Channel c = test::channel(id, id % 2 + 1, std::move(name), "news");
        c.number = static_cast<std::int32_t>(900 + id);
        library.channels.push_back(std::move(c));
    }
    for (std::uint64_t id = 1; id <= 30; ++id) {
        Movie m;
        m.id = 100 + id;
        m.provider_id = 2;
        m.external_id = "m" + std::to_string(id);
        m.title = id == 1 ? kLongMovie : "Film " + std::to_string(id);
        m.plot = "A plot of some length, so that the details column wraps it over a few lines of text.";
        m.year = "2020";
        m.genre = "Drama";
        m.rating = "7.2";
        m.stream_url = "http://example.invalid/movie/" + m.external_id;
        library.movies.push_back(std::move(m));
    }
    for (std::uint64_t id = 1; id <= 10; ++id) {
        Series s;
        s.id = 200 + id;
        s.provider_id = 2;
        s.external_id = "s" + std::to_string(id);
        s.title = id == 1 ? kLongSeries : "Show " + std::to_string(id);
        s.plot = "Episodes of a show.";
        library.series.push_back(std::move(s));
    }
    for (std::uint64_t id : {3u, 4u, 5u}) {
        const Channel& c = library.channels[id - 1];
        library.favorites.push_back(Favorite{c.provider_id, ContentKind::Live, c.external_id, c.name, c.stream_url});
    }
    const Movie& film = library.movies.front();
    library.favorites.push_back(Favorite{2, ContentKind::Movie, film.external_id, film.title, film.stream_url});
    library.favorites.push_back(Favorite{2, ContentKind::Series, "s1", kLongSeries, ""});

    Guide guide;
    const std::int64_t now = unix_now();
    for (std::uint64_t id = 1; id <= 10; ++id) {
        const Channel& c = library.channels[id - 1];
        guide.names[c.epg_id] = c.name;
        guide.programmes[c.epg_id] = {
            Programme{id == 3 ? kLongTitle : "News at " + std::to_string(id), "", "What happens today, told at length.",
                      "", now - 600, now + 3000},
            Programme{"Later " + std::to_string(id), "", "", "", now + 3000, now + 4800}};
    }
    apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});

    const LocalDateTime today = LocalDateTime(local_now().day());
    {
        std::lock_guard lock(app.shared->mutex);
        TimerList& timers = app.shared->timers;
        const auto timer = [&](std::uint64_t id, std::uint64_t channel, int days, TimerStatus status) {
            const Channel& c = library.channels[channel - 1];
            Timer t;
            t.id = id;
            t.channel_id = c.id;
            t.channel_name = c.name;
            t.stream_url = c.stream_url;
            t.start = today + std::chrono::days(days) + std::chrono::hours(20);
            t.minutes = 90;
            t.repeat = id == 2 ? Repeat::Weekdays : Repeat::Once;
            t.enabled = true;
            t.status = status;
            return t;
        };
        Timer scheduled_long = timer(1, 3, 1, TimerStatus::Scheduled);
        scheduled_long.title = kLongTitle;
        scheduled_long.message = "Started late: the stream did not answer at first, and the recording began after it.";
        timers.timers.push_back(scheduled_long);
        timers.timers.push_back(timer(2, 4, 2, TimerStatus::Scheduled));
        Timer done = timer(3, 3, -1, TimerStatus::Done);
        done.title = kLongTitle;
        done.last_file = "/home/someone/Videos/Recordings/" + kLongChannel + " - " + kLongTitle + ".ts";
        timers.timers.push_back(done);
        Timer failed = timer(4, 5, -2, TimerStatus::Failed);
        failed.message = "FFmpeg ended: Server returned 404 Not Found, and then it said a great deal more about it.";
        timers.timers.push_back(failed);
        timers.next_id = 10;
        ActiveRecording recording;
        recording.channel_id = 3;
        recording.channel_name = kLongChannel;
        recording.title = kLongTitle;
        recording.path = "/home/someone/Videos/Recordings/now.ts";
        recording.start = today + std::chrono::hours(7);
        recording.planned_end = recording.start + std::chrono::hours(1);
        app.shared->recordings.push_back(std::move(recording));
    }

    app.downloads.push_back(test::download_row(1, test::running()));
    app.downloads.push_back(test::download_row(2, test::done()));
    app.downloads.back().title = kLongMovie;
    app.downloads.back().path = "/home/someone/Downloads/" + kLongMovie + ".mp4";

    app.selected_channel = 3;
    app.selected_movie = 101;
    app.selected_series = 201;
    app.episodes[201] = {Episode{"Pilot", "", "http://example.invalid/e1", 1, 1},
                         Episode{kLongTitle, "", "http://example.invalid/e2", 1, 2}};
    app.search_text = "long";
    app.timer_form.channel = 3;
    const Channel& on_air = library.channels[0];
    app.guide_selection = GuideSelection{on_air.id, app.guide.programmes[on_air.epg_id].front()};
    return app;
}

// One control the page must offer: a name given with label_last_item ("button {text}" for the
// shared buttons, whose whole frame must be in view, not only their text) or, for the others, its
// text as the driver reads it; how many of it the page draws; and the scroll area it lies in
// ("##central" is the page area itself).
struct Control {
    const char* label;
    int count;
    const char* area;
};

struct PageControls {
    Page page;
    std::vector<Control> controls;
};

const std::vector<PageControls>& every_page() {
    static const std::vector<PageControls> pages = {
        {Page::Dashboard,
         {{"Quick action: Live TV", 1, "##central"},
          {"Quick action: TV Guide", 1, "##central"},
          {"Quick action: Timers", 1, "##central"},
          {"Quick action: Movies", 1, "##central"},
          {"Quick action: Series", 1, "##central"},
          {"Quick action: Favorites", 1, "##central"},
          {"Quick action: Search", 1, "##central"},
          {"Quick action: Providers", 1, "##central"},
          {"Favorite Channels", 1, "##central"},
          {"Now on TV", 1, "##central"},
          {"Upcoming timers:", 1, "##central"}}},
        {Page::LiveTv,
         {{"All Channels", 1, "##central"},
          {"live search box", 1, "##central"},
          {"Channels: 40", 1, "##central"},
          {"Showing: 40 of 40", 1, "##central"},
          {"button ▶ Play", 1, "channel_panel"},
          {"button ★ Favorited", 1, "channel_panel"},
          {"button ■ Stop Recording (…)", 0, "channel_panel"},  // carries the end time: looked for below
          {"button ⏰ Timer recording…", 1, "channel_panel"},
          {"button ⏰ Record next programme", 1, "channel_panel"}}},
        {Page::Providers,
         {{"M3U playlist", 1, "add_provider"},
          {"Xtream Codes", 1, "add_provider"},
          {"Name box", 1, "add_provider"},
          {"Playlist box", 1, "add_provider"},
          {"button Import", 1, "add_provider"},
          {"Guide only box", 1, "add_provider"},
          {"Guide Browse", 1, "add_provider"},
          {"button Import guide", 1, "add_provider"},
          {"button Refresh", static_cast<int>(kProviders), "provider_list"},
          {"button Delete", static_cast<int>(kProviders), "provider_list"},
          {"button Free M3U List", 1, "##central"},
          {"button Free EPG List", 1, "##central"}}},
        {Page::Guide,
         {{"button ◀ Earlier", 1, "##central"},
          {"button Now", 1, "##central"},
          {"button Later ▶", 1, "##central"},
          {"guide_find", 1, "##central"},
          {"button ⏰ Record this programme", 1, "##central"},
          {"button ⏰ Timer options…", 1, "##central"},
          {"button ▶ Play channel", 1, "##central"}}},
        {Page::Timers,
         {{"timer_channel_search", 1, "timer_form_scroll"},
          {"timer_title", 1, "timer_form_scroll"},
          {"timer_hour", 1, "timer_form_scroll"},
          {"timer_minute", 1, "timer_form_scroll"},
          {"button Now", 1, "timer_form_scroll"},
          {"timer_length", 1, "timer_form_scroll"},
          {"3 h", 1, "timer_form_scroll"},
          {"Once", 1, "timer_form_scroll"},
          {"timer_pad_before", 1, "timer_form_scroll"},
          {"timer_pad_after", 1, "timer_form_scroll"},
          {"button ⏰ Add timer", 1, "timer_form_scroll"},
          {"button ■ Stop", 1, "timer_lists_scroll"},
          {"timer 1 on", 1, "timer_lists_scroll"},
          {"timer 2 on", 1, "timer_lists_scroll"},
          {"button Delete", 2, "timer_lists_scroll"},
          {"button Open recordings folder", 1, "timer_lists_scroll"},
          {"button Clear finished", 1, "timer_lists_scroll"},
          {"✖", 2, "timer_lists_scroll"}}},
        {Page::Downloads,
         {{"button Open downloads folder", 1, "##central"},
          {"button Clear finished", 1, "##central"},
          {"button Cancel", 1, "download_rows"},
          {"button ▶ Play", 1, "download_rows"},
          {"button Remove from list", 1, "download_rows"}}},
        {Page::Movies,
         {{"All Movies", 1, "##central"},
          {"movie search box", 1, "##central"},
          {"button ▶ Play", 1, "##central"},
          {"button ⬇ Download", 1, "##central"},
          {"button ★ Favorited", 1, "##central"}}},
        {Page::Series,
         {{"All Series", 1, "##central"},
          {"series search box", 1, "##central"},
          {"button Load episodes", 1, "##central"},
          {"button ★ Favorited", 1, "##central"},
          {"⬇", 2, "episodes"}}},
        {Page::Favorites,
         {{"button ▶ Play", 4, "favorite_list"}, {"button ⬇ Download", 1, "favorite_list"}, {"button Remove", 5, "favorite_list"}}},
        {Page::Search,
         {{"search_text", 1, "##central"},
          {"button ▶ Play", 2, "search_result_list"},
          {"button ⏰ Timer", 1, "search_result_list"},
          {"button ⬇ Download", 1, "search_result_list"},
          {"button ☆", 3, "search_result_list"}}},
        {Page::Settings,
         {{"Recording folder box", 1, "##central"},
          {"Default length box", 1, "##central"},
          {"Download folder box", 1, "##central"},
          {"Media player box", 1, "##central"},
          {"button Browse", 3, "##central"},
          {"button Find VLC", 1, "##central"},
          {"button Save", 1, "##central"}}},
    };
    return pages;
}

class WindowSizes : public test::HeadlessShellTest {
protected:
    using Seen = std::map<std::pair<std::string, std::string>, std::set<std::pair<int, int>>>;

    // Each control drawn whole in this frame, by where it stands in its area's content (so one
    // control seen at two scroll offsets counts once).
    void note_whole(const PageControls& page, const std::string& area_id, Seen& seen) {
        const auto area = window.scroll_area(area_id);
        if (!area) return;
        const ItemRect& r = area->rect;
        for (const Control& control : page.controls) {
            if (control.area != area_id) continue;
            for (const ItemRect& item : window.find_all(control.label)) {
                if (!item.whole || item.center_x() < r.min_x || item.center_x() > r.max_x ||
                    item.center_y() < r.min_y || item.center_y() > r.max_y)
                    continue;
                seen[{control.label, area_id}].emplace(
                    static_cast<int>(std::lround(item.min_x - area->origin_x + area->scroll_x)),
                    static_cast<int>(std::lround(item.min_y - area->origin_y + area->scroll_y)));
            }
        }
        if (area_id == "timer_lists_scroll") note_channel_column(*area);
        if (area_id == "channel_panel") {
            for (const auto& [text, rect] : window.visible_items())
                if (text.starts_with("[button ■  Stop Recording (") && rect.whole) stop_recording_seen = true;
        }
    }

    // The Scheduled table's Channel column, from its heading to the next one, in content x.
    void note_channel_column(const HeadlessWindow::ScrollArea& area) {
        const auto channel = window.find_in("Channel", area.rect), length = window.find_in("Length", area.rect);
        if (channel) channel_x = channel->min_x - area.origin_x + area.scroll_x;
        if (length) length_x = length->min_x - area.origin_x + area.scroll_x;
    }

    // One wheel turn over the area's left edge; false when it did not move. An area that cannot
    // scroll that way is left alone (ImGui would hand the turn on to the area around it), and so
    // is one that shows no scroll bar across: without one a mouse has no way sideways.
    bool wheel(const std::string& area_id, float vertical, float horizontal) {
        const auto before = window.scroll_area(area_id);
        if (!before || (vertical != 0.0f && before->max_y <= 0.0f) ||
            (horizontal != 0.0f && (before->max_x <= 0.0f || !before->bar_x)))
            return false;
        window.wheel_at(before->rect.min_x + 3.0f, (before->rect.min_y + before->rect.max_y) * 0.5f, vertical, horizontal);
        const auto after = window.scroll_area(area_id);
        return after && (after->scroll_x != before->scroll_x || after->scroll_y != before->scroll_y);
    }

    // Goes over the whole area: down a wheel turn at a time, at each height across and back.
    void sweep(const PageControls& page, const std::string& area_id, Seen& seen,
               const std::function<void()>& at_each = {}) {
        for (int down = 0; down < 40; ++down) {
            int across = 0;
            for (;; ++across) {
                note_whole(page, area_id, seen);
                if (at_each) at_each();
                if (across == 80 || !wheel(area_id, 0.0f, -2.0f)) break;
            }
            for (int back = 0; back < across && wheel(area_id, 0.0f, 40.0f); ++back) {
            }
            if (!wheel(area_id, -2.0f, 0.0f)) break;
        }
        for (int up = 0; up < 40 && wheel(area_id, 40.0f, 0.0f); ++up) {
        }
    }

    std::optional<float> channel_x, length_x;
    bool stop_recording_seen = false;
};

TEST_F(WindowSizes, EveryControlOfEveryPageCanBeReachedAtEverySize) {
    start(filled_app(fresh_app()));
    for (const Size size : kSizes) {
        for (const PageControls& page : every_page()) {
            SCOPED_TRACE(testing::Message() << page_title_text(page.page) << " at " << size.width << " × " << size.height);
            window.resize(size.width, size.height);
            app().page = page.page;
            channel_x.reset();
            length_x.reset();
            stop_recording_seen = false;
            window.scroll_area_to("##central", 0.0f, 0.0f);  // as the page before may have left it
            window.run_frames(4);  // scroll areas that fit their content settle
            // Only the pages with columns of a stated least width scroll sideways, and only while the
            // window is narrower than those; the others fit every width from the smallest up.
            const bool wide_columns = page.page == Page::LiveTv || page.page == Page::Movies ||
                                      page.page == Page::Series || page.page == Page::Providers;
            {
                const auto central = window.scroll_area("##central");
                ASSERT_TRUE(central);
                const float least = page.page == Page::LiveTv   ? kLiveTvPageMinWidth
                                    : page.page == Page::Movies ? kMoviesPageMinWidth
                                    : page.page == Page::Series ? kSeriesPageMinWidth
                                                                : kProvidersPageMinWidth;
                // The page area less its margins of 30; a vertical scroll bar may take up to 16 more.
                const float shown = static_cast<float>(size.width) - 218.0f - 60.0f;
                const float allowed = wide_columns ? std::max(least - shown, 0.0f) + 16.0f : 0.0f;
                EXPECT_LE(central->max_x, allowed) << "the page area scrolls sideways further than its columns need";
            }
            if (size.width == 1370) {
                // At the default size every page fits: its area shows no scroll bar.
                const auto central = window.scroll_area("##central");
                ASSERT_TRUE(central);
                EXPECT_EQ(central->max_x, 0.0f);
                EXPECT_EQ(central->max_y, 0.0f);
                if (page.page == Page::Timers) {
                    // The table fits the lists column here, long names above it or not: its
                    // buttons are in view before any scrolling.
                    Seen unscrolled;
                    note_whole(page, "timer_lists_scroll", unscrolled);
                    EXPECT_EQ((unscrolled[{"button Delete", "timer_lists_scroll"}].size()), 2u) << all_texts();
                }
            }
            std::set<std::string> inner;
            for (const Control& control : page.controls)
                if (std::string(control.area) != "##central") inner.insert(control.area);
            Seen seen;
            sweep(page, "##central", seen, [&] {
                for (const std::string& area : inner) sweep(page, area, seen);
            });
            for (const Control& control : page.controls) {
                if (control.count == 0) continue;
                const std::size_t found = seen[std::make_pair(std::string(control.label), std::string(control.area))].size();
                EXPECT_EQ(found, static_cast<std::size_t>(control.count))
                    << '"' << control.label << "\" drawn whole in " << control.area << "; last frame: " << all_texts();
            }
            if (page.page == Page::LiveTv) {
                EXPECT_TRUE(stop_recording_seen) << all_texts();
            }
            if (page.page == Page::Timers) {
                ASSERT_TRUE(channel_x && length_x) << all_texts();
                const float cell_padding = 14.0f;
                EXPECT_GE(*length_x - *channel_x - cell_padding, kTimerChannelColumnMinWidth - 0.5f);
            }
        }
    }
}

// A text column at its least wraps names by words: no line of a name is a letter or two, at any
// size, in the lists that wrap them.
TEST_F(WindowSizes, NoTextIsLaidOutALetterOrTwoPerLine) {
    start(filled_app(fresh_app()));
    for (const Size size : kSizes) {
        for (const PageControls& page : every_page()) {
            SCOPED_TRACE(testing::Message() << page_title_text(page.page) << " at " << size.width << " × " << size.height);
            window.resize(size.width, size.height);
            app().page = page.page;
            window.run_frames(4);
            // Three short texts stacked at one left edge, a line apart, are a word broken by letters.
            std::vector<ItemRect> short_texts;
            for (const auto& [text, rect] : window.visible_items()) {
                if (text.starts_with("[")) continue;
                std::size_t letters = 0;
                for (std::size_t i = 0; i < text.size(); ++i)
                    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && text[i] != ' ') ++letters;
                if (letters <= 2) short_texts.push_back(rect);
            }
            for (const ItemRect& a : short_texts) {
                int stacked = 0;
                for (const ItemRect& b : short_texts) {
                    const float line = a.max_y - a.min_y;
                    if (std::fabs(b.min_x - a.min_x) < 1.0f && b.min_y > a.min_y && b.min_y - a.min_y < 2.5f * line) ++stacked;
                }
                EXPECT_LT(stacked, 2) << "short texts stacked at x " << a.min_x << ", y " << a.min_y << ": " << all_texts();
            }
        }
    }
}

}  // namespace
}  // namespace morvane
