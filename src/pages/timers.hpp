#pragma once
// The Timers page: the New timer form and the timer lists; it acts itself under the shared lock.
#include "app/app.hpp"

namespace morvane {

void timers_page(float available_height, App& app);

}  // namespace morvane
