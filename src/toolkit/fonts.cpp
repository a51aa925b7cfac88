#include "toolkit/fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "common/unicode.hpp"
#include "platform/files.hpp"
#include "toolkit/fonts_internal.hpp"

namespace morvane::toolkit {
namespace {

// The scripts and symbol blocks of the user texts: Latin, Greek, Cyrillic, punctuation,
// currency, arrows, maths, technical symbols (⏰), shapes (■ ▶ ●), symbols (★ ☆), dingbats
// (✔ ✖) and the symbols-and-arrows block (⬇).
constexpr ImWchar kRanges[] = {
    0x0020, 0x024F,  // Latin
    0x02B0, 0x02FF,  // spacing modifiers
    0x0370, 0x03FF,  // Greek
    0x0400, 0x052F,  // Cyrillic
    0x1E00, 0x1EFF,  // Latin extended additional
    0x2000, 0x206F,  // punctuation
    0x20A0, 0x20CF,  // currency
    0x2100, 0x23FF,  // letterlike, number forms, arrows, maths, technical
    0x2460, 0x24FF,  // enclosed alphanumerics
    0x2500, 0x27BF,  // box drawing, blocks, shapes, symbols, dingbats
    0x2B00, 0x2BFF,  // symbols and arrows
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

// What every family is baked over until a text needs more: Latin, punctuation, currency and the
// symbols of the program's own texts (→ ⏰ ■ ▶ ◀ ● ★ ☆ ✔ ✖ ⬇). The rest of kRanges stands in as
// placeholders that draw nothing; the first frame that draws one has every family baked over all
// of kRanges before the next, so a frame after it looks as it would with everything baked up
// front, and a first frame without such text comes at a fraction of the cost.
constexpr ImWchar kBaseRanges[] = {
    0x0020, 0x024F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2192, 0x2192, 0x23F0, 0x23F0, 0x25A0, 0x25A0,
    0x25B6, 0x25B6, 0x25C0, 0x25C0, 0x25CF, 0x25CF, 0x2605, 0x2606, 0x2714, 0x2714, 0x2716, 0x2716,
    0x2B07, 0x2B07, 0xFFFD, 0xFFFD, 0,
};

// Characters above U+FFFF that the fonts get as custom glyphs, with their private-use stand-ins.
struct WideGlyph {
    char32_t code;
    ImWchar stand_in;
};
constexpr std::array<WideGlyph, 8> kWideGlyphs = {{
    {0x1F4C6, 0xE000},  // 📆 tear-off calendar
    {0x1F4C5, 0xE001},  // 📅 calendar
    {0x1F4FA, 0xE002},  // 📺 television
    {0x1F3AC, 0xE003},  // 🎬 clapper board
    {0x1F3A5, 0xE004},  // 🎥 film camera
    {0x1F50D, 0xE005},  // 🔍 magnifier
    {0x1F534, 0xE006},  // 🔴 red circle
    {0x1F535, 0xE007},  // 🔵 blue circle
}};

struct BakeKey {
    std::string family;
    int size_centi;  // size in hundredths of a point
    auto operator<=>(const BakeKey&) const = default;
};

// A whole number lets nearly equal sizes share one baked font: 13.0 and 13.004 both become 1300.
// The clamp keeps keys between 100 and 40000, and the search in font() relies on that range.
int size_key(float size) {
    return static_cast<int>(std::lround(std::clamp(size, 1.0f, 400.0f) * 100.0f));
}

struct FontState {
    std::shared_ptr<const FontSet> set;    // what the next bake uses
    std::shared_ptr<const FontSet> built;  // what the atlas was baked from (its bytes stay alive)
    std::set<BakeKey> wanted;
    std::map<BakeKey, ImFont*> baked;
    bool dirty = true;
    bool rebuilt = false;         // baked since fonts_prepare_frame last said so
    bool wide = false;            // every family is baked over all of kRanges
    bool placeholders = false;    // the atlas has placeholder glyphs, drawn with placeholder_uv
    ImVec2 placeholder_uv;
    int scanned_frame = -1;       // the last frame whose drawing was looked through for them
};

FontState& state() {
    static FontState s;
    return s;
}

// --- fontconfig ---

// fontconfig's configuration, loaded once and released at exit so that nothing of it outlives the
// program's own memory.
struct FcSession {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~FcSession() {
        if (config) FcConfigDestroy(config);
        FcFini();
    }
};

FcConfig* fc_config() {
    static FcSession session;
    return session.config;
}

// fontconfig answers with its nearest font even when the family or weight is not installed, so the
// result is checked against the request before it is used.
std::optional<std::filesystem::path> fc_match(const char* family, int weight, bool exact_family) {
    FcConfig* config = fc_config();
    if (!config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<std::filesystem::path> found;
    FcChar8* file = nullptr;
    FcChar8* got_family = nullptr;
    int got_weight = 0;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &got_family) == FcResultMatch &&
        FcPatternGetInteger(match, FC_WEIGHT, 0, &got_weight) == FcResultMatch &&
        FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
        std::filesystem::path path(reinterpret_cast<const char*>(file));
        const bool family_ok =
            !exact_family || FcStrCmpIgnoreCase(got_family, reinterpret_cast<const FcChar8*>(family)) == 0;
        // A bold face must really be bold; fontconfig offers the regular face when there is none.
        const bool weight_ok = weight < FC_WEIGHT_BOLD || got_weight >= FC_WEIGHT_DEMIBOLD;
        // Fonts come from the system's font folders only, never from a relative path.
        if (family_ok && weight_ok && path.is_absolute()) found = std::move(path);
    }
    FcPatternDestroy(match);
    return found;
}

std::optional<std::vector<unsigned char>> read_font_file(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes || bytes->size() < 12) return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

// --- FreeType, for the wide glyphs ---

struct FreeType {
    FT_Library lib = nullptr;
    FreeType() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeType() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// FreeType reads a memory face from the given bytes without copying them, so they must outlive
// this object, and so must the library. face is null after a failure, and the destructor and
// set_size allow for that.
struct Face {
    FT_Face face = nullptr;
    Face(FT_Library lib, const std::vector<unsigned char>& bytes) {
        if (!lib || FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    // The same sizing as ImGui's FreeType builder, so custom glyphs sit on the same baseline.
    bool set_size(int pixel_height) {
        FT_Size_RequestRec req{};
        // This request type fits ascender to descender, not the em, into the height. FreeType
        // counts in 1/64 pixel here, so 16 pixels become 1024.
        req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        req.height = static_cast<FT_Long>(pixel_height) * 64;
        return face && FT_Request_Size(face, &req) == 0;
    }
};

// Converts 1/64 pixels to whole pixels, rounding up: 64 gives 1 and 65 gives 2.
long ft_ceil(long v) {
    return (v + 63) >> 6;
}

// pixels holds rows of width bytes with no padding, one coverage byte per pixel. rect_id refers to
// a rectangle in the atlas and loses its meaning when that atlas is cleared.
struct PendingGlyph {
    int rect_id;
    std::vector<unsigned char> pixels;
    int width, height;
};

// Adds the wide glyphs to a baked font as custom rectangles and rasterises them; the pixels are
// copied into the atlas after it is built.
void add_wide_glyphs(ImFontAtlas& atlas, ImFont* font, const FontSet& set, const std::vector<std::string>& names,
                     int pixel_height, FreeType& ft, std::vector<PendingGlyph>& out) {
    // names must come from usable_names, as the lookups below assume that each one is in the set.
    // With none, there is no first face to take the baseline from.
    if (names.empty()) return;
    std::vector<std::unique_ptr<Face>> faces;
    for (const std::string& n : names)
        faces.push_back(std::make_unique<Face>(ft.lib, set.fonts.find(n)->second));
    if (!faces[0]->face || !faces[0]->set_size(pixel_height)) return;
    // The first face's ascent sets the baseline for glyphs from the fallback faces too, since they
    // all end up in one ImFont.
    const long ascent = ft_ceil(faces[0]->face->size->metrics.ascender);
    for (const WideGlyph& wg : kWideGlyphs) {
        // Takes the first face that has the character: continue tries the next face, while break
        // gives the character up once a face has it but cannot render it. A character that no face
        // has is left without a glyph.
        for (auto& f : faces) {
            if (!f->face) continue;
            FT_UInt index = FT_Get_Char_Index(f->face, wg.code);
            if (index == 0) continue;
            if (!f->set_size(pixel_height) ||
                FT_Load_Glyph(f->face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 ||
                FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                break;
            const FT_GlyphSlot slot = f->face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) break;
            PendingGlyph g;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
            // FreeType's rows may be padded to pitch, so they are copied one by one into the
            // packed buffer.
            for (int y = 0; y < g.height; ++y)
                std::memcpy(&g.pixels[static_cast<std::size_t>(y) * g.width],
                            bm.buffer + static_cast<long>(y) * bm.pitch, static_cast<std::size_t>(g.width));
            // bitmap_top counts up from the baseline, while ImGui's offset counts down from the
            // top of the line: ascent 15 and bitmap_top 12 give 3.
            const ImVec2 offset(static_cast<float>(slot->bitmap_left), static_cast<float>(ascent - slot->bitmap_top));
            g.rect_id = atlas.AddCustomRectFontGlyph(font, wg.stand_in, g.width, g.height,
                                                     static_cast<float>(ft_ceil(slot->advance.x)), offset);
            out.push_back(std::move(g));
            break;
        }
    }
}

// A size is the em size, as elsewhere; ImGui sizes a font by its line height (ascender to
// descender), which is larger by the face's own ratio. Whole pixels, as FreeType rasterises them.
float line_height_for(FreeType& ft, const std::vector<unsigned char>& bytes, float em_size) {
    Face face(ft.lib, bytes);
    if (!face.face || face.face->units_per_EM == 0) return std::round(em_size);
    // The descender is normally negative, so subtracting it adds its depth: 1900 and -500 with
    // 2048 units per em give about 1.17, and an em size of 13 becomes 15 pixels.
    const float ratio = static_cast<float>(face.face->ascender - face.face->descender) / face.face->units_per_EM;
    return std::max(1.0f, std::round(em_size * std::clamp(ratio, 0.5f, 3.0f)));
}

// Font names of a family that exist in the set, each distinct file once.
std::vector<std::string> usable_names(const FontSet& set, const std::vector<std::string>& family) {
    std::vector<std::string> names;
    std::vector<const std::vector<unsigned char>*> seen;
    for (const std::string& n : family) {
        auto it = set.fonts.find(n);
        if (it == set.fonts.end() || it->second.empty()) continue;
        if (std::any_of(seen.begin(), seen.end(), [&](auto* b) { return *b == it->second; })) continue;
        seen.push_back(&it->second);
        names.push_back(n);
    }
    return names;
}

const std::vector<std::string>& family_of(const FontSet& set, std::string_view family) {
    static const std::vector<std::string> none;
    auto it = set.families.find(family);
    if (it == set.families.end()) it = set.families.find(kProportional);
    return it == set.families.end() ? none : it->second;
}

void bake() {
    FontState& s = state();
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas& atlas = *io.Fonts;
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    s.baked.clear();
    const FontSet& set = *s.set;
    FreeType ft;
    std::vector<PendingGlyph> glyphs;
    std::vector<ImFont*> with_placeholders;
    for (const BakeKey& key : s.wanted) {
        const std::vector<std::string> names = usable_names(set, family_of(set, key.family));
        const float size = static_cast<float>(key.size_centi) / 100.0f;
        const float px = names.empty() ? std::round(size) : line_height_for(ft, set.fonts.find(names[0])->second, size);
        const ImWchar* ranges = s.wide ? kRanges : kBaseRanges;
        ImFont* font = nullptr;
        bool added_any = false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::vector<unsigned char>& bytes = set.fonts.find(names[i])->second;
            ImFontConfig cfg;
            // ImGui copies the whole file for every size and source it does not own (some 85 MB
            // for the pages' sizes): it is told it owns them, so that it keeps our bytes (the
            // font set stays alive with the atlas), and told otherwise at once so that it never
            // frees them.
            cfg.FontDataOwnedByAtlas = true;
            cfg.MergeMode = added_any;
            cfg.OversampleH = 1;
            cfg.PixelSnapH = true;
            std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", names[i].c_str(), static_cast<double>(px));
            ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), px, &cfg, ranges);
            if (!atlas.ConfigData.empty()) atlas.ConfigData.back().FontDataOwnedByAtlas = false;
            if (!f) continue;
            if (!added_any) font = f;
            added_any = true;
        }
        if (!font) {
            ImFontConfig cfg;
            cfg.SizePixels = std::round(size);
            font = atlas.AddFontDefault(&cfg);
        } else {
            add_wide_glyphs(atlas, font, set, names, static_cast<int>(px), ft, glyphs);
            if (!s.wide) with_placeholders.push_back(font);
        }
        s.baked[key] = font;
    }
    // Three texels, never written, so that the middle one samples as transparent.
    const int placeholder_rect = with_placeholders.empty() ? -1 : atlas.AddCustomRectRegular(3, 3);
    s.placeholders = false;
    if (!atlas.Build()) {
        // A file that holds no usable font: start again with ImGui's own font only.
        atlas.Clear();
        s.baked.clear();
        glyphs.clear();
        for (const BakeKey& key : s.wanted) {
            ImFontConfig cfg;
            cfg.SizePixels = static_cast<float>(key.size_centi) / 100.0f;
            s.baked[key] = atlas.AddFontDefault(&cfg);
        }
        atlas.Build();
        with_placeholders.clear();
    }
    if (!with_placeholders.empty()) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(placeholder_rect);
        if (r->IsPacked()) {
            const ImVec2 uv((static_cast<float>(r->X) + 1.5f) * atlas.TexUvScale.x,
                            (static_cast<float>(r->Y) + 1.5f) * atlas.TexUvScale.y);
            for (ImFont* font : with_placeholders) {
                for (const ImWchar* range = kRanges; range[0]; range += 2) {
                    for (unsigned c = range[0]; c <= range[1]; ++c) {
                        const auto code = static_cast<ImWchar>(c);
                        if (font->FindGlyphNoFallback(code)) continue;
                        font->AddGlyph(nullptr, code, 0.0f, 0.0f, 1.0f, 1.0f, uv.x, uv.y, uv.x, uv.y,
                                       font->FallbackAdvanceX);
                    }
                }
                font->BuildLookupTable();
            }
            s.placeholder_uv = uv;
            s.placeholders = true;
        }
    }
    unsigned char* alpha = nullptr;
    int tex_w = 0, tex_h = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &tex_w, &tex_h);
    for (const PendingGlyph& g : glyphs) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect_id);
        if (!r->IsPacked()) continue;
        for (int y = 0; y < g.height; ++y)
            std::memcpy(alpha + static_cast<std::size_t>(r->Y + y) * tex_w + r->X,
                        &g.pixels[static_cast<std::size_t>(y) * g.width], static_cast<std::size_t>(g.width));
    }
    // The four-byte form, when a renderer asks for it, is made from these bytes, custom glyphs and all.
    io.FontDefault = s.baked[BakeKey{std::string(kProportional), size_key(set.default_size)}];
    s.built = s.set;
    s.dirty = false;
    s.rebuilt = true;
}

}  // namespace

void FontSet::add_font(std::string name, std::vector<unsigned char> bytes) {
    fonts[std::move(name)] = std::move(bytes);
}

std::vector<std::string>& FontSet::family(std::string_view name) {
    auto it = families.find(name);
    if (it == families.end()) it = families.emplace(std::string(name), std::vector<std::string>{}).first;
    return it->second;
}

std::optional<std::filesystem::path> find_system_font(SystemFont which) {
    switch (which) {
        case SystemFont::Sans:
            if (auto p = fc_match("DejaVu Sans", FC_WEIGHT_REGULAR, true)) return p;
            return fc_match("sans-serif", FC_WEIGHT_REGULAR, false);
        case SystemFont::SansBold:
            if (auto p = fc_match("DejaVu Sans", FC_WEIGHT_BOLD, true)) return p;
            return fc_match("sans-serif", FC_WEIGHT_BOLD, false);
        case SystemFont::Mono:
            if (auto p = fc_match("DejaVu Sans Mono", FC_WEIGHT_REGULAR, true)) return p;
            return fc_match("monospace", FC_WEIGHT_REGULAR, false);
        case SystemFont::Symbols:
            return fc_match("Symbola", FC_WEIGHT_REGULAR, true);
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> read_system_font(SystemFont which) {
    auto path = find_system_font(which);
    if (!path) return std::nullopt;
    return read_font_file(*path);
}

FontSet default_font_set() {
    FontSet set;
    std::vector<std::string>& prop = set.family(kProportional);
    std::vector<std::string>& mono = set.family(kMonospace);
    if (auto b = read_system_font(SystemFont::Sans)) {
        set.add_font("DejaVuSans", std::move(*b));
        prop.push_back("DejaVuSans");
    }
    if (auto b = read_system_font(SystemFont::Mono)) {
        set.add_font("DejaVuSansMono", std::move(*b));
        mono.push_back("DejaVuSansMono");
    }
    // Appended last, so that it supplies characters the text fonts lack; it becomes the main font
    // of a family whose text font was not found.
    if (auto b = read_system_font(SystemFont::Symbols)) {
        set.add_font("Symbola", std::move(*b));
        prop.push_back("Symbola");
        mono.push_back("Symbola");
    }
    return set;
}

// baked is left alone, so font() can go on returning the old fonts until the next bake replaces
// them.
void set_fonts(FontSet fonts) {
    FontState& s = state();
    s.set = std::make_shared<const FontSet>(std::move(fonts));
    s.wanted.clear();
    s.dirty = true;
}

float default_font_size() {
    FontState& s = state();
    return s.set ? s.set->default_size : 13.0f;
}

ImFont* font(std::string_view family, float size) {
    FontState& s = state();
    if (!s.set) set_fonts(default_font_set());
    const FontSet& set = *s.set;
    std::string fam(set.families.count(family) ? family : kProportional);
    BakeKey key{fam, size_key(size)};
    if (s.wanted.insert(key).second) s.dirty = true;
    if (auto it = s.baked.find(key); it != s.baked.end()) return it->second;
    // Not baked yet: the nearest baked size of the family, else ImGui's current font.
    ImFont* best = nullptr;
    int best_diff = 0;
    for (const auto& [k, f] : s.baked) {
        // Sizes differ by at most 39900, so the 100000 added for another family makes any size of
        // the right family win. With 13 and 20 baked, a request for 15 has differences of 200 and
        // 500 and gets 13.
        int diff = std::abs(k.size_centi - key.size_centi) + (k.family == fam ? 0 : 100000);
        if (!best || diff < best_diff) best = f, best_diff = diff;
    }
    return best ? best : ImGui::GetFont();
}

// ImGui's default ImWchar has 16 bits, so characters above U+FFFF cannot be looked up directly.
// U+1F4C6 becomes U+E000; one that is not in kWideGlyphs becomes U+FFFD.
std::string drawable_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        const std::size_t len = next_code_point(s, i, cp);
        i += len;
        if (len == 1) {
            if (cp < 0x80) out.push_back(s[i - 1]);
            else append_utf8(out, 0xFFFD);  // a stray byte
            continue;
        }
        if (cp < 0x10000) {
            out.append(s.substr(i - len, len));
            continue;
        }
        auto wg =
            std::find_if(kWideGlyphs.begin(), kWideGlyphs.end(), [&](const WideGlyph& g) { return g.code == cp; });
        append_utf8(out, wg != kWideGlyphs.end() ? wg->stand_in : 0xFFFD);
    }
    return out;
}

namespace {

// A frame drew a placeholder: everything is baked before the next.
void look_for_placeholders_drawn() {
    FontState& s = state();
    if (!s.placeholders || s.wide || ImGui::GetCurrentContext() == nullptr) return;
    const int frame = ImGui::GetFrameCount();
    if (frame == s.scanned_frame) return;
    s.scanned_frame = frame;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) return;
    const ImVec2 uv = s.placeholder_uv;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        // A glyph is four vertices in a row, all with the placeholder's texel: every fourth
        // vertex meets one of them.
        const ImVector<ImDrawVert>& vertices = data->CmdLists[n]->VtxBuffer;
        for (int i = 0; i < vertices.Size; i += 4) {
            if (vertices.Data[i].uv.x == uv.x && vertices.Data[i].uv.y == uv.y) {
                s.wide = true;
                s.dirty = true;
                return;
            }
        }
    }
}

}  // namespace

namespace detail {

void fonts_attach_context() {
    FontState& s = state();
    s.set.reset();
    s.wanted.clear();
    s.baked.clear();
    s.dirty = true;
    s.rebuilt = false;
    s.wide = false;
    s.placeholders = false;
    s.scanned_frame = -1;
}

bool fonts_pending() {
    look_for_placeholders_drawn();
    return state().dirty;
}

bool fonts_prepare_frame() {
    look_for_placeholders_drawn();
    want_what_every_frame_needs();
    FontState& s = state();
    if (s.dirty) bake();
    return std::exchange(s.rebuilt, false);
}

}  // namespace detail

void bake_fonts() {
    if (ImGui::GetCurrentContext() == nullptr) return;
    detail::want_what_every_frame_needs();
    if (state().dirty) bake();
}

namespace detail {

void want_what_every_frame_needs() {
    FontState& s = state();
    if (!s.set) set_fonts(default_font_set());
    const BakeKey def{std::string(kProportional), size_key(s.set->default_size)};
    if (s.wanted.insert(def).second) s.dirty = true;
    for (const auto& [fam, size] : s.set->preload)
        if (s.wanted.insert(BakeKey{fam, size_key(size)}).second) s.dirty = true;
}

}  // namespace detail
}  // namespace morvane::toolkit
