#pragma once
// Inline searches through bytes, sixteen at a step, for the readers of guides and playlists: most
// runs they look through (a value, a name, a line) are short, where a library call costs more than
// the search.
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/ascii_text.hpp"

namespace morvane::scan {

#if defined(__SSE2__)
// The first byte in [p, end) that hit() of its 16-byte block marks, or the first that one() says
// when fewer than 16 are left; end when there is none.
template <class Hit, class One>
[[gnu::always_inline]] inline const char* first(const char* p, const char* end, Hit hit, One one) {
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(hit(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    while (p < end && !one(*p)) ++p;
    return p;
}
#endif

// The first c in [p, end), or end.
[[gnu::always_inline]] inline const char* find_byte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(c);
    return first(p, end, [&](__m128i v) { return _mm_cmpeq_epi8(v, want); }, [c](char b) { return b == c; });
#else
    while (p < end && *p != c) ++p;
    return p;
#endif
}

// The first a or b in [p, end), or end.
[[gnu::always_inline]] inline const char* find_either(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    return first(
        p, end, [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)); },
        [a, b](char c) { return c == a || c == b; });
#else
    while (p < end && *p != a && *p != b) ++p;
    return p;
#endif
}

// The first a, b or c in [p, end), or end.
[[gnu::always_inline]] inline const char* find_any(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    return first(
        p, end,
        [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
        },
        [a, b, c](char x) { return x == a || x == b || x == c; });
#else
    while (p < end && *p != a && *p != b && *p != c) ++p;
    return p;
#endif
}

// The first byte in [p, end) that is XML white space (space, tab, CR, LF) when want_space, or that
// is not; end when there is none.
[[gnu::always_inline]] inline const char* find_space_edge(const char* p, const char* end, bool want_space) {
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    const int flip = want_space ? 0 : 0xFFFF;
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const int mask = _mm_movemask_epi8(white) ^ flip;
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && is_ascii_space(*p) != want_space) ++p;
    return p;
}

// The first place of needle in hay at or after from, or npos (string_view::find, by its first
// two bytes sixteen places at a time).
inline std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    if (from > hay.size()) return std::string_view::npos;
    if (needle.size() < 2) return hay.find(needle, from);
    const char* p = hay.data() + from;
    const char* const last = hay.data() + hay.size() - needle.size();  // the last possible start
    if (p > last) return std::string_view::npos;
#if defined(__SSE2__)
    const __m128i n0 = _mm_set1_epi8(needle[0]), n1 = _mm_set1_epi8(needle[1]);
    while (last - p >= 16) {  // p + 16 + 1 <= the end of hay
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, n0), _mm_cmpeq_epi8(b, n1))));
        while (mask != 0) {
            const char* at = p + __builtin_ctz(mask);
            if (std::memcmp(at + 2, needle.data() + 2, needle.size() - 2) == 0)
                return static_cast<std::size_t>(at - hay.data());
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= last; ++p)
        if (p[0] == needle[0] && std::memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0)
            return static_cast<std::size_t>(p - hay.data());
    return std::string_view::npos;
}

// out becomes s with only the ASCII letters A-Z lowered (byte positions stay).
inline void lower_ascii_into(std::string_view s, std::string& out) {
    out.resize(s.size());
    const char* p = s.data();
    const char* const end = p + s.size();
    char* w = out.data();
#if defined(__SSE2__)
    const __m128i before_a = _mm_set1_epi8('A' - 1), after_z = _mm_set1_epi8('Z' + 1), gap = _mm_set1_epi8(32);
    for (; end - p >= 16; p += 16, w += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compares: bytes from 0x80 are negative, so no part of a UTF-8 sequence is a letter.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, before_a), _mm_cmplt_epi8(v, after_z));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_add_epi8(v, _mm_and_si128(upper, gap)));
    }
#endif
    for (; p < end; ++p, ++w) *w = ascii_lower(*p);
}

}  // namespace morvane::scan
