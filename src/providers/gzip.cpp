#include "providers/gzip.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

namespace morvane {
namespace {

constexpr std::size_t kMinMemberBytes = 18;  // 10-byte header, empty block, 8-byte trailer
// No deflate stream unpacks to more than about 1032 times its size; a guess above that is waste.
constexpr std::uint64_t kMaxRatio = 1040;

std::string size_limit_text(std::uint64_t max_bytes) {
    return "the unpacked content passes the size limit of " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

bool is_gzip_content(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

Result<std::string> gunzip(std::string_view in, std::uint64_t max_bytes) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!d) return make_error("out of memory");

    // The last four bytes give the last member's length (mod 2^32): for the usual single member
    // that is the exact size, so one pass suffices.
    std::uint64_t tail_size = 0;
    if (in.size() >= 4) {
        const auto* t = reinterpret_cast<const unsigned char*>(in.data() + in.size() - 4);
        tail_size = std::uint64_t{t[0]} | std::uint64_t{t[1]} << 8 | std::uint64_t{t[2]} << 16 |
                    std::uint64_t{t[3]} << 24;
    }

    std::string out;
    std::size_t produced = 0;
    std::size_t pos = 0;
    int member = 0;
    while (pos < in.size()) {
        ++member;
        const std::string_view rest = in.substr(pos);
        if (rest.size() < 2 || static_cast<unsigned char>(rest[0]) != 0x1F ||
            static_cast<unsigned char>(rest[1]) != 0x8B)
            return make_error("member " + std::to_string(member) + " does not start with a gzip header");
        if (rest.size() < kMinMemberBytes)
            return make_error("member " + std::to_string(member) + " is cut short");

        const std::uint64_t room = max_bytes - produced;
        const std::uint64_t ceiling = std::min<std::uint64_t>(room, rest.size() * kMaxRatio + 65536);
        std::uint64_t cap = std::min(ceiling, std::max<std::uint64_t>({tail_size, rest.size() * 4, 65536}));
        for (;;) {
            out.resize(produced + cap);
            std::size_t in_used = 0, out_got = 0;
            const libdeflate_result r = libdeflate_gzip_decompress_ex(
                d.get(), rest.data(), rest.size(), out.data() + produced, cap, &in_used, &out_got);
            if (r == LIBDEFLATE_SUCCESS) {
                pos += in_used;
                produced += out_got;
                break;
            }
            if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
                if (cap >= room) return make_error(size_limit_text(max_bytes));
                cap = std::min<std::uint64_t>(room, cap * 2);
                continue;
            }
            return make_error("member " + std::to_string(member) +
                              " is damaged, cut short or fails its CRC-32 or length check");
        }
    }
    out.resize(produced);
    if (out.capacity() - out.size() > out.size() / 4) out.shrink_to_fit();
    return out;
}

}  // namespace morvane
