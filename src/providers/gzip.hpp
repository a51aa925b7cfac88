#pragma once
// gzip unpacking of whole buffers, judged by content: every member in turn, each checked
// against its own CRC-32 and length.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace morvane {

// At least 3 bytes starting with 1F 8B.
bool is_gzip_content(std::string_view bytes);

// Unpacks all members, their contents joined. Damaged or cut-off data, a checksum or length
// mismatch, bytes after a member that do not start another one, or content longer than
// max_bytes give the decompressor's description as the error.
Result<std::string> gunzip(std::string_view bytes, std::uint64_t max_bytes);

}  // namespace morvane
