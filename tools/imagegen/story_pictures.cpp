// The pictures of the opening story's pages, painted from shapes and a fixed hash: the kingdom
// whose lanterns go out, the gloom's creatures, the hooded skeleton waking, and the keeper's
// fire before the portal.
#include "tools/imagegen/story_pictures.h"

#include <cmath>
#include <cstdint>

namespace {

const int kWidth = ImageGen::kStoryPictureWidth, kHeight = ImageGen::kStoryPictureHeight;

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A fixed hash of a lattice point to [0, 1).
float Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / 16777216.0f;
}

// Smooth value noise over lattice cells of the given size.
float Noise(float x, float y, float cell, int seed) {
    const float fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// The picture being painted, in linear colour values 0..1.
class Canvas {
public:
    Canvas() : pixels(static_cast<size_t>(kWidth * kHeight), Rgb{0.0f, 0.0f, 0.0f}) {}

    Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; }

    // A vertical gradient from top to bottom.
    void Sky(Rgb top, Rgb bottom) {
        for (int y = 0; y < kHeight; y++) {
            const Rgb c = Mix(top, bottom, static_cast<float>(y) / (kHeight - 1));
            for (int x = 0; x < kWidth; x++) At(x, y) = c;
        }
    }

    // Covers with the colour where inside(x, y) holds, edges smoothed over 4 x 4 samples.
    template <typename Inside>
    void Shape(int x0, int y0, int x1, int y1, Rgb color, float alpha, Inside inside) {
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > kWidth) x1 = kWidth;
        if (y1 > kHeight) y1 = kHeight;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                int hits = 0;
                for (int sy = 0; sy < 4; sy++) {
                    for (int sx = 0; sx < 4; sx++) {
                        if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) hits++;
                    }
                }
                if (hits == 0) continue;
                At(x, y) = Mix(At(x, y), color, alpha * static_cast<float>(hits) / 16.0f);
            }
        }
    }

    void Ellipse(float cx, float cy, float rx, float ry, Rgb color, float alpha = 1.0f) {
        Shape(static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1, static_cast<int>(cx + rx) + 2,
              static_cast<int>(cy + ry) + 2, color, alpha, [&](float x, float y) {
                  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
                  return dx * dx + dy * dy <= 1.0f;
              });
    }

    void Rect(float x0, float y0, float x1, float y1, Rgb color, float alpha = 1.0f) {
        Shape(static_cast<int>(x0) - 1, static_cast<int>(y0) - 1, static_cast<int>(x1) + 2, static_cast<int>(y1) + 2,
              color, alpha, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
    }

    // A filled polygon (even-odd rule).
    void Polygon(const std::vector<float>& points, Rgb color, float alpha = 1.0f) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            x0 = std::fmin(x0, points[i]);
            x1 = std::fmax(x1, points[i]);
            y0 = std::fmin(y0, points[i + 1]);
            y1 = std::fmax(y1, points[i + 1]);
        }
        const size_t n = points.size() / 2;
        Shape(static_cast<int>(x0) - 1, static_cast<int>(y0) - 1, static_cast<int>(x1) + 2, static_cast<int>(y1) + 2,
              color, alpha, [&](float x, float y) {
                  bool in = false;
                  for (size_t i = 0, j = n - 1; i < n; j = i++) {
                      const float xi = points[2 * i], yi = points[2 * i + 1];
                      const float xj = points[2 * j], yj = points[2 * j + 1];
                      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                  }
                  return in;
              });
    }

    // Light added around a point, fading with the square of the distance's share of the radius.
    void Glow(float cx, float cy, float radius, Rgb color, float strength) {
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                const float dx = (x + 0.5f - cx) / radius, dy = (y + 0.5f - cy) / radius;
                const float d = dx * dx + dy * dy;
                if (d >= 1.0f) continue;
                const float f = (1.0f - d) * (1.0f - d) * strength;
                Rgb& p = At(x, y);
                p.r += color.r * f;
                p.g += color.g * f;
                p.b += color.b * f;
            }
        }
    }

    // Drifting fog: the colour laid over where the noise is thick, thicker towards the bottom.
    void Fog(Rgb color, float amount, int seed) {
        for (int y = 0; y < kHeight; y++) {
            const float depth = static_cast<float>(y) / kHeight;
            for (int x = 0; x < kWidth; x++) {
                const float n = 0.6f * Noise(x, y * 1.8f, 48.0f, seed) + 0.4f * Noise(x, y * 1.8f, 17.0f, seed + 1);
                At(x, y) = Mix(At(x, y), color, Clamp01((n - 0.35f) * 1.6f) * amount * (0.4f + 0.6f * depth));
            }
        }
    }

    // Darker corners, so that the eye goes to the middle.
    void Vignette(float strength) {
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                const float dx = (x - kWidth * 0.5f) / (kWidth * 0.5f), dy = (y - kHeight * 0.5f) / (kHeight * 0.5f);
                const float k = 1.0f - strength * Clamp01((dx * dx + dy * dy - 0.3f) / 1.7f);
                Rgb& p = At(x, y);
                p = {p.r * k, p.g * k, p.b * k};
            }
        }
    }

    std::vector<uint8_t> Rgba() const {
        std::vector<uint8_t> out(static_cast<size_t>(kWidth * kHeight * 4));  // opaque
        for (size_t i = 0; i < pixels.size(); i++) {
            const Rgb& p = pixels[i];
            out[i * 4 + 0] = static_cast<uint8_t>(std::lround(Clamp01(p.r) * 255.0f));
            out[i * 4 + 1] = static_cast<uint8_t>(std::lround(Clamp01(p.g) * 255.0f));
            out[i * 4 + 2] = static_cast<uint8_t>(std::lround(Clamp01(p.b) * 255.0f));
            out[i * 4 + 3] = 255;
        }
        return out;
    }

private:
    std::vector<Rgb> pixels;
};

const Rgb kNight = {0.05f, 0.05f, 0.11f};
const Rgb kShadow = {0.02f, 0.02f, 0.03f};
const Rgb kLanternLight = {1.0f, 0.62f, 0.22f};
const Rgb kBone = {0.88f, 0.85f, 0.74f};
const Rgb kCloak = {0.22f, 0.2f, 0.3f};

// A few faint stars, placed by the hash.
void Stars(Canvas& canvas, int seed, float below) {
    for (int i = 0; i < 70; i++) {
        const float x = Hash(i, 1, seed) * kWidth, y = Hash(i, 2, seed) * below;
        canvas.Ellipse(x, y, 0.8f, 0.8f, {0.7f, 0.72f, 0.9f}, 0.3f + 0.5f * Hash(i, 3, seed));
    }
}

// The small hooded skeleton standing with its feet at (x, y), h pixels tall.
void HoodedSkeleton(Canvas& canvas, float x, float y, float h, bool eyes_lit) {
    const float w = h * 0.62f;
    // Cloak: a bell widening to the feet, the hood a rounded peak on top.
    canvas.Polygon({x - w * 0.5f, y, x - w * 0.32f, y - h * 0.55f, x - w * 0.3f, y - h * 0.78f, x, y - h,
                    x + w * 0.3f, y - h * 0.78f, x + w * 0.32f, y - h * 0.55f, x + w * 0.5f, y},
                   kCloak);
    canvas.Ellipse(x, y - h * 0.7f, w * 0.3f, h * 0.2f, kCloak);
    // The skull in the hood's opening, its dark eyes and the faint jaw line.
    canvas.Ellipse(x, y - h * 0.68f, w * 0.2f, h * 0.14f, kShadow);
    canvas.Ellipse(x, y - h * 0.67f, w * 0.16f, h * 0.115f, kBone);
    canvas.Rect(x - w * 0.09f, y - h * 0.6f, x + w * 0.09f, y - h * 0.565f, kBone);
    canvas.Ellipse(x - w * 0.065f, y - h * 0.68f, w * 0.05f, h * 0.04f, kShadow);
    canvas.Ellipse(x + w * 0.065f, y - h * 0.68f, w * 0.05f, h * 0.04f, kShadow);
    if (eyes_lit) {
        // A cold spark deep in each socket.
        for (float side : {-1.0f, 1.0f}) {
            canvas.Ellipse(x + side * w * 0.065f, y - h * 0.68f, w * 0.018f, h * 0.016f, {0.6f, 0.95f, 1.0f});
            canvas.Glow(x + side * w * 0.065f, y - h * 0.68f, h * 0.05f, {0.2f, 0.6f, 0.8f}, 0.25f);
        }
    }
    // Bony hands at the cloak's edge.
    canvas.Ellipse(x - w * 0.4f, y - h * 0.38f, w * 0.07f, h * 0.045f, kBone);
    canvas.Ellipse(x + w * 0.4f, y - h * 0.38f, w * 0.07f, h * 0.045f, kBone);
}

// Page 1: the kingdom at night, its palace on the hill and the lanterns going out.
void PaintLanterns(Canvas& c) {
    c.Sky({0.03f, 0.03f, 0.08f}, {0.12f, 0.09f, 0.16f});
    Stars(c, 11, 150.0f);
    c.Ellipse(360.0f, 52.0f, 20.0f, 20.0f, {0.75f, 0.74f, 0.66f});
    c.Ellipse(368.0f, 47.0f, 18.0f, 18.0f, {0.05f, 0.05f, 0.1f}, 0.92f);
    // The hill and the palace's towers.
    const Rgb hill = {0.045f, 0.04f, 0.07f};
    c.Ellipse(224.0f, 300.0f, 300.0f, 110.0f, hill);
    const Rgb wall = {0.07f, 0.06f, 0.1f};
    c.Rect(150.0f, 130.0f, 300.0f, 200.0f, wall);
    const float towers[][3] = {{150.0f, 18.0f, 95.0f}, {195.0f, 14.0f, 110.0f}, {224.0f, 22.0f, 70.0f},
                               {255.0f, 14.0f, 110.0f}, {300.0f, 18.0f, 95.0f}};
    for (const auto& t : towers) {
        c.Rect(t[0] - t[1], t[2], t[0] + t[1], 200.0f, wall);
        c.Polygon({t[0] - t[1] - 4.0f, t[2], t[0], t[2] - t[1] * 2.2f, t[0] + t[1] + 4.0f, t[2]}, wall);
    }
    // The windows: lit lanterns on the left, going out towards the right.
    int index = 0;
    for (const auto& t : towers) {
        for (float wy = t[2] + 14.0f; wy < 188.0f; wy += 22.0f) {
            const float lit = Clamp01(1.2f - 0.28f * static_cast<float>(index % 9) - 0.15f * Hash(index, 5, 3));
            const Rgb window = Mix({0.1f, 0.08f, 0.1f}, kLanternLight, lit);
            c.Rect(t[0] - 3.0f, wy, t[0] + 3.0f, wy + 8.0f, window);
            if (lit > 0.3f) c.Glow(t[0], wy + 4.0f, 14.0f, kLanternLight, 0.25f * lit);
            index++;
        }
    }
    // The road up to the gate, with its lanterns: one still burning, the rest dark.
    c.Polygon({210.0f, 200.0f, 238.0f, 200.0f, 300.0f, 256.0f, 150.0f, 256.0f}, {0.09f, 0.08f, 0.1f});
    for (int i = 0; i < 4; i++) {
        const float t = static_cast<float>(i) / 3.0f;
        const float px = 120.0f + 40.0f * t, py = 250.0f - 44.0f * t, ph = 40.0f - 20.0f * t;
        c.Rect(px - 1.5f, py - ph, px + 1.5f, py, kShadow);
        const bool lit = i == 0;
        c.Ellipse(px, py - ph - 3.0f, 4.0f - 1.5f * t, 5.0f - 1.8f * t, lit ? kLanternLight : Rgb{0.15f, 0.13f, 0.12f});
        if (lit) c.Glow(px, py - ph - 3.0f, 46.0f, kLanternLight, 0.45f);
    }
    c.Fog({0.16f, 0.14f, 0.22f}, 0.45f, 21);
    c.Vignette(0.6f);
}

// Page 2: the gloom's creatures in a crypt: a grave brute, rats, wisps and imps.
void PaintGloom(Canvas& c) {
    c.Sky({0.03f, 0.05f, 0.04f}, {0.08f, 0.1f, 0.07f});
    // The crypt's arches.
    const Rgb stone = {0.09f, 0.1f, 0.09f};
    for (int i = 0; i < 4; i++) {
        const float x = 56.0f + 112.0f * i;
        c.Rect(x - 14.0f, 30.0f, x + 14.0f, 210.0f, stone);
        c.Ellipse(x + 56.0f, 60.0f, 54.0f, 40.0f, stone);
        c.Ellipse(x + 56.0f, 66.0f, 40.0f, 32.0f, {0.04f, 0.05f, 0.045f});
    }
    c.Rect(0.0f, 0.0f, kWidth, 30.0f, stone);
    c.Rect(0.0f, 205.0f, kWidth, kHeight, {0.06f, 0.065f, 0.055f});
    // Gravestones, the brute climbing out of the middle one.
    for (int i = 0; i < 5; i++) {
        const float x = 40.0f + 92.0f * i + 10.0f * Hash(i, 1, 7);
        c.Rect(x - 10.0f, 188.0f, x + 10.0f, 212.0f, {0.16f, 0.17f, 0.16f});
        c.Ellipse(x, 188.0f, 10.0f, 8.0f, {0.16f, 0.17f, 0.16f});
    }
    const Rgb brute = {0.2f, 0.23f, 0.17f};
    c.Ellipse(224.0f, 160.0f, 48.0f, 46.0f, brute);
    c.Ellipse(224.0f, 112.0f, 20.0f, 17.0f, brute);
    c.Ellipse(172.0f, 168.0f, 13.0f, 30.0f, brute);
    c.Ellipse(276.0f, 168.0f, 13.0f, 30.0f, brute);
    c.Ellipse(216.0f, 110.0f, 4.0f, 3.0f, {0.95f, 0.35f, 0.15f});
    c.Ellipse(232.0f, 110.0f, 4.0f, 3.0f, {0.95f, 0.35f, 0.15f});
    c.Glow(224.0f, 110.0f, 22.0f, {0.9f, 0.3f, 0.1f}, 0.3f);
    c.Rect(150.0f, 200.0f, 300.0f, 215.0f, {0.07f, 0.06f, 0.05f});
    // Rats along the floor.
    const Rgb rat = {0.27f, 0.22f, 0.2f};
    const float rats[][2] = {{70.0f, 228.0f}, {105.0f, 238.0f}, {330.0f, 232.0f}, {372.0f, 240.0f}};
    for (const auto& r : rats) {
        c.Ellipse(r[0], r[1], 11.0f, 6.0f, rat);
        c.Ellipse(r[0] + 11.0f, r[1] - 2.0f, 5.0f, 4.0f, rat);
        c.Rect(r[0] - 22.0f, r[1] + 1.0f, r[0] - 10.0f, r[1] + 2.5f, rat);
        c.Ellipse(r[0] + 13.0f, r[1] - 3.0f, 1.2f, 1.2f, {0.9f, 0.2f, 0.2f});
    }
    // Wisps: cold lights floating under the arches.
    const float wisps[][2] = {{90.0f, 90.0f}, {360.0f, 80.0f}, {320.0f, 140.0f}};
    for (const auto& w : wisps) {
        c.Glow(w[0], w[1], 30.0f, {0.2f, 0.7f, 0.9f}, 0.6f);
        c.Ellipse(w[0], w[1], 5.0f, 7.0f, {0.8f, 1.0f, 1.0f});
    }
    // Imps: small red figures with horns and a tail.
    const Rgb imp = {0.6f, 0.15f, 0.1f};
    const float imps[][2] = {{120.0f, 175.0f}, {395.0f, 180.0f}};
    for (const auto& i : imps) {
        c.Ellipse(i[0], i[1], 8.0f, 11.0f, imp);
        c.Ellipse(i[0], i[1] - 15.0f, 7.0f, 6.0f, imp);
        c.Polygon({i[0] - 6.0f, i[1] - 18.0f, i[0] - 9.0f, i[1] - 27.0f, i[0] - 2.0f, i[1] - 20.0f}, imp);
        c.Polygon({i[0] + 6.0f, i[1] - 18.0f, i[0] + 9.0f, i[1] - 27.0f, i[0] + 2.0f, i[1] - 20.0f}, imp);
        c.Rect(i[0] + 6.0f, i[1] + 4.0f, i[0] + 18.0f, i[1] + 6.0f, imp);
        c.Ellipse(i[0] - 2.5f, i[1] - 16.0f, 1.3f, 1.3f, {1.0f, 0.85f, 0.3f});
        c.Ellipse(i[0] + 2.5f, i[1] - 16.0f, 1.3f, 1.3f, {1.0f, 0.85f, 0.3f});
    }
    c.Fog({0.16f, 0.22f, 0.16f}, 0.5f, 33);
    c.Vignette(0.65f);
}

// Page 3: the hooded skeleton wakes in a beam of light.
void PaintWaking(Canvas& c) {
    c.Sky({0.02f, 0.02f, 0.04f}, {0.05f, 0.04f, 0.07f});
    // The beam from a crack above, and the floor it lights.
    c.Polygon({200.0f, 0.0f, 248.0f, 0.0f, 300.0f, 230.0f, 148.0f, 230.0f}, {0.35f, 0.35f, 0.45f}, 0.25f);
    c.Rect(0.0f, 215.0f, kWidth, kHeight, {0.06f, 0.055f, 0.07f});
    c.Ellipse(224.0f, 228.0f, 90.0f, 14.0f, {0.25f, 0.24f, 0.3f}, 0.6f);
    // Bones scattered on the floor.
    for (int i = 0; i < 9; i++) {
        const float x = 40.0f + 370.0f * Hash(i, 1, 41), y = 222.0f + 28.0f * Hash(i, 2, 41);
        if (x > 170.0f && x < 280.0f) continue;
        c.Rect(x - 7.0f, y - 1.2f, x + 7.0f, y + 1.2f, {0.5f, 0.48f, 0.42f});
        c.Ellipse(x - 7.0f, y, 2.2f, 2.2f, {0.5f, 0.48f, 0.42f});
        c.Ellipse(x + 7.0f, y, 2.2f, 2.2f, {0.5f, 0.48f, 0.42f});
    }
    // Dust in the beam.
    for (int i = 0; i < 40; i++) {
        const float t = Hash(i, 3, 42);
        const float y = 220.0f * Hash(i, 4, 42);
        const float x = 200.0f + (48.0f + 52.0f * y / 230.0f * 2.0f) * (t - 0.5f) + 24.0f;
        c.Ellipse(x, y, 0.9f, 0.9f, {0.8f, 0.8f, 0.9f}, 0.5f);
    }
    HoodedSkeleton(c, 224.0f, 228.0f, 150.0f, true);
    c.Vignette(0.7f);
}

// Page 4: the keeper of lanterns by the last fire, the portal waiting behind.
void PaintPortal(Canvas& c) {
    c.Sky({0.03f, 0.02f, 0.05f}, {0.07f, 0.05f, 0.08f});
    c.Rect(0.0f, 200.0f, kWidth, kHeight, {0.07f, 0.055f, 0.05f});
    // The portal: a ring of violet light on a stone arch.
    const Rgb stone = {0.13f, 0.12f, 0.14f};
    c.Ellipse(330.0f, 130.0f, 62.0f, 82.0f, stone);
    c.Rect(268.0f, 130.0f, 392.0f, 205.0f, stone);
    c.Ellipse(330.0f, 132.0f, 48.0f, 68.0f, {0.35f, 0.12f, 0.55f});
    c.Rect(282.0f, 132.0f, 378.0f, 202.0f, {0.35f, 0.12f, 0.55f});
    c.Ellipse(330.0f, 140.0f, 34.0f, 52.0f, {0.12f, 0.04f, 0.2f});
    c.Glow(330.0f, 140.0f, 90.0f, {0.5f, 0.2f, 0.8f}, 0.4f);
    for (int i = 0; i < 24; i++) {
        const float a = 6.2831853f * Hash(i, 1, 51), r = 20.0f + 24.0f * Hash(i, 2, 51);
        c.Ellipse(330.0f + r * std::cos(a) * 0.7f, 140.0f + r * std::sin(a), 1.2f, 1.2f, {0.85f, 0.7f, 1.0f}, 0.8f);
    }
    // The fire: logs, flames and its warm light.
    c.Rect(92.0f, 206.0f, 148.0f, 212.0f, {0.2f, 0.12f, 0.07f});
    c.Polygon({96.0f, 208.0f, 108.0f, 180.0f, 114.0f, 196.0f, 120.0f, 168.0f, 128.0f, 192.0f, 134.0f, 178.0f,
               144.0f, 208.0f},
              {1.0f, 0.55f, 0.15f});
    c.Polygon({108.0f, 208.0f, 116.0f, 190.0f, 121.0f, 182.0f, 126.0f, 194.0f, 132.0f, 208.0f}, {1.0f, 0.85f, 0.4f});
    c.Glow(120.0f, 192.0f, 120.0f, {0.9f, 0.45f, 0.12f}, 0.55f);
    // The keeper: a tall hooded shape leaning on a staff, its lantern raised.
    const Rgb keeper = {0.16f, 0.11f, 0.08f};
    c.Polygon({180.0f, 210.0f, 190.0f, 130.0f, 202.0f, 104.0f, 214.0f, 130.0f, 226.0f, 210.0f}, keeper);
    c.Ellipse(202.0f, 116.0f, 12.0f, 14.0f, keeper);
    c.Ellipse(204.0f, 118.0f, 6.0f, 7.0f, kShadow);
    c.Rect(232.0f, 80.0f, 235.0f, 212.0f, {0.25f, 0.17f, 0.1f});
    c.Rect(226.0f, 84.0f, 240.0f, 86.0f, {0.25f, 0.17f, 0.1f});
    c.Ellipse(233.0f, 96.0f, 6.0f, 8.0f, kLanternLight);
    c.Glow(233.0f, 96.0f, 50.0f, kLanternLight, 0.5f);
    // The small skeleton arriving, seen from behind.
    HoodedSkeleton(c, 262.0f, 214.0f, 56.0f, false);
    c.Vignette(0.6f);
}

}  // namespace

namespace ImageGen {

std::vector<StoryPicture> DrawStoryPictures() {
    struct Recipe {
        const char* name;
        void (*paint)(Canvas&);
    };
    const Recipe recipes[] = {
        {"lanterns", PaintLanterns}, {"gloom", PaintGloom}, {"waking", PaintWaking}, {"portal", PaintPortal}};
    std::vector<StoryPicture> pictures;
    for (const Recipe& recipe : recipes) {
        Canvas canvas;
        recipe.paint(canvas);
        StoryPicture picture;
        picture.path = std::string("images/story/") + recipe.name + ".png";
        picture.image.width = kWidth;
        picture.image.height = kHeight;
        picture.image.rgba = canvas.Rgba();
        pictures.push_back(picture);
    }
    return pictures;
}

}  // namespace ImageGen
