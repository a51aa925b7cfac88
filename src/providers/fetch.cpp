#include "providers/fetch.hpp"

#include <algorithm>

#include "common/address_mask.hpp"
#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "platform/files.hpp"
#include "providers/gzip.hpp"
#include "providers/http.hpp"
#include "providers/xmltv.hpp"

namespace morvane {
namespace {

constexpr const char* kUnpackError = "Could not unpack the .gz file: ";

bool is_address(std::string_view trimmed) {
    // Lower-casing cannot turn anything but ASCII letters into the letters of these two prefixes.
    return starts_with_ascii_ci(trimmed, "http://") || starts_with_ascii_ci(trimmed, "https://");
}

std::string file_error(const std::string& trimmed, const std::string& error) {
    // A mistyped scheme ("htp://user:pass@…") lands here as a path: never show its account.
    return "Could not read " + mask_stream_address(trimmed) + ": " + error;
}

// The bytes as read from the address or the file, before any unpacking.
Result<std::string> read_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    const std::string trimmed(trim(source));
    if (is_address(trimmed)) {
        HttpRequest request;
        request.url = trimmed;
        request.total_seconds = seconds;
        request.connect_seconds = 30;
        request.max_redirects = 5;
        request.accept_gzip = true;
        request.max_body_bytes = max_bytes;
        auto response = http_get(request);
        if (!response) return make_error("Download failed: " + response.error());
        return std::move(response->body);
    }
    auto read = read_file(trimmed, max_bytes);
    if (!read) return make_error(file_error(trimmed, read.error()));
    return std::move(*read);
}

// A packed guide, unpacked on a thread of its own while the reader takes it in. failure: empty
// when the whole stream unpacked, even past where the reader stopped; over_limit: whether it
// failed for the size limit.
Result<Guide> read_packed_in_step(std::string_view packed, std::uint64_t max_bytes, std::string& failure,
                                  bool& over_limit) {
    GunzipStream stream(packed, max_bytes);
    Result<Guide> guide = parse_xmltv(XmlSource([&](char* into, std::size_t room) { return stream.read(into, room); }));
    if (const Status unpacked = stream.finish(); !unpacked) failure = unpacked.error();
    over_limit = stream.over_limit();
    return guide;
}

// When the stream fails, the whole unpacker decides, as before, with the partial guide let go
// first; content past the size limit is refused at once, as the whole unpacker would only
// confirm it.
Result<Guide> read_packed_guide(std::string_view packed, std::uint64_t max_bytes) {
    std::string failure;
    bool over_limit = false;
    Result<Guide> guide = read_packed_in_step(packed, max_bytes, failure, over_limit);
    if (failure.empty()) return guide;
    guide = make_error(kUnpackError + failure);
    if (over_limit) return guide;
    auto text = gunzip(packed, max_bytes);
    if (!text) return make_error(kUnpackError + text.error());
    return parse_xmltv(*text);
}

// A guide file: a packed one is read whole (it is small beside its text) and unpacked in step; a
// plain one goes to the reader a piece at a time, so neither text is ever held whole.
Result<Guide> read_guide_file(const std::string& trimmed, std::uint64_t max_bytes) {
    auto file = FileReader::open(trimmed, max_bytes);
    if (!file) return make_error(file_error(trimmed, file.error()));
    char head[3];
    std::size_t head_size = 0;
    while (head_size < sizeof head) {
        auto n = file->read(head + head_size, sizeof head - head_size);
        if (!n) return make_error(file_error(trimmed, n.error()));
        if (*n == 0) break;
        head_size += *n;
    }
    if (is_gzip_content(std::string_view(head, head_size))) {
        std::string packed(head, head_size);
        char buffer[1 << 16];
        for (;;) {
            auto n = file->read(buffer, sizeof buffer);
            if (!n) return make_error(file_error(trimmed, n.error()));
            if (*n == 0) break;
            packed.append(buffer, *n);
        }
        return read_packed_guide(packed, max_bytes);
    }
    std::size_t head_left = head_size;
    std::string read_error;
    Result<Guide> guide = parse_xmltv(XmlSource([&](char* into, std::size_t room) -> std::size_t {
        if (head_left > 0) {
            const std::size_t n = std::min(room, head_left);
            std::copy_n(head + (head_size - head_left), n, into);
            head_left -= n;
            return n;
        }
        if (!read_error.empty()) return 0;
        auto n = file->read(into, room);
        if (!n) {
            read_error = n.error();
            return 0;
        }
        return *n;
    }));
    // A read that failed part way fails the import, as reading the file whole would have. The
    // reader may have stopped early on broken markup: the rest is still read for that.
    if (read_error.empty()) {
        char rest[1 << 16];
        for (;;) {
            auto n = file->read(rest, sizeof rest);
            if (!n) {
                read_error = n.error();
                break;
            }
            if (*n == 0) break;
        }
    }
    if (!read_error.empty()) return make_error(file_error(trimmed, read_error));
    return guide;
}

}  // namespace

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds) {
    return fetch_source(source, seconds, kSourceByteLimit);
}

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    auto bytes = read_source(source, seconds, max_bytes);
    if (!bytes || !is_gzip_content(*bytes)) return bytes;
    auto unpacked = gunzip(*bytes, max_bytes);
    if (!unpacked) return make_error(kUnpackError + unpacked.error());
    return std::move(*unpacked);
}

Result<Guide> fetch_guide(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    const std::string trimmed(trim(source));
    if (!is_address(trimmed)) return read_guide_file(trimmed, max_bytes);
    auto bytes = read_source(trimmed, seconds, max_bytes);
    if (!bytes) return make_error(bytes.error());
    if (!is_gzip_content(*bytes)) return parse_xmltv(*bytes);
    return read_packed_guide(*bytes, max_bytes);
}

}  // namespace morvane
