#include "pages/favorites.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void favorites_page(const std::vector<Favorite>&, std::optional<PlayRequest>&, std::optional<DownloadRequest>&, std::optional<std::size_t>&) {}

}  // namespace morvane
