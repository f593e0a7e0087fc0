// The level map: the stage rendered once from straight above into a colour target at each view
// set-up, drawn every frame into the stage screen's "minimap" component as a small circular map
// (minimap mode), a large map in the middle of the screen (map mode, action MAP) or a
// see-through map over the game (overlay mode, action OVERLAY_MAP), with the fog of war's
// hidden cells, markers of stage objects, players and enemies, lines between linked objects and
// arrows at the rim toward hinted objects outside the view.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/gloomkin_module.h"

class GloomkinGame;
class StageObject;
class UIComp;
class UICompNinePatch;
class UICompTextbox;
struct dr_bitmap_t;

// One marker; kept by value in the module's lists.
struct MinimapMarker {
    StageObjectHandle object;          // the object followed; empty for a fixed marker
    dr_bitmap_t* bitmap = nullptr;     // the icon; none for a text-only marker
    dr_bitmap_t* arrow_bitmap = nullptr;  // drawn over the icon, turned with the object
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    String text;                       // the label under the marker, localised when drawn
    float position[2] = {0.0f, 0.0f};  // stage units; used when there is no live object
    bool developer_only = false;
    bool angle_from_actor = false;
    float scale = 1.0f;
    bool animated = false;
    bool hint = false;
};

// A source object and its target objects, in key order ("target_1", "target_2", ...).
struct MinimapTargetLink {
    StageObjectHandle source;
    Array<StageObjectHandle> targets;
};

class GloomkinModuleMinimap : public GloomkinModule {
public:
    static constexpr int32_t kMaxLinkTargets = 97;
    static constexpr float kCellUnits = 60.0f;
    static constexpr const char* kColourTargetName = "RT_CHUNK_MAP_COLORS";
    static constexpr const char* kProcessingTargetName = "RT_FOR_PROCESSING";
    static constexpr const char* kDepthTargetName = "RT_CHUNK_MAP_DEPTH";

    // The game core whose stage screen, fog and flags the map reads; the process's game core
    // when null.
    explicit GloomkinModuleMinimap(GloomkinGame* owner = nullptr);
    ~GloomkinModuleMinimap() override;

    // ---- Hooks (minimap_module.cpp). ----
    void OnStageScreenUILoaded(Screen* screen) override;
    void OnStageLoaded(Stage* stage) override;
    void OnActorDeathFinished(SOActor* actor) override;
    void OnActorGameStart(SOActor* actor) override;
    void OnStageLeave(Screen* screen, Stage* stage) override;
    bool OnDrawComponent(UIComp* comp) override;
    void OnStageViewSetup(Screen* screen, Stage* stage, SOCamera* camera) override;
    void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) override;
    void OnShutdown() override;

    // ---- Operations (minimap_module.cpp). ----
    // A marker of the object: the given icon, or the icon, flags and text its key values and its
    // actor type's give; player actors go to the player list. Null for a null object.
    MinimapMarker* AddMarker(StageObject* object, dr_bitmap_t* bitmap, const float colour[4], bool animated);
    // A fixed label at a stage point (x, y), in the main list.
    void AddTextMarker(const char* text, const vec3_t& position, const float colour[4]);
    // The same, developer only, into the pending list; it joins the main list at the next level
    // load (level generation calls it while it builds the level).
    void AddDeveloperMarker(const char* text, const vec3_t& position, const float colour[4]);
    // Removes the first main marker following the object; nothing when none does.
    void RemoveMarkerOfObject(StageObject* object);
    // Removes that record of the main list (matched by address).
    void RemoveMarker(const MinimapMarker* marker);
    // The tip text is built again next frame.
    void ResetTipCache();
    // While the map renders: only actors of kind none, TRAP or OBSTACLE whose type does not
    // hide them ("hide_in_minimap") are drawn.
    bool IsActorDrawnInMap(SOActor* actor) const;
    void ToggleMap();
    void CloseMapOnTouch();
    void ToggleOverlayMap();
    void ToggleDeveloperView();
    // The frame, the tip and the ring vanish at once (before the pause menu and the loadout).
    void HideHud();

    bool IsMapOpen() const { return map_open; }
    float GetMapFade() const { return map_fade; }
    bool IsOverlayOn() const { return overlay_on; }
    float GetOverlayFade() const { return overlay_fade; }
    bool IsDeveloperView() const { return developer_view; }

    // ---- The map picture (minimap_render.cpp). ----
    // Renders the whole stage from above into the colour target (sized from the chunk, 60 / 4
    // pixels per cell), creating the targets on first use or when the size changes.
    void RenderStageMap(Stage* stage);

    // ---- Drawing (minimap_draw.cpp). ----
    // Draws the map into the "minimap" component in the current mode.
    void DrawMap(UIComp* comp);
    // The colour of an object's marker (or of a link's target without a marker).
    void GetMarkerColor(StageObject* object, const MinimapMarker* marker, float out[4]) const;

    // ---- State (read by the drawing, the game core and tests). ----
    GloomkinGame* game = nullptr;
    float units_per_map_pixel = 4.0f;
    dr_bitmap_t* colour_target = nullptr;
    dr_bitmap_t* processing_target = nullptr;
    UIComp* comp_keys = nullptr;
    UIComp* comp_info_for_players = nullptr;
    UIComp* comp_map_ring = nullptr;
    UIComp* comp_minimap = nullptr;
    UICompNinePatch* comp_frame = nullptr;  // "np_mm"
    UICompTextbox* comp_tip = nullptr;      // "maptip"
    Screen* stage_screen = nullptr;         // the screen of the last view set-up
    bool map_open = false;
    float map_fade = 0.0f;
    bool overlay_on = false;
    float overlay_fade = 0.0f;
    float map_alpha = 0.0f;
    float overlay_alpha = 0.0f;
    float zoom = 0.0f;
    float minimap_grow = 1.0f;  // the HUD's growth past the screen's fit scale (portrait windows)
    float minimap_alpha = 0.6f;
    float minimized_scale = 0.8f;
    float minimap_comp_size[2] = {0.0f, 0.0f};
    // The frame of this frame's drawing: its size (unscaled units) and its right-bottom corner
    // (virtual screen units), set by the per-frame update.
    float frame_size[2] = {0.0f, 0.0f};
    float frame_corner[2] = {0.0f, 0.0f};
    bool developer_view = false;
    bool is_hub = false;
    // What the tip text was built for: the MAP and OVERLAY_MAP bindings, the language and the
    // UI size factor.
    int32_t tip_map_binding = -1;
    int32_t tip_overlay_binding = -1;
    String tip_language;
    float tip_size_factor = -1.0f;
    Array<MinimapMarker> markers;
    Array<MinimapMarker> player_markers;
    Array<MinimapMarker> pending_markers;
    Array<MinimapTargetLink> links;

private:
    GloomkinGame& Game() const;
    // "minimap/exit.png", acquired at its first use.
    dr_bitmap_t* ExitBitmap();
    // The per-frame steps of the tip, the HUD parts and the map's frame and fades.
    void UpdateTip(float h, float s);
    void UpdateMapFrame(Screen* screen, float h, float dt);
    dr_bitmap_t* exit_bitmap = nullptr;

    // ---- Drawing steps (minimap_draw.cpp) and the pictures they use (minimap_render.cpp). ----
    static constexpr int kMinimapMode = 0, kMapMode = 1, kOverlayMode = 2;
    struct View;  // this frame's drawing geometry
    // False when there is nothing to draw (no stage, no picture, no zoom yet).
    bool BuildView(View* view) const;
    void DrawMinimapMode(const View& view);
    void DrawLargeMap(const View& view);
    // The picture and the fog (and, for the minimap, the markers) into the processing target.
    // The part of the target (x, y, width, height in its pixels) the circle of the radius shows
    // in minimap mode; false when it cannot be told.
    bool CirclePartOfTarget(const View& view, float radius, int* shown) const;
    // shown, when given, is the part of the target (x, y, width, height in its pixels) the
    // picture's draw will show: only that part is drawn anew.
    void DrawIntoProcessingTarget(const View& view, bool with_markers, const int* shown = nullptr);
    bool FogShown() const;
    static dr_bitmap_t* BiomeFogBitmap();
    // shown, when given, is the part of the target being drawn anew: tiles wholly outside it
    // are left out, as they would change no pixel.
    void DrawFogIntoTarget(const View& view, const int* shown = nullptr);
    void DrawFogOnMap(const View& view);
    bool IsFogged(const View& view, float x, float y) const;
    float MarkerAlpha(const View& view) const;
    void DrawMarkers(const View& view, const Array<MinimapMarker>& list);
    void DrawDeveloperUnitInfo(SOActor* actor, const float at[2]);
    void DrawHintArrows(const View& view);
    void DrawTargetLinks(const View& view);
    // "minimap/dead.png", "core_game_gfx/line.png" and "core_game_gfx/connector.png", looked up
    // once (at the first view set-up or draw).
    void LoadMarkerBitmaps();
    bool marker_bitmaps_loaded = false;
    dr_bitmap_t* bitmap_dead = nullptr;
    dr_bitmap_t* bitmap_line = nullptr;
    dr_bitmap_t* bitmap_connector = nullptr;
};
