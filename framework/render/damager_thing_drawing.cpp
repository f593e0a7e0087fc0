#include "framework/render/damager_thing_drawing.h"

#include <cmath>

#include "engine/graphics/services/bitmap.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/quad_batcher.h"

void DrawDamagerThing(const DamagerThing& thing, QuadBatcher* batch) {
    const dr_bitmap_t* bitmap = thing.bitmap;
    if (!bitmap || !batch || bitmap->width <= 0) return;
    const float half_w = thing.size * thing.GetDrawSwell();
    const float half_h = half_w * static_cast<float>(bitmap->height) / static_cast<float>(bitmap->width);
    const float c = std::cos(thing.angle), s = std::sin(thing.angle);
    const float corners[4][2] = {{-half_w, -half_h}, {half_w, -half_h}, {-half_w, half_h}, {half_w, half_h}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    QuadVertex vertices[4];
    for (int i = 0; i < 4; i++) {
        vertices[i].x = thing.x + corners[i][0] * c - corners[i][1] * s;
        vertices[i].y = thing.y + corners[i][0] * s + corners[i][1] * c;
        vertices[i].z = -0.1f;
        vertices[i].color = 0xffffffffu;
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
    }
    batch->AddQuad(thing.bitmap, vertices, BLEND_NORMAL);
}

void DrawDamagerThings(QuadBatcher* batch) {
    for (int i = 0; i < DamagerThingManager::GetCount(); i++) DrawDamagerThing(*DamagerThingManager::GetAt(i), batch);
}
