/*
 * Works out the user's folders from environment variables and falls back to fixed places under
 * HOME. A variable that is unset, empty or relative counts as absent, so such a setting falls
 * through to the default. The videos folder takes a longer way: the config folder is found first,
 * user-dirs.dirs in it is read line by line, and the matching value is parsed. Nothing is cached,
 * so a changed environment shows in the next call.
 */
#include "platform/folders.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace morvane {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;  // XDG says relative values are to be ignored
    return p;
}

std::optional<std::filesystem::path> home_dir() { return absolute_env("HOME"); }

// One value of user-dirs.dirs: "$HOME/yyy" or "/absolute/path" between double quotes, with
// backslash escapes. Anything else gives nothing.
std::optional<std::filesystem::path> parse_user_dir_value(std::string_view value,
                                                          const std::filesystem::path& home) {
    if (value.size() < 2 || value.front() != '"') return std::nullopt;
    std::string text;
    bool closed = false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the value.
        if (c == '\\' && i + 1 < value.size()) {
            text += value[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            text += c;
        }
    }
    // Text after the closing quote is ignored, but a value without one is refused.
    if (!closed) return std::nullopt;
    std::filesystem::path result;
    if (text.starts_with("$HOME")) {
        std::string_view rest = std::string_view(text).substr(5);
        // Only a whole "$HOME" counts: with a home of /home/u, "$HOME/Clips" gives /home/u/Clips,
        // while "$HOMES/Clips" gives nothing.
        if (!rest.empty() && rest.front() != '/') return std::nullopt;
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        // "$HOME" alone is xdg-user-dirs' way of saying the folder is switched off.
        if (rest.empty()) return std::nullopt;
        // The leading slashes had to go: joining with an absolute right side would drop home and
        // keep only that side.
        result = home / std::filesystem::path(rest);
    } else if (!text.empty() && text.front() == '/') {
        result = text;
    } else {
        return std::nullopt;
    }
    return result;
}

std::optional<std::filesystem::path> user_dirs_entry(std::string_view key) {
    auto config = user_config_dir();
    auto home = home_dir();
    if (!config || !home) return std::nullopt;
    std::ifstream in(*config / "user-dirs.dirs");
    if (!in) return std::nullopt;
    std::optional<std::filesystem::path> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.empty() || l.front() == '#') continue;
        auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view k = l.substr(0, eq);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.remove_suffix(1);
        if (k != key) continue;
        std::string_view v = l.substr(eq + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        found = parse_user_dir_value(v, *home);  // the last line for a key wins, as in a shell
    }
    return found;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_dir() {
    if (auto p = absolute_env("XDG_DATA_HOME")) return p;
    if (auto home = home_dir()) return *home / ".local" / "share";
    return std::nullopt;
}

std::optional<std::filesystem::path> user_config_dir() {
    if (auto p = absolute_env("XDG_CONFIG_HOME")) return p;
    if (auto home = home_dir()) return *home / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> videos_dir() {
    // A missing file, a missing key and a value that could not be used all end in the default
    // below.
    if (auto p = user_dirs_entry("XDG_VIDEOS_DIR")) return p;
    if (auto home = home_dir()) return *home / "Videos";
    return std::nullopt;
}

std::filesystem::path program_dir() {
    std::error_code ec;
    // The error_code form reports a failed read without throwing, which lets the caller get an
    // empty path.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace morvane
