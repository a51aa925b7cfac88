#pragma once
// Internal to the toolkit: where label_last_item records named items while a headless frame runs.
#include <string>
#include <vector>

#include "toolkit/headless.hpp"

namespace morvane::toolkit::detail {

struct NamedItem {
    std::string name;
    ItemRect rect;
};

// The list the current frame records into; null outside headless frames.
std::vector<NamedItem>*& named_items();

}  // namespace morvane::toolkit::detail
