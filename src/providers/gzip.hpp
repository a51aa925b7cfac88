#pragma once
// gzip unpacking judged by content: every member in turn, each checked against its own CRC-32
// and length. Whole, or piece by piece on a thread of its own so the unpacked text never has to
// be held whole. ISA-L inflates as the stream goes; libdeflate, whole, decides whatever it fails.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace morvane {

// At least 3 bytes starting with 1F 8B.
bool is_gzip_content(std::string_view bytes);

// Unpacks all members, their contents joined. Damaged or cut-off data, a checksum or length
// mismatch, bytes after a member that do not start another one, or content longer than
// max_bytes give the decompressor's description as the error. The text is held once, at its
// size; content past max_bytes is refused with at most that much of it held.
Result<std::string> gunzip(std::string_view bytes, std::uint64_t max_bytes);

// The same content handed out in pieces while a thread of its own unpacks ahead. The packed bytes
// must outlive the stream.
class GunzipStream {
public:
    GunzipStream(std::string_view packed, std::uint64_t max_bytes);
    ~GunzipStream();  // stops the thread
    GunzipStream(const GunzipStream&) = delete;
    GunzipStream& operator=(const GunzipStream&) = delete;

    // Fills at most room bytes at into; 0 at the end of the content or after a failure.
    std::size_t read(char* into, std::size_t room);
    // Unpacks (and drops) what was not read yet, then tells whether the whole stream unpacked. On
    // a failure, gunzip of the same bytes has the last word: it takes a few malformed streams this
    // one refuses. Content past max_bytes is refused as soon as a thread that only counts gets
    // there, ahead of the reader: reads then give 0.
    Status finish();
    // Whether the content was refused for passing max_bytes (final after finish), which gunzip
    // would only confirm.
    bool over_limit() const;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace morvane
