// Choosing, telling and paying for the hub friend's conversations.
#include "game/modules/hub_manager_module.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/program_info.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_state_base.h"

namespace {

const char kSavedQuestArray[] = "saved_quest";
const char kSavedQuestNode[] = "current";
const char kTransportCommand[] = "set_transport_pos";
const int32_t kTrinketSlot = 4;     // the items' TRINKET slot
const int32_t kEquipmentSlots = 5;  // the slots a player's record holds
const float kPaymentSpeed = 6.0f;   // payment timer units per second
const float kPaymentSpan = 15.0f;   // timer units shared out over all payments
const float kFirstPayment = 0.1f;

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

String Text(const DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return String(value ? value : "");
}

int32_t Integer(const DMNode* node, const char* key, int32_t fallback) {
    const char* value = node->GetValue(key);
    return value && *value ? static_cast<int32_t>(strtol(value, nullptr, 10)) : fallback;
}

HubDialogue ReadDialogue(const DMArray* array) {
    HubDialogue dialogue;
    dialogue.name = array->GetId() ? array->GetId() : "";
    const DMNode* info = array->GetNodeAt(0);
    dialogue.trigger = Text(info, "trigger");
    dialogue.trigger_specifier = Text(info, "trigger_specifier");
    dialogue.require_unlocked_biome = Text(info, "require_unlocked_biome");
    dialogue.require_locked_biome = Text(info, "require_locked_biome");
    dialogue.require_ng_level = Integer(info, "require_ng_level", -1);
    dialogue.require_min_ng_level = Integer(info, "require_min_ng_level", -1);
    dialogue.extra = IsTrueText(info->GetValue("extra"));
    for (int i = 1; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        HubDialogueLine line;
        line.text = Text(node, "text");
        line.vo = Text(node, "vo");
        line.talker = Text(node, "talker");
        line.highlight_id = Text(node, "hilight_object_id");
        line.unlock_quest = Text(node, "unlock_quest");
        dialogue.lines.Add(line);
    }
    return dialogue;
}

bool HasTag(const SOActor* actor, int32_t tag) {
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

bool IsPlaying(SOActor* actor, const char* animation) {
    return actor && actor->FindPlayingAnimation(animation) != nullptr;
}

bool TypeFlag(const SOActor* actor, const char* key) {
    return actor && actor->actor_type && actor->actor_type->custom_key_values.GetKeyValueBoolean(key, false);
}

bool IsBiomeUnlocked(const String& id) {
    return BiomeDatabase::IsBiomeUnlocked(BiomeDatabase::GetBiome(id.c_str()));
}

bool HasQuestInProgress() {
    const Profile* profile = Profile::GetCurrent();
    return profile && profile->GetNumberOfValuesInArrayNode(kSavedQuestArray, kSavedQuestNode) >= 1;
}

bool IsAcknowledged(const HubDialogue& dialogue) {
    const Profile* profile = Profile::GetCurrent();
    return profile && profile->IsAcknowledged(GloomkinModuleHubManager::kProfileArray, dialogue.name.c_str());
}

bool Contains(const char* text, const char* part) { return text && part && *part && strstr(text, part) != nullptr; }

dr_bitmap_t* LoadBitmap(const char* name) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!name || !*name || !g || !g->DR_Graphics_GetBitmapWithCacheMode) return nullptr;
    return g->DR_Graphics_GetBitmapWithCacheMode(name, 4);
}

// The USE touch control's panel becomes the bitmap; its dot and tooltip stay.
void SetUsePanel(dr_bitmap_t* panel) {
    for (int i = 0; i < VirtualControls::GetControlCount(); i++) {
        VirtualControl* control = VirtualControls::GetControl(i);
        if (!control || strcmp(control->name.c_str(), "USE") != 0) continue;
        VirtualControls::SetControlBitmaps("USE", panel, control->dot, control->tooltip);
        return;
    }
}

void StopTalking(SOActor* actor) {
    if (actor) actor->StopAnimationWithFade("talk", 0.3f);
}

}  // namespace

GloomkinModuleHubManager::~GloomkinModuleHubManager() = default;

GloomkinGame& GloomkinModuleHubManager::Game() const { return game ? *game : GloomkinGame::Instance(); }

SOActor* GloomkinModuleHubManager::GetFriend() const { return GetActor(friend_actor); }

HubDialogue* GloomkinModuleHubManager::FindDialogue(Array<HubDialogue>& list, const char* name) {
    for (int i = 0; name && i < list.Count(); i++) {
        if (strcmp(list[i].name.c_str(), name) == 0) return &list[i];
    }
    return nullptr;
}

// ---- Loading. ----

void GloomkinModuleHubManager::OnInit() {
    int64_t seconds = dr && dr->DR_GetTimeSecondsElapsedSinceEpoch ? dr->DR_GetTimeSecondsElapsedSinceEpoch()
                                                                     : static_cast<int64_t>(time(nullptr));
    random.Seed(static_cast<uint32_t>(seconds));
    LoadDialogues();
    if (!ProgramInfo::ProductFeatureExists("VIRTUAL_CONTROLS")) return;
    DataManager& data = DataManager::GetProgramInstance();
    use_panel_bitmap = LoadBitmap(data.GetNodeValue("virtual-controls.xml", "VIRTUAL_CONTROLS", "USE", "bm_panel"));
    skip_bitmap = LoadBitmap("virtual_controls/skip.png");
}

void GloomkinModuleHubManager::LoadDialogues() {
    ReleaseSounds();
    selected = nullptr;
    hub_dialogues.Clear();
    out_of_hub_dialogues.Clear();
    extra_dialogues.Clear();
    DataManager& data = DataManager::GetProgramInstance();
    const DMDatabase* database = data.GetDatabase(kFile);
    for (int i = 0; database && i < database->GetArrayCount(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        if (!array) continue;
        const DMNode* first = array->GetNodeAt(0);
        if (!first || !first->GetId() || strcmp(first->GetId(), "info") != 0) {
            const char* id = array->GetId() ? array->GetId() : "";
            if (dr && dr->DR_Popup) dr->DR_Popup(1, "'info' should be the first node in dialogues.xml array %s", id);
            continue;
        }
        HubDialogue dialogue = ReadDialogue(array);
        if (dialogue.extra) {
            extra_dialogues.Add(dialogue);
        } else if (IsTrueText(first->GetValue("out_of_hub"))) {
            dialogue.extra = true;
            out_of_hub_dialogues.Add(dialogue);
        } else {
            hub_dialogues.Add(dialogue);
        }
    }
    // The conversations keep their own copies: the file's database is not needed any more.
    data.UnloadDatabaseByName(kFile);
}

// ---- Selection. ----

void GloomkinModuleHubManager::OnStageLoaded(Stage* stage) {
    if (!stage) return;
    const int32_t cached_tag = Game().resources.tag_hub_friend;
    const int32_t tag = cached_tag > 0 ? cached_tag : TagRegistry::FindTagId("HUB_FRIEND");
    Array<SOActor*> friends;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (HasTag(actor, tag)) friends.Add(actor);
    }
    if (friends.Count() == 0) return;
    stage->key_values.SetKeyValueBoolean("has_friend", true);
    friend_actor.Set(friends[0]);
    friend_marker = nullptr;
    if (friends.Count() > 1 && dr && dr->DR_Popup) {
        dr->DR_Popup(1, "More than 1 actors with HUB_FRIEND tag found in stage. this is not supported.");
    }
    fade = 0.0f;
    talking = false;
    heard = true;
    ReleaseSounds();
    selected = nullptr;
    if (stage->key_values.GetKeyValueBoolean("is_hub", false)) {
        SelectHubDialogue();
    } else {
        const char* id = friends[0]->key_values.GetKeyValueString("dialogue_id", "");
        if (!id || !*id) {
            if (dr && dr->DR_Popup) dr->DR_Popup(1, "no 'dialogue_id' kv set for HUB_FRIEND tagged actor");
        } else {
            Select(FindDialogue(out_of_hub_dialogues, id));
        }
    }
    if (selected && !talking && fade == 0.0f && !selected->extra && !heard) ShowFriendMarker(friends[0]);
}

// The friend's pulsing exclamation marker on the minimap.
void GloomkinModuleHubManager::ShowFriendMarker(SOActor* actor) {
    GloomkinModuleMinimap* minimap = Game().minimap;
    if (!minimap) return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    friend_marker = minimap->AddMarker(actor, Game().resources.bitmap_minimap_exclamation, white, false);
    if (friend_marker) friend_marker->animated = true;
}

void GloomkinModuleHubManager::SelectHubDialogue() {
    for (int i = 0; i < hub_dialogues.Count(); i++) {
        if (!TriggerMatches(hub_dialogues[i])) continue;
        Select(&hub_dialogues[i]);
        return;
    }
    const float draw = static_cast<float>(random.Next()) * (1.0f / 4294967296.0f);
    const uint32_t count = static_cast<uint32_t>(extra_dialogues.Count());
    if (draw >= kExtraChance || count == 0) return;
    int32_t index = 0;
    if (count > 1) {
        do {
            index = static_cast<int32_t>(random.Next() % count);
        } while (index == last_extra);
    }
    last_extra = index;
    Select(&extra_dialogues[index]);
}

void GloomkinModuleHubManager::Select(HubDialogue* dialogue) {
    if (!dialogue) return;
    Game().SetCrashContext(String::Format("Dialogue %s", dialogue->name.c_str()).c_str());
    selected = dialogue;
    heard = IsAcknowledged(*dialogue);
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    for (HubDialogueLine& line : dialogue->lines) {
        if (!line.vo.IsEmpty() && !line.sound && audio && audio->DR_Audio_GetSound) {
            line.sound = audio->DR_Audio_GetSound(line.vo.c_str());
        }
    }
}

void GloomkinModuleHubManager::ReleaseSounds() {
    if (!selected) return;
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    for (HubDialogueLine& line : selected->lines) {
        if (line.sound && audio && audio->DR_Audio_ReleaseSound) audio->DR_Audio_ReleaseSound(line.sound);
        line.sound = nullptr;
    }
}

void GloomkinModuleHubManager::OnStageLeave(Screen*, Stage*) {
    ReleaseSounds();
    selected = nullptr;
}

// ---- Triggers. ----

bool GloomkinModuleHubManager::TriggerMatches(const HubDialogue& dialogue) {
    if (IsAcknowledged(dialogue) || HasQuestInProgress()) return false;
    if (!dialogue.require_unlocked_biome.IsEmpty() && !IsBiomeUnlocked(dialogue.require_unlocked_biome)) return false;
    if (!dialogue.require_locked_biome.IsEmpty() && IsBiomeUnlocked(dialogue.require_locked_biome)) return false;
    WorldStateBase* world = Game().world_state;
    const int32_t new_game = world ? world->GetNewGameLevel() : 0;
    if (dialogue.require_ng_level >= 0 && dialogue.require_ng_level != new_game) return false;
    if (new_game < dialogue.require_min_ng_level) return false;

    const char* trigger = dialogue.trigger.c_str();
    const char* specifier = dialogue.trigger_specifier.c_str();
    if (strcmp(trigger, "ENTER_HUB") == 0) return true;
    if (strcmp(trigger, "ITEMS_FOUND") == 0) return ItemsFound();
    if (strcmp(trigger, "UNLOCKED_BIOME") == 0) return IsBiomeUnlocked(dialogue.trigger_specifier);
    if (!world) return false;
    if (strcmp(trigger, "GOT_BLOODSTONE") == 0) return world->GetBloodStones() > 0;
    if (strcmp(trigger, "MIN_QUESTS_COMPLETED") == 0) {
        return world->GetQuestsCompleted() >= static_cast<int32_t>(strtol(specifier, nullptr, 10));
    }
    if (strcmp(trigger, "QUEST_COMPLETED") == 0) {
        const Quest* quest = world->FindQuestById(specifier);
        return quest && quest->completed;
    }
    if (strcmp(trigger, "AFTER_DEATH") == 0) return world->GetCharacterSeed() < 0;
    if (strcmp(trigger, "SHOP_TUTO") == 0) return world->IsFirstUpgradeAffordable();
    if (strcmp(trigger, "BLOODSTONES_FOR_QUEST") == 0) {
        const Quest* quest = world->FindQuestById(specifier);
        return quest && world->GetBloodStones() >= quest->required_xp;
    }
    if (strcmp(trigger, "TRINKETS_FOUND") == 0) return world->CountTrinkets() > 0;
    return false;
}

bool GloomkinModuleHubManager::ItemsFound() {
    GloomkinGame& core = Game();
    const GloomkinGameServices& services = core.services;
    if (!services.find_item_type || !services.get_item_type_slot || !services.describe_item) return false;
    const ItemType* weapon = services.find_item_type(PlayerManager::kDefaultWeaponType);
    const ItemType* head = services.find_item_type(PlayerManager::kDefaultHeadType);
    const ItemType* boots = services.find_item_type(PlayerManager::kDefaultBootsType);
    if (core.stats) {
        for (const ItemType* type : core.stats->GetFoundItemTypes()) {
            if (type && type != weapon && type != head && services.get_item_type_slot(type) != kTrinketSlot) return true;
        }
    }
    PlayerDataBase* first = core.world_state ? core.world_state->GetPlayerData(0) : nullptr;
    for (int32_t slot = 0; first && slot < kEquipmentSlots; slot++) {
        const ItemType* type = nullptr;
        int32_t affixes = 0;
        if (!services.describe_item(first->GetItemInSlot(slot), &type, &affixes)) continue;
        if (affixes > 0 || (type != weapon && type != head && type != boots)) return true;
    }
    return false;
}

// ---- Talking. ----

bool GloomkinModuleHubManager::IsTalkAvailable(SOActor*, SOActor*) const {
    return !talking && fade == 0.0f && selected;
}

bool GloomkinModuleHubManager::IsHubObjectInteractionAvailable(SOActor* object, SOActor*) {
    if (payments_remaining > 0 || payment_timer > 0.0f) return false;
    if (selected && !heard && !selected->extra) return false;
    if (!selected && !heard) return false;
    if (talking || fade > 0.0f) return false;
    if (TypeFlag(object, "interaction_req_items") && !ItemsFound()) return false;
    WorldStateBase* world = Game().world_state;
    if (TypeFlag(object, "interaction_req_trinket") && (!world || world->CountTrinkets() == 0)) return false;
    if (TypeFlag(object, "interaction_req_enemy_encounter") && (!world || world->CountEncounters() == 0)) return false;
    return !(TypeFlag(object, "interaction_disabled_mid_quest") && HasQuestInProgress());
}

void GloomkinModuleHubManager::StartTalk(SOActor*, SOActor* interactor) {
    if (!selected || talking || fade != 0.0f) return;
    if (skip_bitmap) SetUsePanel(skip_bitmap);
    talking = true;
    talk_player.Set(interactor);
    line_index = 0;
    fade = 0.0f;
    line_progress = 1.0f;
    ShowLine();
}

void GloomkinModuleHubManager::OnPlayerAction(SOActor*, int32_t action) {
    if (!talking || action != g_game_buttons.use) return;
    if (fade >= 0.9f && line_progress >= 0.99f) NextLine();
}

void GloomkinModuleHubManager::PlayFriendAnimation(const char* animation, float delay) {
    if (SOActor* actor = GetFriend()) actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(animation, delay, 1.0f, 0.0f);
}

void GloomkinModuleHubManager::ShowLine() {
    StopTalking(GetActor(talker));
    if (!selected || line_index < 0 || line_index >= selected->lines.Count()) return;
    const HubDialogueLine& line = selected->lines[line_index];
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    vo_channel = kNoChannel;
    if (line.sound && audio && audio->DR_Audio_PlaySound) {
        vo_channel = audio->DR_Audio_PlaySound(line.sound, 1.0f, 0.0f, 1.0f);
    }
    shown_text = LocalizationManager::Localize(line.text.c_str());
    SOActor* speaker = strcmp(line.talker.c_str(), "PLAYER") == 0 ? GetActor(talk_player) : GetFriend();
    talker.Set(speaker);
    if (speaker) speaker->PlayAnimation("talk");
    if (!line.highlight_id.IsEmpty()) {
        HighlightObjects(speaker ? speaker->stage : Stage::GetActive(), line.highlight_id.c_str());
    }
    if (!line.unlock_quest.IsEmpty()) UnlockQuest(line.unlock_quest.c_str());
    line_time = 0.0f;
}

void GloomkinModuleHubManager::HighlightObjects(Stage* stage, const char* id) {
    SOActor* speaker = GetActor(talker);
    if (!stage && speaker) stage = speaker->stage;
    ParticleEffect* effect = Game().resources.effect_hub_highlight;
    if (!stage || !effect) return;
    for (int i = 0; i < stage->GetNumStageObjects(); i++) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        if (!object || strcmp(object->id.c_str(), id) != 0) continue;
        const vec3_t at = GetStagePosition(object);
        StageObject* owner = object->type == SO_TYPE_ACTOR ? object : nullptr;
        ParticleEffectManager::SpawnEffect(effect, stage->particle_system, &at.x, 0.0f, 0.0f, 0.0f, 0.0f, owner, true);
    }
}

void GloomkinModuleHubManager::NextLine() {
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    if (vo_channel != kNoChannel && audio && audio->DR_Audio_StopChannelWithFade) {
        audio->DR_Audio_StopChannelWithFade(vo_channel, 1.0f / line_speed);
    }
    if (selected && line_index + 1 < selected->lines.Count()) {
        line_progress = -1.0f;
        dr_sound_t* page_turn = Game().resources.sound_ui_dialogue_page_turn;
        if (page_turn) AudioManager::Get().PlaySound(page_turn, 1.0f, 0.0f, 1.0f);
        return;
    }
    if (use_panel_bitmap) SetUsePanel(use_panel_bitmap);
    StopTalking(GetActor(talker));
    talking = false;
    heard = true;
    if (payments_remaining <= 0) Acknowledge();
    Game().SetCrashContext("playing");
}

void GloomkinModuleHubManager::Acknowledge() {
    Profile* profile = Profile::GetCurrent();
    if (profile && selected) profile->SetAcknowledged(kProfileArray, selected->name.c_str(), true);
}

void GloomkinModuleHubManager::UnlockQuest(const char* quest_id) {
    WorldStateBase* world = Game().world_state;
    const Quest* quest = world && quest_id && *quest_id ? world->FindQuestById(quest_id) : nullptr;
    if (!quest) return;
    const String perma = world->GetPermaUnlocksText();
    if (Contains(world->GetUnlocksText().c_str(), quest_id) || Contains(perma.c_str(), quest_id)) return;
    payments_remaining += quest->required_xp;
    payments_total = payments_remaining;
    if (payments_total >= 1) payment_timer = kFirstPayment;
    world->SetPermaUnlocksText((perma.IsEmpty() ? String(quest_id) : perma + "," + quest_id).c_str());
}

// ---- Per frame. ----

void GloomkinModuleHubManager::OnStageUpdate(Stage* stage, float dt) {
    UpdateFriendAnimation(stage);
    UpdatePayments(stage, dt);
    UpdateConversation(stage, dt);
}

void GloomkinModuleHubManager::UpdateFriendAnimation(Stage* stage) {
    SOActor* actor = GetFriend();
    if (!actor) return;
    const bool waiting = selected && !heard && !selected->extra && !talking && fade == 0.0f;
    if (waiting) {
        // The game core plays "teleport_away" on the friend when the players leave: that wins.
        const bool busy = IsPlaying(actor, "want_to_talk") || IsPlaying(actor, "teleport") ||
                          IsPlaying(actor, "teleport_away");
        if (stage && stage->GetTimeMilliseconds() > 1500 && !busy) actor->PlayAnimation("want_to_talk");
        return;
    }
    actor->StopAnimationWithFade("want_to_talk", 0.3f);
    RemoveFriendMarker();
}

// The minimap keeps its markers by value: once its list has grown the remembered address may
// name another record, so the marker is taken by address only while that record still follows
// the friend, else as the friend's animated exclamation marker.
void GloomkinModuleHubManager::RemoveFriendMarker() {
    if (!friend_marker) return;
    GloomkinModuleMinimap* minimap = Game().minimap;
    const SOActor* actor = GetFriend();
    const MinimapMarker* found = nullptr;
    for (int i = 0; minimap && actor && !found && i < minimap->markers.Count(); i++) {
        const MinimapMarker& marker = minimap->markers[i];
        if (&marker == friend_marker && GetActor(marker.object) == actor) found = &marker;
    }
    for (int i = 0; minimap && actor && !found && i < minimap->markers.Count(); i++) {
        const MinimapMarker& marker = minimap->markers[i];
        const bool exclamation = marker.bitmap == Game().resources.bitmap_minimap_exclamation && marker.animated;
        if (GetActor(marker.object) == actor && exclamation) found = &marker;
    }
    if (found) minimap->RemoveMarker(found);
    friend_marker = nullptr;
}

void GloomkinModuleHubManager::UpdatePayments(Stage* stage, float dt) {
    if (payment_timer <= 0.0f) return;
    payment_timer -= kPaymentSpeed * dt;
    if (payment_timer > 0.0f) return;
    payments_remaining--;
    WorldStateBase* world = Game().world_state;
    if (world) world->SpendBloodStones(1);
    PayOneBloodstone(stage);
    if (payments_remaining > 0) {
        payment_timer = kPaymentSpan / static_cast<float>(payments_total);
        return;
    }
    payments_remaining = 0;
    payment_timer = 0.0f;
    Acknowledge();
    if (world) world->SaveWorldState();
}

// The bloodstone leaves the HUD's counter: made on the plane 300 units up under the counter and
// sent to the friend.
void GloomkinModuleHubManager::PayOneBloodstone(Stage* stage) {
    ActorType* type = Game().resources.actor_type_paying_bloodstone;
    Screen* screen = Screen::GetScreen("Stage");
    UIComp* counter = screen ? screen->GetComp("bloodstones_display") : nullptr;
    if (!stage || !type || !counter) return;
    float x = 0.0f, y = 0.0f;
    counter->GetScreenPosition(&x, &y);
    x += 3.0f * ScreenManager::Instance().ui_scale;
    const vec3_t at = stage->ProjectScreenPointToPlane(x, y, -300.0f);
    SOActor* stone = stage->CreateActor(type, at, 0.0f);
    if (!stone) return;
    Command command;
    command.command_word = GetCommandWordId(kTransportCommand);
    command.position[0] = at.x;
    command.position[1] = at.y;
    command.position[2] = at.z;
    command.object.Set(GetFriend());
    stage->QueueActorCommand(stone, &command);
    ParticleEffectManager::SpawnEffect(Game().resources.effect_paying_bloodstone_birth, stage->particle_system, &at.x,
                                       0.0f, 0.0f, 0.0f, 0.0f, nullptr, true);
}

void GloomkinModuleHubManager::UpdateConversation(Stage* stage, float dt) {
    if (!talking && fade <= 0.0f) return;
    if (!stage || !stage->key_values.GetKeyValueBoolean("has_friend", false)) return;
    fade += (talking ? dt : -dt) * 3.0f;
    fade = fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
    // Once the last line is over only the fade runs out: the lines no longer advance.
    if (!talking) return;
    if (line_progress < 1.0f) {
        const float before = line_progress;
        line_progress += line_speed * dt;
        if (line_progress > 1.0f) line_progress = 1.0f;
        if (before < 0.0f && line_progress >= 0.0f) {
            line_index++;
            ShowLine();
        }
    }
    if (line_progress < 1.0f) return;
    line_time += dt;
    const bool voiced = selected && line_index >= 0 && line_index < selected->lines.Count() &&
                        selected->lines[line_index].sound;
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    const bool ended = voiced ? !(audio && audio->DR_Audio_IsChannelPlaying && vo_channel != kNoChannel &&
                                  audio->DR_Audio_IsChannelPlaying(vo_channel))
                              : line_time > kLineSeconds;
    if (ended) NextLine();
}

// ---- The speech bubble. ----

bool GloomkinModuleHubManager::OnDrawComponent(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "hub_dialogue") == 0) DrawBubble(comp);
    return false;
}

namespace {

struct BubbleLayout {
    float x = 0.0f, y = 0.0f;  // the bubble's centre
    float w = 0.0f, h = 0.0f;
    float s = 1.0f;            // the bubble's scale
    float f = 1.0f;            // the texts' extra scale
    bool flipped = false;
};

bool IsWideScreen(const ScreenManager& screens) {
    return screens.virtual_height > 0 &&
           static_cast<float>(screens.virtual_width) / static_cast<float>(screens.virtual_height) >= 1.55f;
}

// The user's UI scale modifier (-1..1) as the UI size factor 0..1.
float UISizeFactor(const ScreenManager& screens) { return (screens.ui_scale_modifier + 1.0f) * 0.5f; }

void SetTextStyle(dr_graphics_api_t* g, int align, float scale, float wrap, const float rgb[3]) {
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    const float angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&wrap);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
}

void DrawText(dr_graphics_api_t* g, dr_font_t* font, float x, float y, const char* text) {
    if (g->DR_Graphics_DrawText && font) g->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

// Above the talker at the fixed height, to its right unless it stands right of the screen's
// middle; the player's bubble goes left when the player stands left of the friend.
BubbleLayout LayOutBubble(SOActor* speaker, SOActor* player, SOActor* friend_actor, const dr_bitmap_t* bubble) {
    const ScreenManager& screens = ScreenManager::Instance();
    BubbleLayout b;
    const bool mobile = ProgramInfo::ProductFeatureExists("MOBILE_UI");
    b.s = screens.ui_scale;
    if (mobile) b.s *= 1.0f + (IsWideScreen(screens) ? 0.2f : 0.02f) * UISizeFactor(screens);
    b.f = mobile ? (IsWideScreen(screens) ? 1.25f : 1.1f) : 1.0f;
    b.w = static_cast<float>(bubble->width) * b.s;
    b.h = static_cast<float>(bubble->height) * b.s;
    const vec3_t position = GetStagePosition(speaker);
    const vec3_t anchor = speaker->stage->ProjectStagePointToScreen({position.x, position.y, -130.0f});
    b.flipped = anchor.x > 0.5f * static_cast<float>(screens.virtual_width);
    if (speaker == player && friend_actor) b.flipped = position.x < GetStagePosition(friend_actor).x;
    b.x = anchor.x + (b.flipped ? -0.5f : 0.5f) * b.w + screens.offset_x;
    b.y = anchor.y + screens.offset_y;
    return b;
}

// A flipped bubble is drawn with its horizontal texture coordinates swapped for the draw.
void DrawBubbleBitmap(dr_graphics_api_t* g, dr_bitmap_t* bubble, const BubbleLayout& b) {
    const float left = bubble->source[0];
    if (b.flipped) {
        bubble->source[0] = bubble->source[2];
        bubble->source[2] = left;
    }
    const float angle = 0.0f;
    if (g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(bubble, &b.x, &b.y, &angle, &b.s);
    if (b.flipped) {
        bubble->source[2] = bubble->source[0];
        bubble->source[0] = left;
    }
}

}  // namespace

void GloomkinModuleHubManager::DrawBubble(UIComp*) {
    SOActor* speaker = GetActor(talker);
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    const GloomkinResourceCache& resources = Game().resources;
    dr_bitmap_t* bubble = resources.bitmap_dialogue_bubble;
    if ((!talking && fade <= 0.0f) || !speaker || !speaker->stage || !g || !bubble) return;
    const color_t white = {1.0f, 1.0f, 1.0f, 1.0f};
    const color_t colour =
        speaker->actor_type ? speaker->actor_type->custom_key_values.GetKeyValueColor("dialogue_color", white) : white;
    const float a = fade * (line_progress < 0.0f ? -line_progress : line_progress);
    float alpha = a * a * (3.0f - 2.0f * a);
    const BubbleLayout b = LayOutBubble(speaker, GetActor(talk_player), GetFriend(), bubble);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    DrawBubbleBitmap(g, bubble, b);
    const float text_rgb[3] = {colour.r, colour.g, colour.b};
    SetTextStyle(g, DR_ALIGN_CENTER, 0.8f * b.f * b.s, b.w - 20.0f * b.s, text_rgb);
    DrawText(g, resources.font_small, b.x, b.y, shown_text.c_str());
    const float white_rgb[3] = {1.0f, 1.0f, 1.0f};
    SetTextStyle(g, b.flipped ? DR_ALIGN_LEFT : DR_ALIGN_RIGHT, 0.6f * b.f * b.s, 0.0f, white_rgb);
    const String hint = ReplaceControllerButtonTags(LocalizationManager::GetTextById("CONTINUE_HINT").c_str(), 0, 1.0f);
    DrawText(g, resources.font_small, b.x + (b.flipped ? -0.48f : 0.48f) * b.w, b.y + 0.38f * b.h, hint.c_str());
    // The drawers after it start from the plain state.
    SetTextStyle(g, DR_ALIGN_LEFT, 1.0f, 0.0f, white_rgb);
    float one = 1.0f;
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&one);
}
