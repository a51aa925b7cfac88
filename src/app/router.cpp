/*
 * Draws the page named by app.page, then acts on what was asked for in it. Page functions note
 * clicks in a PageRequests record, which carry_out_requests works through after the drawing, so
 * that lists are not changed while their rows are on the way to the screen. The refresh functions
 * run before the code that reads their caches and rebuild only when a generation, a count or the
 * search text differs. Recording ids, timer texts and the downloads folder are copied out under
 * the recorder's mutex and drawn without it. The TV Guide keeps its own selection and carries out
 * its panel's action itself.
 */
#include "app/router.hpp"

#include <algorithm>
#include <array>
#include "app/text_fill.hpp"
#include <mutex>
#include <set>
#include <utility>

#include <imgui.h>

#include "app/job_start.hpp"
#include "app/widgets.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "model/settings_io.hpp"
#include "pages/categories.hpp"
#include "pages/dashboard.hpp"
#include "pages/downloads.hpp"
#include "pages/favorites.hpp"
#include "pages/guide.hpp"
#include "pages/guide_panel.hpp"
#include "pages/live_tv.hpp"
#include "pages/movies.hpp"
#include "pages/providers.hpp"
#include "pages/search.hpp"
#include "pages/series.hpp"
#include "pages/settings.hpp"
#include "pages/timers.hpp"
#include "platform/url_handler.hpp"
#include "recorder/timer_form.hpp"
#include "toolkit/controls.hpp"

namespace morvane {

// Category "12" of provider 7 gives "7:2:12". The text "all" has no colon, so it cannot equal that
// of a chosen category.
std::string category_filter_text(const CategoryFilter& filter) {
    if (!filter.choice) return "all";
    const auto& c = *filter.choice;
    return fill("{}:{}:{}", c.provider_id, c.category_id.size(), c.category_id);
}

// Several requests may be set at once; each is tested on its own and they are carried out in this
// fixed order. The record is taken by value because some of its contents are moved out.
void carry_out_requests(App& app, PageRequests requests) {
    std::optional<std::string> save_failure;
    const auto save_favorites = [&] {
        // The failure text is read back from app.status and kept aside, since the steps that
        // follow may write a status of their own.
        if (Status saved = save_app_favorites(app); !saved) save_failure = app.status;
    };
    if (requests.download_cancel) {
        for (DownloadEntry& entry : app.downloads) {
            if (entry.id == *requests.download_cancel) {
                // Only raises the flag shared with the download; the entry stays in the list until
                // it is removed by a request of its own.
                if (entry.cancel) entry.cancel->store(true);
                break;
            }
        }
    }
    if (requests.download_removal) {
        // The status is asked again at this point, so an entry that is still running stays in the
        // list even when its removal was requested.
        std::erase_if(app.downloads, [&](const DownloadEntry& entry) {
            return entry.id == *requests.download_removal &&
                   !download_status(entry).running();
        });
    }
    if (requests.play_request) app_play(app, requests.play_request->stream_url, requests.play_request->title);
    if (requests.download_request) app_download(app, *requests.download_request);
    if (requests.favorite_toggle) {
        toggle_favorite(app.library, std::move(*requests.favorite_toggle));
        save_favorites();
    }
    if (requests.favorite_removal) {
        auto& favorites = app.library.favorites;
        // The position comes from the list drawn this frame; check it all the same.
        if (*requests.favorite_removal < favorites.size()) {
            favorites.erase(favorites.begin() + static_cast<std::ptrdiff_t>(*requests.favorite_removal));
            save_favorites();
        }
    }
    if (requests.timer_request) open_app_timer_form(app, *requests.timer_request, "", std::nullopt);
    if (requests.episode_request) start_episode_job(app, *requests.episode_request);
    if (requests.channel_select) {
        // This frame's page is already chosen, so Live TV appears with the next frame, with the
        // channel selected.
        app.selected_channel = *requests.channel_select;
        app.page = Page::LiveTv;
    }
    if (requests.web_link) open_web_link(app, *requests.web_link);
    if (requests.pending_job) start_job(app, std::move(*requests.pending_job));
    // Put back last, so that a failed save of the favourites is what the status line shows at the
    // end.
    if (save_failure) app.status = std::move(*save_failure);
}

// Gives the key that refresh_live_list_cache would use at this moment; both must be built from the
// same three parts.
std::string live_list_key(const App& app) {
    return list_cache_key(app.guide_generation, app.live_filter, to_lower(app.live_search));
}

// The names come first because the filter reads them side by side with the library's channels, by
// position. The key holds the lowered text, so changing "news" to "News" does not rebuild the
// rows.
bool refresh_live_list_cache(App& app) {
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    const std::string lowered = to_lower(app.live_search);
    return refresh_list_cache(app.live_list_cache, list_cache_key(app.guide_generation, app.live_filter, lowered),
                              [&] {
                                  return channel_matches_filter(app.library.channels, app.names.channels,
                                                                app.live_filter, lowered);
                              });
}

// Copies the ids so that rows can be checked against them while drawing without holding the
// recorder's mutex. There is one id per active recording, in the order of that list.
std::vector<std::uint64_t> recording_channel_ids(RecorderShared& shared) {
    std::lock_guard lock(shared.mutex);
    std::vector<std::uint64_t> ids;
    ids.reserve(shared.recordings.size());
    for (const ActiveRecording& r : shared.recordings) ids.push_back(r.channel_id);
    return ids;
}

std::string downloads_folder_text(RecorderShared& shared) {
    std::string folder;
    {
        std::lock_guard lock(shared.mutex);
        folder = shared.settings.download_folder;
    }
    // A blank setting means the default folder, so the page has a path to show before the user has
    // chosen one.
    if (is_blank(folder)) return default_settings().download_folder;
    return folder;
}

void open_web_link(App& app, const std::string& address) {
    if (Status opened = open_url(address); !opened) {
        app.notification = Notification{fill("Unable to open the web browser.\n\n{}", opened.error()), true,
                                        "Open Web Page"};
    }
}

// The set holds views into the favourites' own ids, so no text is copied for a lookup; they stay
// valid because the library does not change during the call. The channels come out in library
// order, not in the order of the favourites, and a favourite whose channel is gone is left out.
std::vector<Channel> dashboard_favorite_channels(const Library& library) {
    std::set<std::pair<std::uint64_t, std::string_view>> live;
    for (const Favorite& f : library.favorites) {
        if (f.content == ContentKind::Live) live.emplace(f.provider_id, f.content_id);
    }
    std::vector<Channel> channels;
    if (live.empty()) return channels;  // the usual case: no pass over a large channel list
    for (const Channel& channel : library.channels) {
        if (live.contains({channel.provider_id, channel.external_id})) channels.push_back(channel);
    }
    return channels;
}

std::vector<Channel> first_mapped_channels(const std::vector<Channel>& channels, const GuideIndex& guide_index,
                                           std::size_t limit) {
    std::vector<Channel> mapped;
    // Stops at the limit, so a well-mapped library costs a short pass; with fewer matches than the
    // limit the whole list is read.
    for (std::size_t i = 0; i < channels.size() && mapped.size() < limit; ++i) {
        if (guide_index.contains(channels[i].id)) mapped.push_back(channels[i]);
    }
    return mapped;
}

bool refresh_dashboard_lists(App& app) {
    DashboardCache& cache = app.dashboard_cache;
    const Library& library = app.library;
    // The favourites have a generation of their own because saving them alone does not raise the
    // guide generation. The counts catch a list whose length changed under the same generations.
    if (cache.generation == app.guide_generation && cache.favorites_generation == app.favorites_generation &&
        cache.channel_count == library.channels.size() && cache.favorite_count == library.favorites.size()) {
        return false;
    }
    cache.generation = app.guide_generation;
    cache.favorites_generation = app.favorites_generation;
    cache.channel_count = library.channels.size();
    cache.favorite_count = library.favorites.size();
    cache.favorite_channels = dashboard_favorite_channels(library);
    cache.first_mapped = first_mapped_channels(library.channels, app.guide_index, 60);
    // The rows in here are bare pointers to channels and programmes, which must not outlive the
    // lists they were found for.
    cache.on_now = {};
    return true;
}

bool refresh_guide_rows(App& app) {
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    GuideRowCache& cache = app.guide_row_cache;
    // The text is compared as typed, so it is lowered only when the rows are rebuilt and not on
    // each frame. A change of case alone therefore rebuilds them, with the same result.
    if (cache.generation == app.guide_generation && cache.channel_count == app.library.channels.size() &&
        cache.find == app.guide_find) {
        return false;
    }
    cache.generation = app.guide_generation;
    cache.channel_count = app.library.channels.size();
    cache.find = app.guide_find;
    cache.rows = guide_channel_matches_filter(app.library.channels, app.names.channels, app.guide_index,
                                              to_lower(app.guide_find));
    return true;
}

bool refresh_search_hits(App& app) {
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    SearchCache& cache = app.search_cache;
    const Library& library = app.library;
    // The hits are positions in three lists and are later used on the library as it is then. All
    // three counts are compared because a position kept from a longer list could lie past the end
    // of a shorter one.
    if (cache.generation == app.guide_generation && cache.channel_count == library.channels.size() &&
        cache.movie_count == library.movies.size() && cache.series_count == library.series.size() &&
        cache.text == app.search_text) {
        return false;
    }
    cache.generation = app.guide_generation;
    cache.channel_count = library.channels.size();
    cache.movie_count = library.movies.size();
    cache.series_count = library.series.size();
    cache.text = app.search_text;
    cache.hits = find_search_hits(to_lower(app.search_text), app.names);
    return true;
}

std::vector<std::string> upcoming_timer_texts(RecorderShared& shared) {
    // Held to the end of the function: `due` points at the timers inside the shared list, so the
    // texts must be finished before another thread can change it.
    std::lock_guard lock(shared.mutex);
    std::vector<const Timer*> due;
    for (const Timer& t : shared.timers.timers) {
        if (t.enabled && t.status == TimerStatus::Scheduled) due.push_back(&t);
    }
    // The sort comes before the cut to three, so that the first three in timer order are shown and
    // not the first three stored.
    sort_timer_refs(due);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < due.size() && i < 3; ++i) {
        const Timer& t = *due[i];
        // Channel "One" with the title "News" gives "One – News"; with a blank title the name is
        // "One" alone.
        const std::string name = is_blank(t.title) ? t.channel_name : fill("{} – {}", t.channel_name, t.title);
        texts.push_back(fill("{}   {}", format_local(t.start, "%a %d %b %H:%M"), name));
    }
    return texts;
}

// Recording a programme and opening the timer options fill the form in the same way, with the
// channel, the title and the local start and stop; recording then submits it at once. The
// selection and the channel must stay valid while the App is changed, so the caller passes copies
// of both.
void carry_out_guide_action(App& app, GuideAction action, const GuideSelection& selection, const Channel& channel) {
    const auto times =
        std::make_pair(guide_local_time(selection.programme.start), guide_local_time(selection.programme.stop));
    switch (action) {
        case GuideAction::RecordProgramme: {
            // Opening the timer form changes the page, so the current one is noted first and put
            // back afterwards.
            const Page shown = app.page;
            open_app_timer_form(app, channel.id, selection.programme.title, times);
            app.page = shown;  // the TV Guide stays on screen
            Result<std::string> added = add_timer(app.timer_form, app.library, *app.shared);
            // Success and failure both leave a text; message_ok tells the form which of the two it
            // is, and the status line shows it on whichever page is open.
            app.timer_form.message_ok = added.ok();
            app.timer_form.message = added ? added.value() : added.error();
            app.status = app.timer_form.message;
            break;
        }
        case GuideAction::TimerOptions:
            open_app_timer_form(app, channel.id, selection.programme.title, times);
            break;
        case GuideAction::PlayChannel:
            app_play(app, channel.stream_url, channel.name);
            break;
    }
}

namespace {

float available_width() { return ImGui::GetContentRegionAvail().x; }
float available_height() { return ImGui::GetContentRegionAvail().y; }

// A region filling the rest of the page, for bodies that lay themselves out left to right; at
// least `min_width` wide, so that on a narrow window the page area scrolls sideways to the columns
// that do not fit rather than cutting them off.
void remaining_area(const char* id, float min_width, const std::function<void()>& body) {
    // The zero padding is meant for this region alone. It is popped as soon as the region has
    // begun, so that areas opened by the body get the usual padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // With 700 points available and a minimum of 900 the region is 900 wide.
    const float width = std::max(available_width(), min_width);
    const bool open = ImGui::BeginChild(id, ImVec2(width, 0.0f), false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    if (open) body();
    // ImGui wants EndChild after each BeginChild, even when that returned false and the body was
    // skipped.
    ImGui::EndChild();
}

// A page's help text under its title: one line where it fits, wrapped at the page's edge where not.
void help_line(std::string_view text) {
    toolkit::push_text_wrap_at_edge();
    grey_text(text);
    ImGui::PopTextWrapPos();
}

void title(Page page, float space_after) {
    page_title(page_title_text(page));
    if (space_after > 0.0f) vertical_space(space_after);
}

void dashboard(App& app, PageRequests& requests) {
    title(Page::Dashboard, 14.0f);
    const Library& library = app.library;
    // Four cards with three gaps of 10 between them: 1030 points give (1030 - 30) / 4 = 250 each.
    // In a narrow window they stop shrinking at 100.
    const float card_width = std::max((available_width() - 30.0f) * 0.25f, 100.0f);
    const std::array<std::pair<std::string_view, std::size_t>, 4> cards{{
        {"LIVE CHANNELS", library.channels.size()},
        {"MOVIES", library.movies.size()},
        {"SERIES", library.series.size()},
        {"FAVORITES", library.favorites.size()},
    }};
    dashboard_stat_cards(10.0f, cards, card_width);
    vertical_space(18.0f);
    section_heading("Quick Actions");
    vertical_space(4.0f);
    dashboard_quick_actions(app.page);
    vertical_space(18.0f);
    // Two columns with a gap of 16: 1016 points give 500 each.
    const float column_width = (available_width() - 16.0f) * 0.5f;
    refresh_dashboard_lists(app);
    const DashboardCache& lists = app.dashboard_cache;
    dashboard_channel_lists(column_width, lists.favorite_channels, lists.first_mapped, requests.play_request,
                            requests.channel_select, app);
    // Carried out before the timers are listed. The exchange leaves an empty record behind, so the
    // call at the end of show_page does not do the same things twice.
    carry_out_requests(app, std::exchange(requests, {}));
    vertical_space(14.0f);
    dashboard_upcoming_timers(upcoming_timer_texts(*app.shared));
}

void tv_guide(App& app) {
    constexpr std::int64_t span = kGuideWindowSeconds;
    title(Page::Guide, 6.0f);
    // A window chosen anew is shown from its start: the ruler at once, the rows from this frame on.
    const bool window_moved = guide_toolbar(app.guide_index, app.guide_view_start, app.guide_find, span);
    if (window_moved) app.guide_scroll = 0.0f;
    vertical_space(6.0f);
    if (app.guide_index.empty()) {
        // The notice is measured as it will wrap, 18 points narrower than the page, and the panel
        // is made 18 points higher than the text, which leaves the same margin both ways.
        const float text_height = ImGui::CalcTextSize(kGuideEmptyNotice, nullptr, false, available_width() - 18.0f).y;
        framed_panel("guide_notice", [] { guide_empty_notice(); }, text_height + 18.0f);
        return;
    }
    refresh_guide_rows(app);
    const std::vector<std::uint64_t>& rows = app.guide_row_cache.rows;
    // Room for the panel is set aside by the selection as it stood before the grid is drawn; after
    // a first click the grid gives up that room from the next frame.
    const float panel_height = app.guide_selection ? 150.0f : 0.0f;
    const auto window_start = app.guide_view_start;
    const auto window_end = window_start + std::chrono::seconds(span);
    const std::vector<std::uint64_t> recording_ids = recording_channel_ids(*app.shared);

    // The ruler shows the rows' offset of the previous frame and takes no scrolling of its own.
    if (ImGui::BeginChild("guide_ruler", ImVec2(0.0f, kGuideRulerHeight), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoInputs)) {
        ImGui::SetCursorPos(ImVec2(-app.guide_scroll, 0.0f));
        guide_time_ruler(window_start, span);
    }
    ImGui::EndChild();

    const std::int64_t now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count();
    // Never below 1, so that a low window does not ask for a height of zero or less.
    const float grid_height = std::max(available_height() - panel_height - 10.0f, 1.0f);
    // A row's pitch includes the one-point gap below it, which the last row does not need.
    const float content_height = rows.empty() ? 0.0f : static_cast<float>(rows.size()) * kGuideRowPitch - 1.0f;
    std::optional<GuideSelection> programme_click;
    // Only the visible rows are drawn, so the full size has to be announced before the area opens;
    // otherwise the scroll range would cover just those rows.
    ImGui::SetNextWindowContentSize(ImVec2(kGuideGridWidth, content_height));
    toolkit::scroll_home_on_change("guide_grid", app.guide_find, false, true);
    if (window_moved) toolkit::scroll_next_area_home(true, false);
    toolkit::vertical_wheel_area("guide_grid", 0.0f, grid_height, 0, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1.0f));
        // The rows that meet the visible part, and one more below.
        const float top = std::max(ImGui::GetScrollY(), 0.0f);
        // If the pitch were 50, a scroll of 120 in an area 400 high gives first 2, last 10 and end
        // 12, so rows 2 to 11 are drawn. When the list has become shorter than the scroll
        // position, first is not below end and nothing is drawn.
        const auto first = static_cast<std::size_t>(top / kGuideRowPitch);
        const auto last = static_cast<std::size_t>((top + ImGui::GetWindowHeight()) / kGuideRowPitch);
        const std::size_t end = std::min(rows.size(), last + 2);
        if (first < end) {
            ImGui::SetCursorPosY(static_cast<float>(first) * kGuideRowPitch);
            guide_rows(first, end, rows, app, recording_ids, window_start, window_end, now, programme_click);
        }
        ImGui::PopStyleVar();
        // Read inside the area, where ImGui's current window is the grid; the ruler uses it in the
        // next frame.
        app.guide_scroll = ImGui::GetScrollX();
    });
    // A frame without a click keeps the earlier selection, so the panel stays open.
    if (programme_click) app.guide_selection = std::move(programme_click);
    if (!app.guide_selection) return;
    const GuideSelection selection = *app.guide_selection;
    // Null when the library no longer has the channel. The panel is still drawn then, but its
    // actions are not carried out.
    const Channel* channel = channel_by_id(app.library, app.names, selection.channel_id);
    GuideActionSlot action;
    framed_panel("guide_programme", [&] { guide_programme_panel(150.0f, selection, channel, action); }, 150.0f);
    if (action.clicked && channel) {
        // The action is given the whole App to change, so it works on a copy and not on a pointer
        // into the library's list.
        const Channel copy = *channel;
        carry_out_guide_action(app, action.action, selection, copy);
    }
}

void movies_or_series(App& app, Page page, PageRequests& requests) {
    title(page, 8.0f);
    const bool movies = page == Page::Movies;
    // An empty list ends the page here, before the filter and the inner region are set up.
    if (movies ? app.library.movies.empty() : app.library.series.empty()) {
        grey_text(movies ? "No movies yet. Movies come from Xtream providers."
                         : "No series yet. Series come from Xtream providers.");
        return;
    }
    const float height = available_height();
    const std::string lowered = to_lower(movies ? app.movie_search : app.series_search);
    remaining_area(movies ? "movies_body" : "series_body", movies ? kMoviesPageMinWidth : kSeriesPageMinWidth, [&] {
        if (movies) {
            movies_page(height, app.downloads, app.library, app.names, app.movie_filter, app.movie_search,
                        app.selected_movie, lowered, app.movie_list_cache, requests.play_request,
                        requests.download_request, requests.favorite_toggle);
        } else {
            series_page(height, app.downloads, app.library, app.names, app.series_filter, app.series_search,
                        app.selected_series, app.episodes, lowered, app.series_list_cache, requests.episode_request,
                        requests.favorite_toggle, requests.download_request, requests.play_request);
        }
    });
}

}  // namespace

// The lowered names are brought up to date before the page is drawn, since filters read them by
// position in the library's lists. The page is settled once at the switch, so another one chosen
// while drawing is shown from the next frame.
void show_page(App& app) {
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    PageRequests requests;
    switch (app.page) {
        case Page::Dashboard:
            dashboard(app, requests);
            break;
        case Page::LiveTv: {
            title(Page::LiveTv, 8.0f);
            // Must come before the row count is taken below, so that the count belongs to the
            // current filter and search text.
            refresh_live_list_cache(app);
            const float height = available_height();
            const std::size_t channel_count = app.library.channels.size();
            const std::size_t row_count = app.live_list_cache.rows.size();
            const std::vector<std::uint64_t> recording_ids = recording_channel_ids(*app.shared);
            remaining_area("live_tv_body", kLiveTvPageMinWidth, [&] {
                live_tv_page(height, app, channel_count, row_count, recording_ids, requests.play_request);
            });
            break;
        }
        case Page::Providers: {
            title(Page::Providers, 8.0f);
            const bool busy = app.busy.has_value();  // a job started below shows from the next frame
            providers_page(app, busy, requests.pending_job);
            vertical_space(14.0f);
            horizontal_rule(available_width(), IM_COL32(90, 90, 90, 255));
            vertical_space(14.0f);
            provider_help_links(requests.web_link);
            break;
        }
        case Page::Guide:
            tv_guide(app);
            break;
        case Page::Timers: {
            title(Page::Timers, 0.0f);
            help_line("Record a chosen channel at a set time — once or on repeat. Timers run while this app is open "
                      "(it can be minimised).");
            vertical_space(8.0f);
            const float height = available_height();
            remaining_area("timers_body", kTimersPageMinWidth, [&] { timers_page(height, app); });
            break;
        }
        case Page::Downloads: {
            title(Page::Downloads, 0.0f);
            help_line("Movies and series episodes you download are saved here. Use ⬇ Download on a movie, an episode "
                      "or a search result.");
            vertical_space(8.0f);
            // A copy, so the toolbar can use the text while the recorder's settings are free to
            // change.
            const std::string folder = downloads_folder_text(*app.shared);
            downloads_toolbar(folder, app.downloads);
            vertical_space(6.0f);
            framed_panel("downloads_list", [&] {
                downloads_list(app.downloads, requests.download_cancel, requests.play_request,
                               requests.download_removal);
            });
            break;
        }
        case Page::Movies:
        case Page::Series:
            movies_or_series(app, app.page, requests);
            break;
        case Page::Favorites:
            title(Page::Favorites, 8.0f);
            framed_panel("favorites_body", [&] {
                favorites_page(app.library.favorites, requests.play_request, requests.download_request,
                               requests.favorite_removal);
            });
            break;
        case Page::Search: {
            title(Page::Search, 8.0f);
            search_box(app.search_text);
            vertical_space(6.0f);
            // Comes after the search box, so that text typed in this frame is searched in the same
            // frame.
            refresh_search_hits(app);
            framed_panel("search_results", [&] {
                search_results(app.search_cache.hits, app.library.channels, app.library.movies, app.library.series,
                               requests.play_request, requests.favorite_toggle, requests.timer_request,
                               requests.download_request);
            });
            break;
        }
        case Page::Settings: {
            title(Page::Settings, 8.0f);
            std::optional<ChooserTarget> browse;
            framed_panel("settings_body", [&] {
                settings_page(*app.shared, app.settings_form, app.settings_message, browse);
            });
            // The settings panel only notes which chooser is wanted; it is opened after the panel
            // has ended.
            if (browse) open_chooser(app, *browse);
            break;
        }
    }
    // By now the page's areas are closed, so erasing a download or a favourite cannot disturb rows
    // being drawn. The record is already empty after the Dashboard, and the TV Guide never fills
    // it.
    carry_out_requests(app, std::move(requests));
}

}  // namespace morvane
