/*
 * Locates the data folder, saves files there through a temporary neighbour and loads them padded
 * for simdjson. Loading and saving are linked by a set of marked paths: a failed load marks the
 * file, and the next save takes the mark and copies the old bytes aside before replacing them. The
 * marks live in memory only, so a save in a later run knows nothing of them unless the load fails
 * again.
 */
#include "model/data_files.hpp"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"

namespace morvane {
namespace {

// Paths of files that exist but did not load in this run. The scheduler thread saves timers.json
// while the UI thread saves the others, hence the lock.
std::mutex unreadable_mutex;
// Keys are normalised path strings; marking and taking must build them the same way, or a mark
// would not be found.
std::set<std::string> unreadable_files;

std::filesystem::path file_path(std::string_view file_name) { return data_dir() / std::filesystem::path(file_name); }

std::string with_suffix(const std::filesystem::path& p, std::string_view suffix) {
    return p.string() + std::string(suffix);
}

// Tests and clears the mark under one lock, so of two saves only one gets it. The lock is released
// on return, which lets save_data_file mark the file again without locking the mutex twice.
bool take_unreadable(const std::filesystem::path& p) {
    std::lock_guard lock(unreadable_mutex);
    return unreadable_files.erase(p.lexically_normal().string()) > 0;
}

}  // namespace

std::filesystem::path data_dir() {
    if (const char* v = std::getenv("MORVANE_DATA_DIR")) return std::filesystem::path(v);
    if (auto local = local_app_data_dir()) return *local / "Morvane";
    return std::filesystem::path(".") / "Morvane";
}

Status save_data_file(std::string_view file_name, std::string_view text) {
    std::filesystem::path dir = data_dir();
    // An empty path names no folder to create.
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return make_error(error_code_text(ec));
    }
    std::filesystem::path real = dir / std::filesystem::path(file_name);
    std::filesystem::path tmp = with_suffix(real, ".tmp");
    // Private: the stream addresses of Xtream Codes accounts carry the user name and password.
    if (auto st = write_file_synced(tmp, text, /*private_file=*/true); !st) return st;
    // Reached only once the new text is written, so a failed write leaves the mark in place for
    // the next save.
    if (take_unreadable(real)) {
        std::error_code ec;
        if (std::filesystem::exists(real, ec)) {
            if (auto st = keep_copy(real, with_suffix(real, ".unreadable")); !st) {
                note_unreadable_data_file(file_name);  // try again at the next save
                return st;
            }
        }
    }
    return replace_file(tmp, real);
}

std::optional<simdjson::padded_string> read_data_file(std::string_view file_name) {
    std::filesystem::path p = file_path(file_name);
    std::error_code ec;
    auto status = std::filesystem::status(p, ec);
    // A missing file gets no mark, since a later save would have nothing to keep.
    if (ec || !std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_regular_file(status)) {
        note_unreadable_data_file(file_name);
        return std::nullopt;
    }
    simdjson::padded_string text;
    if (simdjson::padded_string::load(p.string()).get(text) != simdjson::SUCCESS) {
        note_unreadable_data_file(file_name);
        return std::nullopt;
    }
    return text;
}

void note_unreadable_data_file(std::string_view file_name) {
    std::lock_guard lock(unreadable_mutex);
    unreadable_files.insert(file_path(file_name).lexically_normal().string());
}

}  // namespace morvane
