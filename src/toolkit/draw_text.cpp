/*
 * Recovers the visible texts from finished ImGui draw data, which holds only triangles. Each glyph
 * quad is recognised by its texture corner in a table built from the font atlas, and neighbouring
 * glyphs are joined into runs by comparing pen positions. The runs are then cut to their clip
 * rectangles and returned with the index of their draw list. It reads the atlas of the current
 * ImGui context, so the data must have been drawn with that atlas.
 */
#include "toolkit/draw_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "common/unicode.hpp"

namespace morvane::toolkit::detail {
namespace {

// Metrics at the font's own size, before scaling; drawn_texts derives the scale from the width of
// the quad.
struct GlyphRef {
    const ImFont* font;
    unsigned codepoint;
    float x0, y0, x1, advance, font_size, space_advance;
};

// Packs the bit patterns of both floats into one key, so a lookup matches exact values with no
// tolerance. This works because ImGui copies a glyph's U0 and V0 into the vertex unchanged.
std::uint64_t uv_key(float u0, float v0) {
    std::uint32_t a, b;
    std::memcpy(&a, &u0, 4);
    std::memcpy(&b, &v0, 4);
    return (std::uint64_t(a) << 32) | b;
}

// A text being put together. The min and max fields bound what was drawn, while pen_end is where
// the next glyph would start if no blank came between, and space is the width of one blank at the
// drawn scale.
struct Run {
    std::string text;
    float min_x, min_y, max_x, max_y;
    float pen_end, pen_y, space;
    const ImFont* font;
    ImVec4 clip;
    int layer;
};

// Glyph quads are found by their texture corner; two glyphs never share one. The table of every
// baked glyph is built once per atlas, not every frame: with all the sizes baked it holds tens of
// thousands of glyphs.
struct GlyphTable {
    const ImFontAtlas* atlas = nullptr;
    std::vector<std::pair<const ImFont*, int>> fonts;  // each with its glyph count
    int width = 0, height = 0;
    ImVec2 white{};
    std::unordered_multimap<std::uint64_t, GlyphRef> glyphs;
};

// The glyph counts are part of the cache check, so a font that gains glyphs at the same address
// still causes a rebuild.
std::vector<std::pair<const ImFont*, int>> fonts_of(const ImFontAtlas* atlas) {
    std::vector<std::pair<const ImFont*, int>> fonts;
    for (const ImFont* font : atlas->Fonts) fonts.emplace_back(font, font->Glyphs.Size);
    return fonts;
}

// Each thread has its own table, so no lock is needed. The returned reference shows the new
// contents after a later rebuild on that thread, so don't keep entries from it across calls.
const std::unordered_multimap<std::uint64_t, GlyphRef>& glyph_table(const ImFontAtlas* atlas) {
    static thread_local GlyphTable table;
    std::vector<std::pair<const ImFont*, int>> fonts = fonts_of(atlas);
    // The atlas address alone is not enough, since an atlas can be rebuilt in place; a change in
    // its fonts, size or white pixel also discards the table.
    if (table.atlas == atlas && table.fonts == fonts && table.width == atlas->TexWidth &&
        table.height == atlas->TexHeight && table.white.x == atlas->TexUvWhitePixel.x &&
        table.white.y == atlas->TexUvWhitePixel.y) {
        return table.glyphs;
    }
    table = GlyphTable{atlas, std::move(fonts), atlas->TexWidth, atlas->TexHeight, atlas->TexUvWhitePixel, {}};
    for (const ImFont* font : atlas->Fonts) {
        const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
        // A font without a blank glyph gets an estimate of 0.3 of its size, so that gaps can still
        // be measured.
        const float space_adv = space ? space->AdvanceX : font->FontSize * 0.3f;
        for (const ImFontGlyph& g : font->Glyphs) {
            // Invisible glyphs such as the blank produce no quad, so they could never be looked
            // up; drawn_texts restores blanks from the gaps.
            if (!g.Visible) continue;
            table.glyphs.emplace(uv_key(g.U0, g.V0),
                                 GlyphRef{font, g.Codepoint, g.X0, g.Y0, g.X1, g.AdvanceX, font->FontSize, space_adv});
        }
    }
    return table.glyphs;
}

}  // namespace

std::vector<DrawnText> drawn_texts(const ImDrawData& data) {
    const auto& glyphs = glyph_table(ImGui::GetIO().Fonts);

    std::vector<Run> runs;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList* list = data.CmdLists[l];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        bool open = false;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue;
            // A run does not continue into the next command, as it stores a single clip rectangle
            // and each command has its own.
            open = false;
            const unsigned end = cmd.IdxOffset + cmd.ElemCount;
            for (unsigned i = cmd.IdxOffset; i + 6 <= end;) {
                const unsigned a = idx[i] + cmd.VtxOffset;
                // A glyph is two triangles over four consecutive vertices, indexed a, a+1, a+2, a,
                // a+2, a+3. The last condition keeps the vertex reads below inside the buffer.
                const bool quad = idx[i + 1] + cmd.VtxOffset == a + 1 && idx[i + 2] + cmd.VtxOffset == a + 2 &&
                                  idx[i + 3] + cmd.VtxOffset == a && idx[i + 4] + cmd.VtxOffset == a + 2 &&
                                  idx[i + 5] + cmd.VtxOffset == a + 3 &&
                                  a + 3 < static_cast<unsigned>(list->VtxBuffer.Size);
                const GlyphRef* found = nullptr;
                if (quad) {
                    auto [lo, hi] = glyphs.equal_range(uv_key(vtx[a].uv.x, vtx[a].uv.y));
                    for (auto it = lo; it != hi && !found; ++it)
                        found = &it->second;
                }
                if (!found) {
                    // Skips one triangle, not six indices, so a glyph that follows an odd number
                    // of triangles is still found at its start.
                    i += 3;
                    open = false;  // any other shape ends the run
                    continue;
                }
                i += 6;
                const GlyphRef& g = *found;
                const float qx0 = vtx[a].pos.x, qy0 = vtx[a].pos.y, qx1 = vtx[a + 2].pos.x;
                // A glyph 8 wide in the font and 12 wide on screen gives a scale of 1.5. A glyph
                // without width cannot tell, so 1 is assumed.
                const float scale = g.x1 > g.x0 ? (qx1 - qx0) / (g.x1 - g.x0) : 1.0f;
                // Takes the glyph's own offset off the quad to get the pen position, which letters
                // on the same line share in y whatever their shape.
                const float pen_x = qx0 - g.x0 * scale;
                const float pen_y = qy0 - g.y0 * scale;
                const float line_h = g.font_size * scale;
                const float space = g.space_advance * scale;
                int blanks = -1;
                if (open) {
                    Run& r = runs.back();
                    const float gap = pen_x - r.pen_end;
                    // One text is drawn in one font along one line, its words one blank apart; a
                    // wider gap is the spacing between two items.
                    if (r.font == g.font && std::fabs(pen_y - r.pen_y) < 0.05f && gap > -0.05f && space > 0.0f) {
                        // With a blank 4 wide, a gap of 0 joins directly and 4.1 gives 1.025, one
                        // blank. A gap of 2 gives 0.5, too far from a whole number, and 8 gives 2,
                        // over the limit; both start a new run.
                        const float n = gap / space;
                        if (n < 1.5f && std::fabs(n - std::round(n)) < 0.05f) blanks = static_cast<int>(std::round(n));
                    }
                }
                if (blanks < 0) {
                    runs.push_back(
                        Run{"", pen_x, pen_y, pen_x, pen_y + line_h, pen_x, pen_y, space, g.font, cmd.ClipRect, l});
                    open = true;
                    blanks = 0;
                }
                // Fetched anew, because the push_back above may have moved the runs in memory.
                Run& r = runs.back();
                r.text.append(static_cast<std::size_t>(blanks), ' ');
                append_utf8(r.text, static_cast<char32_t>(g.codepoint));
                r.min_x = std::min(r.min_x, qx0);
                r.max_x = std::max(r.max_x, qx1);
                r.max_y = std::max(r.max_y, pen_y + line_h);
                // Uses the advance, not the quad's right edge, since the next glyph's pen starts
                // there.
                r.pen_end = pen_x + g.advance * scale;
            }
        }
    }

    std::vector<DrawnText> out;
    for (const Run& r : runs) {
        // Half a pixel of slack: glyph boxes reach a little beyond the line they stand on.
        const bool whole = r.min_x >= r.clip.x - 0.5f && r.min_y >= r.clip.y - 0.5f && r.max_x <= r.clip.z + 0.5f &&
                           r.max_y <= r.clip.w + 0.5f;
        // The rectangle is cut to the clip, while the text keeps all its characters. With a clip
        // starting at 100, a run from 99.7 still counts as whole, but its rectangle starts at 100.
        ItemRect rect{std::max(r.min_x, r.clip.x), std::max(r.min_y, r.clip.y), std::min(r.max_x, r.clip.z),
                      std::min(r.max_y, r.clip.w), whole};
        if (rect.max_x <= rect.min_x || rect.max_y <= rect.min_y) continue;  // clipped away
        out.push_back({r.text, rect, r.layer});
    }
    return out;
}

}  // namespace morvane::toolkit::detail
