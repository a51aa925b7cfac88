// Draws the window icon and writes it as an ICO of seven 32-bit PNG images (16 to 256 pixels).
// Usage: make_icon <output.ico>. The committed assets/morvane.ico is this program's output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "toolkit/ico_format.hpp"

namespace {

// Channels run from 0 to 1 and colour is straight, not multiplied by alpha, so code that averages
// or blends these values must weight them by alpha first.
struct Rgba {
    float r, g, b, a;
};

// Source-over of a straight-alpha colour with coverage onto a premultiplied-free pixel.
Rgba over(Rgba dst, Rgba src, float coverage) {
    const float a = src.a * coverage;
    const float out_a = a + dst.a * (1 - a);
    // Nothing visible remains, and the mix below would divide by zero.
    if (out_a <= 0) return {0, 0, 0, 0};
    // Each colour is weighted by the alpha it contributes. White at coverage 0.5 over opaque black
    // gives a = 0.5, out_a = 1 and a channel of 0.5.
    auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1 - a)) / out_a; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), out_a};
}

// Signed distance to a box with rounded corners, negative inside. The half extents hw and hh
// include the radius r, so the tile with centre 0.5 and hw 0.47 spans 0.03 to 0.97.
float rounded_box(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Distance from a point to the segment a-b, found by projecting onto the line and clamping t to
// the ends. The ends must differ, or the division is 0/0.
float segment(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - t * vx, wy - t * vy);
}

// Signed distance to a triangle (negative inside).
float triangle(float px, float py, const float (&p)[6]) {
    float d = 1e9f;
    int positive = 0, negative = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        d = std::min(d, segment(px, py, p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]));
        const float cross =
            (p[2 * j] - p[2 * i]) * (py - p[2 * i + 1]) - (p[2 * j + 1] - p[2 * i + 1]) * (px - p[2 * i]);
        (cross < 0 ? negative : positive) += 1;
    }
    // The point is inside when it lies on the same side of all three edges, so either winding
    // order works.
    return positive == 3 || negative == 3 ? -d : d;
}

// The artwork in a unit square: a blue rounded tile, a screen with a play mark, a red record dot.
Rgba shade(float x, float y) {
    Rgba c{0, 0, 0, 0};
    const float tile = rounded_box(x, y, 0.5f, 0.5f, 0.47f, 0.47f, 0.2f);
    if (tile < 0) {
        const float t = y;
        c = over(c, {0.15f + 0.08f * (1 - t), 0.42f - 0.2f * t, 0.92f - 0.35f * t, 1}, 1);
    }
    if (rounded_box(x, y, 0.5f, 0.47f, 0.33f, 0.24f, 0.07f) < 0) c = over(c, {0.96f, 0.97f, 1.0f, 1}, 1);
    if (rounded_box(x, y, 0.5f, 0.47f, 0.285f, 0.195f, 0.04f) < 0) c = over(c, {0.09f, 0.13f, 0.27f, 1}, 1);
    static const float play[6] = {0.41f, 0.34f, 0.41f, 0.60f, 0.62f, 0.47f};
    // The positive threshold grows the triangle by 0.015 and rounds its corners.
    if (triangle(x, y, play) < 0.015f) c = over(c, {0.96f, 0.97f, 1.0f, 1}, 1);
    if (rounded_box(x, y, 0.5f, 0.78f, 0.14f, 0.035f, 0.035f) < 0) c = over(c, {0.96f, 0.97f, 1.0f, 1}, 1);
    const float dot = std::hypot(x - 0.8f, y - 0.8f);
    // This disc leaves a white ring 0.04 wide around the red one drawn next.
    if (dot < 0.15f) c = over(c, {1, 1, 1, 1}, 1);
    if (dot < 0.11f) c = over(c, {0.9f, 0.28f, 0.28f, 1}, 1);
    return c;
}

std::vector<unsigned char> render(int size) {
    constexpr int kSamples = 6;  // per axis
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = shade((x + (sx + 0.5f) / kSamples) / size, (y + (sy + 0.5f) / kSamples) / size);
                    // Summing colour times alpha keeps transparent samples from darkening the
                    // edges; dividing by a below restores straight alpha.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            unsigned char* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            // Alpha is the mean over 36 samples: 18 opaque ones give 0.5, stored as 128.
            p[3] = byte(a / (kSamples * kSamples));
        }
    }
    return px;
}

// Callback for the PNG writer; ctx must point to the std::string that collects the bytes.
void append(void* ctx, void* data, int n) {
    static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <output.ico>\n");
        return 2;
    }
    std::vector<morvane::toolkit::ico::PngImage> images;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::vector<unsigned char> px = render(size);
        std::string png;
        if (!stbi_write_png_to_func(append, &png, size, size, 4, px.data(), size * 4)) {
            std::fprintf(stderr, "could not encode the %d-pixel image\n", size);
            return 1;
        }
        images.push_back({size, size, std::move(png)});
    }
    const std::string ico = morvane::toolkit::ico::pack(images);
    // Opened only after every image is encoded, so an encoding failure leaves an existing file
    // untouched.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
    // Closing flushes buffered data, so the check below also catches late write errors as well as
    // a failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
