#include "toolkit/text_fit.hpp"

#include "toolkit/text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace morvane::toolkit {
namespace {

constexpr std::string_view kEllipsis = "…";

struct Measure {
    const ImFont* font;
    float size;
    float scale;
    Measure(const ImFont* f, float s)
        : font(f ? f : ImGui::GetFont()), size(s > 0.0f ? s : ImGui::GetFontSize()), scale(size / font->FontSize) {}
    float advance(unsigned int c) const {
        return (static_cast<int>(c) < font->IndexAdvanceX.Size ? font->IndexAdvanceX.Data[c] : font->FallbackAdvanceX) *
               scale;
    }
    float width(const char* begin, const char* end) const {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
    }
};

// One character decoded at `at` (at < end); its length in bytes, at least 1.
int next_char(const char* at, const char* end, unsigned int& c) {
    const int n = ImTextCharFromUtf8(&c, at, end);
    return std::max(n, 1);
}

bool is_control(unsigned int c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The start of a UTF-8 character at or before `at`.
const char* char_start(const char* begin, const char* at) {
    while (at > begin && (static_cast<unsigned char>(*at) & 0xC0) == 0x80) --at;
    return at;
}

// The first `count` characters of the text.
std::string_view budget_prefix(std::string_view text, std::size_t count) {
    if (text.size() <= count) return text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    for (std::size_t i = 0; i < count && p < end; ++i) {
        unsigned int c = 0;
        p += next_char(p, end, c);
    }
    return text.substr(0, static_cast<std::size_t>(std::min(p, end) - begin));
}

// Ends the kept text's last line (from line_start) with the ellipsis, taking off what it needs room for.
void end_with_ellipsis(std::string& out, std::size_t line_start, float max_width, const Measure& m) {
    while (out.size() > line_start && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (max_width > 0.0f) {
        const float room = max_width - m.width(kEllipsis.data(), kEllipsis.data() + kEllipsis.size());
        float w = m.width(out.data() + line_start, out.data() + out.size());
        while (out.size() > line_start && w > room) {
            const char* begin = out.data() + line_start;
            const char* last = char_start(begin, out.data() + out.size() - 1);
            unsigned int c = 0;
            next_char(last, out.data() + out.size(), c);
            w -= m.advance(c);
            out.resize(static_cast<std::size_t>(last - out.data()));
        }
    }
    out.append(kEllipsis);
}

// Wrapped as ImFont::CalcTextSizeA wraps: the kept bytes of at most max_lines lines.
std::string wrapped_lines(std::string_view text, bool budget_cut, float wrap_width, int max_lines, const Measure& m) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    const char* eol = nullptr;
    const char* line_start = begin;
    const char* kept_end = end;
    bool cut = budget_cut;
    int lines = 1;
    float line_width = 0.0f;
    // True when nothing but blanks and one line break follow p.
    const auto only_blanks_follow = [&](const char* q) {
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        if (q < end && *q == '\n') ++q;
        return q == end;
    };
    while (p < end) {
        if (!eol) {
            eol = m.font->CalcWordWrapPositionA(m.scale, p, end, wrap_width - line_width);
            if (eol == p) ++eol;  // too narrow for anything: one character a line, as ImGui does
        }
        if (p >= eol) {
            if (lines >= max_lines) {
                if (!only_blanks_follow(p)) {
                    kept_end = p;
                    cut = true;
                }
                break;
            }
            ++lines;
            line_width = 0.0f;
            eol = nullptr;
            while (p < end) {
                if (*p == ' ' || *p == '\t') {
                    ++p;
                } else {
                    if (*p == '\n') ++p;
                    break;
                }
            }
            line_start = p;
            continue;
        }
        const char* at = p;
        unsigned int c = 0;
        p += next_char(p, end, c);
        if (c == '\n') {
            if (lines >= max_lines) {
                if (p < end) {
                    kept_end = at;
                    cut = true;
                }
                break;
            }
            ++lines;
            line_width = 0.0f;
            line_start = p;
            continue;
        }
        if (c == '\r') continue;
        line_width += m.advance(c);
    }
    std::string out(begin, kept_end);
    if (cut) end_with_ellipsis(out, static_cast<std::size_t>(line_start - begin), wrap_width, m);
    return out;
}

// Each line cut after its first character past the visible width, at most max_lines of them and
// kMaxDrawnCharacters in all; what a line holds beyond the width is skipped, never measured.
std::string unwrapped_lines(std::string_view text, float visible_width, int max_lines, const Measure& m) {
    const char* end = text.data() + text.size();
    const char* p = text.data();
    std::string out;
    std::size_t line_start = 0, kept = 0;
    bool cut = false;
    int lines = 1;
    float x = 0.0f;
    while (p < end) {
        if (x > visible_width) {  // the rest of this line is out of sight
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!p) break;
        }
        unsigned int c = 0;
        const char* at = p;
        p += next_char(p, end, c);
        if (c == '\n') {
            if (lines >= max_lines) {
                cut = p < end;
                break;
            }
            ++lines;
            out.push_back('\n');
            line_start = out.size();
            x = 0.0f;
            continue;
        }
        if (++kept > kMaxDrawnCharacters) {
            cut = true;
            break;
        }
        out.append(at, p);
        if (c != '\r') x += m.advance(c);
    }
    if (cut && x <= visible_width) end_with_ellipsis(out, line_start, 0.0f, m);
    return out;
}

constexpr std::size_t kNotPlain = std::string_view::npos;

// How many bytes one_line_text keeps of a line it leaves as it is: one whose characters up to the
// cut are ASCII or well-formed below U+10000 (drawn as they are) and none a control character.
// kNotPlain for any other line. Keeps and measures what the general cut does, in the same order.
std::size_t plain_line_length(std::string_view text, float width, std::size_t budget, const Measure& m) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto* p = begin;
    const auto follows = [&](std::ptrdiff_t i) { return (p[i] & 0xC0) == 0x80; };
    float x = 0.0f;
    for (std::size_t count = 0; p < end && count < budget && x <= width; ++count) {
        unsigned int c = *p;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return kNotPlain;
            ++p;
        } else if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && follows(1)) {
            c = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            if (c < 0xA0) return kNotPlain;
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3 && follows(1) && follows(2)) {
            c = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000) || c == 0x2028 || c == 0x2029) return kNotPlain;
            p += 3;
        } else {
            return kNotPlain;
        }
        x += m.advance(c);
    }
    return static_cast<std::size_t>(p - begin);
}

}  // namespace

std::string one_line_text(std::string_view text, float width, const ImFont* font, float size) {
    std::string buffer;
    const std::string_view line = one_line_view(text, width, buffer, font, size);
    return line.data() == buffer.data() ? std::move(buffer) : std::string(line);
}

std::string_view one_line_view(std::string_view text, float width, std::string& buffer, const ImFont* font,
                               float size) {
    const Measure m(font, size);
    // Characters of no width (combining marks) still draw: they count against a budget of their own.
    const std::size_t budget =
        std::min(kMaxDrawnCharacters, static_cast<std::size_t>(std::max(width, 0.0f)) * 2 + 16);
    // Most lines are drawn as they are: only as far as the cut is read, nothing is copied. What
    // follows the cut cannot change the kept part (drawable_text leaves these characters alone).
    if (const std::size_t plain = plain_line_length(text, width, budget, m); plain != kNotPlain)
        return text.substr(0, plain);
    std::string drawable;
    text = drawable_view(budget_prefix(text, budget), drawable);  // measured as it is drawn
    const char* end = text.data() + text.size();
    const char* p = text.data();
    std::string out;
    float x = 0.0f;
    for (std::size_t count = 0; p < end && count < budget && x <= width; ++count) {
        const char* at = p;
        unsigned int c = 0;
        p += next_char(p, end, c);
        if (is_control(c)) {
            if (c == '\r' && p < end && *p == '\n') ++p;
            out.push_back(' ');
            x += m.advance(' ');
        } else {
            out.append(at, p);
            x += m.advance(c);
        }
    }
    buffer = std::move(out);
    return buffer;
}

void one_line_label(std::string_view text) {
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    const float visible = window ? window->ClipRect.Max.x - window->DC.CursorPos.x : FLT_MAX;
    std::string buffer;
    const std::string_view line = one_line_view(text, visible, buffer);
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
}

std::string lines_that_fit(std::string_view text, float wrap_width, float visible_width, int max_lines,
                           const ImFont* font, float size) {
    const Measure m(font, size);
    max_lines = std::max(max_lines, 1);
    text = text.substr(0, text.find('\0'));
    std::string buffer;
    if (wrap_width <= 0.0f) return std::string(drawable_view(unwrapped_lines(text, visible_width, max_lines, m), buffer));
    const std::string_view prefix = budget_prefix(text, kMaxDrawnCharacters);
    const bool budget_cut = prefix.size() < text.size();
    const std::string_view kept = drawable_view(prefix, buffer);  // measured as it is drawn
    if (!budget_cut && kept.size() < static_cast<std::size_t>(max_lines)) return std::string(kept);  // too short to cut
    return wrapped_lines(kept, budget_cut, wrap_width, max_lines, m);
}

std::string bounded_text_cut(std::string_view text, int max_lines) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float wrap_pos = window->DC.TextWrapPos;
    const ImVec2 at = window->DC.CursorPos;
    const float wrap_width = wrap_pos >= 0.0f ? ImGui::CalcWrapWidthForPos(at, wrap_pos) : 0.0f;
    return lines_that_fit(text, wrap_width, window->ClipRect.Max.x - at.x, max_lines);
}

void bounded_text(std::string_view text, int max_lines) {
    const std::string cut = bounded_text_cut(text, max_lines);
    ImGui::TextUnformatted(cut.data(), cut.data() + cut.size());
}

}  // namespace morvane::toolkit
