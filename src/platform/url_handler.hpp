#pragma once
// The system's URL handler and file manager: xdg-open, started from an argument list (never a
// shell) without waiting.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace morvane {

// Opens a web address in the user's browser.
Status open_url(const std::string& address);

// Opens a folder in the user's file manager; a relative path is made absolute first.
Status open_folder(const std::filesystem::path& folder);

// The first executable file named `name` in the folders of PATH (empty entries mean the current
// folder); nothing when there is none.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace morvane
