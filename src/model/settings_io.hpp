#pragma once
// settings.json: the user's settings, indented, the seven keys in declaration order.
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"
#include "model/settings.hpp"

namespace morvane {

// The defaults; the folders are the Videos folder (the current folder when there is none) joined
// with "Morvane Recordings" and "Morvane Downloads". Works the folder out on every call, creates
// nothing, locks nothing.
Settings default_settings();

// settings.json with each missing key at its default; the defaults when the file is missing or
// unreadable.
// The parser is reused (see load_library).
Settings load_settings();
Settings load_settings(simdjson::ondemand::parser& parser);

// Writes settings.json by the data-file save rule, values exactly as given. Locks nothing: the
// Settings page's save replaces the live copy itself after a success.
Status save_settings(const Settings& settings);

// The document itself: the indented text, and the reader (nothing when the text is unreadable).
std::string settings_to_json(const Settings& settings);
std::optional<Settings> settings_from_json(std::string_view text);

}  // namespace morvane
