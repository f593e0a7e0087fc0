// Automatic kerning of a generated font: the gaps between the facing edges of two glyphs, row
// window by row window, give how far the right glyph may move towards the left one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "engine/graphics/services/bitmap_bleed.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// Per row of a glyph: the nearest and the farthest solid column counted from its right edge
// and from its left edge (0 for the edge column), -1 for a row without a solid pixel.
struct EdgeProfile {
    int width = 0;
    int height = 0;
    double y_offset = 0;
    std::vector<int> right_near, right_far, left_near, left_far;
};

bool MakeProfile(const dr_font_glyph_t* glyph, float threshold, EdgeProfile* profile) {
    const dr_bitmap_t& bitmap = glyph->bitmap;
    if (!bitmap.pixels || bitmap.pixel_width < 1 || bitmap.pixel_height < 1) return false;
    const int width = bitmap.pixel_width, height = bitmap.pixel_height;
    profile->width = width;
    profile->height = height;
    profile->y_offset = glyph->y_offset;
    profile->right_near.assign((size_t)height, -1);
    profile->right_far.assign((size_t)height, -1);
    profile->left_near.assign((size_t)height, -1);
    profile->left_far.assign((size_t)height, -1);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(bitmap.pixels);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t alpha = bytes[((size_t)y * width + x) * 4 + 3];
            if (alpha / 255.0f < threshold) continue;
            const int from_left = x, from_right = width - 1 - x;
            if (profile->left_near[y] < 0) profile->left_near[y] = from_left;
            profile->left_far[y] = from_left;
            if (profile->right_far[y] < 0) profile->right_far[y] = from_right;
            profile->right_near[y] = from_right;
        }
    }
    return true;
}

// The gap of one glyph edge over its rows first..last (rows outside the glyph ignored): the
// nearest solid column's count when below m; else the farthest solid column's count when
// there is one; else m.
int WindowGap(const std::vector<int>& nearest, const std::vector<int>& farthest, int first, int last, int m) {
    first = std::max(first, 0);
    last = std::min(last, (int)nearest.size() - 1);
    int near = -1, far = -1;
    for (int row = first; row <= last; row++) {
        if (nearest[(size_t)row] < 0) continue;
        if (near < 0 || nearest[(size_t)row] < near) near = nearest[(size_t)row];
        if (farthest[(size_t)row] > far) far = farthest[(size_t)row];
    }
    if (near < 0) return m;
    if (near < m) return near;
    return far;
}

int KernProfiles(const EdgeProfile& left, const EdgeProfile& right, int y_safezone) {
    const int h = std::max(left.height, right.height);
    const int m = std::min(left.width, right.width) - 1;
    if (h < 1) return -m;
    const long top = std::lround(std::min(left.y_offset, right.y_offset));
    const long yl = std::lround(left.y_offset), yr = std::lround(right.y_offset);
    int smallest = 0;
    for (int k = 0; k < h; k++) {
        const int left_row = (int)(top + k - yl), right_row = (int)(top + k - yr);
        const int gap = WindowGap(left.right_near, left.right_far, left_row - y_safezone, left_row + y_safezone, m) +
                        WindowGap(right.left_near, right.left_far, right_row - y_safezone, right_row + y_safezone, m);
        if (k == 0 || gap < smallest) smallest = gap;
    }
    return -smallest;
}

// Bleeds colour into transparent pixels and drops near-invisible ones (alpha 4 or less).
void CleanGlyphPixels(dr_font_glyph_t* glyph) {
    dr_bitmap_t& bitmap = glyph->bitmap;
    if (!bitmap.pixels || bitmap.pixel_width < 1 || bitmap.pixel_height < 1) return;
    bitmap.flags |= DRI_BITMAP_ALPHA;
    DRI_BleedAlpha(&bitmap);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(bitmap.pixels);
    const size_t count = (size_t)bitmap.pixel_width * bitmap.pixel_height;
    for (size_t i = 0; i < count; i++)
        if (bytes[i * 4 + 3] <= 4) bytes[i * 4 + 3] = 0;
}

bool TakesPartInKerning(uint32_t code_point, const DMArray* glyphs) {
    if (code_point < 33 || code_point > 1327 || code_point == 45 || code_point == 95 || code_point == 160)
        return false;
    if (!glyphs) return true;
    char id[16];
    snprintf(id, sizeof id, "%03u", code_point);
    const char* tags = glyphs->GetNodeValue(id, "tags");
    return !(tags && DRI_HasFontTag(tags, "DISABLE_AUTOKERN"));
}

}  // namespace

int DetermineKernPairs(const dr_font_glyph_t* left, const dr_font_glyph_t* right, int y_safezone,
                       float threshold) {
    if (!left || !right) return 0;
    EdgeProfile left_profile, right_profile;
    if (!MakeProfile(left, threshold, &left_profile) || !MakeProfile(right, threshold, &right_profile)) return 0;
    return KernProfiles(left_profile, right_profile, y_safezone);
}

double DRI_BuildFontKerning(dr_font_t* font, const DMArray* glyphs, bool kern, int y_safezone, float threshold) {
    double smallest_offset = 2147483648.0;
    if (!font || !font->glyphs) return smallest_offset;
    dr_font_glyph_table_t* table = font->glyphs;
    const std::map<uint32_t, dr_font_glyph_t*> ordered(table->map.begin(), table->map.end());
    for (const auto& entry : ordered) {
        dr_font_glyph_t* glyph = entry.second;
        glyph->kerning_index = 0;
        CleanGlyphPixels(glyph);
        if (glyph->bitmap.height >= 1 && glyph->y_offset < smallest_offset) smallest_offset = glyph->y_offset;
    }
    DR_Free(table->kerning);
    table->kerning = nullptr;
    table->kerning_size = 0;
    if (!kern) return smallest_offset;

    std::vector<std::pair<uint32_t, dr_font_glyph_t*>> kerned;
    for (const auto& entry : ordered) {
        if (!TakesPartInKerning(entry.first, glyphs)) continue;
        kerned.push_back(entry);
        entry.second->kerning_index = (uint16_t)kerned.size();
    }
    const size_t count = kerned.size();
    if (count == 0) return smallest_offset;
    int8_t* kerning = static_cast<int8_t*>(DR_Alloc(count * count));
    if (!kerning) {
        for (auto& entry : kerned) entry.second->kerning_index = 0;
        return smallest_offset;
    }
    memset(kerning, 0, count * count);
    std::vector<EdgeProfile> profiles(count);
    std::vector<bool> has_pixels(count);
    for (size_t i = 0; i < count; i++) has_pixels[i] = MakeProfile(kerned[i].second, threshold, &profiles[i]);
    for (size_t l = 0; l < count; l++) {
        for (size_t r = 0; r < count; r++) {
            const int k = has_pixels[l] && has_pixels[r] ? KernProfiles(profiles[l], profiles[r], y_safezone) : 0;
            if (k > 120 || k < -120)
                SERVICE_POPUP(1,
                           "Sanity check fail: DetermineKernPairs for chars 0x%x and 0x%x has too large padding "
                           "(%d). Total needs to fit into 8-bit signed int in selected mft format!",
                           kerned[l].first, kerned[r].first, k);
            kerning[r * count + l] = (int8_t)k;
        }
    }
    table->kerning = kerning;
    table->kerning_size = (uint32_t)count;
    return smallest_offset;
}
