// The game's own script functions. They are lenient: a missing or wrongly typed argument makes
// a native return null and do nothing, without a message (PopNotification alone reads its
// arguments strictly). Actor arguments are stage-object handles resolved against the main
// stage; most natives read their arguments counted from the end of the call.
#include "game/flow/game_script_api.h"

#include <squirrel.h>

#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/roadmap_script_functions.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/level_flow.h"
#include "game/modules/stats_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/world_state_base.h"
#include "game/saves/key_ring.h"
#include "game/saves/player_data.h"
#include "tools/debug/screen_report_issue.h"

namespace {

bool g_camera_paused = false;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

// ---- Reading arguments. ----

// The stack index of the script argument at the position (1 = the first); 0 when the call has
// fewer arguments.
SQInteger ArgumentAt(HSQUIRRELVM vm, int position) {
    const SQInteger index = static_cast<SQInteger>(position) + 1;
    return position >= 1 && index <= sq_gettop(vm) ? index : 0;
}

// The actor the handle argument at the stack index names; null for a missing argument, a
// stale handle or another kind of stage object. A non-numeric argument is reported by the
// handle reader.
SOActor* ActorAt(HSQUIRRELVM vm, SQInteger index) {
    StageObject* object = index > 0 ? SquirrelAPI_GetStageObjectFromSQVM(vm, index) : nullptr;
    return object && object->IsType(SO_TYPE_ACTOR) ? static_cast<SOActor*>(object) : nullptr;
}

SOActor* ActorFromEnd(HSQUIRRELVM vm, int from_end) { return ActorAt(vm, ScriptArgumentFromEnd(vm, from_end)); }

bool StringFromEnd(HSQUIRRELVM vm, int from_end, const char** out) {
    return ReadScriptString(vm, ScriptArgumentFromEnd(vm, from_end), out);
}

// The carried collectible record of an actor of kind COLLECTIBLE, else null.
const CollectibleAIState* CollectibleOf(const SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_COLLECTIBLE) return nullptr;
    return dynamic_cast<const CollectibleAIState*>(actor->ai_state);
}

SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

SQInteger PushInteger(HSQUIRRELVM vm, SQInteger value) {
    sq_pushinteger(vm, value);
    return 1;
}

SQInteger PushFloat(HSQUIRRELVM vm, float value) {
    sq_pushfloat(vm, value);
    return 1;
}

// ---- Level generation, keys and roadmaps. ----

SQInteger sqf_HasMasterKey(HSQUIRRELVM vm) { return PushBool(vm, Game().players.HasMasterKey()); }

SQInteger sqf_HasKey(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!StringFromEnd(vm, 1, &id)) return 0;
    return PushBool(vm, KeyRing::Instance().HasKey(id) || Game().players.HasMasterKey());
}

SQInteger sqf_ConsumeKey(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (StringFromEnd(vm, 1, &id)) KeyRing::Instance().UseKey(id);
    return 0;
}

// ---- Notifications and the camera. ----

SQInteger sqf_PopNotification(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* text = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).String(&text).Strict("PopNotification")) return 0;
    StageObject* actor = SquirrelAPI_GetStageObjectOfType(handle, SO_TYPE_ACTOR);
    if (actor) Game().notifications.PopNotification(static_cast<SOActor*>(actor), text, 1.0f, 1.0f, 1.0f, 1.0f);
    return 0;
}

SQInteger sqf_Pause(HSQUIRRELVM) {
    g_camera_paused = !g_camera_paused;
    return 0;
}

SQInteger sqf_OnRemoteInteractionSuccessful(HSQUIRRELVM) {
    Game().camera.camera.HoldInteractionView();
    return 0;
}

// ---- Players, collectibles and settings. ----

SQInteger sqf_GetDoorSpeedForUser(HSQUIRRELVM vm) {
    // The default of 1 makes a player whose store lacks the key twice as fast as any other user.
    const PlayerData* player = GetActorPlayerData(ActorFromEnd(vm, 1));
    return PushFloat(vm, player ? 1.0f + player->stat_modifiers.GetKeyValueFloat("interaction_speed", 1.0f) : 1.0f);
}

SQInteger sqf_GetGameSettingFloat(HSQUIRRELVM vm) {
    const char* name = nullptr;
    float default_value = 0.0f;
    if (!StringFromEnd(vm, 2, &name) || !ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 1), &default_value)) return 0;
    return PushFloat(vm, GameSettings::Instance().GetFloat(name, default_value));
}

SQInteger sqf_DoesCollectibleContainItem(HSQUIRRELVM vm) {
    const CollectibleAIState* collectible = CollectibleOf(ActorAt(vm, ArgumentAt(vm, 1)));
    return PushBool(vm, collectible && collectible->item);
}

SQInteger sqf_DoesCollectibleContainAffix(HSQUIRRELVM vm) {
    const CollectibleAIState* collectible = CollectibleOf(ActorAt(vm, ArgumentAt(vm, 1)));
    return PushBool(vm, collectible && collectible->affix);
}

// ---- Bloodstones. ----

SQInteger sqf_GetNumberOfBloodStones(HSQUIRRELVM vm) {
    WorldStateBase* world = Game().world_state;
    SQInteger stones = world ? world->GetBloodStones() : 0;
    if (const PlayerData* player = GetActorPlayerData(ActorAt(vm, ArgumentAt(vm, 1)))) stones += player->GetBloodStones();
    return PushInteger(vm, stones);
}

SQInteger sqf_SpendBloodStones(HSQUIRRELVM vm) {
    // The amount comes second to last, before the paying actor; a call with the amount alone
    // has no payer, so the shared currency pays it all.
    const bool with_payer = ScriptArgumentFromEnd(vm, 2) != 0;
    SQInteger amount = 0;
    if (!ReadScriptInteger(vm, ScriptArgumentFromEnd(vm, with_payer ? 2 : 1), &amount)) return 0;
    if (amount <= 0) return 0;
    const int32_t spent = amount > INT32_MAX ? INT32_MAX : static_cast<int32_t>(amount);
    Game().SpendBloodStones(with_payer ? ActorFromEnd(vm, 1) : nullptr, spent);
    return 0;
}

// ---- Player events and challenges. ----

SQInteger sqf_SendSimplePlayerEvent(HSQUIRRELVM vm) {
    const char* kind = nullptr;
    if (!StringFromEnd(vm, 2, &kind)) return 0;
    SOActor* actor = ActorFromEnd(vm, 1);
    if (!GetActorPlayerData(actor)) return 0;
    const float* p = actor->transform.stage_position;
    SendPlayerTriggerEvent(actor, GetTriggerKindByName(kind), nullptr, vec3_t{p[0], p[1], p[2]});
    return 0;
}

SQInteger sqf_StartChallenge(HSQUIRRELVM vm) {
    SOActor* altar = ActorFromEnd(vm, 1);
    GloomkinModuleChallenge* challenge = Game().challenge;
    if (altar && challenge) challenge->StartChallenge(altar);
    return 0;
}

SQInteger sqf_IsChallengeActive(HSQUIRRELVM vm) {
    const GloomkinModuleChallenge* challenge = Game().challenge;
    return PushBool(vm, challenge && challenge->IsActive());
}

// ---- Quests and the hub. ----

SQInteger sqf_StartFirstQuest(HSQUIRRELVM) {
    Game().StartFirstQuest();
    return 0;
}

SQInteger sqf_GoToMetagame(HSQUIRRELVM) {
    Game().ReturnToHub(false);
    return 0;
}

// Reads the friend and the interactor (the last two arguments); false when the call has fewer
// than two arguments or the game has no hub manager.
bool ReadHubActors(HSQUIRRELVM vm, SOActor** friend_actor, SOActor** interactor) {
    if (!Game().hub_manager || ScriptArgumentFromEnd(vm, 2) == 0) return false;
    *friend_actor = ActorFromEnd(vm, 2);
    *interactor = ActorFromEnd(vm, 1);
    return true;
}

SQInteger sqf_ShouldHubFriendTalkInteractionBeAvailable(HSQUIRRELVM vm) {
    SOActor *friend_actor = nullptr, *interactor = nullptr;
    if (!ReadHubActors(vm, &friend_actor, &interactor)) return 0;
    return PushBool(vm, Game().hub_manager->IsTalkAvailable(friend_actor, interactor));
}

SQInteger sqf_ShouldHubObjectInteractionBeAvailable(HSQUIRRELVM vm) {
    SOActor *object = nullptr, *interactor = nullptr;
    if (!ReadHubActors(vm, &object, &interactor)) return 0;
    return PushBool(vm, Game().hub_manager->IsHubObjectInteractionAvailable(object, interactor));
}

SQInteger sqf_OnHubFriendTalk(HSQUIRRELVM vm) {
    SOActor *friend_actor = nullptr, *interactor = nullptr;
    if (ReadHubActors(vm, &friend_actor, &interactor)) Game().hub_manager->StartTalk(friend_actor, interactor);
    return 0;
}

// ---- Player slots. ----

// The player index scripts pass, held to the player manager's slots: its lookup does not check
// the index, so anything outside 0..3 (or past the running game's slots) names no player.
bool IsPlayerSlot(SQInteger index) {
    return index >= 0 && index < PlayerManager::kMaxPlayers && index < Game().players.count;
}

SQInteger sqf_GetTimeAliveOfThrownSkull(HSQUIRRELVM vm) {
    SQInteger index = 0;
    if (!ReadScriptInteger(vm, ArgumentAt(vm, 1), &index)) return 0;
    const PlayerData* player =
        IsPlayerSlot(index) ? GetActorPlayerData(Game().players.GetPlayer(static_cast<int>(index))) : nullptr;
    return PushFloat(vm, player ? player->GetThrownSkullAge() : -1.0f);
}

SQInteger sqf_RequestPause(HSQUIRRELVM) {
    Game().pause_requested = true;
    return 0;
}

SQInteger sqf_IsPlayerStatusAlive(HSQUIRRELVM vm) { return PushBool(vm, Game().players.game_over_state == 0); }

SQInteger sqf_LogDesignEvent(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (StringFromEnd(vm, 1, &text) && Game().stats) Game().stats->LogDesignEvent(text);
    return 0;
}

SQInteger sqf_RequestLoadoutForPlayer(HSQUIRRELVM vm) {
    // An argument that is no number goes to the handle reader (which reports what it cannot
    // read), and the first player's loadout opens.
    const SQInteger argument = ScriptArgumentFromEnd(vm, 1);
    SQInteger index = 0;
    if (!ReadScriptInteger(vm, argument, &index)) {
        if (argument > 0) SquirrelAPI_GetStageObjectFromSQVM(vm, argument);
        index = 0;
    }
    if (IsPlayerSlot(index)) Game().OpenLoadout(static_cast<int32_t>(index));
    return 0;
}

// ---- Interactives and upgrades. ----

SQInteger sqf_GetHealAmountFromInteractive(HSQUIRRELVM vm) {
    SOActor* interactive = ActorFromEnd(vm, 2);
    SOActor* player = ActorFromEnd(vm, 1);
    if (!interactive || !player) return 0;
    return PushInteger(vm, ActorCombat::GetHealAmount(interactive, player));
}

SQInteger sqf_GetRepairAmountFromInteractive(HSQUIRRELVM vm) {
    SOActor* interactive = ActorFromEnd(vm, 2);
    SOActor* player = ActorFromEnd(vm, 1);
    if (!interactive || !player) return 0;
    return PushInteger(vm, ActorCombat::GetArmorRepairAmount(interactive, player));
}

SQInteger sqf_GetNumberOfUpgrades(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!StringFromEnd(vm, 1, &id)) return 0;
    const Upgrades& upgrades = Upgrades::Game();
    return PushInteger(vm, static_cast<SQInteger>(upgrades.GetBoughtLevel(id)) + upgrades.GetCharacterSkillLevel(id));
}

SQInteger sqf_GetSacrificeCostForInteractive(HSQUIRRELVM vm) {
    SOActor* interactive = ActorFromEnd(vm, 1);
    if (!interactive) return 0;
    return PushInteger(vm, ActorCombat::GetSacrificeCost(interactive));
}

// ---- Game flags, revives, screens and collectibles. ----

SQInteger sqf_EnableHeadThrow(HSQUIRRELVM) {
    Game().skull_throw_enabled = true;
    return 0;
}

// An empty name clears the type.
SQInteger sqf_SetAlternativePlayerType(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!StringFromEnd(vm, 1, &name)) return 0;
    Game().alternative_player_type = name && name[0] ? ActorType::GetLoadedActorType(name) : nullptr;
    return 0;
}

SQInteger sqf_IsRenderingScreenshot(HSQUIRRELVM vm) {
    // The issue reporter's capture sets the flag while it renders the screens.
    return PushBool(vm, ScreenReportIssue::IsRenderingScreenshot());
}

SQInteger sqf_ReviveDeadPlayer(HSQUIRRELVM vm) {
    SOActor* corpse = ActorFromEnd(vm, 2);
    SOActor* reviver = ActorFromEnd(vm, 1);
    if (corpse) Game().players.Revive(corpse, reviver);
    return 0;
}

SQInteger sqf_PushCharacterPerkChanger(HSQUIRRELVM vm) {
    SOActor* altar = ActorFromEnd(vm, 2);
    SOActor* player = ActorFromEnd(vm, 1);
    if (altar && player) Game().OpenCharacterPerkChanger(altar, player);
    return 0;
}

SQInteger sqf_AwakenAllCollectibles(HSQUIRRELVM) {
    Game().KeepCollectiblesAwake();
    return 0;
}

SQInteger sqf_ShowTutorial(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!StringFromEnd(vm, 1, &name)) return 0;
    if (GloomkinModuleTutorialManager* tutorials = Game().tutorial_manager) tutorials->TriggerByName(name);
    return 0;
}

// In registration order.
const ScriptNativeEntry kGameNatives[] = {
    {"HasKey", sqf_HasKey, "bool", "string key_id",
     "Whether the key ring holds the key, or a living player carries the master key (never in the hub)."},
    {"HasMasterKey", sqf_HasMasterKey, "bool", "void",
     "Whether a living player carries the master key; always false in the hub."},
    {"ConsumeKey", sqf_ConsumeKey, "void", "string key_id",
     "Uses one key of the id up; a persistent key stays."},
    {"UpdateRoadmapsAroundPoint", sqf_UpdateRoadmapsAroundPoint, "void", "float x, float y, float r",
     "rebuilds the roadmaps in the square of half side r around (x, y)"},
    {"UpdateRoadmapsAroundPointAddOnly", sqf_UpdateRoadmapsAroundPointAddOnly, "void", "float x, float y, float r",
     "adds the missing roadmap connections in the square of half side r around (x, y)"},
    {"PopNotification", sqf_PopNotification, "void", "Actor, text message",
     "Floats the text at the actor in white."},
    {"Pause", sqf_Pause, "void", "", "toggles stage update (un)paused"},
    {"OnRemoteInteractionSuccessful", sqf_OnRemoteInteractionSuccessful, "void", "",
     "The camera keeps its interaction focus a little longer."},
    {"GetDoorSpeedForUser", sqf_GetDoorSpeedForUser, "float", "Actor",
     "The speed at which the actor opens doors: 1 + a player's interaction speed, else 1."},
    {"GetGameSettingFloat", sqf_GetGameSettingFloat, "float", "string, float",
     "The game setting of the name as a float, or the default."},
    {"DoesCollectibleContainItem", sqf_DoesCollectibleContainItem, "bool", "Actor",
     "Whether the collectible carries an item."},
    {"DoesCollectibleContainAffix", sqf_DoesCollectibleContainAffix, "bool", "Actor",
     "Whether the collectible carries an affix."},
    {"GetNumberOfBloodStones", sqf_GetNumberOfBloodStones, "int", "",
     "The shared bloodstones, plus those the player given carries."},
    {"SpendBloodStones", sqf_SpendBloodStones, "void", "int",
     "Spends the amount: the player given pays from its carried bloodstones first, the shared ones pay the rest."},
    {"SendSimplePlayerEvent", sqf_SendSimplePlayerEvent, "void", "string, Actor",
     "Sends the player's affixes and perks a trigger event of the kind at its position."},
    {"StartChallenge", sqf_StartChallenge, "void", "Actor", "Starts the challenge of the altar."},
    {"IsChallengeActive", sqf_IsChallengeActive, "bool", "void", "Whether a challenge runs."},
    {"StartFirstQuest", sqf_StartFirstQuest, "void", "void", "Starts the first quest of a new game."},
    {"GoToMetagame", sqf_GoToMetagame, "void", "void", "Ends the level and loads the hub."},
    {"ShouldHubFriendTalkInteractionBeAvailable", sqf_ShouldHubFriendTalkInteractionBeAvailable, "bool",
     "Actor friend, Actor interactor", "Whether the friend in the hub can be talked to now."},
    {"ShouldHubObjectInteractionBeAvailable", sqf_ShouldHubObjectInteractionBeAvailable, "bool",
     "Actor friend, Actor interactor", "Whether the hub object's interaction may run now."},
    {"OnHubFriendTalk", sqf_OnHubFriendTalk, "void", "Actor friend, Actor interactor",
     "Starts the selected conversation with the friend in the hub."},
    {"GetTimeAliveOfThrownSkull", sqf_GetTimeAliveOfThrownSkull, "float", "int player_num",
     "The age in seconds of the player's thrown skull; -1 while it carries its head or without the player."},
    {"RequestPause", sqf_RequestPause, "void", "void", "Asks the game to open its pause menu."},
    {"IsPlayerStatusAlive", sqf_IsPlayerStatusAlive, "bool", "void", "Whether the players are not dead or dying."},
    {"LogDesignEvent", sqf_LogDesignEvent, "void", "string logentry <class>:<subclass>:<subsubclass>",
     "Logs a design event."},
    {"RequestLoadoutForPlayer", sqf_RequestLoadoutForPlayer, "void", "StageObjectReference player",
     "Opens the loadout screen of the player index."},
    {"GetHealAmountFromInteractive", sqf_GetHealAmountFromInteractive, "int",
     "StageObjectReference interactive, StageObjectReference ", "The hit points the interactive restores the player."},
    {"GetRepairAmountFromInteractive", sqf_GetRepairAmountFromInteractive, "int",
     "StageObjectReference interactive, StageObjectReference ", "The armour the interactive repairs the player."},
    {"GetNumberOfUpgrades", sqf_GetNumberOfUpgrades, "int", "string id",
     "The bought and character levels of the upgrade."},
    {"GetSacrificeCostForInteractive", sqf_GetSacrificeCostForInteractive, "int", "StageObjectRefetence interactive",
     "The hit points the interactive asks as a sacrifice."},
    {"EnableHeadThrow", sqf_EnableHeadThrow, "void", "void", "Lets the players throw their skulls."},
    {"IsRenderingScreenshot", sqf_IsRenderingScreenshot, "bool", "void",
     "Whether the issue reporter is rendering its screenshot."},
    {"ReviveDeadPlayer", sqf_ReviveDeadPlayer, "void", "Actor corpse, Actor reviver",
     "Revives the dead player, by the reviver."},
    {"PushCharacterPerkChanger", sqf_PushCharacterPerkChanger, "void", "Actor altar, Actor player",
     "Opens the character perk changer for the altar and the player."},
    {"AwakenAllCollectibles", sqf_AwakenAllCollectibles, "void", "void", "sets all collectible actors awake"},
    {"ShowTutorial", sqf_ShowTutorial, "void", "string name",
     "Shows the tutorial pop-up of the name once, when it fits the player's controls (also in the tutorial quest)."},
    {"SetAlternativePlayerType", sqf_SetAlternativePlayerType, "void", "string actor_type",
     "Player actors of this type ignore the player's actions; an empty name clears it."},
};

}  // namespace

void RegisterGameScriptAPI() {
    // GenerateLevel comes first, with the generation script's empty-grid fallback after it.
    RegisterLevelFlowScriptFunctions();
    AddScriptFunctions(kGameNatives);
}

bool IsGameCameraPauseSet() { return g_camera_paused; }

void ResetGameCameraPause() { g_camera_paused = false; }
