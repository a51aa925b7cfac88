#pragma once
// The Downloads page (its toolbar and the rows, newest first) and the row pieces the Movies and
// Series pages show beside a film or an episode. UI thread; the rows' shared cells are read
// through download_status and their atomics, never locked for longer than one read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// "Folder: {}", " Open downloads folder " (created first when missing) and " Clear finished ",
// which removes every row that no longer runs at once; acts itself.
void downloads_toolbar(const std::string& folder_text, std::vector<DownloadEntry>& downloads);

// "Nothing downloaded yet." or the rows, newest first; Cancel, Play and Remove fill the slots.
void downloads_list(std::vector<DownloadEntry>& downloads, std::optional<std::uint64_t>& download_cancel,
                    std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal);
void download_entries(const std::vector<DownloadEntry>& downloads, std::optional<std::uint64_t>& download_cancel,
                      std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal);
void download_list_row(const DownloadEntry& entry, std::optional<std::uint64_t>& download_cancel,
                       std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal);
// Title, progress and path, `width` wide.
void download_list_row_info(const DownloadEntry& entry, float width);

// While running, a progress bar `width` wide (animated when the size is unknown); then the status
// text in the colour of the state.
void download_row(const DownloadEntry& entry, float width);

// The row's status text now.
std::string download_status_text(const DownloadEntry& entry);
// The same from its parts: "Downloaded {}", "Failed: {}", "Cancelled" or
// "Downloading… {size}  ({speed}/s)", the speed being the average since the start (at least half a
// second counted) up to the finish time, or to `now` while there is none.
std::string download_status_text(const DownloadStatus& status, std::uint64_t done_bytes, std::uint64_t total_bytes,
                                 DownloadClock::time_point started,
                                 std::optional<DownloadClock::time_point> finished_at, DownloadClock::time_point now);

// Decimal units: "999 B", "2 KB", "5.0 MB", "1.23 GB", rounded half to even.
std::string format_bytes(double bytes);

// The newest row downloading this address (compared byte for byte), or nullptr.
const DownloadEntry* newest_download_for(const std::vector<DownloadEntry>& downloads, std::string_view url);
// A Download button for this address is disabled: its newest row still runs.
bool download_running_for(const std::vector<DownloadEntry>& downloads, std::string_view url);

// Keeps only the rows still running, in their order; files on disk are not touched.
void clear_finished_downloads(std::vector<DownloadEntry>& downloads);

}  // namespace morvane
