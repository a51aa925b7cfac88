#pragma once
// The data folder and the one save rule and one load rule of the four data files.
//
//   Status save_settings(const Settings& s) {
//       return save_data_file("settings.json", json::to_json(s, json::Form::Indented));
//   }
//   Settings load_settings() {
//       return load_data_file("settings.json", default_settings()).value_or(default_settings());
//   }
#include <filesystem>
#include <optional>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"
#include "model/json_read.hpp"

namespace morvane {

// MORVANE_DATA_DIR exactly as set (an empty value means the current folder, bare file names),
// else the local application-data folder joined with "Morvane", else "./Morvane". Worked out anew
// at every call; touches no file.
std::filesystem::path data_dir();

// The save rule: creates the data folder, writes text to "{file_name}.tmp" (readable by the user
// alone), flushes it to disk and renames it over the real file. The error text is the underlying system error's. When the
// existing file failed to load earlier in this run, its bytes are first kept as
// "{file_name}.unreadable" next to it, so a save never silently destroys what could not be read.
Status save_data_file(std::string_view file_name, std::string_view text);

// The first half of the load rule: the whole file, padded for the parser, or nothing when it is
// missing or cannot be read.
std::optional<simdjson::padded_string> read_data_file(std::string_view file_name);

// Remembers that file_name exists but did not load (see save_data_file).
void note_unreadable_data_file(std::string_view file_name);

// The load rule: the record read whole from the file (starting from initial, so missing keys keep
// their values there), or nothing when the file is missing or unreadable in any way. Silent; it
// creates and writes nothing.
// The parser given is reused (see json::Parser), so loads made one after another share its buffers.
template <class T>
std::optional<T> load_data_file(json::Parser& parser, std::string_view file_name, T initial = T{}) {
    std::optional<simdjson::padded_string> text = read_data_file(file_name);
    if (!text) return std::nullopt;
    std::optional<T> record = json::parse_json<T>(parser, simdjson::padded_string_view(*text), std::move(initial));
    if (!record) note_unreadable_data_file(file_name);
    return record;
}

template <class T>
std::optional<T> load_data_file(std::string_view file_name, T initial = T{}) {
    json::Parser parser;
    return load_data_file<T>(parser, file_name, std::move(initial));
}

}  // namespace morvane
