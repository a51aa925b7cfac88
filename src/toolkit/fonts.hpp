#pragma once
// The font set: font data registered under names, and ordered families of those names. A character
// is drawn with the first font of its family that has a glyph for it. One ImFont is baked per
// family and size in use; a size asked for the first time is baked before the next frame.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace morvane::toolkit {

inline constexpr std::string_view kProportional = "proportional";
inline constexpr std::string_view kMonospace = "monospace";

struct FontSet {
    // Font name -> the whole file's bytes (first face of the file is used).
    std::map<std::string, std::vector<unsigned char>, std::less<>> fonts;
    // Family name -> font names in order. "proportional" is the default family for all text.
    std::map<std::string, std::vector<std::string>, std::less<>> families;
    // The default text size in points.
    float default_size = 13.0f;
    // (family, size) pairs baked up front so the first frame already has them.
    std::vector<std::pair<std::string, float>> preload;

    void add_font(std::string name, std::vector<unsigned char> bytes);
    // The family's list, created empty when missing.
    std::vector<std::string>& family(std::string_view name);
};

// The toolkit's default set: "proportional" is DejaVu Sans then the symbol font (Symbola),
// "monospace" DejaVu Sans Mono then the symbol font, each found through fontconfig; a face that
// cannot be found is left out (ImGui's built-in font stands in when a family ends up empty).
FontSet default_font_set();

enum class SystemFont { Sans, SansBold, Mono, Symbols };

// The file of a system face through fontconfig (never from the current folder): DejaVu Sans
// regular and bold, DejaVu Sans Mono, Symbola; nothing when fontconfig has no such face.
std::optional<std::filesystem::path> find_system_font(SystemFont which);
// The whole file of that face; nothing when it cannot be found or read.
std::optional<std::vector<unsigned char>> read_system_font(SystemFont which);

// Hands the font set to the toolkit (call it once the window exists, e.g. in the AppFactory); it
// takes effect from the next frame.
void set_fonts(FontSet fonts);

// Bakes now, in the current ImGui context, what the font set needs, rather than before the next
// frame: for start-up work to run on another thread meanwhile. Nothing without a context.
void bake_fonts();

// The baked font of the family at the size. Sizes are em sizes in points, as in other toolkits
// (ImGui's FontSize of the result is the line height, e.g. 15 for DejaVu Sans at 13). An unknown family gives the
// proportional one. A size not baked yet is baked before the next frame, and this frame gets the nearest baked size.
// Valid until the end of the frame: look it up every frame, never keep it.
ImFont* font(std::string_view family, float size);
float default_font_size();

// Characters above U+FFFF do not fit ImGui's 16-bit characters. The toolkit rasterises the ones
// it knows (the calendar symbol U+1F4C6 among them) into every baked font under a private-use code
// point; this turns a UTF-8 text into the form ImGui draws: each known wide character becomes its
// stand-in, any other character above U+FFFF becomes U+FFFD.
std::string drawable_text(std::string_view utf8);

}  // namespace morvane::toolkit
