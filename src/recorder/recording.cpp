/*
 * Runs the FFmpeg processes that write streams to disk and keeps an ActiveRecording for each. A
 * start goes through checks, a reserved file, the process and a detached reader thread, and the
 * list entry is added only once all of these have succeeded. The reader shares ownership of the
 * LastErrorLine, so it may outlive the entry, and it touches nothing else of the shared state. A
 * single stop only marks and signals, leaving the entry for the scheduler to reap, whereas
 * stop_all_recordings empties the list itself.
 */
#include "recorder/recording.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/address_mask.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "model/settings_io.hpp"
#include "platform/os_error.hpp"
#include "recorder/ffmpeg.hpp"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Lines longer than this are cut to their last part: FFmpeg never writes such lines, and a
// stream of bytes without line breaks must not grow without bound.
constexpr std::size_t max_line = 64 * 1024;

// Leaves `line` empty in every case, so the caller can go on appending to it. A blank or invalid
// line keeps the earlier text in `tail`. Masking is done before the lock is taken, which is then
// held just for the move.
void take_line(std::string& line, LastErrorLine& tail, const std::string& stream_url) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that are not UTF-8 are passed over; the pipe is still drained, so FFmpeg never
    // writes into a closed pipe.
    if (!is_blank(line) && is_valid_utf8(line)) {
        std::string masked = address_origins_in(line, stream_url);
        std::lock_guard lock(tail.mutex);
        tail.text = std::move(masked);
    }
    line.clear();
}

}  // namespace

void read_ffmpeg_stderr(InputPipe pipe, std::shared_ptr<LastErrorLine> tail, std::string stream_url) {
    std::array<char, 8192> buffer;
    std::string line;
    for (;;) {
        auto got = pipe.read_some(buffer);
        // A read error is treated like the end of the stream: the loop ends and `finished` is
        // still set below.
        if (!got || *got == 0) break;
        std::string_view chunk(buffer.data(), *got);
        for (std::size_t pos = 0; pos < chunk.size();) {
            auto nl = chunk.find('\n', pos);
            if (nl == std::string_view::npos) {
                // An unfinished line is carried over to the next read: the chunks "ab" and "c\nd"
                // give the line "abc" and leave "d" pending.
                line.append(chunk.substr(pos));
                if (line.size() > max_line) line.erase(0, line.size() - max_line);
                break;
            }
            line.append(chunk.substr(pos, nl - pos));
            take_line(line, *tail, stream_url);
            pos = nl + 1;
        }
    }
    // The last line may come without a line break; it would be lost without this call.
    if (!line.empty()) take_line(line, *tail, stream_url);
    // Set after the last take_line, so a thread that sees `finished` as true also finds the final
    // text in place.
    std::lock_guard lock(tail->mutex);
    tail->finished = true;
}

Result<std::string> start_recording(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id,
                                     const std::string& channel_name, const std::string& stream_url,
                                     std::int64_t seconds, const std::string& title, const std::string& folder,
                                     std::optional<std::uint64_t> timer_id) {
    return start_recording_at(recordings, channel_id, channel_name, stream_url, seconds, title, folder, timer_id,
                              local_now());
}

Result<std::string> start_recording_at(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id,
                                        const std::string& channel_name, const std::string& stream_url,
                                        std::int64_t seconds, const std::string& title, const std::string& folder,
                                        std::optional<std::uint64_t> timer_id, LocalDateTime now) {
    if (is_blank(stream_url)) return make_error("This channel has no stream URL.");
    // A recording that is stopping but not yet reaped still counts, so the same channel can be
    // started again only after its entry is gone.
    for (const auto& r : recordings)
        if (r.channel_id == channel_id) return make_error("This channel is already being recorded.");
    if (seconds < 1) return make_error("The recording time has already passed.");
    auto ffmpeg = find_ffmpeg();
    if (!ffmpeg) return make_error(ffmpeg_not_found_text);

    fs::path out_folder = is_blank(folder) ? fs::path(default_settings().recording_folder) : fs::path(folder);
    std::error_code ec;
    fs::create_directories(out_folder, ec);
    if (ec) return make_error("Could not create the recording folder: " + error_code_text(ec));

    const std::string stamp = format_local(now, "%Y-%m-%d %H%M");
    const std::string stem = is_blank(title)
                                 ? stamp + " - " + sanitize_file_name(channel_name)
                                 : stamp + " - " + sanitize_file_name(channel_name) + " - " + sanitize_file_name(title);
    // The extension is added after shortening, so it cannot be cut off with the end of a long
    // title.
    const std::string name = shorten_file_stem(stem) + ".ts";
    auto path = unique_output_path(out_folder / name);
    if (!path) return make_error("Could not create the recording file: " + path.error());

    // unique_output_path has already put an empty file in place to hold the name. The failure
    // exits below must remove it, or it would stay behind as an empty recording.
    auto drop_reserved = [&] {
        std::error_code ignored;
        fs::remove(*path, ignored);
    };
    // Only the error output is piped, for the reader thread. With a null standard input, FFmpeg
    // cannot sit waiting for keyboard commands.
    auto process = Process::start(*ffmpeg, ffmpeg_record_arguments(stream_url, seconds, *path),
                                  StdStreams{StdStream::Null, StdStream::Null, StdStream::Pipe});
    if (!process) {
        drop_reserved();
        return make_error("FFmpeg could not be started: " + process.error());
    }
    auto tail = std::make_shared<LastErrorLine>();
    try {
        // std::thread throws when the system cannot create a thread. FFmpeg is already running by
        // then, so it is killed before its output file is removed.
        std::thread(read_ffmpeg_stderr, (*process)->take_stderr(), tail, stream_url).detach();
    } catch (const std::system_error& e) {
        (void)(*process)->kill();
        drop_reserved();
        return make_error(std::string("FFmpeg could not be started: ") + e.what());
    }

    ActiveRecording rec;
    rec.timer_id = timer_id;
    rec.process = std::move(*process);
    rec.channel_name = channel_name;
    rec.title = title;
    rec.path = path->string();
    rec.last_error = std::move(tail);
    rec.channel_id = channel_id;
    rec.start = now;
    rec.planned_end = now + std::chrono::seconds(seconds);
    recordings.push_back(std::move(rec));
    return path->string();
}

void stop_recording(ActiveRecording& recording) {
    // This flag makes the scheduler report a non-empty file as "Stopped early." instead of "Ended
    // early".
    recording.stopping = true;
    if (recording.process) (void)recording.process->terminate();
}

bool stop_channel_recording(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id) {
    for (auto& r : recordings) {
        if (r.channel_id == channel_id) {
            stop_recording(r);
            return true;
        }
    }
    return false;
}

void stop_all_recordings(std::vector<ActiveRecording>& recordings) {
    // Ask every process first, so their grace periods run side by side.
    for (auto& r : recordings) stop_recording(r);
    for (auto& r : recordings)
        if (r.process) (void)r.process->kill();
    // With the entries gone, no later pass can report an outcome for them; their timers keep the
    // status they had.
    recordings.clear();
}

}  // namespace morvane
