// The in-game HUD: the marks on the ground (players' coloured bases and dash-charge pips, thrown
// skulls' markers, glows under tagged actors), the hold pie of an interaction prompt and the
// stage screen's counters (coins, bloodstones, level number and run time, key ring) that the
// game core's component hook draws by name.
#pragma once

#include <stdint.h>

#include <memory>

#include "engine/core/string.h"
#include "framework/render/quad_batcher.h"

class ActorInteractionInstance;
class GloomkinGame;
class SOActor;
class Stage;
class StageRenderer;
class UIComp;
struct dr_bitmap_t;
struct dr_font_t;

class GameHud {
public:
    // What the HUD was asked to draw since the last ClearDraws, by element; the game core's
    // dispatch is checked against it.
    enum Element {
        kPlayerEffects, kOverlayLayer, kPlayerHud, kPlayerInfo, kBloodstones, kCoins, kKeys, kLevelInfo,
        kLevelInfoDetailed, kWaveRing, kStageSpaceLayer, kElementCount
    };
    void Draw(Element element) { draws[element]++; }
    void ClearDraws();

    // Dash pips drawn at most (a larger count from outside is cut to it).
    static constexpr int32_t kMaxDashPips = 16;

    // One player's ground marks as the game core found them this frame.
    struct PlayerMark {
        float x = 0.0f, y = 0.0f, angle = 0.0f;
        float colour[3] = {1.0f, 0.0f, 0.0f};  // the slot colour; red without player data
        float fade = 1.0f;                      // GetBirthFade
        int32_t charges = 0;                    // dash charges
        int32_t available = 0;                  // of them ready
        bool base = false;                      // ShowsPlayerBases
    };

    // The bitmaps by name and the HUD font (the resource cache's small font).
    void LoadResources(dr_font_t* hud_font);
    void AdvanceClock(float dt) { clock += dt; }

    // The fade of a player's marks: nothing before 90 % of a birth animation (progress 0..1,
    // negative when none plays), then rising to 1 at its end; a "teleport_away" playing for
    // teleport_elapsed seconds (negative when none) fades them out over a fifth of a second.
    static float GetBirthFade(float birth_progress, float teleport_elapsed);
    // Coloured bases show only with more than one player and outside the hub.
    static bool ShowsPlayerBases(int32_t player_count, bool is_hub);
    // The x of dash pip `pip` (1..count) in the row centred under the player; a lone pip sits
    // at the player's x (the row's spacing is undefined for one pip).
    static float GetDashPipX(int32_t pip, int32_t count, float player_x);
    // Queues the player's base (when asked) and dash pips into the ground batch; nothing for
    // a fade of 0 or less.
    void QueuePlayerMarks(QuadBatcher* batch, const PlayerMark& mark) const;

    // ---- Ground marks of the stage, once per rendered frame. ----
    // The ground marks go into the renderer's batch for ground-level sprites: for every actor with
    // a game AI state, a resting thrown skull's marker, a player's base and dash pips (none for an
    // inactive player, none in cinema mode), and the glow under a GROUND_GLOW actor whose type has
    // the bitmap "ground_glow_bm". Then the HUD's sprite batch is refilled by the damager things.
    // A null renderer or stage queues no marks (the sprite batch is still refilled).
    void DrawGroundMarks(StageRenderer* renderer, Stage* stage);
    // A player's marks this frame: slot colour, birth fade, dash charges and whether the base
    // shows (more than one player of the game core, and the stage's "is_hub" off).
    PlayerMark GetPlayerMark(SOActor* player, Stage* stage) const;
    // The coloured base under one player in its slot colour (red without player data) at the
    // alpha, into the renderer's ground batch; nothing in cinema mode.
    void DrawPlayerBase(StageRenderer* renderer, SOActor* actor, float alpha) const;
    // The coloured base sprite (scale 0.3, at the angle) in the colour (rgb) at the alpha.
    void QueuePlayerBase(QuadBatcher* batch, float x, float y, float angle, const float* colour, float alpha) const;
    // A thrown skull's marker at the skull in the owner's slot colour at the alpha, pulsing with
    // the clock; nothing unless the owner is a living actor.
    void QueueSkullMarker(QuadBatcher* batch, const SOActor* skull, SOActor* owner, float alpha) const;
    // The skull marker's scale at the clock: 0.5 + 0.1 sin(7 clock).
    static float GetSkullMarkerScale(float clock);
    // The glow under an actor at height actor_z over ground at ground_z (10000 where there is
    // no ground), with the actor's random value 0..1, at the stage time in milliseconds. False
    // when nothing is drawn: no ground (ground_z above 0), a scale of 0 or less, or an alpha of
    // 0 or less; the alpha is capped at 1.
    struct GroundGlow {
        float scale = 0.0f, alpha = 0.0f, angle = 0.0f;
    };
    static bool GetGroundGlow(float actor_z, float ground_z, float random_value, float stage_ms, GroundGlow* glow);
    // The glow under the actor when it carries the tag and its type the bitmap "ground_glow_bm".
    void QueueGroundGlow(QuadBatcher* batch, Stage* stage, SOActor* actor, int32_t glow_tag) const;

    // ---- The HUD's sprite batch, which the damager things fill every frame. ----
    // Empties the batch (made on first use) and lets the damager things queue their sprites.
    void RefillSpriteBatch();
    // Draws what the batch holds; it stays filled until the next refill.
    void DrawSpriteBatch();
    // Empties the batch (a level change: nothing of the old level is drawn again).
    void ResetSpriteBatch();
    // Lets the batch and its storage go (shutdown).
    void FreeSpriteBatch();
    // Quads the batch holds; 0 without a batch.
    int32_t GetSpriteBatchQuadCount() const;

    // The coin counter's text: the whole number below a million, else millions with two
    // decimals and "M"; both followed by the coin image.
    static String FormatCoins(int64_t coins);
    // The end angle of a hold's pie after elapsed seconds of a hold of duration seconds, from
    // -pi/2 (12 o'clock) clockwise; a hold without duration shows the full circle.
    static float GetHoldPieEnd(float elapsed, float duration);
    // The hold bubble's growth 0..1 over the first third of a second.
    static float GetHoldBubbleGrowth(float elapsed);
    // The quads of a pie of radii rx, ry between the angles.
    static int32_t GetPieSegments(float rx, float ry, float start, float end);
    // A pie sector of the bitmap centred at x, y; white with the alpha without a colour (rgb).
    void DrawPie(dr_bitmap_t* bitmap, const float* colour, float x, float y, float scale, float alpha, float start,
                 float end) const;

    // The interaction prompt's hold progress at x, y: the bubble growing over the first third of
    // a second (alpha 0.3 of the given) and the pie of the held time over it; size is the
    // prompt's text scale.
    void DrawHoldProgress(dr_bitmap_t* bubble, float x, float y, float size, float alpha, float elapsed,
                          float duration) const;
    // The heal purchase's line: "CRYSTAL_HEAL" with the cost and the heal amount.
    static String FormatHealPurchase(int32_t cost, int32_t heal);
    // The prompt's second line completed by the interaction's actor: the heal purchase of a
    // SACRIFICE actor's "buy_heal" (priced for the activator); else the line as it stands.
    static String CompleteSecondLine(SOActor* actor, SOActor* activator, const char* interaction_id,
                                     const char* line);

    // The prompt of the interaction in reach (the framework's prompt record) at the given alpha:
    // the icon, the line to the lifted text, the text with its completed second line, the hold
    // bubble and pie, and the level exit's preview. bubble and line are the framework's prompt
    // bitmaps and prompt_scale its prompt scale. Nothing in cinema mode.
    void DrawInteractionPrompt(Stage* stage, ActorInteractionInstance* prompt, float alpha, dr_bitmap_t* bubble,
                               dr_bitmap_t* line, float prompt_scale);

    // Small bars over a player's head (the hold of a throw): the player data's bar at 0.4 (small:
    // 0.28) of the UI scale showing the fraction, 60 (small: 45) units over the player.
    void DrawPlayerBar(SOActor* player, float fraction);
    void DrawPlayerBarSmall(SOActor* player, float fraction);
    // The aiming ring of a skull throw: the bone ring turning with the clock and the target bone.
    void DrawAimingRing(float x, float y, float z, float radius, float red, float green, float blue);
    // The level exit's wave: a white ring of the exit wave bitmap.
    void DrawExitWave(float x, float y, float z, float radius);

    // The developer's level panel: the level generator's state, eight lines.
    void DrawDebugPanel();
    // The status-effect icons of every valid living player over it, drawn additively.
    void DrawPlayerStatusIcons(SOActor* const* players, int32_t count);
    // Slot art of item and perk panels: the slot background centred in the component, tinted
    // with the item's colour (rgba, alpha ignored) when one is given; a bitmap centred in the
    // component with its angle.
    void DrawItemSlotBackground(UIComp* comp, const float* item_colour);
    void DrawSlotBitmap(UIComp* comp, dr_bitmap_t* bitmap);

    // The stage screen's components, in component space.
    void DrawCoins(UIComp* comp, int64_t coins);
    void DrawBloodstones(UIComp* comp, int32_t bloodstones);
    // The level's number of the run's count at the centre and the run time under it; only
    // while a quest runs (level_count > 0).
    void DrawLevelInfo(UIComp* comp, int32_t level_index, int32_t level_count, float play_seconds);
    // The key ring and the held keys' icons around it; nothing without keys.
    void DrawKeys(float alpha, dr_bitmap_t* const* key_icons, int32_t key_count);

    float clock = 0.0f;  // seconds; only grows
    // The game core that owns the HUD (set by it): the player count, the tags and the services
    // the ground marks read. Null: no player, skull or glow marks.
    GloomkinGame* game = nullptr;
    std::unique_ptr<QuadBatcher> sprite_batch;  // the damager things' sprites; null until first used
    int32_t draws[kElementCount] = {};
    dr_font_t* font = nullptr;
    dr_bitmap_t* enemy_bar_empty = nullptr;
    dr_bitmap_t* enemy_bar_full = nullptr;
    dr_bitmap_t* dash_charge = nullptr;
    dr_bitmap_t* dash_charge_empty = nullptr;
    dr_bitmap_t* coloured_base = nullptr;
    dr_bitmap_t* bone = nullptr;
    dr_bitmap_t* exit_wave = nullptr;
    dr_bitmap_t* key_ring = nullptr;
    dr_bitmap_t* targeting_bone = nullptr;
    dr_bitmap_t* item_background = nullptr;
    dr_bitmap_t* light_blob = nullptr;
};
