// Image encoders by extension, the icon reader, and the committed icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.hpp"
#include "toolkit/ico_format.hpp"
#include "toolkit/image.hpp"

namespace tk = morvane::toolkit;
namespace fs = std::filesystem;

namespace {

// Each channel follows its own formula, so swapped channels, swapped axes or shifted rows change
// the bytes. At width 37 the pixel (2, 1) starts at byte (37 + 2) * 4 = 156 and holds 14, 13, 3
// and, when not opaque, 43. That alpha stays between 40 and 239, so it is never fully clear or
// fully solid.
tk::Image pattern(int w, int h, bool opaque) {
    tk::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The cast wraps in wide pictures: x = 37 gives 259, stored as 3.
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 13);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = opaque ? 255 : static_cast<std::uint8_t>(40 + (x + y) % 200);
        }
    return img;
}

// A file that cannot be opened gives an empty vector, not an error, so the failure shows up in
// whatever decodes the bytes.
std::vector<unsigned char> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view, not a copy: the string has to outlive the span.
std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

}  // namespace

TEST(Image, FormatComesFromTheExtensionWithoutRegardToCase) {
    struct Case {
        const char* path;
        std::optional<tk::ImageFormat> format;
    } cases[] = {
        {"shot.png", tk::ImageFormat::Png},
        {"shot.PNG", tk::ImageFormat::Png},
        {"a/b.apng", tk::ImageFormat::Png},
        {"shot.Bmp", tk::ImageFormat::Bmp},
        {"shot.ico", tk::ImageFormat::Ico},
        {"shot.txt", std::nullopt},
        {"shot", std::nullopt},
        {".png", std::nullopt},  // a hidden file's name, not an extension
        {"", std::nullopt},
        {"shot.png.jpg", std::nullopt},
    };
    // Both sides are optionals, so an unknown extension passes only when the result is empty too.
    for (const Case& c : cases)
        EXPECT_EQ(tk::image_format_for_path(c.path), c.format) << c.path;
}

TEST(Image, WrittenFilesReadBackAsTheSamePixels) {
    morvane::test::TempFolder dir{"morvane-image"};
    // Width and height differ and are odd, so a swapped size or missing row padding would show: at
    // three bytes per pixel a row takes 111 bytes, which BMP pads to 112.
    const tk::Image img = pattern(37, 21, false);
    const tk::Image opaque = pattern(37, 21, true);
    for (const char* name : {"a.png", "b.PNG", "c.bmp", "d.ico"}) {
        const fs::path p = dir.path() / name;
        const bool bmp = std::string(name).ends_with(".bmp");
        // The BMP case gets the opaque picture, so its alpha is expected back as 255 throughout;
        // the other files have to return the varying alpha unchanged.
        const tk::Image& src = bmp ? opaque : img;
        ASSERT_TRUE(tk::write_image(p, src)) << name;
        const auto bytes = read_all(p);
        auto back = std::string(name).ends_with(".ico") ? tk::decode_ico_icon(bytes) : tk::decode_image(bytes);
        ASSERT_TRUE(back) << name << ": " << back.error();
        EXPECT_EQ(back->width, 37);
        EXPECT_EQ(back->height, 21);
        EXPECT_EQ(back->rgba, src.rgba) << name;
    }
}

TEST(Image, UnknownExtensionOrBadImageWritesNothing) {
    morvane::test::TempFolder dir{"morvane-image"};
    EXPECT_FALSE(tk::write_image(dir.path() / "shot.txt", pattern(4, 4, true)));
    EXPECT_FALSE(tk::write_image(dir.path() / "shot", pattern(4, 4, true)));
    EXPECT_FALSE(tk::write_image(dir.path() / "empty.png", tk::Image{}));
    tk::Image short_pixels = pattern(4, 4, true);
    // Leaves 63 bytes where 4 x 4 pixels need 64.
    short_pixels.rgba.pop_back();
    EXPECT_FALSE(tk::write_image(dir.path() / "short.png", short_pixels));
    EXPECT_FALSE(tk::write_image(dir.path() / "missing" / "x.png", pattern(4, 4, true)));
    // One check for all five calls: none may leave a partial file behind, nor create the folder
    // "missing".
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Image, LargeScreenshotAsIcoKeepsItsSize) {
    // An icon's directory has one byte each for width and height, with 0 meaning 256, so 300 x 260
    // does not fit there. The true size can come only from the picture inside.
    auto ico = tk::encode_ico(std::vector<tk::Image>{pattern(300, 260, true)});
    ASSERT_TRUE(ico);
    auto back = tk::decode_ico_icon(bytes_of(*ico));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 300);
    EXPECT_EQ(back->height, 260);
}

TEST(Image, IconReaderTakesTheDeepestThenLargestEntry) {
    auto a = tk::encode_png(pattern(16, 16, true)), b = tk::encode_png(pattern(48, 48, true)),
         c = tk::encode_png(pattern(32, 32, true));
    ASSERT_TRUE(a && b && c);
    // The largest entry stands in the middle, so a reader that simply took the first or the last
    // would fail.
    std::vector<tk::ico::PngImage> entries{{16, 16, *a}, {48, 48, *b}, {32, 32, *c}};
    std::string file = tk::ico::pack(entries);
    auto icon = tk::decode_ico_icon(bytes_of(file));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 48);
    // A deeper entry wins over a larger one: make the 16-pixel entry claim 64 bits per pixel.
    file[6 + 6] = 64;
    // The changed byte is the low byte of the first entry's bit count: 6 bytes of file header,
    // then 6 into the entry. The PNG data is untouched, so the 16-pixel picture still decodes.
    icon = tk::decode_ico_icon(bytes_of(file));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 16);
}

TEST(Image, MalformedIconsAreErrors) {
    auto png = tk::encode_png(pattern(8, 8, true));
    ASSERT_TRUE(png);
    std::vector<tk::ico::PngImage> one{{8, 8, *png}};
    const std::string good = tk::ico::pack(one);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong type",
         [&] {
             std::string s = good;
             // The type field starts at byte 2: 1 means icon, 2 means cursor.
             s[2] = 2;
             return s;
         }()},
        {"no entries",
         [&] {
             std::string s = good;
             // Byte 4 is the low byte of the entry count.
             s[4] = 0;
             return s;
         }()},
        {"entry past the end", good.substr(0, good.size() - 10)},
        {"not a PNG inside",
         [&] {
             std::string s = good;
             // With one entry the picture starts at 6 + 16 = 22, so this breaks the first byte of
             // the PNG signature.
             s[22] = 'X';
             return s;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(tk::decode_ico_icon(bytes_of(c.bytes))) << c.what;
    // The unchanged file must decode, or the failures above would prove nothing about the damage
    // done to it.
    EXPECT_TRUE(tk::decode_ico_icon(bytes_of(good)));
}

TEST(Image, CommittedIconHoldsSevenPngSizes) {
    const auto file = read_all(fs::path(MORVANE_SOURCE_DIR) / "assets" / "morvane.ico");
    auto dir = tk::ico::read_directory(file);
    ASSERT_TRUE(dir);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    ASSERT_EQ(dir->size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const tk::ico::Entry& e = (*dir)[i];
        EXPECT_EQ(e.width, sizes[i]);
        EXPECT_EQ(e.bit_count, 32);
        // Decodes each picture from the place its directory entry gives, so the entry and the PNG
        // have to agree on the size.
        auto img = tk::decode_image(std::span(file).subspan(e.offset, e.size));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, sizes[i]);
        EXPECT_EQ(img->height, sizes[i]);
    }
    auto icon = tk::decode_ico_icon(file);
    ASSERT_TRUE(icon);
    // All entries have 32 bits per pixel, so the largest one decides.
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->rgba[3], 0);  // transparent corner
    // Alpha of the pixel in row 128, column 128: (128 * 256 + 128) * 4 + 3 = 131587.
    EXPECT_EQ(icon->rgba[(128 * 256 + 128) * 4 + 3], 255);
}
