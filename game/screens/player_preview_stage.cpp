// The player preview: its stage file from the biome, the player actors in a row before the
// focus object, their equipment put on (with fallbacks), and the game's active stage kept
// right across the owner screens.
#include "game/screens/player_preview_stage.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/service_messages.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"

namespace {

const char kDefaultHat[] = "DEFAULT_HAT";
const char kNoBoots[] = "NO_BOOTS";
const char kSword[] = "SWORD";
const float kFocusScale = 0.1f;
// The longest biome id a stage file name is built from.
const size_t kMaxBiomeId = 64;

// Every screen that owns a preview, made by the first registration and freed at exit. Screens
// that are global objects are destroyed after it and may still ask: the list is null then.
Array<Screen*>* g_owner_screens = nullptr;

void ReleaseOwnerScreens() {
    delete g_owner_screens;
    g_owner_screens = nullptr;
}

Array<Screen*>* OwnerScreens(bool create) {
    if (!g_owner_screens && create) {
        g_owner_screens = new Array<Screen*>();
        atexit(ReleaseOwnerScreens);
    }
    return g_owner_screens;
}

bool GameStageScreenStacked() {
    return ScreenManager::Instance().IsNamedScreenInStack(PlayerPreviewStage::kGameStageScreen);
}

// A biome id becomes part of a file path: only a plain name of letters, digits, '_' and '-'.
bool IsPlainName(const char* text) {
    const size_t length = text ? strnlen(text, kMaxBiomeId + 1) : 0;
    if (length == 0 || length > kMaxBiomeId) return false;
    for (size_t i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

void PlayerActorName(int32_t slot, char* name, size_t size) { snprintf(name, size, "p%d", static_cast<int>(slot)); }

// The player actor type the game holds from start-up ("actors/player.xml").
ActorType* PlayerActorType() { return GloomkinGame::Instance().resources.actor_type_player; }

// The slot's player data: the live player's while a running game has that player, else the
// world state's stored data.
PlayerData* DressingData(int32_t slot) {
    PlayerManager& players = GloomkinGame::Instance().players;
    if (slot < players.GetPlayerCount()) return dynamic_cast<PlayerData*>(players.GetPlayerData(slot));
    GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetWorldPlayerData(slot) : nullptr;
}

// Puts a fallback item type's props on; nothing when the type does not exist.
void AttachFallback(SOActor* actor, const char* type_id) {
    if (const ItemType* type = ItemDatabase::Instance().GetItemType(type_id)) type->AttachProps(actor);
}

// The stage made active for a while; the one active before comes back at the end.
class ActiveStageScope {
public:
    explicit ActiveStageScope(Stage* stage) : previous_(Stage::GetActive()) { Stage::SetActive(stage); }
    ~ActiveStageScope() { Stage::SetActive(previous_); }
    ActiveStageScope(const ActiveStageScope&) = delete;
    ActiveStageScope& operator=(const ActiveStageScope&) = delete;

private:
    Stage* previous_;
};

}  // namespace

PlayerPreviewStage::PlayerPreviewStage() : default_stage_file(kDefaultStageFile) {}

PlayerPreviewStage::~PlayerPreviewStage() {
    // Global owners go at exit, after the screen manager may have: only a loaded preview is
    // released here.
    if (stage) Release();
    if (owner_screen) ForgetOwnerScreen(owner_screen);
}

// ---- Owners. ----

void PlayerPreviewStage::RegisterOwnerScreen(Screen* screen) { OwnerScreens(true)->Add(screen); }

void PlayerPreviewStage::ForgetOwnerScreen(Screen* screen) {
    Array<Screen*>* screens = OwnerScreens(false);
    if (!screens) return;
    for (int i = screens->Count() - 1; i >= 0; i--) {
        if ((*screens)[i] == screen) screens->RemoveAt(i);
    }
}

// ---- Loading and the shown players. ----

bool PlayerPreviewStage::Load(int32_t player_slot, Screen* owner, const char* biome_id) {
    game_stage = GameStageScreenStacked() ? Stage::GetActive() : nullptr;
    owner_screen = owner;
    delegate_name.Assign(kDelegateName);
    // The focus object is made at once, so its type's data is read now when it never was.
    ActorType* focus_type = ActorType::GetLoadedActorType(kFocusActorType);

    String file(default_stage_file.c_str());
    if (biome_id && *biome_id) {
        if (IsPlainName(biome_id)) {
            file.AssignFormat("stages/biomes/%s/player-preview.xml", biome_id);
        } else {
            SERVICE_LOG(1, "Player preview: biome id '%.64s' is not a plain name; the default stage is shown",
                        biome_id);
        }
    }
    const bool loaded = LoadStage(file.c_str(), focus_type, owner);
    if (focus_actor && stage) stage->SetStageObjectScale(focus_actor, kFocusScale);
    physics = true;
    if (game_stage && stage) stage->SetFog(game_stage->fog);

    shown_slots.Clear();
    AddPlayer(player_slot);
    return loaded;
}

void PlayerPreviewStage::LoadAgain(const char* file) {
    const Array<int32_t> slots = shown_slots;
    LoadStage(file, ActorType::GetLoadedActorType(kFocusActorType), owner_screen);
    if (focus_actor && stage) stage->SetStageObjectScale(focus_actor, kFocusScale);
    if (game_stage && stage) stage->SetFog(game_stage->fog);
    shown_slots.Clear();
    for (int i = 0; i < slots.Count(); i++) AddPlayer(slots[i]);
}

void PlayerPreviewStage::AddPlayer(int32_t player_slot) {
    if (player_slot < 0 || player_slot >= kMaxShownPlayers || shown_slots.Contains(player_slot)) return;
    shown_slots.Add(player_slot);
    ActorType* type = PlayerActorType();
    if (stage && type) {
        ActiveStageScope scope(stage);
        if (SOActor* actor = stage->CreateActor(type, vec3_t{0.0f, 0.0f, 0.0f}, 0.0f)) {
            char name[16];
            PlayerActorName(player_slot, name, sizeof name);
            actor->id.Assign(name);
            if (PlayerData* data = GetActorPlayerData(actor)) data->SetPlayer(actor, player_slot);
        }
    }
    ArrangePlayers();
    dressed = false;
}

void PlayerPreviewStage::RemovePlayer(int32_t player_slot) {
    int index = shown_slots.Count() - 1;
    while (index >= 0 && shown_slots[index] != player_slot) index--;
    if (index < 0) return;
    shown_slots.RemoveAt(index);
    if (SOActor* actor = FindPlayerActor(player_slot)) {
        ActiveStageScope scope(stage);
        stage->DeleteStageObject(actor);
    }
}

SOActor* PlayerPreviewStage::FindPlayerActor(int32_t player_slot) {
    if (!stage) return nullptr;
    char name[16];
    PlayerActorName(player_slot, name, sizeof name);
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (actor && strcmp(actor->id.c_str(), name) == 0) return actor;
    }
    return nullptr;
}

void PlayerPreviewStage::ArrangePlayers() {
    const int count = shown_slots.Count();
    if (!stage || !focus_actor || count == 0) return;
    const float* focus = focus_actor->transform.stage_position;
    const float fx = focus[0], fy = focus[1], fz = focus[2];
    int found = 0;
    for (int i = 0; i < count; i++) {
        SOActor* actor = FindPlayerActor(shown_slots[i]);
        if (!actor) continue;
        const float d = static_cast<float>(found) - static_cast<float>(count - 1) * 0.5f;
        stage->SetStageObjectPosition(actor, vec3_t{fx + kPlayerForward, fy - kPlayerSpacing * d, fz});
        stage->SetStageObjectAngle(actor, kPlayerTurn * d);
        found++;
    }
}

// ---- Dressing. ----

void PlayerPreviewStage::DressPlayers() {
    dressed = true;
    for (int i = 0; i < shown_slots.Count(); i++) {
        const int32_t slot = shown_slots[i];
        if (PlayerData* data = DressingData(slot)) DressPlayer(slot, data->inventory.GetEquippedItems());
    }
}

void PlayerPreviewStage::DressPlayer(int32_t player_slot, const Array<GXItem*>& equipped) {
    SOActor* actor = FindPlayerActor(player_slot);
    if (!actor) return;
    // Props come from the active stage's object pools.
    ActiveStageScope scope(stage);
    actor->RemoveAllProps();
    bool has_weapon = false, has_boots = false, has_head = false;
    const ItemType* weapon = nullptr;
    for (int i = 0; i < equipped.Count(); i++) {
        const ItemType* type = equipped[i] ? equipped[i]->item_type : nullptr;
        if (!type) continue;
        type->AttachProps(actor);
        if (type->slot == ITEM_SLOT_WEAPON) {
            has_weapon = true;
            weapon = type;
        }
        has_boots = has_boots || type->slot == ITEM_SLOT_BOOTS;
        has_head = has_head || type->slot == ITEM_SLOT_HEAD;
    }
    if (!has_head) AttachFallback(actor, kDefaultHat);
    if (!has_boots) AttachFallback(actor, kNoBoots);
    if (!has_weapon) AttachFallback(actor, kSword);
    // A weapon without its own animation of a category keeps the one playing.
    if (weapon && !weapon->animation_idle.IsEmpty()) actor->SwitchAnimationOfCategory("idle", weapon->animation_idle.c_str());
    if (weapon && !weapon->animation_walk.IsEmpty()) actor->SwitchAnimationOfCategory("walk", weapon->animation_walk.c_str());
}

// ---- The owner's frames. ----

void PlayerPreviewStage::Update(float dt) {
    if (!dressed) DressPlayers();
    StagePreview::Update(dt);
    target_distance = kCameraDistance;
}

void PlayerPreviewStage::Activate() {
    dressed = false;
    if (stage && !GameStageScreenStacked()) Stage::SetActive(stage);
}

void PlayerPreviewStage::Release() {
    dressed = false;
    shown_slots.Clear();
    StagePreview::Release();
    // Another owner still stacked keeps its own preview's stage arrangement.
    ScreenManager& manager = ScreenManager::Instance();
    if (const Array<Screen*>* owners = OwnerScreens(false)) {
        for (int i = owners->Count() - 1; i >= 0; i--) {
            Screen* other = (*owners)[i];
            if (other && other != owner_screen && manager.IsScreenInStack(other)) return;
        }
    }
    if (game_stage && GameStageScreenStacked()) Stage::SetActive(game_stage);
}
