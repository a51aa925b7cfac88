#include "pages/timers.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void timers_page(float, App&) {}

}  // namespace morvane
