/*
 * Converts between RGBA pixels and PNG, BMP or ICO bytes. stb does the PNG and BMP work, and
 * ico_format.hpp handles the icon container. The encoders check an image's size before its pixels
 * are passed on, and failures come back as error results. An icon is built from finished PNGs;
 * reading one picks a single directory entry and hands its bytes to decode_image.
 */
#include "toolkit/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>

#include "common/ascii_text.hpp"
#include "toolkit/ico_format.hpp"

namespace morvane::toolkit {
namespace {

Status check(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return make_error("The image is empty");
    // stb gets a bare pointer and the dimensions, so a short buffer would be read past its end. A
    // 2 by 3 image needs exactly 24 bytes. The sides are widened first so that the product does
    // not overflow int.
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return make_error("The image's pixels do not match its size");
    return {};
}

// stb may deliver its output in several pieces, so each is added to the string passed as context.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::optional<ImageFormat> image_format_for_path(const std::filesystem::path& path) {
    std::string ext = ascii_lowered(path.extension().string());
    if (ext == ".png" || ext == ".apng") return ImageFormat::Png;
    if (ext == ".bmp") return ImageFormat::Bmp;
    if (ext == ".ico") return ImageFormat::Ico;
    return std::nullopt;
}

Result<std::string> encode_png(const Image& image) {
    if (Status s = check(image); !s) return make_error(s.error());
    std::string out;
    // The last argument is the row stride in bytes: four per pixel, with no padding.
    if (!stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return make_error("Could not encode the image as PNG");
    return out;
}

Result<std::string> encode_bmp(const Image& image) {
    if (Status s = check(image); !s) return make_error(s.error());
    std::string out;
    if (!stbi_write_bmp_to_func(append, &out, image.width, image.height, 4, image.rgba.data()))
        return make_error("Could not encode the image as BMP");
    return out;
}

Result<std::string> encode_ico(std::span<const Image> images) {
    if (images.empty()) return make_error("An icon needs at least one image");
    std::vector<ico::PngImage> pngs;
    for (const Image& image : images) {
        auto png = encode_png(image);
        if (!png) return make_error(png.error());
        pngs.push_back({image.width, image.height, std::move(png.value())});
    }
    return ico::pack(pngs);
}

Status write_image(const std::filesystem::path& path, const Image& image) {
    auto format = image_format_for_path(path);
    if (!format) return make_error("Unknown image format: " + path.extension().string());
    // Encoding finishes before the file is opened, because opening truncates it; an image that
    // cannot be encoded leaves an existing file as it was.
    Result<std::string> bytes = *format == ImageFormat::Png   ? encode_png(image)
                                : *format == ImageFormat::Bmp ? encode_bmp(image)
                                                              : encode_ico(std::span<const Image>(&image, 1));
    if (!bytes) return make_error(bytes.error());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("Could not create the file: " + std::string(std::strerror(errno)));
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffer, so a full disk may show only here and the stream is tested
    // afterwards.
    out.close();
    if (!out) return make_error("Could not write the file: " + std::string(std::strerror(errno)));
    return {};
}

Result<Image> decode_image(std::span<const unsigned char> bytes) {
    // stb takes the length as an int, so anything larger is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return make_error("No image data");
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file holds, so the result is w * h * 4 bytes; comp
    // receives the file's own channel count.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!pixels) return make_error(std::string("Could not decode the image: ") + stbi_failure_reason());
    Image image{w, h, std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(pixels);
    return image;
}

Result<Image> decode_ico_icon(std::span<const unsigned char> file) {
    auto entries = ico::read_directory(file);
    if (!entries) return make_error("Not an icon file");
    const ico::Entry* best = nullptr;
    for (const ico::Entry& e : *entries) {
        // Bit depth counts before area, and a full tie keeps the earlier entry. A 32 by 32 image
        // at 32 bits beats 256 by 256 at 8 bits, but loses to 48 by 48 at 32 bits.
        if (!best || e.bit_count > best->bit_count ||
            (e.bit_count == best->bit_count && e.width * e.height > best->width * best->height))
            best = &e;
    }
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // read_directory has already rejected entries that are empty or reach outside the file, so
    // this range is valid.
    auto data = file.subspan(best->offset, best->size);
    // Only the chosen entry is tried: if it is not a PNG the call fails, even when a smaller entry
    // is one.
    if (data.size() < sizeof kPngSignature || std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) != 0)
        return make_error("The icon image is not a PNG");
    return decode_image(data);
}

}  // namespace morvane::toolkit
