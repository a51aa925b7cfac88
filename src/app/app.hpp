#pragma once
// The application state, owned by the UI thread from window creation to exit.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/chooser.hpp"
#include "app/jobs.hpp"
#include "app/name_cache.hpp"
#include "app/page.hpp"
#include "app/page_state.hpp"
#include "downloads/download.hpp"
#include "model/guide.hpp"
#include "model/library.hpp"
#include "model/settings.hpp"
#include "providers/guide_ops.hpp"
#include "providers/job_result.hpp"
#include "recorder/playback.hpp"
#include "recorder/recorder_shared.hpp"
#include "recorder/timer_form.hpp"

namespace morvane {

struct RecordDialog {
    std::uint64_t channel_id = 0;
    std::uint32_t minutes = 60;
};

struct StopConfirm {
    std::uint64_t channel_id = 0;
    std::string channel_name;
};

struct App {
    // Page and selections.
    Page page = Page::Dashboard;
    std::optional<std::uint64_t> selected_channel;
    std::optional<std::uint64_t> selected_movie;
    std::optional<std::uint64_t> selected_series;

    // Library and guide.
    Library library;
    Guide guide;
    GuideIndex guide_index;
    GuideOverlaps guide_overlaps;  // emptied with every rebuild of guide_index, filled by now/next
    std::uint64_t guide_generation = 1;
    // Raised by every change of the favourites (which leaves guide_generation alone).
    std::uint64_t favorites_generation = 1;
    std::map<std::uint64_t, std::vector<Episode>> episodes;  // by library series id
    // Providers deleted during this run: a refresh result that arrives for one is dropped.
    std::set<std::uint64_t> deleted_provider_ids;
    // Lowered names and id positions of the library's lists, rebuilt when the generation changes.
    LoweredNames names;

    // Page state kept between frames.
    std::string live_search;
    CategoryFilter live_filter;
    LiveListCache live_list_cache;
    std::string guide_find;
    std::optional<GuideSelection> guide_selection;
    std::chrono::sys_seconds guide_view_start{};
    float guide_scroll = 0.0f;
    std::string movie_search;
    CategoryFilter movie_filter;
    ListCache movie_list_cache;
    std::string series_search;
    CategoryFilter series_filter;
    ListCache series_list_cache;
    std::string search_text;
    // Lists kept until their inputs change, so a steady frame costs only the rows on screen.
    GuideRowCache guide_row_cache;
    GuideListCache guide_list_cache;
    SearchCache search_cache;
    DashboardCache dashboard_cache;

    // Forms and their messages.
    TimerForm timer_form;
    ChannelPickerCache timer_picker_cache;
    ProviderForm provider_form;
    Settings settings_form;
    std::string settings_message;
    std::optional<ActiveChooser> chooser;  // the " Browse " chooser that is open
    ProviderChannelCounts provider_counts;

    // Status, busy text and notification.
    std::string status;
    std::optional<std::string> busy;
    std::optional<Notification> notification;

    // Dialogs.
    std::optional<RecordDialog> record_dialog;
    std::optional<StopConfirm> stop_confirm;
    bool close_dialog = false;
    bool close_confirmed = false;

    // Screenshot run.
    std::optional<std::string> screenshot_path;
    std::uint32_t screenshot_frames = 0;
    bool screenshot_taken = false;

    // Shared state, job channel, repaint handle (callable from any thread).
    std::shared_ptr<RecorderShared> shared = std::make_shared<RecorderShared>();
    JobSender job_tx;
    JobReceiver job_rx;
    std::function<void()> repaint;

    // Downloads.
    std::vector<DownloadEntry> downloads;
    std::uint64_t next_download_id = 0;
};

// The four data files as start-up reads them, one parser for all, the guide pruned and indexed.
// Any thread.
struct DataFiles {
    Library library;
    Guide guide;
    Settings settings;
    TimerList timers;
    GuideIndex guide_index;
};
DataFiles load_data_files();

// The App from the data files, without fonts, theme or scheduler thread: library, guide (pruned,
// indexed), settings, timers, the job channel, the first timer form and guide window start. The
// files are read here unless they were read already.
App load_app_state(std::function<void()> repaint, std::optional<std::string> screenshot_path);
App load_app_state(std::function<void()> repaint, std::optional<std::string> screenshot_path, DataFiles files);

// The guide window start for a Unix time: rounded down to a multiple of 1800 seconds.
std::chrono::sys_seconds guide_start_for(std::int64_t unix_seconds);

// The New timer form at start-up for a Unix time: the instant 300 seconds later in local time,
// with the zone offset in force at that instant (so a clock change in between is taken), the
// settings' length (0 counts as 1) and minutes early and late.
TimerForm start_up_timer_form(const Settings& settings, std::int64_t unix_now);

// `--page` with its word: the page and the preselection of the first channel or film.
void apply_start_page(App& app, const std::vector<std::string>& args);

// Saves the library, then rebuilds the guide index and raises the generation whether or not the
// file could be written. A failure puts "Could not save: {}" on the status line.
Status save_app_library(App& app);
// The same after a change of the favourites alone: the channels, films, series and guide are as
// they were, so the guide index, the generation and the caches built on it are kept (no name is
// lowered again); only the favourites' generation goes up.
Status save_app_favorites(App& app);

// Deletes a provider with its content and favourites, saves the library and reports
// "Provider deleted."; the id is remembered so a refresh still running for it is dropped.
void delete_provider(App& app, std::uint64_t provider_id);

// Fills the New timer form for a channel (and a programme) and switches to the Timers page.
void open_app_timer_form(App& app, std::uint64_t channel_id, const std::string& title,
                         std::optional<std::pair<LocalDateTime, LocalDateTime>> programme);

// The App-level wrappers over playback and downloads: they write the status line (and, for a
// download error, the "Download" notification).
void app_play(App& app, const std::string& stream_url, const std::string& title);
void app_download(App& app, const DownloadRequest& request);

}  // namespace morvane
