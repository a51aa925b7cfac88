#pragma once
// guide.json: the programme guide, compact, its two maps in whatever order they hold.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "model/guide.hpp"

namespace morvane {

// Writes guide.json by the data-file save rule; the error text is the save rule's, unchanged.
// UI thread.
Status save_guide(const Guide& guide);

// The stored guide, or the empty guide when guide.json is missing or unreadable. Writes nothing.
Guide load_guide();

// The document itself: the compact text, and the reader (nothing when the text is unreadable).
std::string guide_to_json(const Guide& guide);
std::optional<Guide> guide_from_json(std::string_view text);

}  // namespace morvane
