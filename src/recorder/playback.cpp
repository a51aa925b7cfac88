/*
 * Resolves an external player and launches it on a channel's address, turning each outcome into a
 * status text. play_stream rejects unusable addresses first, copies the configured path under the
 * lock, and only after releasing it touches the file system and spawns the process, so a slow disk
 * does not hold up the other thread. A setting that is blank or no longer names a file falls
 * through to find_vlc, and player_arguments is then built for whichever player was picked.
 */
#include "recorder/playback.hpp"

#include <cstdlib>
#include <system_error>

#include "common/unicode.hpp"
#include "platform/process.hpp"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool regular_file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<fs::path> find_vlc() {
    if (auto on_path = find_on_path("vlc")) return on_path;
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        if (const char* base = std::getenv(var)) {
            fs::path candidate = fs::path(base) / "VideoLAN" / "VLC" / "vlc.exe";
            if (regular_file_exists(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> player_arguments(const fs::path& player, const std::string& stream_url,
                                          const std::string& title) {
    std::vector<std::string> args;
    // Only the file name is tested, in lower case: "VLC.exe" gets the options, while
    // "vlc/other.exe" does not, since its folder is ignored.
    if (to_lower(player.filename().string()).find("vlc") != std::string::npos) {
        args.push_back("--network-caching=1500");
        args.push_back("--meta-title=" + title);
    }
    args.push_back(trim_copy(stream_url));
    return args;
}

std::string play_stream(RecorderShared& shared, const std::string& stream_url, const std::string& title) {
    const std::string address = trim_copy(stream_url);
    if (address.empty()) return "This channel has no stream URL.";
    // The player would read such an address as one of its options.
    if (address.front() == '-') return "Playback could not be started: the address begins with \"-\".";
    std::string chosen;
    {
        std::lock_guard lock(shared.mutex);
        chosen = shared.settings.external_player_path;
    }
    std::optional<fs::path> player;
    if (std::string trimmed = trim_copy(chosen); !trimmed.empty() && regular_file_exists(trimmed)) player = trimmed;
    else player = find_vlc();
    if (!player) return "No media player found. Install VLC, or choose a player in Settings.";
    if (auto started = spawn_detached(*player, player_arguments(*player, address, title)); !started)
        return "Playback could not be started: " + started.error();
    return "Opening " + title + "\u2026";
}

}  // namespace morvane
