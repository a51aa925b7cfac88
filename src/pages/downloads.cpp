#include "pages/downloads.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void downloads_toolbar(const std::string&, std::vector<DownloadEntry>&) {}

void downloads_list(std::vector<DownloadEntry>&, std::optional<std::uint64_t>&, std::optional<PlayRequest>&, std::optional<std::uint64_t>&) {}

}  // namespace morvane
