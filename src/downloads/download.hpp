#pragma once
// Film and episode downloads: the rows of the download list, their state, and the start.
// Each download runs on a detached worker thread (downloads/worker.hpp) that shares only the
// cells below with the UI thread; every cell is reference-counted, so removing a row or ending
// the program never leaves a worker pointing at freed memory.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane {

class Process;         // platform/process.hpp
struct RecorderShared; // recorder/recorder_shared.hpp

// What a page leaves for the page router: a title and an address, in that order.
struct DownloadRequest {
    std::string title;
    std::string url;
};

struct DownloadStatus {
    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Done {
        bool operator==(const Done&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    std::variant<Running, Done, Failed, Cancelled> state;

    bool running() const { return std::holds_alternative<Running>(state); }
    bool operator==(const DownloadStatus&) const = default;
};

using DownloadClock = std::chrono::steady_clock;

// The worker writes it once, at its end.
struct DownloadStatusCell {
    mutable std::mutex mutex;
    DownloadStatus value;
};

// Empty while the worker runs; set just before the final status.
struct DownloadFinishCell {
    mutable std::mutex mutex;
    std::optional<DownloadClock::time_point> value;
};

// The FFmpeg child of an m3u8 download while it runs, where the exit can reach and kill it.
// Whoever takes the process out of the slot (the worker when it ends, cancel_all_downloads at
// exit) deals with the output file, so a finished film is never removed by mistake.
struct DownloadProcessSlot {
    std::mutex mutex;
    std::shared_ptr<Process> process;
};

// One row of the download list.
struct DownloadEntry {
    std::string title;             // as requested
    std::string url;               // trimmed
    std::filesystem::path path;    // the final file
    DownloadClock::time_point started{};
    std::shared_ptr<std::atomic<std::uint64_t>> total_bytes;  // 0: size unknown
    std::shared_ptr<std::atomic<std::uint64_t>> done_bytes;
    std::shared_ptr<DownloadStatusCell> status;
    std::shared_ptr<std::atomic<bool>> cancel;                 // only ever set
    std::shared_ptr<DownloadFinishCell> finished_at;
    std::uint64_t id = 0;
    std::shared_ptr<DownloadProcessSlot> ffmpeg;
};

// A row with new shared cells: Running, nothing counted, not cancelled, no finish time; started now.
DownloadEntry new_download_entry(std::uint64_t id, std::string title, std::string url, std::filesystem::path path);

// A copy of the row's status, read under its mutex.
DownloadStatus download_status(const DownloadEntry& entry);
// The finish time, empty while the worker runs.
std::optional<DownloadClock::time_point> download_finished_at(const DownloadEntry& entry);

// Outcome of start_download: the status-line text, and whether it is an error (the App wrapper
// then also shows it in a notification titled "Download").
struct DownloadStart {
    std::string status;
    bool error = false;
};

// Checks the request, picks and reserves the file name, appends a row and starts its worker.
// Takes the RecorderShared lock itself (only to read the download folder): never call it with
// that lock held. `repaint` may be called from the worker thread at any time.
DownloadStart start_download(std::vector<DownloadEntry>& downloads, std::uint64_t& next_download_id,
                             RecorderShared& shared, const DownloadRequest& request,
                             std::function<void()> repaint);

// Sets every row's cancel flag and kills the FFmpeg children of m3u8 downloads (waiting a
// bounded time for each), removing their unfinished output. Takes no RecorderShared lock.
void cancel_all_downloads(std::vector<DownloadEntry>& downloads);

// The naming rules of a download, exposed for the tests and the pages.
struct DownloadKind {
    std::string extension;  // lower-case, without the dot
    bool use_ffmpeg = false;
};
// From the trimmed address: the extension after the last "." of the last path segment (query
// and fragment cut), 1 to 5 ASCII letters or digits, else "mp4"; "m3u8" means FFmpeg into mp4.
DownloadKind download_kind(std::string_view url);
// The sanitised title, or "Download" when nothing is left.
std::string download_base_name(std::string_view title);
// The first free "{name}.{ext}" / "{name} ({n}).{ext}" in the folder, where free means neither
// the name nor the name with ".part" has an entry. The ".part" file is created exclusively, so
// two downloads of the same title never share a file; `reserved` tells whether that worked
// (when the folder refuses the file, the worker reports it).
struct DownloadTarget {
    std::filesystem::path path;
    bool reserved = false;
};
DownloadTarget reserve_download_path(const std::filesystem::path& folder, std::string_view name,
                                     std::string_view extension);
// The partial file of a download: the final path's text with ".part" appended.
std::filesystem::path partial_path(const std::filesystem::path& dest);

}  // namespace morvane
