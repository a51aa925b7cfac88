#pragma once
// The Downloads page: its toolbar and the download rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// "Folder: {}", open the folder, clear the finished rows; acts itself.
void downloads_toolbar(const std::string& folder_text, std::vector<DownloadEntry>& downloads);

// The rows, newest first; Cancel, Play and Remove fill the slots.
void downloads_list(std::vector<DownloadEntry>& downloads, std::optional<std::uint64_t>& download_cancel, std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal);

}  // namespace morvane
