#pragma once
// The body of a download's thread: FFmpeg for m3u8 addresses, HTTP for http:// and https://,
// a local copy for anything else. Reports only through the row's shared cells.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "downloads/download.hpp"

namespace morvane {

struct DownloadJob {
    std::string url;             // trimmed
    std::filesystem::path dest;  // the final file
    std::shared_ptr<std::atomic<std::uint64_t>> done_bytes;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<std::uint64_t>> total_bytes;
    std::shared_ptr<DownloadFinishCell> finished_at;
    std::shared_ptr<DownloadStatusCell> status;
    std::function<void()> repaint;  // may be empty: then no repaint is asked for
    bool use_ffmpeg = false;
    std::shared_ptr<DownloadProcessSlot> ffmpeg;
};

// The worker's share of a row: its address, path and cells.
DownloadJob download_job(const DownloadEntry& row, bool use_ffmpeg, std::function<void()> repaint);

// Runs to the end on the calling thread; the final state goes into the job's cells.
void run_download(DownloadJob job);

// "Could not write the file (is the disk full?): {}"
std::string write_error_text(int errno_value);

// A Content-Length value: trimmed, digits with at most one leading "+", no overflow.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// Time between two repaint requests of a copying download, and the FFmpeg poll step.
inline constexpr auto kDownloadRepaintPace = std::chrono::milliseconds(400);
inline constexpr auto kFfmpegPollStep = std::chrono::milliseconds(500);

}  // namespace morvane
