#include "pages/series.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void series_page(float, const std::vector<DownloadEntry>&, const Library&, CategoryFilter&, std::string&, std::optional<std::uint64_t>&, const std::map<std::uint64_t, std::vector<Episode>>&, const std::string&, std::optional<Series>&, std::optional<Favorite>&, std::optional<DownloadRequest>&, std::optional<PlayRequest>&) {}

}  // namespace morvane
