// The minimap's drawing as the recording graphics sees it: hinted markers pinned to the rim with
// an arrow, a fallen player's icon, the fog cells drawn in each mode (none in the hub) and under
// the circle's scissor, the links the fog hides, and the colour rules of the markers.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/render/shader_effect_image.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/fog_of_war_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/support/recording_graphics.h"

namespace minimap_draw_test {

constexpr float kCell = 60.0f;
constexpr int kCellsX = 16, kCellsY = 12;  // 960 x 720 units
// Where the screen centre looks at: the middle of the stage.
constexpr float kGroundX = 480.0f, kGroundY = 360.0f;
// The minimap's frame: 130 pixels square, centred at (700, 500) on the screen.
constexpr float kFrameSide = 130.0f;
constexpr float kFrameX = 700.0f, kFrameY = 500.0f;
constexpr float kZoom = 0.8f;
// The view centre comes through the camera's matrices: a few thousandths of a pixel of slack.
constexpr float kPixelTolerance = 0.02f;

// One bitmap draw, its point through the world transform, and the render target it went to.
struct Drawn {
    const dr_bitmap_t* bitmap;
    float x, y, angle, scale;
    const dr_bitmap_t* target;
};
std::vector<Drawn> g_drawn;
int g_lines = 0;

void RecordBitmap(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    const dr_recording_graphics_state_t* s = DRI_GetRecordingGraphicsState();
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* m = s->world_top >= 0 ? s->world[s->world_top].m : kIdentity;
    const dr_bitmap_t* target = s->render_target_top >= 0 ? s->render_targets[s->render_target_top] : nullptr;
    g_drawn.push_back({bitmap, m[0] * *x + m[1] * *y + m[3], m[4] * *x + m[5] * *y + m[7], *angle, *scale * m[0],
                       target});
}

// The scissor rectangles pushed, in the order pushed.
struct Scissor {
    int x, y, width, height;
};
std::vector<Scissor> g_scissors;
void RecordScissor(int x, int y, int width, int height) { g_scissors.push_back({x, y, width, height}); }
void PopScissor() {}

void RecordLine(dr_bitmap_t*, const float*, const float*, const dr_color_t*, const dr_color_t*, float, float) {
    g_lines++;
}

// Bitmaps by name from the fake bitmap list, so a looked-up picture carries its name.
dr_bitmap_t* FakeGetBitmap(const char* name) {
    dr_bitmap_t& bitmap = actor_test::Bitmaps().bitmaps[name ? name : ""];
    static std::vector<std::string> names;
    names.push_back(name ? name : "");
    bitmap.name = const_cast<char*>(names.back().c_str());
    bitmap.width = bitmap.height = 8;
    return &bitmap;
}

class MinimapDrawTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        stage_.Initialize(kCellsX, kCellsY, false, 2);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
        LookDownAtCentre();
        services_.graphics->DR_Graphics_DrawBitmapRS = RecordBitmap;
        services_.graphics->DR_Graphics_DrawBitmapLine = RecordLine;
        services_.graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        // The renderer's start gives the world and render-target stacks their base entries.
        ASSERT_TRUE(DRI_RendererOperations->Start());
        g_drawn.clear();
        g_lines = 0;
        // An 800 x 600 screen at UI scale 1, not offset in the window.
        ScreenManager& screens = ScreenManager::Instance();
        saved_scale_ = screens.minimum_scale;
        saved_offset_[0] = screens.offset_x;
        saved_offset_[1] = screens.offset_y;
        saved_virtual_[0] = screens.virtual_width;
        saved_virtual_[1] = screens.virtual_height;
        screens.minimum_scale = 1.0f;
        screens.offset_x = screens.offset_y = 0.0f;
        screens.virtual_width = screens.reference_width;
        screens.virtual_height = screens.reference_height;
        saved_biome_ = LevelGenerator::Get().current.biome;
        biome_.fog_bitmap = &fog_;
        LevelGenerator::Get().current.biome = &biome_;

        colour_.width = processing_.width = 240;
        colour_.height = processing_.height = 180;
        GloomkinResourceCache& resources = game_.resources;
        resources.bitmap_minimap_hint_arrow = &arrow_;
        resources.bitmap_minimap_enemy = &enemy_;
        resources.bitmap_minimap_fog_white = &fog_white_;
        resources.tag_gate = TagRegistry::GetTagById("GATE");
        resources.tag_door_open = TagRegistry::GetTagById("DOOR_OPEN");
        resources.tag_interaction_status_on_map = TagRegistry::GetTagById("INTERACTION_STATUS_ON_MAP");
        map().colour_target = &colour_;
        map().processing_target = &processing_;
        map().zoom = kZoom;
        map().map_alpha = 0.6f;
        map().frame_size[0] = map().frame_size[1] = kFrameSide;
        map().frame_corner[0] = kFrameX + kFrameSide / 2;
        map().frame_corner[1] = kFrameY + kFrameSide / 2;
        // Every cell clear unless a test fogs it again.
        fog().OnStageLoaded(&stage_);
        fog().ClearAround(kGroundX, kGroundY, 40);
    }
    void TearDown() override {
        map().colour_target = map().processing_target = nullptr;
        LevelGenerator::Get().current.biome = saved_biome_;
        ScreenManager& screens = ScreenManager::Instance();
        screens.minimum_scale = saved_scale_;
        screens.offset_x = saved_offset_[0];
        screens.offset_y = saved_offset_[1];
        screens.virtual_width = saved_virtual_[0];
        screens.virtual_height = saved_virtual_[1];
        DRI_Program = saved_program_;
        g_drawn.clear();
        ActorStageTest::TearDown();
    }
    // The game's camera looks straight down at the view centre.
    void LookDownAtCentre() {
        SOCamera* camera = stage_.active_camera;
        camera->LookAt(vec3_t{kGroundX, kGroundY, -1500.0f}, vec3_t{kGroundX, kGroundY, 0.0f},
                       vec3_t{0.0f, -1.0f, 0.0f});
        camera->SetPerspective(10.0f, 10000.0f, 0.8f, 800.0f / 600.0f);
        camera->UpdateProjection(0.0f);
        camera->UpdateView();
    }
    GloomkinModuleMinimap& map() { return *game_.minimap; }
    GloomkinModuleFogOfWar& fog() { return *game_.fog_of_war; }

    // A fixed marker at a stage point with an icon.
    MinimapMarker Marker(float x, float y, dr_bitmap_t* icon, bool hint = false) {
        MinimapMarker marker;
        marker.bitmap = icon;
        marker.position[0] = x;
        marker.position[1] = y;
        marker.hint = hint;
        return marker;
    }
    std::vector<Drawn> DrawnWith(const dr_bitmap_t* bitmap) const {
        std::vector<Drawn> found;
        for (const Drawn& d : g_drawn) {
            if (d.bitmap == bitmap) found.push_back(d);
        }
        return found;
    }
    void Draw() {
        g_drawn.clear();
        g_lines = 0;
        map().DrawMap(nullptr);
    }

    GloomkinGame game_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    float saved_scale_ = 1.0f;
    float saved_offset_[2] = {0.0f, 0.0f};
    int saved_virtual_[2] = {800, 600};
    Biome biome_;
    Biome* saved_biome_ = nullptr;
    dr_bitmap_t colour_{}, processing_{}, arrow_{}, enemy_{}, fog_{}, fog_white_{}, icon_{}, other_icon_{};
};

// The map's centre inside the processing target: the view centre's map point, 0.5 x 240 x 180.
constexpr float kTargetCentreX = 120.0f, kTargetCentreY = 90.0f;
// Screen pixels from the map's centre of a point drawn in the processing target.
float ScreenDistance(const Drawn& d) {
    return hypotf(d.x - kTargetCentreX, d.y - kTargetCentreY) * kZoom;
}

TEST_F(MinimapDrawTest, AHintedMarkerBeyondTheRimIsPinnedToItWithAnArrow) {
    // Stage units per screen pixel: 960 units over 240 pixels x 0.8.
    const float units = 960.0f / (240.0f * kZoom);
    map().markers.Add(Marker(kGroundX + 80.0f * units, kGroundY, &icon_, true));
    map().markers.Add(Marker(kGroundX + 40.0f * units, kGroundY, &other_icon_, true));
    Draw();

    const std::vector<Drawn> arrows = DrawnWith(&arrow_);
    ASSERT_EQ(arrows.size(), 1u) << "only the far marker gets an arrow";
    EXPECT_NEAR(ScreenDistance(arrows[0]), 50.0f, kPixelTolerance);
    EXPECT_NEAR(arrows[0].y, kTargetCentreY, kPixelTolerance);
    EXPECT_GT(arrows[0].x, kTargetCentreX);
    EXPECT_NEAR(arrows[0].angle, 0.0f, 1e-3f) << "pointing right, toward the marker";
    EXPECT_EQ(arrows[0].target, &processing_);

    // The far icon: once in place (clipped away by the circle) and once on the rim.
    const std::vector<Drawn> far = DrawnWith(&icon_);
    ASSERT_EQ(far.size(), 2u);
    EXPECT_NEAR(ScreenDistance(far[0]), 80.0f, kPixelTolerance);
    EXPECT_NEAR(ScreenDistance(far[1]), 50.0f, kPixelTolerance);
    const std::vector<Drawn> near = DrawnWith(&other_icon_);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_NEAR(ScreenDistance(near[0]), 40.0f, kPixelTolerance);

    // The processing target is drawn at the frame's centre, at the zoom.
    const std::vector<Drawn> pictures = DrawnWith(&processing_);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NEAR(pictures[0].x, kFrameX, kPixelTolerance);
    EXPECT_NEAR(pictures[0].y, kFrameY, kPixelTolerance);
    EXPECT_NEAR(pictures[0].scale, kZoom, 1e-5f);
    EXPECT_EQ(pictures[0].target, nullptr);
}

TEST_F(MinimapDrawTest, AFallenPlayerShowsTheDeadIcon) {
    ActorType* player_type = Type("actors/player.xml");
    game_.resources.actor_type_player = player_type;
    const struct {
        const char* name;
        float hit_points;
        const char* icon;
    } kCases[] = {{"alive", 100.0f, ""}, {"no hit points", 0.0f, "minimap/dead.png"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* player = Spawn(player_type, ACTOR_FLAG_ALIVE, kGroundX, kGroundY);
        player->attributes.hit_points = c.hit_points;
        MinimapMarker marker;
        marker.object.Set(player);
        marker.bitmap = &icon_;
        map().player_markers.Clear();
        map().player_markers.Add(marker);
        Draw();
        const Drawn* shown = nullptr;
        for (const Drawn& d : g_drawn) {
            if (d.bitmap == &icon_ || (d.bitmap && d.bitmap->name && std::string(d.bitmap->name) == "minimap/dead.png"))
                shown = &d;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->bitmap == &icon_ ? std::string() : std::string(shown->bitmap->name), c.icon);
        stage_.DeleteStageObject(player);
    }
    map().player_markers.Clear();
}

TEST_F(MinimapDrawTest, FogCellsDrawnPerModeAndNeverInTheHub) {
    // A long stage, so that the minimap's reach leaves cells out.
    stage_.Initialize(60, kCellsY, false, 2);
    LookDownAtCentre();
    fog().OnStageLoaded(&stage_);
    int within_reach = 0;
    for (int j = 0; j < kCellsY; j++) {
        for (int i = 0; i < 60; i++) {
            const float dx = kGroundX - kCell * i, dy = kGroundY - kCell * j;
            within_reach += dx * dx + dy * dy < 1450.0f * 1450.0f;
        }
    }
    ASSERT_LT(within_reach, 60 * kCellsY);
    const struct {
        const char* name;
        bool overlay, hub, developer_view;
        const dr_bitmap_t* bitmap;
        int cells;
    } kCases[] = {
        {"minimap: within 1450 units", false, false, false, &fog_, within_reach},
        {"overlay: every cell, white fog", true, false, false, &fog_white_, 60 * kCellsY},
        {"minimap in the hub", false, true, false, &fog_, 0},
        {"overlay in the hub", true, true, false, &fog_white_, 0},
        {"developer view", false, false, true, &fog_, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        map().overlay_on = c.overlay;
        game_.is_hub = c.hub;
        map().developer_view = c.developer_view;
        Draw();
        const std::vector<Drawn> cells = DrawnWith(c.bitmap);
        EXPECT_EQ(static_cast<int>(cells.size()), c.cells);
        for (const Drawn& d : cells) EXPECT_EQ(d.target, &processing_);
    }
    game_.is_hub = false;
    map().overlay_on = false;
    map().developer_view = false;
}

TEST_F(MinimapDrawTest, UnderTheCircleEveryFogTileThatCanReachTheRingIsDrawn) {
    // Every cell fogged; a 16-pixel fog tile, so a tile reaches 8 x sqrt(2) pixels from its point.
    fog().OnStageLoaded(&stage_);
    fog_.width = fog_.height = 16;
    const float tile_half_diagonal = 8.0f * sqrtf(2.0f);
    // Without the circle clip the whole target is drawn anew: the reference set of tiles.
    Draw();
    const std::vector<Drawn> every = DrawnWith(&fog_);
    ASSERT_FALSE(every.empty());

    ShaderEffectUI clip("CircleClip", "");
    game_.resources.shader_circle_clip = &clip;
    services_.graphics->DR_Graphics_PushScissorRectangle = RecordScissor;
    services_.graphics->DR_Graphics_PopScissorRectangle = PopScissor;
    g_scissors.clear();
    Draw();
    game_.resources.shader_circle_clip = nullptr;
    ASSERT_EQ(g_scissors.size(), 1u);
    const Scissor r = g_scissors[0];
    // The scissor holds the ring: the circle's radius at the zoom, around the target's centre.
    const float radius = 65.0f / kZoom;
    EXPECT_LE(r.x, kTargetCentreX - radius);
    EXPECT_GE(r.x + r.width, kTargetCentreX + radius);
    EXPECT_LE(r.y, kTargetCentreY - radius);
    EXPECT_GE(r.y + r.height, kTargetCentreY + radius);

    // A tile is left out only when no turn of it can reach into the scissor; at least one is.
    const std::vector<Drawn> clipped = DrawnWith(&fog_);
    size_t kept = 0;
    for (const Drawn& d : every) {
        bool drawn = false;
        for (const Drawn& c : clipped) drawn = drawn || (c.x == d.x && c.y == d.y && c.angle == d.angle);
        kept += drawn;
        const float outside_x = std::max(r.x - d.x, d.x - (r.x + r.width));
        const float outside_y = std::max(r.y - d.y, d.y - (r.y + r.height));
        if (outside_x <= tile_half_diagonal && outside_y <= tile_half_diagonal) {
            EXPECT_TRUE(drawn) << "a tile at " << d.x << "," << d.y << " can reach the scissor";
        }
    }
    EXPECT_EQ(kept, clipped.size()) << "no tile is drawn that the whole target's draw has not";
    EXPECT_LT(clipped.size(), every.size()) << "the tiles far outside the scissor are left out";
}

TEST_F(MinimapDrawTest, TheBigMapDrawsNoFogInTheHub) {
    fog().OnStageLoaded(&stage_);
    map().map_open = true;
    for (bool hub : {false, true}) {
        SCOPED_TRACE(hub ? "hub" : "level");
        game_.is_hub = hub;
        Draw();
        EXPECT_EQ(static_cast<int>(DrawnWith(&fog_).size()), hub ? 0 : kCellsX * kCellsY);
        EXPECT_EQ(DrawnWith(&colour_).size(), 1u) << "the colour target is the big map's picture";
    }
    game_.is_hub = false;
    map().map_open = false;
}

TEST_F(MinimapDrawTest, LinksAreSkippedOnlyWhenTheFogCoversBothEnds) {
    ActorType* type = Type("actors/lever.xml");
    SOActor* source = Spawn(type, ACTOR_FLAG_ALIVE, 2.5f * kCell, 2.5f * kCell);
    SOActor* target = Spawn(type, ACTOR_FLAG_ALIVE, 12.5f * kCell, 9.5f * kCell);
    MinimapTargetLink link;
    link.source.Set(source);
    StageObjectHandle to;
    to.Set(target);
    link.targets.Add(to);
    map().links.Add(link);
    const struct {
        const char* name;
        bool source_clear, target_clear;
        int lines;
    } kCases[] = {
        {"both clear", true, true, 1},
        {"source fogged", false, true, 1},
        {"target fogged", true, false, 1},
        {"both fogged", false, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fog().OnStageLoaded(&stage_);
        if (c.source_clear) fog().ClearAround(2.5f * kCell, 2.5f * kCell, 1);
        if (c.target_clear) fog().ClearAround(12.5f * kCell, 9.5f * kCell, 1);
        Draw();
        EXPECT_EQ(g_lines, c.lines);
    }
    map().links.Clear();
}

TEST_F(MinimapDrawTest, MarkerColoursFollowTheRules) {
    ActorType* gate = Type("actors/gate.xml");
    gate->tags.AddTag("GATE");
    gate->custom_key_values.SetKeyValueColor("minimap_color_open", 0.0f, 1.0f, 0.0f, 1.0f);
    gate->custom_key_values.SetKeyValueColor("minimap_color_closed", 1.0f, 0.0f, 0.0f, 1.0f);
    ActorType* bare_gate = Type("actors/bare-gate.xml");
    bare_gate->tags.AddTag("GATE");
    ActorType* plain = Type("actors/plain.xml");
    ActorType* player_type = Type("actors/player.xml");
    SOActor* player = Spawn(player_type, ACTOR_FLAG_ALIVE, 100, 100);

    MinimapMarker red;
    red.colour[0] = 1.0f, red.colour[1] = red.colour[2] = 0.0f;
    const float kWhite[4] = {1, 1, 1, 1}, kBlack[4] = {0, 0, 0, 1}, kBlue[4] = {0, 0, 1, 1};
    const float kGreen[4] = {0, 1, 0, 1}, kRed[4] = {1, 0, 0, 1};
    enum Object { kNone, kGateOpen, kGateClosed, kBareGate, kStatusAvailable, kStatusUnavailable, kPlain };
    const struct {
        const char* name;
        Object object;
        bool hub, with_marker, with_player;
        const float* colour;
    } kCases[] = {
        {"no object: the marker's colour", kNone, false, true, true, kRed},
        {"the hub: white", kGateClosed, true, true, true, kWhite},
        {"gate open", kGateOpen, false, true, true, kGreen},
        {"gate closed", kGateClosed, false, false, true, kRed},
        {"gate without colours", kBareGate, false, true, true, kWhite},
        {"status shown, interaction available", kStatusAvailable, false, true, true, kWhite},
        {"status shown, interaction off", kStatusUnavailable, false, true, true, kBlack},
        {"status shown, no first player", kStatusAvailable, false, true, false, kBlack},
        {"with a marker: its colour", kPlain, false, true, true, kRed},
        {"without a marker: blue", kPlain, false, false, true, kBlue},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* actor = nullptr;
        if (c.object == kGateOpen || c.object == kGateClosed) actor = Spawn(gate);
        if (c.object == kBareGate) actor = Spawn(bare_gate);
        if (c.object == kStatusAvailable || c.object == kStatusUnavailable || c.object == kPlain) actor = Spawn(plain);
        if (c.object == kGateOpen) actor->tags.AddTag("DOOR_OPEN");
        if (c.object == kStatusAvailable || c.object == kStatusUnavailable) {
            actor->tags.AddTag("INTERACTION_STATUS_ON_MAP");
            ActorInteraction* interaction = new ActorInteraction;
            interaction->enabled = c.object == kStatusAvailable;
            actor->interactions.Add(interaction);
        }
        game_.is_hub = c.hub;
        if (c.with_player) {
            game_.players.players[0].Set(player);
        } else {
            game_.players.players[0].Set(nullptr);
        }
        float colour[4];
        map().GetMarkerColor(actor, c.with_marker ? &red : nullptr, colour);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(colour[i], c.colour[i]) << i;
        if (actor) stage_.DeleteStageObject(actor);
    }
    game_.is_hub = false;
    game_.players.players[0].Set(nullptr);
}

}  // namespace minimap_draw_test
