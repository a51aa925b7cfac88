#pragma once
// Small /bin/sh programs written by a test to stand in for FFmpeg, the player or the URL handler.
#include <filesystem>
#include <fstream>
#include <string>

namespace morvane::test {

// The text as one shell word, whatever it holds.
inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Writes a shell script of this body and makes it runnable.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
    namespace fs = std::filesystem;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Script lines that write the script's arguments, one a line, to `out`. The file appears whole
// (written aside, then moved), so a test waiting for it never reads half.
inline std::string list_arguments_to(const std::filesystem::path& out) {
    const std::string to = shell_quote(out.string()), aside = to + ".$$";
    return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + aside + "\n/bin/mv " + aside + " " + to + "\n";
}

}  // namespace morvane::test
