// The players' skeletons, dressed in their equipment, standing in a small private stage that a
// screen (the pause menu, the quest details, the loadout) draws into one of its components,
// keeping the game's active stage right while menus are open above a running game.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/render/stage_preview.h"

class GXItem;
class Screen;

class PlayerPreviewStage : public StagePreview {
public:
    static constexpr const char* kDelegateName = "PlayerPreview";
    static constexpr const char* kFocusActorType = "actors/tilesets/sewer_pit/wall-sewer-pit-I-borderless-01.xml";
    static constexpr const char* kDefaultStageFile = "stages/default-player-preview.xml";
    // A biome's stage is "stages/biomes/<biome id>/player-preview.xml".
    static constexpr const char* kGameStageScreen = "Stage";
    static constexpr int32_t kMaxShownPlayers = 4;
    // Where the players stand from the focus object, and the camera's settled distance.
    static constexpr float kPlayerForward = 90.0f;
    static constexpr float kPlayerSpacing = 50.0f;
    static constexpr float kPlayerTurn = 0.4f;
    static constexpr float kCameraDistance = 200.0f;

    PlayerPreviewStage();
    // Forgets the owner, which goes with its preview.
    ~PlayerPreviewStage() override;

    // The screens that own a preview; Release keeps the preview's stage active while another
    // owner is in the stack. Never emptied while the program runs.
    static void RegisterOwnerScreen(Screen* screen);
    // Takes a screen that is being destroyed off the owner list (a screen not listed: nothing).
    static void ForgetOwnerScreen(Screen* screen);

    // Loads the biome's preview stage (the default stage file without a biome, or with an id
    // that is not a plain name) with the focus object and shows that one player. False when the
    // stage file did not load.
    bool Load(int32_t player_slot, Screen* owner, const char* biome_id);
    // A player actor "p<slot>" joins (slots 0..3, each once) and the players are arranged.
    void AddPlayer(int32_t player_slot);
    // The slot's actor is deleted at once; the others stay where they stand.
    void RemovePlayer(int32_t player_slot);
    // The preview stage's first actor named "p<slot>" exactly, or null.
    SOActor* FindPlayerActor(int32_t player_slot);
    // The shown actors in a row 90 units before the focus object, 50 apart, turned to it.
    void ArrangePlayers();
    // Every shown player's equipment on: the live player's in a running game, else the stored.
    void DressPlayers();
    // The items' props on the slot's actor, with the hat, boots and sword fallbacks for missing
    // kinds and the weapon's idle and walk animations.
    void DressPlayer(int32_t player_slot, const Array<GXItem*>& equipped);
    // Dresses when needed, steps the stage and lets the camera settle at its distance.
    void Update(float dt);
    // The owner is the top screen again: dress again; outside a run the preview stage is active.
    void Activate();
    // Frees the stage; the remembered game stage becomes active again unless another owner is
    // still in the stack.
    void Release();

    Array<int32_t> shown_slots;
    // The active stage when the preview was loaded while the game's stage screen was stacked.
    Stage* game_stage = nullptr;  // not owned
    String default_stage_file;
    bool dressed = false;

protected:
    // The stage file again with the focus object, and the players that were shown.
    void LoadAgain(const char* file) override;

public:
    // Meant for the preview's physics switch while the stage steps; the stage preview has no
    // such option yet, so it is only kept.
    bool physics = false;
};
