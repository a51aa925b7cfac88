/*
 * Turns the settings into JSON and back, and keeps them in one data file. The field table ties
 * each JSON key to a member, and the same defaults are handed to both the text parser and the file
 * loader. Loading ends in those defaults when no settings can be had, so its callers get no sign
 * of failure.
 */
#include "model/settings_io.hpp"

#include <filesystem>

#include "common/unicode.hpp"
#include "model/data_files.hpp"
#include "model/json_read.hpp"
#include "model/json_write.hpp"
#include "platform/folders.hpp"

namespace morvane {

template <>
struct json::Record<Settings> {
    // A new member of Settings needs its own entry here. The specialization must stay above the
    // first use of the JSON functions with Settings.
    static constexpr auto fields = std::tuple{
        json::field("recording_folder", &Settings::recording_folder),
        json::field("default_duration_minutes", &Settings::default_duration_minutes),
        json::field("use_external_player", &Settings::use_external_player),
        json::field("external_player_path", &Settings::external_player_path),
        json::field("timer_pad_before", &Settings::timer_pad_before),
        json::field("timer_pad_after", &Settings::timer_pad_after),
        json::field("download_folder", &Settings::download_folder)};
};

namespace {

constexpr std::string_view kSettingsFile = "settings.json";
constexpr std::string_view kProductName = "Morvane";

std::string folder_text(const std::filesystem::path& base, std::string_view suffix) {
    std::string name(kProductName);
    name += ' ';
    name += suffix;
    // A path may hold bytes that are not UTF-8, which JSON text must be.
    return to_valid_utf8((base / name).string());
}

}  // namespace

Settings default_settings() {
    // Without a videos folder the paths become relative to the working directory.
    const std::filesystem::path videos = videos_dir().value_or(std::filesystem::path("."));
    Settings s;
    s.recording_folder = folder_text(videos, "Recordings");
    // These values repeat the initializers in Settings, so change both together.
    s.default_duration_minutes = 60;
    s.use_external_player = true;
    s.external_player_path.clear();
    s.timer_pad_before = 2;
    s.timer_pad_after = 5;
    s.download_folder = folder_text(videos, "Downloads");
    return s;
}

std::string settings_to_json(const Settings& settings) { return json::to_json(settings, json::Form::Indented); }

std::optional<Settings> settings_from_json(std::string_view text) {
    return json::parse_json_text<Settings>(text, default_settings());
}

Status save_settings(const Settings& settings) { return save_data_file(kSettingsFile, settings_to_json(settings)); }

Settings load_settings() {
    json::Parser parser;
    return load_settings(parser);
}

Settings load_settings(simdjson::ondemand::parser& parser) {
    Settings defaults = default_settings();
    // The move is only a cast until value_or runs, after the load has returned, so the loader
    // still sees intact defaults.
    return load_data_file<Settings>(parser, kSettingsFile, defaults).value_or(std::move(defaults));
}

}  // namespace morvane
