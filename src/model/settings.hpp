#pragma once
// The user's settings: the body of settings.json.
#include <cstdint>
#include <string>

namespace morvane {

struct Settings {
    std::string recording_folder;
    std::uint32_t default_duration_minutes = 60;
    bool use_external_player = true;
    std::string external_player_path;
    std::uint32_t timer_pad_before = 2;
    std::uint32_t timer_pad_after = 5;
    std::string download_folder;
    bool operator==(const Settings&) const = default;
};

}  // namespace morvane
