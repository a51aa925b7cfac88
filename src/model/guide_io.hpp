#pragma once
// guide.json: the programme guide, compact, its two maps in whatever order they hold.
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"
#include "model/guide.hpp"

namespace morvane {

// Writes guide.json by the data-file save rule; the error text is the save rule's, unchanged.
// UI thread.
Status save_guide(const Guide& guide);

// The stored guide, or the empty guide when guide.json is missing or unreadable. Writes nothing.
// The parser is reused (see load_library).
Guide load_guide();
Guide load_guide(simdjson::ondemand::parser& parser);

// The document itself: the compact text, and the reader (nothing when the text is unreadable).
std::string guide_to_json(const Guide& guide);
std::optional<Guide> guide_from_json(std::string_view text);

}  // namespace morvane
