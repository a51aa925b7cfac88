/*
 * Turns a request into a list row and a detached worker, and stops the workers at exit. Starting
 * reads the folder setting, refuses an address that is already running, reserves a free name by
 * creating its partial file, then hands the worker a job built from the row. Row and worker
 * afterwards meet only in shared cells, which the status and finish-time readers copy under each
 * cell's mutex. Cancelling works through the same cells: a flag, and the slot holding the FFmpeg
 * child.
 */
#include "downloads/download.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "downloads/worker.hpp"
#include "model/settings_io.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "recorder/ffmpeg.hpp"
#include "recorder/recorder_shared.hpp"

namespace morvane {

namespace fs = std::filesystem;

DownloadStatus download_status(const DownloadEntry& entry) {
    // A row without a status cell reads as Running, the variant's first alternative.
    if (!entry.status) return {};
    std::lock_guard lock(entry.status->mutex);
    return entry.status->value;
}

std::optional<DownloadClock::time_point> download_finished_at(const DownloadEntry& entry) {
    if (!entry.finished_at) return std::nullopt;
    std::lock_guard lock(entry.finished_at->mutex);
    return entry.finished_at->value;
}

DownloadEntry new_download_entry(std::uint64_t id, std::string title, std::string url, fs::path path) {
    DownloadEntry entry;
    entry.title = std::move(title);
    entry.url = std::move(url);
    entry.path = std::move(path);
    entry.total_bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    entry.done_bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    entry.status = std::make_shared<DownloadStatusCell>();
    entry.cancel = std::make_shared<std::atomic<bool>>(false);
    entry.finished_at = std::make_shared<DownloadFinishCell>();
    entry.ffmpeg = std::make_shared<DownloadProcessSlot>();
    entry.id = id;
    entry.started = DownloadClock::now();
    return entry;
}

fs::path partial_path(const fs::path& dest) { return fs::path(dest.string() + ".part"); }

// For "a/b/Film.MKV?x=1.2" the query goes first, so its dot cannot be taken for the extension; the
// last segment "Film.MKV" then gives "mkv".
DownloadKind download_kind(std::string_view url) {
    std::string_view s = url.substr(0, url.find_first_of("?#"));
    if (auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
    auto dot = s.rfind('.');
    if (dot == std::string_view::npos) return {"mp4", false};
    std::string_view ext = s.substr(dot + 1);
    if (ext.empty() || ext.size() > 5) return {"mp4", false};
    std::string lower;
    for (char c : ext) {
        const char l = ascii_lower(c);
        if (!(l >= '0' && l <= '9') && !(l >= 'a' && l <= 'z')) return {"mp4", false};
        lower += l;
    }
    if (lower == "m3u8") return {"mp4", true};
    return {lower, false};
}

std::string download_base_name(std::string_view title) {
    std::string name = shorten_file_stem(sanitize_file_name(title));
    return name.empty() ? std::string("Download") : name;
}

namespace {

// An entry that cannot be examined counts as absent: creating the partial file then decides.
bool has_entry(const fs::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as an entry and its
    // name is passed over.
    auto st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

}  // namespace

DownloadTarget reserve_download_path(const fs::path& folder, std::string_view name, std::string_view extension) {
    const std::string stem(name), ext(extension);
    // With "Film" and "mp4" the tries are "Film.mp4", "Film (2).mp4", "Film (3).mp4" and so on.
    for (std::uint64_t n = 1;; ++n) {
        fs::path candidate = folder / (n == 1 ? stem + "." + ext : stem + " (" + std::to_string(n) + ")." + ext);
        if (has_entry(candidate)) continue;
        // "x": exclusive, so a second download of the same title moves on to the next number.
        if (std::FILE* f = std::fopen(partial_path(candidate).c_str(), "wbx")) {
            std::fclose(f);
            // A download of the same name may have renamed its partial file into place between
            // the two looks; ours would later replace that film.
            if (!has_entry(candidate)) return {candidate, true};
            std::error_code ec;
            fs::remove(partial_path(candidate), ec);
            continue;
        }
        // EEXIST means the partial name is taken, so the next number may be free. Other errors,
        // such as a folder without write permission, would probably recur for each number and keep
        // the loop going, so the name is returned unreserved.
        if (errno == EEXIST) continue;
        return {candidate, false};
    }
}

DownloadStart start_download(std::vector<DownloadEntry>& downloads, std::uint64_t& next_download_id,
                             RecorderShared& shared, const DownloadRequest& request,
                             std::function<void()> repaint) {
    std::string folder_text;
    {
        // The lock covers only the copy of the setting; the file system work below runs without
        // it.
        std::lock_guard lock(shared.mutex);
        folder_text = shared.settings.download_folder;
    }
    if (is_blank(folder_text)) folder_text = default_settings().download_folder;

    std::string url = trim_copy(request.url);
    if (url.empty()) return {"This item has no address to download from.", true};
    // Only a running row blocks the request, so a finished, failed or cancelled address can be
    // downloaded again.
    for (const auto& d : downloads)
        if (d.url == url && download_status(d).running()) return {"This is already downloading.", true};

    const fs::path folder(folder_text);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return {"Could not create the download folder: " + error_code_text(ec), true};

    const DownloadKind kind = download_kind(url);
    const DownloadTarget target = reserve_download_path(folder, download_base_name(request.title), kind.extension);

    DownloadEntry entry = new_download_entry(++next_download_id, request.title, url, target.path);
    // The job gets its own references to the row's cells, so progress and status written by the
    // worker show up in the row.
    DownloadJob job = download_job(entry, kind.use_ffmpeg, std::move(repaint));
    try {
        // The worker may even finish before the row is appended below; its result waits in the
        // shared cells. Appending only after the thread has started means a failed start leaves no
        // row that stays Running.
        std::thread(run_download, std::move(job)).detach();
    } catch (const std::exception& e) {
        // The id stays used; no row is added.
        if (target.reserved) fs::remove(partial_path(target.path), ec);
        return {std::string("The download could not be started: ") + e.what(), true};
    }
    downloads.push_back(std::move(entry));
    return {"Downloading " + request.title + " to " + target.path.string(), false};
}

void cancel_all_downloads(std::vector<DownloadEntry>& downloads) {
    // Flags are set before any child is touched, so copying workers, which have no child, can
    // already wind down while the FFmpeg children are being stopped.
    for (auto& d : downloads)
        if (d.cancel) d.cancel->store(true);
    // Ask every running FFmpeg child to stop first, so that they end together, then wait for
    // each. A child that had already ended by itself is left to its worker to judge.
    std::vector<std::size_t> stopped;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        auto& slot = downloads[i].ffmpeg;
        if (!slot) continue;
        std::lock_guard lock(slot->mutex);
        // try_wait gives an exit code once the child has ended, so only a child that is still
        // running and accepted the request is noted for the second pass.
        if (slot->process && !slot->process->try_wait() && slot->process->terminate()) stopped.push_back(i);
    }
    for (std::size_t i : stopped) {
        auto& d = downloads[i];
        std::lock_guard lock(d.ffmpeg->mutex);
        // The slot was unlocked between the passes, so the worker may have seen the flag, ended
        // the child and emptied the slot itself.
        if (!d.ffmpeg->process) continue;
        (void)d.ffmpeg->process->kill();
        // What it wrote is unfinished; the worker finds the slot empty and ends Cancelled.
        std::error_code ec;
        // FFmpeg writes straight to the final path while the partial file merely holds the name,
        // so both are removed. The slot lock is held throughout, so the worker cannot judge the
        // output halfway.
        fs::remove(d.path, ec);
        fs::remove(partial_path(d.path), ec);
        d.ffmpeg->process.reset();
    }
}

}  // namespace morvane
