#pragma once
// The user's known folders, in their XDG form.
#include <filesystem>
#include <optional>

namespace morvane {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; nothing when neither is set.
std::optional<std::filesystem::path> local_app_data_dir();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; nothing when neither is set.
std::optional<std::filesystem::path> user_config_dir();

// XDG_VIDEOS_DIR from user-dirs.dirs in the user's config folder, else $HOME/Videos; nothing when
// neither can be had.
std::optional<std::filesystem::path> videos_dir();

// The folder holding the running program (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path program_dir();

}  // namespace morvane
