// Font discovery through fontconfig, the font set's families, and what gets baked.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "toolkit/fonts.hpp"
#include "toolkit/headless.hpp"

namespace tk = morvane::toolkit;

// Checks how fonts are located on the system, grouped into families and rasterised on demand. The
// baking tests share one cycle: a FontSet is handed to set_fonts before start, the frame callback
// asks for fonts by family and size, and whatever a frame asked for is ready before the next one.
// They therefore run at least two frames and inspect the pointers stored by the last. Text takes a
// related path, since characters above the basic plane are swapped for private-use code points
// that the baked fonts hold as custom glyphs.
TEST(Fonts, FindsDejaVuSansItsBoldFaceAndSymbola) {
    struct Case {
        tk::SystemFont which;
        const char* file;
    } cases[] = {
        {tk::SystemFont::Sans, "DejaVuSans.ttf"},
        {tk::SystemFont::SansBold, "DejaVuSans-Bold.ttf"},
        {tk::SystemFont::Mono, "DejaVuSansMono.ttf"},
        {tk::SystemFont::Symbols, "Symbola"},
    };
    for (const Case& c : cases) {
        auto path = tk::find_system_font(c.which);
        // ASSERT rather than EXPECT, because the checks after it dereference the path. The name is
        // matched as a substring, so "Symbola" accepts whatever extension the installed file has.
        ASSERT_TRUE(path) << c.file;
        EXPECT_TRUE(path->is_absolute()) << *path;
        EXPECT_NE(path->filename().string().find(c.file), std::string::npos) << *path;
        auto bytes = tk::read_system_font(c.which);
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), 10000u);
    }
}

TEST(Fonts, DefaultSetPutsTheSymbolFontAfterTheTextFont) {
    tk::FontSet set = tk::default_font_set();
    EXPECT_EQ(set.family(tk::kProportional), (std::vector<std::string>{"DejaVuSans", "Symbola"}));
    EXPECT_EQ(set.family(tk::kMonospace), (std::vector<std::string>{"DejaVuSansMono", "Symbola"}));
    EXPECT_TRUE(set.fonts.count("Symbola"));
}

TEST(Fonts, DrawableTextReplacesCharactersAboveTheBasicPlane) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"⏰ ▶ ☆ ★ ● ■ ⬇ ✖ …", "⏰ ▶ ☆ ★ ● ■ ⬇ ✖ …"},   // all in the basic plane: unchanged
        {"2024-05-01 📆", "2024-05-01 \xEE\x80\x80"},  // the calendar's private-use stand-in
        {"🦄", "\xEF\xBF\xBD"},                     // unknown wide character: U+FFFD
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                             // a stray byte
        {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},  // a truncated sequence
    };
    // Invalid input is replaced byte by byte: the lone FF gives one U+FFFD, while the truncated
    // pair E2 80 gives two.
    for (const Case& c : cases)
        EXPECT_EQ(tk::drawable_text(c.in), c.out) << c.in;
}

namespace {

// Runs frames asking for the fonts, returns what the last frame got.
struct Probe {
    ImFont* bold30 = nullptr;
    ImFont* body = nullptr;
};

}  // namespace

TEST(Fonts, FamiliesAndSizesAreBakedBeforeTheNextFrame) {
    tk::HeadlessWindow w;
    tk::FontSet set = tk::default_font_set();
    auto bold = tk::read_system_font(tk::SystemFont::SansBold);
    ASSERT_TRUE(bold);
    // The bytes are moved into the set, so `bold` must not be read after this.
    set.add_font("ui_bold", std::move(*bold));
    // Order matters: the bold face comes first, and the later names supply characters it lacks.
    set.family("bold") = {"ui_bold", "DejaVuSans", "Symbola"};
    tk::set_fonts(std::move(set));
    Probe p;
    w.start(tk::make_app([&](tk::Frame&) {
        p.bold30 = tk::font("bold", 30);
        p.body = tk::font(tk::kProportional, tk::default_font_size());
    }));
    // The first frame only makes the two sizes known; the pointers checked below come from the
    // second.
    w.run_frame();
    w.run_frame();
    ASSERT_NE(p.bold30, nullptr);
    // Sizes are em sizes; ImGui's FontSize is DejaVu's line, 1.164 em, in whole pixels.
    EXPECT_FLOAT_EQ(p.bold30->FontSize, 35.0f);
    // The same rule holds here: an em size of 13, for example, gives 13 × 1.164 = 15.1, which
    // becomes 15.
    EXPECT_FLOAT_EQ(p.body->FontSize, 15.0f);
    EXPECT_NE(p.bold30, p.body);
    EXPECT_EQ(ImGui::GetIO().FontDefault, p.body);
    // The symbols of the user texts come from the merged symbol font; the calendar is a custom glyph.
    for (ImFont* f : {p.bold30, p.body}) {
        // U+0416 is never drawn in this test, so this asks only that a glyph entry exists, not
        // that it has been rasterised.
        for (ImWchar c :
             {0x23F0, 0x25B6, 0x2606, 0x2605, 0x25CF, 0x25A0, 0x2B07, 0x2716, 0x2714, 0x2026, 0x00BD, 0x0416})
            EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        // U+E000 is the code point of the bytes EE 80 80, which drawable_text puts in place of the
        // calendar.
        const ImFontGlyph* cal = f->FindGlyphNoFallback(0xE000);
        ASSERT_NE(cal, nullptr);
        EXPECT_TRUE(cal->Visible);
        EXPECT_GT(cal->AdvanceX, f->FontSize * 0.5f);
    }
}

TEST(Fonts, UnknownFamilyFallsBackToTheProportionalOne) {
    tk::HeadlessWindow w;
    tk::set_fonts(tk::default_font_set());
    ImFont* unknown = nullptr;
    ImFont* prop = nullptr;
    w.start(tk::make_app([&](tk::Frame&) {
        unknown = tk::font("no such family", 13);
        prop = tk::font(tk::kProportional, 13);
    }));
    w.run_frames(2);
    // Pointer equality shows that the fallback reuses the same font object instead of baking a
    // second copy.
    EXPECT_EQ(unknown, prop);
}

TEST(Fonts, EmptyFontSetStillDraws) {
    tk::HeadlessWindow w;
    tk::FontSet empty;
    empty.add_font("broken", std::vector<unsigned char>(64, 0x42));  // readable but no font
    // Both fallbacks are exercised: "bold" has no family here, and the proportional family it
    // falls back to holds only unusable bytes.
    empty.family(tk::kProportional) = {"broken"};
    tk::set_fonts(std::move(empty));
    ImFont* f = nullptr;
    w.start(tk::make_app([&](tk::Frame&) {
        f = tk::font("bold", 21);
        ImGui::TextUnformatted("still here");
    }));
    w.run_frames(2);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(w.find("still here"));
}

namespace {

bool baked(const ImFont* f, ImWchar c) {
    const ImFontGlyph* g = f->FindGlyphNoFallback(c);
    return g != nullptr && g->U0 != g->U1;  // a placeholder samples one texel
}

}  // namespace

// Latin, punctuation and the program's symbols are baked up front; other scripts and symbol
// blocks once a frame has drawn them, before the next frame.
TEST(Fonts, OtherScriptsAreBakedBeforeTheFrameAfterTheFirstThatDrawsThem) {
    tk::HeadlessWindow w;
    tk::set_fonts(tk::default_font_set());
    // Cyrillic, Greek and a music note, written as UTF-8 bytes: D0 96 is U+0416, CE 95 is U+0395
    // and E2 99 AB is U+266B, the code points tested below.
    const char* text = "\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xE2\x99\xAB";
    bool show = false;
    ImFont* body = nullptr;
    ImFont* small = nullptr;
    w.start(tk::make_app([&](tk::Frame&) {
        body = tk::font(tk::kProportional, 13);
        small = tk::font(tk::kProportional, 12);
        ImGui::TextUnformatted("Latin only: caf\xC3\xA9 \xE2\x80\x94 \xE2\x96\xB6 \xE2\x98\x85");
        if (show) {
            ImGui::PushFont(small);
            ImGui::TextUnformatted(text);
            ImGui::PopFont();
        }
    }));
    w.run_frames(3);
    // U+2B07, U+23F0 and U+FFFD are not in the drawn line, so finding them shows that they were
    // baked without being asked for.
    for (ImWchar c : {0x00E9, 0x2014, 0x25B6, 0x2605, 0x2B07, 0x23F0, 0xFFFD}) EXPECT_TRUE(baked(body, c)) << std::hex << c;
    for (ImWchar c : {0x0416, 0x0395, 0x266B}) EXPECT_FALSE(baked(body, c)) << "not drawn yet: " << std::hex << c;
    show = true;
    w.run_frame();
    // The frame before this one draws the new characters with whatever is there; this one starts
    // with them baked.
    w.run_frame();
    for (ImFont* f : {body, small}) {
        // Only `small` drew the text, yet `body` must hold the characters as well.
        for (ImWchar c : {0x0416, 0x0430, 0x0395, 0x03AC, 0x266B}) EXPECT_TRUE(baked(f, c)) << std::hex << c;
    }
    const auto texts = w.visible_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(text)), texts.end());
}
