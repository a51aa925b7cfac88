#pragma once
// The ICO container: a directory of images, each stored here as a PNG. Header-only so that the
// icon generator (tools/make_icon.cpp) writes the same container as the screenshot writer.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane::toolkit::ico {

struct Entry {
    int width = 0;  // 0 in the file stands for 256
    int height = 0;
    int bit_count = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

struct PngImage {
    int width = 0;
    int height = 0;
    std::string png;
};

inline std::uint32_t read_le(std::span<const unsigned char> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

inline void put_le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The directory, or nothing when the bytes are no well-formed icon file (bad header, an entry
// pointing outside the file).
inline std::optional<std::vector<Entry>> read_directory(std::span<const unsigned char> file) {
    if (file.size() < 6 || read_le(file, 0, 2) != 0 || read_le(file, 2, 2) != 1) return std::nullopt;
    const std::size_t count = read_le(file, 4, 2);
    if (count == 0 || file.size() < 6 + 16 * count) return std::nullopt;
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        Entry e;
        e.width = file[at] == 0 ? 256 : file[at];
        e.height = file[at + 1] == 0 ? 256 : file[at + 1];
        e.bit_count = static_cast<int>(read_le(file, at + 6, 2));
        e.size = read_le(file, at + 8, 4);
        e.offset = read_le(file, at + 12, 4);
        if (e.size == 0 || e.offset > file.size() || e.size > file.size() - e.offset) return std::nullopt;
        entries.push_back(e);
    }
    return entries;
}

// An ICO of 32-bit PNG entries in the given order. Sides of 256 and more are written as 0, the
// format's "256"; readers take the true size from the PNG itself.
inline std::string pack(std::span<const PngImage> images) {
    std::string out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const PngImage& img : images) {
        out.push_back(static_cast<char>(img.width >= 256 ? 0 : img.width));
        out.push_back(static_cast<char>(img.height >= 256 ? 0 : img.height));
        out.push_back(0);    // no palette
        out.push_back(0);    // reserved
        put_le(out, 1, 2);   // colour planes
        put_le(out, 32, 2);  // bits per pixel
        put_le(out, static_cast<std::uint32_t>(img.png.size()), 4);
        put_le(out, offset, 4);
        offset += static_cast<std::uint32_t>(img.png.size());
    }
    for (const PngImage& img : images)
        out += img.png;
    return out;
}

}  // namespace morvane::toolkit::ico
