#pragma once
// RGBA images: the screenshot the window delivers, the window icon, and their encodings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace morvane::toolkit {

// 8-bit RGBA pixels, rows top to bottom, no padding: rgba.size() == width * height * 4.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class ImageFormat { Png, Bmp, Ico };

// The format a path's extension names, compared without regard to ASCII case: "png" and "apng"
// give PNG, "bmp" BMP, "ico" ICO; any other extension, or none, gives nothing.
std::optional<ImageFormat> image_format_for_path(const std::filesystem::path& path);

Result<std::string> encode_png(const Image& image);
Result<std::string> encode_bmp(const Image& image);
// One ICO holding each image as a 32-bit PNG, in the given order.
Result<std::string> encode_ico(std::span<const Image> images);

// Writes the image in the format of the path's extension; an unknown extension is an error and
// writes nothing. The parent folder must exist.
Status write_image(const std::filesystem::path& path, const Image& image);

// Decodes a PNG (or any format stb_image reads) into RGBA.
Result<Image> decode_image(std::span<const unsigned char> bytes);

// The window icon out of an ICO: the entry with the most bits per pixel and, among those, the
// largest width x height (0 in the directory stands for 256), decoded to RGBA.
Result<Image> decode_ico_icon(std::span<const unsigned char> ico);

}  // namespace morvane::toolkit
