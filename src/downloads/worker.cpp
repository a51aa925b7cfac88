#include "downloads/worker.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <thread>
#include <vector>

#include "common/address_mask.hpp"
#include "common/unicode.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "providers/http.hpp"
#include "recorder/ffmpeg.hpp"

namespace morvane {

namespace fs = std::filesystem;

std::string write_error_text(int errno_value) {
    return "Could not write the file (is the disk full?): " + os_error_text(errno_value);
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    std::string_view v = trim(value);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() < '0' || v.front() > '9') return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

namespace {

struct Outcome {
    enum class Kind { Success, Cancelled, Failed };
    Kind kind = Kind::Success;
    std::string message;

    static Outcome success() { return {}; }
    static Outcome cancelled() { return {Kind::Cancelled, {}}; }
    static Outcome failed(std::string text) { return {Kind::Failed, std::move(text)}; }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kReadBuffer = 256 * 1024;
constexpr std::size_t kWriteBuffer = 8 * 1024;

std::uint64_t size_or_zero(const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// The partial file of a copying download, with its one 256 KiB read buffer, the row's progress
// counter and the repaint pace. libcurl hands the body over in pieces far smaller than a read,
// so they are gathered in the buffer and leave it a whole buffer at a time.
class PartialFile {
public:
    explicit PartialFile(DownloadJob& job) : job_(job), path_(partial_path(job.dest)), buffer_(kReadBuffer) {}

    // Creates the file (emptying one that is there) behind an 8 KiB buffered writer.
    std::optional<Outcome> create() {
        file_.reset(std::fopen(path_.c_str(), "wb"));
        if (!file_) return Outcome::failed("Could not create the file: " + os_error_text(errno));
        std::setvbuf(file_.get(), nullptr, _IOFBF, kWriteBuffer);
        last_repaint_ = DownloadClock::now();
        return std::nullopt;
    }

    // Where the next bytes of the source go.
    char* space() { return buffer_.data() + used_; }
    std::size_t space_left() const { return buffer_.size() - used_; }

    // n bytes were placed at space(): counted, and written out once the buffer is full.
    std::optional<Outcome> received(std::size_t n) {
        used_ += n;
        if (used_ == buffer_.size()) {
            if (auto failed = write_out()) return failed;
        }
        job_.done_bytes->fetch_add(n);
        const auto now = DownloadClock::now();
        if (now > last_repaint_ && now - last_repaint_ > kDownloadRepaintPace) {
            last_repaint_ = DownloadClock::now();
            if (job_.repaint) job_.repaint();
        }
        return std::nullopt;
    }

    std::optional<Outcome> received(std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t n = std::min(piece.size(), space_left());
            std::memcpy(space(), piece.data(), n);
            piece.remove_prefix(n);
            if (auto failed = received(n)) return failed;
        }
        return std::nullopt;
    }

    // The end of the source: the last bytes go out; an empty copy is a failure.
    Outcome finish() {
        if (auto failed = write_out()) return *failed;
        if (std::fflush(file_.get()) != 0) return Outcome::failed("Could not write the file: " + os_error_text(errno));
        if (job_.done_bytes->load() == 0) return Outcome::failed("The server sent an empty file.");
        return Outcome::success();
    }

    // Closes the file; on success gives it the final name, otherwise removes it.
    Outcome settle(Outcome outcome) {
        file_.reset();
        std::error_code ec;
        if (outcome.kind == Outcome::Kind::Success) {
            fs::rename(path_, job_.dest, ec);
            if (ec) return Outcome::failed("Could not finish the file: " + error_code_text(ec));
            return outcome;
        }
        fs::remove(path_, ec);
        return outcome;
    }

private:
    std::optional<Outcome> write_out() {
        const std::size_t n = std::exchange(used_, 0);
        if (n > 0 && std::fwrite(buffer_.data(), 1, n, file_.get()) != n) return Outcome::failed(write_error_text(errno));
        return std::nullopt;
    }

    DownloadJob& job_;
    fs::path path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    File file_;
    DownloadClock::time_point last_repaint_{};
};

// The number made of the digits that open a header value (after blanks and one "+"), as a
// lenient reader takes it; nothing when there is none or it overflows.
std::optional<std::uint64_t> leading_digits(std::string_view value) {
    std::string_view v = trim(value);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end == v.data()) return std::nullopt;
    return n;
}

Outcome copy_http(DownloadJob& job, PartialFile& part) {
    HttpRequest request;
    request.url = job.url;
    request.connect_seconds = 20;
    request.total_seconds = 0;
    // A read that brings nothing for 120 seconds ends the transfer.
    request.low_speed_seconds = 120;
    request.low_speed_bytes = 1;
    // Also asked while nothing arrives, so a cancel ends a stalled transfer at once.
    request.keep_going = [&job] { return !job.cancel->load(); };

    bool head_seen = false;
    std::optional<std::string> length_header;
    std::optional<std::uint64_t> expected;
    std::optional<Outcome> stopped;
    auto on_head = [&](const HttpResponse& head) {
        head_seen = true;
        length_header = head.header("Content-Length");
        if (length_header) expected = parse_content_length(*length_header);
        if (expected) job.total_bytes->store(*expected);
        stopped = part.create();
        return !stopped;
    };
    auto on_body = [&](std::string_view piece) {
        if (job.cancel->load()) stopped = Outcome::cancelled();
        else stopped = part.received(piece);
        return !stopped;
    };
    auto answer = http_get_streamed(request, on_body, on_head);
    if (!answer) {
        return Outcome::failed((head_seen ? "The download stopped: " : "The server refused the download: ") +
                               answer.error());
    }
    if (stopped) return *stopped;
    if (answer->cancelled) return Outcome::cancelled();
    Outcome end = part.finish();
    const std::uint64_t done = job.done_bytes->load();
    // A body cut short of its announced length is not a finished film.
    if (end.kind != Outcome::Kind::Success) return end;
    if (expected && done < *expected) {
        return Outcome::failed("The download stopped: the server sent " + std::to_string(done) + " of " +
                               std::to_string(*expected) + " bytes");
    }
    // libcurl reads the leading digits of a length such as "12a" and stops there, so a body that
    // ended exactly at them may have been cut: not a finished film.
    if (!expected && length_header && leading_digits(*length_header) == done)
        return Outcome::failed("The download stopped: the server sent a length that could not be read");
    return end;
}

Outcome copy_local(DownloadJob& job, PartialFile& part) {
    std::error_code ec;
    if (fs::is_directory(job.url, ec)) return Outcome::failed("Could not open " + job.url + ": " + os_error_text(EISDIR));
    File source(std::fopen(job.url.c_str(), "rb"));
    if (!source) return Outcome::failed("Could not open " + job.url + ": " + os_error_text(errno));
    if (auto size = fs::file_size(job.url, ec); !ec) job.total_bytes->store(size);
    if (auto failed = part.create()) return *failed;

    for (;;) {
        if (job.cancel->load()) return Outcome::cancelled();
        const std::size_t n = std::fread(part.space(), 1, part.space_left(), source.get());
        if (n < part.space_left() && std::ferror(source.get()))
            return Outcome::failed("The download stopped: " + os_error_text(errno));
        if (n == 0) return part.finish();
        if (auto failed = part.received(n)) return *failed;
    }
}

// Removes FFmpeg's unfinished output and empties the slot. Slot lock held, child ended.
void drop_ffmpeg_output(DownloadJob& job) {
    std::error_code ec;
    fs::remove(job.dest, ec);
    job.ffmpeg->process.reset();
}

Outcome save_with_ffmpeg(DownloadJob& job) {
    auto ffmpeg = find_ffmpeg();
    if (!ffmpeg) return Outcome::failed("FFmpeg is needed for this kind of download and could not be found.");
    auto started = Process::start(*ffmpeg, ffmpeg_download_arguments(job.url, job.dest),
                                  StdStreams{StdStream::Null, StdStream::Null, StdStream::Null});
    if (!started) return Outcome::failed("FFmpeg could not be started: " + started.error());
    auto& slot = *job.ffmpeg;
    {
        std::lock_guard lock(slot.mutex);
        slot.process = std::move(started.value());
    }
    for (;;) {
        {
            std::lock_guard lock(slot.mutex);
            // An empty slot: cancel_all_downloads has stopped it and removed the output.
            if (!slot.process) return Outcome::cancelled();
            if (job.cancel->load()) {
                (void)slot.process->kill();
                drop_ffmpeg_output(job);
                return Outcome::cancelled();
            }
            if (auto code = slot.process->try_wait()) {
                const std::uint64_t size = size_or_zero(job.dest);
                job.done_bytes->store(size);
                if (*code == 0 && size > 0) {
                    slot.process.reset();
                    return Outcome::success();
                }
                // A partial file under the final name would pass for a finished film.
                drop_ffmpeg_output(job);
                return Outcome::failed("FFmpeg could not save this video.");
            }
        }
        job.done_bytes->store(size_or_zero(job.dest));
        std::this_thread::sleep_for(kFfmpegPollStep);
    }
}

Outcome transfer(DownloadJob& job) {
    if (job.use_ffmpeg) {
        Outcome outcome = save_with_ffmpeg(job);
        // The ".part" file only held the name while FFmpeg wrote the final one.
        std::error_code ec;
        fs::remove(partial_path(job.dest), ec);
        return outcome;
    }
    PartialFile part(job);
    const bool http = job.url.starts_with("http://") || job.url.starts_with("https://");
    return part.settle(http ? copy_http(job, part) : copy_local(job, part));
}

}  // namespace

DownloadJob download_job(const DownloadEntry& row, bool use_ffmpeg, std::function<void()> repaint) {
    return DownloadJob{row.url,         row.path,   row.done_bytes,     row.cancel,  row.total_bytes,
                       row.finished_at, row.status, std::move(repaint), use_ffmpeg, row.ffmpeg};
}

void run_download(DownloadJob job) {
    if (!job.ffmpeg) job.ffmpeg = std::make_shared<DownloadProcessSlot>();
    const Outcome outcome = transfer(job);
    {
        std::lock_guard lock(job.finished_at->mutex);
        job.finished_at->value = DownloadClock::now();
    }
    {
        std::lock_guard lock(job.status->mutex);
        if (outcome.kind == Outcome::Kind::Success) job.status->value.state = DownloadStatus::Done{};
        else if (job.cancel->load()) job.status->value.state = DownloadStatus::Cancelled{};
        // The row shows the text: an address in it (the download's own, one the server named) keeps
        // only its scheme and host, whatever form of account it carried.
        else job.status->value.state = DownloadStatus::Failed{address_origins_in(outcome.message, job.url)};
    }
    if (job.repaint) job.repaint();
}

}  // namespace morvane
