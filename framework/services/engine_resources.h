// The engine resources and ids the framework's areas draw and sort with: the stage-object lock,
// the shared bitmaps and small font, the tag ids of ground, foliage and decals, and the stage
// screens. Start-up fills them once the assets are loaded and empties them at shutdown; until
// then every pointer is null and every id zero.
#pragma once

#include "engine/data/tags.h"

struct dr_bitmap_t;
struct dr_font_t;
struct dr_mutex_t;
class Screen;

// The bitmaps and the font belong to the asset manager.
struct EngineResources {
    dr_bitmap_t* light_white = nullptr;
    dr_bitmap_t* interaction_marker = nullptr;
    dr_bitmap_t* button_hold_icon = nullptr;
    dr_bitmap_t* button_hold_circle = nullptr;
    dr_bitmap_t* tripatch_line = nullptr;
    dr_font_t* small_font = nullptr;
    int tag_ground_texture = 0, tag_ground_tile = 0, tag_foliage = 0, tag_point_normals_up = 0;
    int tag_colorable = 0, tag_stairs = 0, tag_decal = 0;
    Tags particle_tags;
    Screen* stage_screen = nullptr;
    Screen* stage_editor_screen = nullptr;
    Screen* stage_map_compiler_screen = nullptr;
    Screen* stage_optimizer_screen = nullptr;
};

// The one set of engine resources, for the life of the process.
EngineResources& GetEngineResources();
