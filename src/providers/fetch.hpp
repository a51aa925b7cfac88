#pragma once
// Where playlists and guides enter the program: an http(s) address or a local file, unpacked
// when its content is gzip.
#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "model/guide.hpp"

namespace morvane {

// The most a fetched body, a read file or unpacked content may hold. Passing it is an error,
// never a silent cut that would import a partial playlist or guide.
inline constexpr std::uint64_t kSourceByteLimit = 1'500'000'000;

// source: an address (starting with http:// or https:// in any letter case) or a file path,
// surrounding white space allowed. seconds: the limit for the whole HTTP transfer.
// Errors: "Download failed: {}", "Could not read {}: {}", "Could not unpack the .gz file: {}".
Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds = 300);

// The same with the size limit chosen by the caller (tests).
Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes);

// fetch_source and parse_xmltv in one, with the errors of both. A gzip guide is unpacked on a
// thread of its own while the reader takes it in, so its unpacked text is never held whole; one
// that passes max_bytes is refused as soon as a counting thread ahead of the reader finds it.
Result<Guide> fetch_guide(const std::string& source, std::uint64_t seconds = 300,
                          std::uint64_t max_bytes = kSourceByteLimit);

}  // namespace morvane
