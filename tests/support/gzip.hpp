#pragma once
// One gzip member holding the text, for answers and files sent packed.
#include <libdeflate.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane::test {

inline std::string gzip_member(std::string_view text, int level = 6) {
    auto* c = libdeflate_alloc_compressor(level);
    if (c == nullptr) throw std::runtime_error("libdeflate_alloc_compressor");
    std::string out(libdeflate_gzip_compress_bound(c, text.size()), '\0');
    out.resize(libdeflate_gzip_compress(c, text.data(), text.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

}  // namespace morvane::test
