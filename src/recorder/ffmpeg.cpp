/*
 * Finds an FFmpeg executable, makes titles fit for use as file names, reserves output files and
 * builds FFmpeg's argument lists. The search builds an ordered list of candidates and returns the
 * first that passes the executable check. Name cleaning and shortening work on text alone, while
 * reserving a name creates an empty file on disk. The functions share no mutable state, and the
 * argument builders start no process.
 */
#include "recorder/ffmpeg.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "common/unicode.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace morvane {

namespace fs = std::filesystem;

const char* const ffmpeg_not_found_text =
    "FFmpeg could not be found. Put ffmpeg.exe beside this program (or in an \"ffmpeg\" folder beside it) "
    "or add FFmpeg to PATH.";

std::vector<fs::path> ffmpeg_candidates(const fs::path& program_folder, const std::optional<std::string>& path_env) {
    std::vector<fs::path> out;
    if (!program_folder.empty()) {
        out.push_back(program_folder / "ffmpeg" / "ffmpeg.exe");
        out.push_back(program_folder / "ffmpeg.exe");
        out.push_back(program_folder / "ffmpeg" / "ffmpeg");
        out.push_back(program_folder / "ffmpeg");
    }
    if (path_env) {
        for (const auto& dir : split_search_path(*path_env)) {
            out.push_back(dir / "ffmpeg.exe");
            out.push_back(dir / "ffmpeg");
        }
    }
    return out;
}

std::optional<fs::path> find_ffmpeg() {
    std::optional<std::string> path_env;
    // With PATH unset the optional stays empty, so just the program folder's candidates are
    // probed.
    if (const char* p = std::getenv("PATH")) path_env = p;
    for (auto& c : ffmpeg_candidates(program_dir(), path_env))
        if (is_executable_file(c)) return c;
    return std::nullopt;
}

namespace {

// Takes a decoded code point, not a byte: UTF-8 continuation bytes 0x80 to 0x9F would otherwise
// pass for control characters.
bool is_forbidden(char32_t cp) {
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return true;
    switch (cp) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return false;
    }
}

// Whether the path's entry is there or cannot be examined (both count as taken).
bool entry_taken(const fs::path& p) {
    std::error_code ec;
    // Links are not followed, so a dangling link still counts as taken.
    auto st = fs::symlink_status(p, ec);
    if (ec) return ec != std::errc::no_such_file_or_directory;
    return st.type() != fs::file_type::not_found;
}

}  // namespace

// The result can be empty, as for "...", so a caller needs a fallback name.
std::string sanitize_file_name(std::string_view name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp;
        std::size_t len = next_code_point(name, i, cp);
        if (is_forbidden(cp)) cleaned += '_';
        else cleaned.append(name.substr(i, len));
        i += len;
    }
    std::string out(trim(cleaned));
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

std::string shorten_file_stem(std::string stem, std::size_t max_bytes) {
    // A stem that already fits is returned as it is, blanks and trailing dots included.
    if (stem.size() <= max_bytes) return stem;
    // stem[cut] is the first byte dropped. With a limit of 200 and a three-byte character at 199
    // to 201, the cut moves back to 199 and drops it whole.
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    stem.resize(cut);
    // Blanks and dots left at the cut go, in any mix ("News ... ").
    for (;;) {
        std::string out(trim(stem));
        while (!out.empty() && out.back() == '.') out.pop_back();
        // Each pass shortens the stem or ends the loop: "News ... " becomes "News ", then "News",
        // which the third pass returns.
        if (out == stem) return out;
        stem = std::move(out);
    }
}

Result<fs::path> unique_output_path(const fs::path& path) {
    const std::string name = path.filename().string();
    // The last dot splits the name, so "a.b.ts" is followed by "a.b (2).ts".
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Bounded, so that a folder whose entries cannot be examined at all cannot keep us here.
    constexpr int last_number = 100000;
    for (int n = 1; n <= last_number; ++n) {
        fs::path candidate = n == 1 ? path : path.parent_path() / (stem + " (" + std::to_string(n) + ")." + ext);
        if (entry_taken(candidate)) continue;
        // "x": create exclusively, so a name is never handed out twice.
        if (std::FILE* f = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(f);
            return candidate;
        }
        int err = errno;
        // Something else created the name after the check above, so the next number is tried;
        // other errors end the search.
        if (err == EEXIST) continue;
        return make_error(os_error_text(err));
    }
    return make_error("No free file name was found.");
}

namespace {

// A relative output path that starts with "-" would be read as an option.
std::string output_argument(const fs::path& output) {
    // "-x.ts" becomes "./-x.ts", the same file.
    std::string s = output.string();
    return !s.empty() && s.front() == '-' ? "./" + s : s;
}

}  // namespace

std::vector<std::string> ffmpeg_record_arguments(const std::string& stream_url, std::int64_t seconds,
                                                 const fs::path& output) {
    // -t stands after the input and so limits the output's length. -y overwrites without asking,
    // so a file already reserved under that name does not stop FFmpeg.
    return {"-hide_banner", "-loglevel", "warning", "-y", "-i", trim_copy(stream_url), "-t", std::to_string(seconds),
            "-map", "0", "-c", "copy", output_argument(output)};
}

// No -t here: the copy runs until the input ends.
std::vector<std::string> ffmpeg_download_arguments(const std::string& stream_url, const fs::path& output) {
    return {"-hide_banner", "-loglevel", "error", "-y", "-i", trim_copy(stream_url),
            "-map", "0", "-c", "copy", output_argument(output)};
}

}  // namespace morvane
