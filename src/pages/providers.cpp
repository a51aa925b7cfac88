#include "pages/providers.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void providers_page(App&, bool, std::optional<PendingJob>&) {}

void provider_help_links(std::optional<std::string>&) {}

}  // namespace morvane
