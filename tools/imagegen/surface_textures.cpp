#include "tools/imagegen/surface_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ImageGen {

namespace {

// ---- Numbers from integers alone, so a picture never depends on a library's generator. ----

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ 0x85EBCA6Bu;
    for (uint32_t v : {a, b, c}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x27D4EB2Du;
        h ^= h >> 15;
    }
    return h;
}

// [0, 1) from a hash.
float Unit(uint32_t h) { return static_cast<float>(h >> 8) / 16777216.0f; }

int Wrap(int v, int period) { return ((v % period) + period) % period; }

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of period x period cells, at (x, y) in lattice units: it repeats
// every period units, so a picture sampled across exactly one period tiles.
float ValueNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    auto at = [&](int i, int j) {
        return Unit(Hash(static_cast<uint32_t>(Wrap(i, period)), static_cast<uint32_t>(Wrap(j, period)), 0, seed));
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1.0f - fy) + (c + (d - c) * fx) * fy;
}

// Fractal noise in [0, 1] at (u, v) in [0, 1): octaves of value noise whose periods double from
// base_period, so it tiles over the unit square.
float Fbm(float u, float v, int base_period, int octaves, uint32_t seed) {
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    int period = base_period;
    for (int o = 0; o < octaves; o++) {
        sum += weight * ValueNoise(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                   seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5f;
        period *= 2;
    }
    return sum / total;
}

struct Colour {
    float r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, float t) {
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(const Colour& c, float s) { return Colour{c.r * s, c.g * s, c.b * s}; }

uint8_t Byte(float v) {
    const float clamped = std::min(1.0f, std::max(0.0f, v));
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

class Canvas {
public:
    explicit Canvas(int side) : side_(side), pixels_(static_cast<size_t>(side * side), Colour{0, 0, 0}) {}
    int Side() const { return side_; }
    Colour& At(int x, int y) { return pixels_[static_cast<size_t>(Wrap(y, side_) * side_ + Wrap(x, side_))]; }
    // (u, v) of a pixel's centre in [0, 1).
    float U(int x) const { return (static_cast<float>(x) + 0.5f) / static_cast<float>(side_); }
    Image ToImage() const {
        Image image;
        image.width = image.height = side_;
        image.rgba.reserve(pixels_.size() * 4);
        for (const Colour& c : pixels_) {
            image.rgba.push_back(Byte(c.r));
            image.rgba.push_back(Byte(c.g));
            image.rgba.push_back(Byte(c.b));
            image.rgba.push_back(255);
        }
        return image;
    }

private:
    int side_;
    std::vector<Colour> pixels_;
};

// ---- Stones laid in rows: each row is cut into stones of varying width, the cuts shifted
// from row to row, everything repeating across the picture. ----

struct StoneRows {
    std::vector<int> row_tops;             // first pixel row of each row, ascending, from 0
    std::vector<std::vector<int>> cuts;    // per row, the x of each joint, ascending, within [0, side)
};

// Rows between min_height and max_height pixels high filling the side, stones between
// min_width and max_width wide.
StoneRows LayStones(int side, int min_height, int max_height, int min_width, int max_width, uint32_t seed) {
    StoneRows rows;
    int y = 0;
    for (uint32_t r = 0; y < side; r++) {
        int height = min_height + static_cast<int>(Unit(Hash(r, 1, 0, seed)) * static_cast<float>(max_height - min_height + 1));
        // The last row takes what is left, or shares it with the row before when too little is left.
        if (side - (y + height) < min_height) height = side - y;
        rows.row_tops.push_back(y);
        std::vector<int> cuts;
        const int start = static_cast<int>(Unit(Hash(r, 2, 0, seed)) * static_cast<float>(side));
        int x = 0;
        for (uint32_t s = 0;; s++) {
            const int width =
                min_width + static_cast<int>(Unit(Hash(r, 3, s, seed)) * static_cast<float>(max_width - min_width + 1));
            if (side - (x + width) < min_width) break;
            x += width;
            cuts.push_back(x);
        }
        cuts.push_back(side);
        for (int& cut : cuts) cut = Wrap(cut + start, side);
        std::sort(cuts.begin(), cuts.end());
        rows.cuts.push_back(cuts);
        y += height;
    }
    return rows;
}

struct StoneHit {
    uint32_t id;      // the stone, for its own colour
    float edge;       // pixels to the nearest joint
};

StoneHit FindStone(const StoneRows& rows, int side, int x, int y) {
    int row = 0;
    while (row + 1 < static_cast<int>(rows.row_tops.size()) && rows.row_tops[row + 1] <= y) row++;
    const int top = rows.row_tops[row];
    const int bottom = row + 1 < static_cast<int>(rows.row_tops.size()) ? rows.row_tops[row + 1] : side;
    const float dy = std::min(static_cast<float>(y - top) + 0.5f, static_cast<float>(bottom - y) - 0.5f);
    const std::vector<int>& cuts = rows.cuts[row];
    // The stone is the span after the last cut at or left of x (wrapping round).
    int index = -1;
    for (int i = 0; i < static_cast<int>(cuts.size()); i++) {
        if (cuts[i] <= x) index = i;
    }
    const int count = static_cast<int>(cuts.size());
    const int left = index >= 0 ? cuts[index] : cuts[count - 1] - side;
    const int right = index + 1 < count ? cuts[index + 1] : cuts[0] + side;
    const int stone = index >= 0 ? index : count - 1;
    const float dx = std::min(static_cast<float>(x - left) + 0.5f, static_cast<float>(right - x) - 0.5f);
    return StoneHit{Hash(static_cast<uint32_t>(row), static_cast<uint32_t>(stone), 7, 0), std::min(dx, dy)};
}

struct StoneStyle {
    Colour stone, stone_alt;  // the stones' colours lie between these
    Colour mortar;
    float mortar_width;       // pixels either side of a joint
    float bevel;              // pixels of darkened worn edge inside each stone
    float variation;          // brightness spread between stones
    float grain;              // strength of the fine noise on each stone
    int grain_period;
    float wobble;             // how far the joints waver, in pixels
};

// Stones of the style over the whole canvas.
void PaintStones(Canvas* canvas, const StoneRows& rows, const StoneStyle& style, uint32_t seed) {
    const int side = canvas->Side();
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const float u = canvas->U(x), v = canvas->U(y);
            const StoneHit hit = FindStone(rows, side, x, y);
            const float wobble = (Fbm(u, v, 8, 3, seed + 11) - 0.5f) * 2.0f * style.wobble;
            const float edge = hit.edge + wobble;
            const float grain = Fbm(u, v, style.grain_period, 4, seed + 23);
            Colour c;
            if (edge < style.mortar_width) {
                c = Scale(style.mortar, 0.85f + 0.3f * grain);
            } else {
                const float pick = Unit(Hash(hit.id, 1, 0, seed));
                const float bright = 1.0f + (Unit(Hash(hit.id, 2, 0, seed)) - 0.5f) * 2.0f * style.variation;
                c = Scale(Mix(style.stone, style.stone_alt, pick), bright * (1.0f + (grain - 0.5f) * style.grain));
                const float inside = edge - style.mortar_width;
                if (inside < style.bevel) c = Scale(c, 0.72f + 0.28f * Smooth(inside / style.bevel));
            }
            canvas->At(x, y) = c;
        }
    }
}

// Large soft stains darkening the picture by up to depth.
void Grime(Canvas* canvas, float depth, int period, uint32_t seed) {
    const int side = canvas->Side();
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const float n = Fbm(canvas->U(x), canvas->U(y), period, 4, seed);
            const float t = Smooth(std::min(1.0f, std::max(0.0f, (n - 0.45f) * 3.0f)));
            canvas->At(x, y) = Scale(canvas->At(x, y), 1.0f - depth * t);
        }
    }
}

// Thin dark cracks: short random walks.
void Cracks(Canvas* canvas, int count, int length, float depth, uint32_t seed) {
    const int side = canvas->Side();
    for (int k = 0; k < count; k++) {
        float x = Unit(Hash(static_cast<uint32_t>(k), 1, 0, seed)) * static_cast<float>(side);
        float y = Unit(Hash(static_cast<uint32_t>(k), 2, 0, seed)) * static_cast<float>(side);
        float angle = Unit(Hash(static_cast<uint32_t>(k), 3, 0, seed)) * 6.2831853f;
        for (int s = 0; s < length; s++) {
            Colour& c = canvas->At(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
            c = Scale(c, 1.0f - depth);
            angle += (Unit(Hash(static_cast<uint32_t>(k), 4, static_cast<uint32_t>(s), seed)) - 0.5f) * 0.9f;
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
}

// ---- The floors: 240 pixels square, one pixel a unit: their tile types lay each over four
// cells (240 units), the size the ground tiles' pictures must have. ----

Image DungeonFlagstones() {
    Canvas canvas(240);
    const StoneRows rows = LayStones(240, 52, 76, 56, 120, 101);
    StoneStyle style;
    style.stone = Colour{0.56f, 0.52f, 0.46f};
    style.stone_alt = Colour{0.50f, 0.49f, 0.47f};
    style.mortar = Colour{0.17f, 0.15f, 0.13f};
    style.mortar_width = 2.2f;
    style.bevel = 6.0f;
    style.variation = 0.12f;
    style.grain = 0.35f;
    style.grain_period = 16;
    style.wobble = 1.5f;
    PaintStones(&canvas, rows, style, 102);
    Cracks(&canvas, 9, 40, 0.35f, 103);
    Grime(&canvas, 0.22f, 3, 104);
    return canvas.ToImage();
}

// Wet bricks in running bond with a gutter of dark water down the middle between two kerbs.
Image SewerStones() {
    Canvas canvas(240);
    const StoneRows rows = LayStones(240, 32, 32, 54, 72, 201);
    StoneStyle style;
    style.stone = Colour{0.44f, 0.45f, 0.38f};
    style.stone_alt = Colour{0.40f, 0.38f, 0.33f};
    style.mortar = Colour{0.16f, 0.21f, 0.14f};
    style.mortar_width = 1.8f;
    style.bevel = 4.0f;
    style.variation = 0.10f;
    style.grain = 0.30f;
    style.grain_period = 16;
    style.wobble = 0.8f;
    PaintStones(&canvas, rows, style, 202);
    const Colour water_deep{0.10f, 0.17f, 0.15f}, water_light{0.24f, 0.38f, 0.30f}, kerb{0.52f, 0.53f, 0.48f};
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 240; x++) {
            const float u = canvas.U(x), v = canvas.U(y);
            Colour& c = canvas.At(x, y);
            // Wet patches: darker and a little greener where the noise is high.
            const float wet = Smooth(std::min(1.0f, std::max(0.0f, (Fbm(u, v, 4, 4, 203) - 0.5f) * 4.0f)));
            c = Mix(c, Colour{c.r * 0.7f, c.g * 0.82f, c.b * 0.78f}, wet);
            // The gutter: kerbs at 98..105 and 135..142, water between.
            const int gx = x;
            if ((gx >= 98 && gx < 105) || (gx >= 135 && gx < 142)) {
                const float ridge = (gx == 98 || gx == 141) ? 0.7f : 1.0f;
                c = Scale(kerb, ridge * (0.9f + 0.2f * Fbm(u, v, 16, 3, 204)));
                if ((y % 60) < 2) c = Scale(style.mortar, 1.0f);
            } else if (gx >= 105 && gx < 135) {
                const float ripple = Fbm(u * 1.0f, v, 8, 4, 205);
                const float streak = 0.5f + 0.5f * std::sin(v * 6.2831853f * 12.0f + ripple * 9.0f);
                c = Mix(water_deep, water_light, 0.25f + 0.5f * ripple * streak);
            }
        }
    }
    return canvas.ToImage();
}

// Big dark slabs, hairline cracks and pale bone dust drifted into patches, with a few small bones.
Image CryptSlabs() {
    Canvas canvas(240);
    const StoneRows rows = LayStones(240, 120, 120, 112, 128, 301);
    StoneStyle style;
    style.stone = Colour{0.36f, 0.35f, 0.38f};
    style.stone_alt = Colour{0.31f, 0.31f, 0.35f};
    style.mortar = Colour{0.10f, 0.10f, 0.11f};
    style.mortar_width = 2.0f;
    style.bevel = 7.0f;
    style.variation = 0.08f;
    style.grain = 0.30f;
    style.grain_period = 32;
    style.wobble = 1.0f;
    PaintStones(&canvas, rows, style, 302);
    Cracks(&canvas, 14, 60, 0.40f, 303);
    const Colour dust{0.80f, 0.77f, 0.68f};
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 240; x++) {
            const float u = canvas.U(x), v = canvas.U(y);
            const float drift = Fbm(u, v, 4, 4, 304);
            const float density = Smooth(std::min(1.0f, std::max(0.0f, (drift - 0.48f) * 3.0f)));
            Colour& c = canvas.At(x, y);
            c = Mix(c, Scale(dust, 0.55f), density * 0.35f);
            if (Unit(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 1, 305)) < 0.008f + 0.08f * density)
                c = Mix(c, dust, 0.75f);
        }
    }
    // Small bones: a shaft with a knob at each end.
    for (uint32_t k = 0; k < 7; k++) {
        const float cx = Unit(Hash(k, 1, 0, 306)) * 240.0f, cy = Unit(Hash(k, 2, 0, 306)) * 240.0f;
        const float angle = Unit(Hash(k, 3, 0, 306)) * 3.14159265f;
        const float half = 5.0f + Unit(Hash(k, 4, 0, 306)) * 5.0f;
        const float dx = std::cos(angle), dy = std::sin(angle);
        for (int oy = -14; oy <= 14; oy++) {
            for (int ox = -14; ox <= 14; ox++) {
                const float px = static_cast<float>(ox), py = static_cast<float>(oy);
                const float along = px * dx + py * dy, across = -px * dy + py * dx;
                const bool shaft = std::fabs(along) <= half && std::fabs(across) <= 1.0f;
                const float ex = std::fabs(along) - half;
                const bool knob = ex > -1.5f && ex < 2.0f && std::fabs(across) <= 2.2f;
                if (!shaft && !knob) continue;
                Colour& c = canvas.At(static_cast<int>(cx) + ox, static_cast<int>(cy) + oy);
                c = Scale(dust, 0.92f + 0.08f * (across > 0 ? 1.0f : 0.0f));
            }
        }
    }
    return canvas.ToImage();
}

// Polished tiles in a checker of cream and deep red marble, thin brass grout and soft veins.
Image PalaceTiles() {
    Canvas canvas(240);
    const Colour cream{0.86f, 0.81f, 0.71f}, red{0.56f, 0.24f, 0.21f}, grout{0.66f, 0.55f, 0.30f};
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 240; x++) {
            const float u = canvas.U(x), v = canvas.U(y);
            const int tx = x / 60, ty = y / 60;
            const int lx = x % 60, ly = y % 60;
            const float edge = static_cast<float>(std::min(std::min(lx, 59 - lx), std::min(ly, 59 - ly)));
            Colour c;
            if (edge < 1.5f) {
                c = grout;
            } else {
                const bool light = (tx + ty) % 2 == 0;
                const Colour base = light ? cream : red;
                const float n = Fbm(u, v, 4, 5, light ? 401 : 402);
                const float vein = std::fabs(std::sin((u * 3.0f + v * 2.0f) * 6.2831853f + n * 10.0f));
                const float line = Smooth(std::min(1.0f, vein * 9.0f));
                c = Scale(base, 0.90f + 0.16f * n);
                c = Mix(Scale(base, light ? 0.70f : 0.62f), c, line);
                // The polish: a faint sheen towards each tile's upper left corner.
                const float sheen = 1.0f - static_cast<float>(lx + ly) / 118.0f;
                c = Scale(c, 0.96f + 0.08f * sheen);
                if (edge < 3.0f) c = Scale(c, 0.86f);
            }
            canvas.At(x, y) = c;
        }
    }
    return canvas.ToImage();
}

// Warm sandstone flags for the hub.
Image HubStone() {
    Canvas canvas(240);
    const StoneRows rows = LayStones(240, 60, 68, 60, 100, 501);
    StoneStyle style;
    style.stone = Colour{0.66f, 0.54f, 0.40f};
    style.stone_alt = Colour{0.60f, 0.50f, 0.40f};
    style.mortar = Colour{0.22f, 0.17f, 0.12f};
    style.mortar_width = 2.0f;
    style.bevel = 6.0f;
    style.variation = 0.10f;
    style.grain = 0.30f;
    style.grain_period = 16;
    style.wobble = 1.2f;
    PaintStones(&canvas, rows, style, 502);
    Grime(&canvas, 0.15f, 3, 503);
    return canvas.ToImage();
}

// ---- The walls: 128 pixels square, wrapped round the wall models. ----

Image WallDungeonStone() {
    Canvas canvas(128);
    const StoneRows rows = LayStones(128, 28, 36, 36, 64, 601);
    StoneStyle style;
    style.stone = Colour{0.52f, 0.50f, 0.47f};
    style.stone_alt = Colour{0.47f, 0.46f, 0.45f};
    style.mortar = Colour{0.15f, 0.14f, 0.13f};
    style.mortar_width = 1.6f;
    style.bevel = 5.0f;
    style.variation = 0.14f;
    style.grain = 0.40f;
    style.grain_period = 16;
    style.wobble = 1.0f;
    PaintStones(&canvas, rows, style, 602);
    Grime(&canvas, 0.18f, 2, 603);
    return canvas.ToImage();
}

Image WallSewerBrick() {
    Canvas canvas(128);
    const StoneRows rows = LayStones(128, 16, 16, 36, 44, 701);
    StoneStyle style;
    style.stone = Colour{0.50f, 0.35f, 0.28f};
    style.stone_alt = Colour{0.44f, 0.36f, 0.30f};
    style.mortar = Colour{0.22f, 0.28f, 0.18f};
    style.mortar_width = 1.2f;
    style.bevel = 2.5f;
    style.variation = 0.12f;
    style.grain = 0.30f;
    style.grain_period = 16;
    style.wobble = 0.5f;
    PaintStones(&canvas, rows, style, 702);
    // Moss and damp: green where the noise gathers.
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            const float n = Fbm(canvas.U(x), canvas.U(y), 4, 4, 703);
            const float moss = Smooth(std::min(1.0f, std::max(0.0f, (n - 0.55f) * 4.0f)));
            Colour& c = canvas.At(x, y);
            c = Mix(c, Colour{0.24f, 0.36f, 0.18f}, moss * 0.6f);
        }
    }
    return canvas.ToImage();
}

Image WallCryptStone() {
    Canvas canvas(128);
    const StoneRows rows = LayStones(128, 40, 44, 48, 72, 801);
    StoneStyle style;
    style.stone = Colour{0.38f, 0.37f, 0.41f};
    style.stone_alt = Colour{0.33f, 0.33f, 0.37f};
    style.mortar = Colour{0.10f, 0.10f, 0.12f};
    style.mortar_width = 1.8f;
    style.bevel = 5.0f;
    style.variation = 0.10f;
    style.grain = 0.35f;
    style.grain_period = 16;
    style.wobble = 0.8f;
    PaintStones(&canvas, rows, style, 802);
    Cracks(&canvas, 6, 30, 0.35f, 803);
    return canvas.ToImage();
}

Image WallPalaceMarble() {
    Canvas canvas(128);
    const StoneRows rows = LayStones(128, 32, 32, 60, 68, 901);
    StoneStyle style;
    style.stone = Colour{0.90f, 0.88f, 0.84f};
    style.stone_alt = Colour{0.86f, 0.84f, 0.80f};
    style.mortar = Colour{0.60f, 0.52f, 0.34f};
    style.mortar_width = 1.0f;
    style.bevel = 2.0f;
    style.variation = 0.04f;
    style.grain = 0.10f;
    style.grain_period = 16;
    style.wobble = 0.0f;
    PaintStones(&canvas, rows, style, 902);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            const float u = canvas.U(x), v = canvas.U(y);
            const float n = Fbm(u, v, 4, 5, 903);
            const float vein = std::fabs(std::sin((u * 2.0f - v) * 6.2831853f + n * 9.0f));
            Colour& c = canvas.At(x, y);
            c = Mix(Scale(c, 0.66f), c, Smooth(std::min(1.0f, vein * 7.0f)));
        }
    }
    return canvas.ToImage();
}

}  // namespace

std::vector<SurfaceTexture> DrawSurfaceTextures() {
    std::vector<SurfaceTexture> out;
    out.push_back({"ground-tiles/dungeon-flagstones-diffuse.jpg", DungeonFlagstones()});
    out.push_back({"ground-tiles/sewer-stones-diffuse.jpg", SewerStones()});
    out.push_back({"ground-tiles/crypt-slabs-diffuse.jpg", CryptSlabs()});
    out.push_back({"ground-tiles/palace-tiles-diffuse.jpg", PalaceTiles()});
    out.push_back({"ground-tiles/hub-stone-diffuse.jpg", HubStone()});
    out.push_back({"textures/walls/dungeon-stone.png", WallDungeonStone()});
    out.push_back({"textures/walls/sewer-brick.png", WallSewerBrick()});
    out.push_back({"textures/walls/crypt-stone.png", WallCryptStone()});
    out.push_back({"textures/walls/palace-marble.png", WallPalaceMarble()});
    return out;
}

}  // namespace ImageGen
