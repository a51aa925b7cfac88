#pragma once
// The system's URL handler and file manager: xdg-open, started from an argument list (never a
// shell) without waiting.
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace morvane {

// Opens a web address in the user's browser.
Status open_url(const std::string& address);

// Opens a folder in the user's file manager; a relative path is made absolute first.
Status open_folder(const std::filesystem::path& folder);

}  // namespace morvane
