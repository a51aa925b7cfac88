#pragma once
// The page router: draws the current page under its title, lends the page body empty request
// slots, and carries out what the body left once it has returned.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Every request slot a page body may fill; each page fills only its own.
struct PageRequests {
    std::optional<std::uint64_t> download_cancel;
    std::optional<std::uint64_t> download_removal;
    std::optional<PlayRequest> play_request;
    std::optional<DownloadRequest> download_request;
    std::optional<Favorite> favorite_toggle;
    std::optional<std::size_t> favorite_removal;  // position in library.favorites
    std::optional<std::uint64_t> timer_request;   // channel id
    std::optional<Series> episode_request;
    std::optional<std::uint64_t> channel_select;  // channel id
    std::optional<std::string> web_link;
    std::optional<PendingJob> pending_job;
};

// Carries the slots out in the order of the field list above, which is each page's own order
// (a page fills a subset). A failed library save stays on the status line to the end of the step.
void carry_out_requests(App& app, PageRequests requests);

// The Live TV cache key "{generation}|{filter}|{lower-cased search}".
std::string live_list_key(const App& app);
// Rebuilds the Live TV rows when the key changed; true when it rebuilt them.
bool refresh_live_list_cache(App& app);

// The channel ids of the running recordings, copied under the lock.
std::vector<std::uint64_t> recording_channel_ids(RecorderShared& shared);

// The Downloads page's folder line: the live download folder, or the default one when blank.
std::string downloads_folder_text(RecorderShared& shared);

// Opens a help link in the browser; a failure opens the "Open Web Page" notification.
void open_web_link(App& app, const std::string& address);

// The Dashboard's favourite channels: copies of the library channels, in library order, that a
// Live favourite names by provider and external id.
std::vector<Channel> dashboard_favorite_channels(const Library& library);

// The first `limit` library channels, in library order, that the guide index maps (copies).
std::vector<Channel> first_mapped_channels(const std::vector<Channel>& channels, const GuideIndex& guide_index,
                                           std::size_t limit);

// Each refreshes a page's kept list when what it was built from changed (the guide generation,
// the list sizes, the typed text); true when it rebuilt it.
bool refresh_dashboard_lists(App& app);  // favourite channels and the first 60 mapped channels
bool refresh_guide_rows(App& app);       // the TV Guide's row list from guide_find
bool refresh_search_hits(App& app);      // the Search page's hits from search_text

// The texts of the Dashboard's next three enabled, scheduled timers, by start; locks the shared
// state.
std::vector<std::string> upcoming_timer_texts(RecorderShared& shared);

// The TV Guide panel's action for the selected programme on a channel still in the library.
void carry_out_guide_action(App& app, GuideAction action, const GuideSelection& selection, const Channel& channel);

// Draws the page area for the current page: title, body, then its requests.
void show_page(App& app);

}  // namespace morvane
