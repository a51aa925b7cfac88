#pragma once
// Names the item just drawn for the headless driver, which finds items by their visible text:
// drawing code calls this after an item without one (a text box with a hidden label). Costs a
// branch when no headless driver is running.
#include <string_view>

namespace morvane::toolkit {

void label_last_item(std::string_view name);

}  // namespace morvane::toolkit
