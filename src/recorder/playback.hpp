#pragma once
// Playback in an external media player.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recorder/recorder_shared.hpp"

namespace morvane {

struct PlayRequest {
    std::string stream_url;
    std::string title;
};

// Starts the player chosen in the settings (or VLC) with the address, without waiting, and
// returns the status text. Locks RecorderShared only to copy the player path.
std::string play_stream(RecorderShared& shared, const std::string& stream_url, const std::string& title);

// VLC: "vlc" on PATH, then VideoLAN/VLC/vlc.exe under ProgramFiles, ProgramFiles(x86),
// ProgramW6432.
std::optional<std::filesystem::path> find_vlc();

// The player's arguments: the two VLC options when its file name holds "vlc", then the address.
std::vector<std::string> player_arguments(const std::filesystem::path& player, const std::string& stream_url,
                                          const std::string& title);

}  // namespace morvane
