#pragma once
// FFmpeg discovery, its command lines, output file names and the masking of stream credentials.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address_mask.hpp"
#include "common/result.hpp"

namespace morvane {

// The first FFmpeg candidate that is an executable regular file: beside the program (in an
// "ffmpeg" folder first), then on PATH. Probes anew on every call; takes no lock.
std::optional<std::filesystem::path> find_ffmpeg();
// The candidates in search order, for the given program folder (empty: none) and PATH value.
std::vector<std::filesystem::path> ffmpeg_candidates(const std::filesystem::path& program_folder,
                                                     const std::optional<std::string>& path_env);

// The text shown when find_ffmpeg finds nothing.
extern const char* const ffmpeg_not_found_text;

// Control characters, '"' and * / : < > ? \ | become '_'; trimmed; trailing dots dropped.
std::string sanitize_file_name(std::string_view name);

// A file name stem cut to at most max_bytes (whole UTF-8 characters), then trimmed and without
// trailing dots, so that the stem with a counter, the extension and ".part" stays within the
// 255 bytes a file name may have.
inline constexpr std::size_t kMaxFileStemBytes = 200;
std::string shorten_file_stem(std::string stem, std::size_t max_bytes = kMaxFileStemBytes);

// The path itself when nothing is there, else the first free "{stem} ({n}).{ext}" sibling.
// The name is reserved by creating an empty file exclusively, so two starts in the same
// minute never share a file; a path whose state cannot be read counts as taken.
Result<std::filesystem::path> unique_output_path(const std::filesystem::path& path);

// Argument lists (without the program) for a recording and for an m3u8 download.
std::vector<std::string> ffmpeg_record_arguments(const std::string& stream_url, std::int64_t seconds,
                                                 const std::filesystem::path& output);
std::vector<std::string> ffmpeg_download_arguments(const std::string& stream_url,
                                                   const std::filesystem::path& output);


}  // namespace morvane
