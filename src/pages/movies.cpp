#include "pages/movies.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void movies_page(float, const std::vector<DownloadEntry>&, const Library&, CategoryFilter&, std::string&, std::optional<std::uint64_t>&, const std::string&, std::optional<PlayRequest>&, std::optional<DownloadRequest>&, std::optional<Favorite>&) {}

}  // namespace morvane
