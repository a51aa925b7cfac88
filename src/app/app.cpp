/*
 * Builds the application state at start-up and carries out later actions on it. load_data_files
 * reads the guide on a second thread while the calling thread reads the library, settings and
 * timers, then joins the two; load_app_state moves the result into an App. The remaining functions
 * take that App by reference, change its library, forms or downloads, and report through
 * app.status or switch app.page. The guide index is derived from the channels and the guide
 * together, so save_app_library rebuilds it on each save.
 */
#include "app/app.hpp"

#include <algorithm>
#include <future>
#include "app/text_fill.hpp"
#include <utility>

#include "model/guide_io.hpp"
#include "model/library_io.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"
#include "providers/guide_ops.hpp"
#include "recorder/playback.hpp"

namespace morvane {

// Rounds down to a multiple of 1800 seconds: 5000 leaves 1400 and gives 3600. The remainder of a
// negative time is negative in C++, so it is shifted up first: -100 becomes 1700 and gives -1800,
// where subtracting -100 would round up to 0.
std::chrono::sys_seconds guide_start_for(std::int64_t unix_seconds) {
    std::int64_t rem = unix_seconds % 1800;
    if (rem < 0) rem += 1800;
    return std::chrono::sys_seconds(std::chrono::seconds(unix_seconds - rem));
}

TimerForm start_up_timer_form(const Settings& settings, std::int64_t unix_now) {
    TimerForm form = initial_timer_form(settings, now_for_five_minutes_on(unix_now));
    form.message_ok = true;
    return form;
}

DataFiles load_data_files() {
    // The guide is read beside the library, on a thread and with a parser of its own. Each parser
    // is dropped once its files are read: its buffers grow to the largest file and would otherwise
    // stay held for the whole run.
    std::future<Guide> guide = std::async(std::launch::async, [] {
        simdjson::ondemand::parser parser;
        Guide read = load_guide(parser);
        prune_guide(read);  // not written back: guide.json changes only on the next guide save
        return read;
    });
    DataFiles files;
    {
        simdjson::ondemand::parser parser;
        files.library = load_library(parser);
        files.settings = load_settings(parser);
        files.timers = load_timers(parser);
    }
    // Blocks until the guide thread is done, and rethrows here anything it threw. The index below
    // needs both the channels and the guide, so it can't be built earlier.
    files.guide = guide.get();
    files.guide_index = build_guide_index(files.library.channels, files.guide);
    return files;
}

App load_app_state(std::function<void()> repaint, std::optional<std::string> screenshot_path) {
    return load_app_state(std::move(repaint), std::move(screenshot_path), load_data_files());
}

App load_app_state(std::function<void()> repaint, std::optional<std::string> screenshot_path, DataFiles files) {
    App app;
    app.library = std::move(files.library);
    app.guide = std::move(files.guide);
    app.settings_form = std::move(files.settings);
    // No other thread exists yet, so the shared state is filled without its lock.
    app.shared->timers = std::move(files.timers);
    app.guide_index = std::move(files.guide_index);
    app.guide_overlaps = {};
    // A copy, so the form can be edited apart from the shared settings. It is taken from
    // settings_form because files.settings has already been moved from.
    app.shared->settings = app.settings_form;
    JobChannel channel = make_job_channel();
    app.job_tx = std::move(channel.sender);
    app.job_rx = std::move(channel.receiver);
    const auto unix_now = [] {
        return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
            .time_since_epoch()
            .count();
    };
    app.timer_form = start_up_timer_form(app.settings_form, unix_now());
    app.guide_view_start = guide_start_for(unix_now());
    app.repaint = std::move(repaint);
    app.screenshot_path = std::move(screenshot_path);
    return app;
}

// Without a page word in the arguments the app is left as it was. A first channel or film is
// selected only if the library has one, since front() on an empty list is undefined.
void apply_start_page(App& app, const std::vector<std::string>& args) {
    const std::optional<std::string> word = page_word_from_args(args);
    if (!word) return;
    const StartPage start = start_page_for_word(*word);
    app.page = start.page;
    const auto& channels = app.library.channels;
    if (start.select_first_channel && !channels.empty()) app.selected_channel = channels.front().id;
    if (start.timer_first_channel && !channels.empty()) app.timer_form.channel = channels.front().id;
    if (start.select_first_movie && !app.library.movies.empty()) app.selected_movie = app.library.movies.front().id;
}

// The index and generation are renewed even when the write fails, because the library in memory
// has changed either way. On success app.status is left alone, so the caller can set its own
// message.
Status save_app_library(App& app) {
    Status saved = save_library(app.library);
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    app.guide_overlaps = {};
    ++app.guide_generation;
    if (!saved) app.status = fill("Could not save: {}", saved.error());
    return saved;
}

// Leaves the guide index as it is, so use this only when the channels are unchanged; otherwise
// call save_app_library.
Status save_app_favorites(App& app) {
    Status saved = save_library(app.library);
    ++app.favorites_generation;
    if (!saved) app.status = fill("Could not save: {}", saved.error());
    return saved;
}

void delete_provider(App& app, std::uint64_t provider_id) {
    Library& library = app.library;
    remove_provider_content(library, provider_id);
    std::erase_if(library.providers, [&](const Provider& p) { return p.id == provider_id; });
    std::erase_if(library.favorites, [&](const Favorite& f) { return f.provider_id == provider_id; });
    app.deleted_provider_ids.insert(provider_id);
    // If the save fails, its error stays in app.status and the provider is still gone from memory.
    if (save_app_library(app)) app.status = "Provider deleted.";
}

void open_app_timer_form(App& app, std::uint64_t channel_id, const std::string& title,
                         std::optional<std::pair<LocalDateTime, LocalDateTime>> programme) {
    open_timer_form(app.timer_form, *app.shared, channel_id, title, std::move(programme));
    app.page = Page::Timers;
}

void app_play(App& app, const std::string& stream_url, const std::string& title) {
    app.status = play_stream(*app.shared, stream_url, title);
}

void app_download(App& app, const DownloadRequest& request) {
    DownloadStart started =
        start_download(app.downloads, app.next_download_id, *app.shared, request, app.repaint);
    // Copies the status text, so it must run before the move below empties it.
    if (started.error) app.notification = Notification{started.status, true, "Download"};
    app.status = std::move(started.status);
}

}  // namespace morvane
