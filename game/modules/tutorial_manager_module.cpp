#include "game/modules/tutorial_manager_module.h"

#include <string.h>

#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The camera looks at a taunting actor while its focus timer is above this.
constexpr float kTauntFocusLimit = 0.01f;
constexpr const char kCapabilityWord[] = "ENEMY_CAPABILITY";
constexpr size_t kCapabilityNameStart = 17;  // after "ENEMY_CAPABILITY_"

bool ReadBool(const DMNode* node, const char* key) {
    const char* text = node->GetValue(key);
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

String ReadText(const DMNode* node, const char* key) {
    const char* text = node->GetValue(key);
    return String(text ? text : "");
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The pieces of the text between the separator, each trimmed.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(Trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A data name of a screen through the screen lookup; none for an empty name.
Screen* LookUpScreen(const char* name) { return name && name[0] ? Screen::GetScreen(name) : nullptr; }

TutorialEntry* ReadEntry(const DMNode* node) {
    TutorialEntry* entry = new TutorialEntry;
    entry->name = String(node->GetId() ? node->GetId() : "");
    entry->custom_screen = ReadText(node, "custom_screen");
    entry->title = ReadText(node, "title");
    entry->text = ReadText(node, "text");
    entry->requirements = ReadText(node, "requirements");
    entry->allow_outside_game = ReadBool(node, "allow_outside_game");
    entry->enter_screen = LookUpScreen(node->GetValue("trigger_enter_screen"));
    entry->leave_screen = LookUpScreen(node->GetValue("trigger_leave_screen"));
    if (const char* names = node->GetValue("trigger_on_interactives")) {
        for (const std::string& name : Split(names, ',')) {
            // A name without a type becomes an unloaded type of its own.
            if (!name.empty()) entry->interactive_types.Add(ActorType::GetActorType(name.c_str()));
        }
    }
    if (const char* id = node->GetValue("trigger_on_player_status_effect")) {
        entry->status_effect = StatusEffectType::GetStatusEffectType(id);
    }
    entry->on_skull_pickup = ReadBool(node, "trigger_on_skull_pickup");
    entry->on_level_start = ReadBool(node, "trigger_on_level_start");
    entry->on_multiple_controls_in_hub = ReadBool(node, "trigger_on_multiple_controls_in_hub");
    entry->on_item_find = ReadBool(node, "trigger_on_item_find");
    return entry;
}

// Every "UNLOCKED", "BIOME", id sequence of the text (commas count as underscores) needs the
// biome of the id unlocked.
bool AreNamedBiomesUnlocked(const char* requirements) {
    std::string copy = requirements;
    for (char& c : copy) {
        if (c == ',') c = '_';
    }
    const std::vector<std::string> words = Split(copy, '_');
    for (size_t i = 0; i + 2 < words.size(); i++) {
        if (words[i] != "UNLOCKED" || words[i + 1] != "BIOME") continue;
        if (!BiomeDatabase::IsBiomeUnlocked(BiomeDatabase::GetBiome(words[i + 2].c_str()))) return false;
    }
    return true;
}

}  // namespace

GloomkinModuleTutorialManager::~GloomkinModuleTutorialManager() { DeleteTutorials(); }

GloomkinGame& GloomkinModuleTutorialManager::Game() const { return game ? *game : GloomkinGame::Instance(); }

void GloomkinModuleTutorialManager::DeleteTutorials() {
    queue.Clear();
    for (TutorialEntry* entry : tutorials) delete entry;
    tutorials.Clear();
}

void GloomkinModuleTutorialManager::LoadTutorials() {
    DeleteTutorials();
    DataManager& data = DataManager::GetProgramInstance();
    const DMArray* array = data.GetArray(kFile, "t");
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        if (const DMNode* node = array->GetNodeAt(i)) tutorials.Add(ReadEntry(node));
    }
    // The entries keep their own copies: the database is not kept.
    data.UnloadDatabaseByName(kFile);
    // A profile logged in before the load keeps its shown tutorials shown.
    OnProfileSelected(nullptr);
}

void GloomkinModuleTutorialManager::OnProfileSelected(KeyValueStore*) {
    const Profile* profile = Profile::GetCurrent();
    for (TutorialEntry* entry : tutorials) {
        entry->done = profile && profile->IsAcknowledged(kProfileArray, entry->name.c_str());
    }
}

void GloomkinModuleTutorialManager::OnInit() {
    // Start-up runs this on the loading thread: the screens it looks up (and makes) and the queue
    // it empties are the main thread's frame's too.
    MainThreadAccessScope main_thread;
    tutorial_screen = Screen::GetScreen(kScreenName);
    LoadTutorials();
}

template <typename Selects>
void GloomkinModuleTutorialManager::TriggerWhere(Selects selects, SOActor* player, Stage* stage) {
    for (TutorialEntry* entry : tutorials) {
        if (selects(*entry)) Trigger(entry, player, stage);
    }
}

void GloomkinModuleTutorialManager::OnStageViewSetup(Screen*, Stage* stage, SOCamera*) {
    TriggerWhere([](const TutorialEntry& entry) { return entry.on_level_start; }, nullptr, stage);
}

void GloomkinModuleTutorialManager::OnInteractionDone(Interaction* interaction) {
    SOActor* owner = interaction ? interaction->GetOwner() : nullptr;
    ActorType* type = owner ? owner->GetActorType() : nullptr;
    if (!type) return;
    TriggerWhere([type](const TutorialEntry& entry) { return entry.interactive_types.Contains(type); },
                 interaction->GetActivator(), nullptr);
}

void GloomkinModuleTutorialManager::OnScreenEnter(Screen* screen) {
    if (!screen) return;
    TriggerWhere([screen](const TutorialEntry& entry) { return entry.enter_screen == screen; }, nullptr, nullptr);
}

void GloomkinModuleTutorialManager::OnScreenLeave(Screen* screen) {
    if (!screen) return;
    TriggerWhere([screen](const TutorialEntry& entry) { return entry.leave_screen == screen; }, nullptr, nullptr);
}

void GloomkinModuleTutorialManager::OnItemFound(SOActor* player) {
    TriggerWhere([](const TutorialEntry& entry) { return entry.on_item_find; }, player, nullptr);
}

void GloomkinModuleTutorialManager::OnSkullPickup(SOActor* player) {
    TriggerWhere([](const TutorialEntry& entry) { return entry.on_skull_pickup; }, player, nullptr);
}

void GloomkinModuleTutorialManager::OnStatusEffectAdded(SOActor* actor, const StatusEffectType* type) {
    // An id without a type gave the record of kind none: no effect added to a player is that.
    if (!type || type->type == STATUS_EFFECT_NONE || SOActor::GetActorKind(actor) != ACTOR_KIND_PLAYER) return;
    TriggerWhere([type](const TutorialEntry& entry) { return entry.status_effect == type; }, actor, nullptr);
}

void GloomkinModuleTutorialManager::OnControlUsedInHub(int32_t index) {
    if (index < 0 || index >= kControlCount) return;
    controls_used[index] = true;
    int used = 0;
    for (bool flag : controls_used) used += flag ? 1 : 0;
    if (used < 2) return;
    TriggerWhere([](const TutorialEntry& entry) { return entry.on_multiple_controls_in_hub; }, nullptr, nullptr);
}

bool GloomkinModuleTutorialManager::Trigger(TutorialEntry* entry, SOActor* player, Stage* stage) {
    if (!entry || entry->done || IsQueued(entry)) return false;
    if (!RequirementsMet(*entry, player, stage)) return false;
    queue.Add(entry);
    return true;
}

bool GloomkinModuleTutorialManager::HasEnemyCapability(const char* requirements, Stage* stage) const {
    // The last word naming a capability counts; "ENEMY_CAPABILITY" alone names none.
    std::string name;
    for (const std::string& word : Split(requirements, ',')) {
        if (word.compare(0, strlen(kCapabilityWord), kCapabilityWord) != 0) continue;
        name = word.size() > kCapabilityNameStart ? word.substr(kCapabilityNameStart) : std::string();
    }
    if (name.empty()) return false;
    const int32_t capability = ActorCombat::GetBattleCapability(name.c_str());
    if (capability == BATTLE_CAPABILITY_NONE) return false;
    Array<SOActor*> enemies;
    const GloomkinModuleActorCache* cache = Game().actor_cache;
    if (cache) cache->GetActors(stage, ACTOR_KIND_UNIT, &enemies);
    if (enemies.Count() == 0) {
        for (int i = 0; stage && i < stage->GetNumActors(); i++) {
            SOActor* actor = stage->GetActorByIndex(i);
            if (actor && SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) enemies.Add(actor);
        }
    }
    for (SOActor* enemy : enemies) {
        if (UnitAIState::HasBattleCapability(enemy, capability)) return true;
    }
    return false;
}

bool GloomkinModuleTutorialManager::RequirementsMet(const TutorialEntry& entry, SOActor* player, Stage* stage) const {
    GloomkinGame& core = Game();
    if (core.level_flow.tutorial) return false;
    if (!stage) stage = player && player->stage ? player->stage : Stage::GetActive();
    const char* requirements = entry.requirements.c_str();
    if (!ControlsMatch(entry, player)) return false;
    if (strstr(requirements, kCapabilityWord) && !HasEnemyCapability(requirements, stage)) return false;
    if (strstr(requirements, "UNLOCKED_BIOME_") && !AreNamedBiomesUnlocked(requirements)) return false;
    if (strstr(requirements, "MULTIPLAYER") && !ProgramInfo::ProductFeatureExists("MULTIPLAYER")) return false;
    if (strstr(requirements, "VIRTUAL_CONTROLS") && !ProgramInfo::ProductFeatureExists("VIRTUAL_CONTROLS")) {
        return false;
    }
    return true;
}

bool GloomkinModuleTutorialManager::ControlsMatch(const TutorialEntry& entry, SOActor* player) const {
    const char* requirements = entry.requirements.c_str();
    const int32_t index = Game().players.GetPlayerIndex(player);
    const int last = ControllerButtons::Global().GetLastControlType(index < 0 ? 0 : index);
    if (strstr(requirements, "WASD_MOUSE") && last != ControllerButtons::WASDMOUSE) return false;
    if (strstr(requirements, "GAMEPAD") && last != ControllerButtons::GAMEPAD) return false;
    if (strstr(requirements, "TOUCH") && last != ControllerButtons::TOUCH) return false;
    return true;
}

bool GloomkinModuleTutorialManager::TriggerByName(const char* name) {
    if (!name) return false;
    bool queued = false;
    for (TutorialEntry* entry : tutorials) {
        if (entry->done || IsQueued(entry) || strcmp(entry->name.c_str(), name) != 0) continue;
        if (!ControlsMatch(*entry, nullptr)) continue;
        queue.Add(entry);
        queued = true;
    }
    return queued;
}

bool GloomkinModuleTutorialManager::IsGameShowing() const {
    if (Game().camera.camera.GetFocusTime() > kTauntFocusLimit) return false;
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    return top && strcmp(top->GetName(), "Stage") == 0;
}

void GloomkinModuleTutorialManager::OnFrame(float*) {
    if (queue.Count() == 0) return;
    TutorialEntry* entry = queue[0];
    // Shown meanwhile by name: it is not shown twice.
    if (entry->done) {
        queue.RemoveAt(0);
        return;
    }
    if (!entry->allow_outside_game && !IsGameShowing()) return;
    queue.RemoveAt(0);
    Show(entry);
}

void GloomkinModuleTutorialManager::Show(TutorialEntry* entry) {
    if (!entry) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (!entry->custom_screen.IsEmpty()) {
        screens.PushScreenByName(entry->custom_screen.c_str());
    } else {
        if (!tutorial_screen) tutorial_screen = Screen::GetScreen(kScreenName);
        if (tutorial_screen) {
            const String title = LocalizationManager::Localize(entry->title.c_str());
            const String text = LocalizationManager::Localize(entry->text.c_str());
            screens.SetCompText(tutorial_screen->GetComp("title"), "%s",
                                ReplaceControllerButtonTags(title.c_str(), 0, 1.0f).c_str());
            screens.SetCompText(tutorial_screen->GetComp("text"), "%s",
                                ReplaceControllerButtonTags(text.c_str(), 0, 1.0f).c_str());
            screens.PushScreen(tutorial_screen);
            // A tip comes up with the banners' swell.
            if (dr_sound_t* sound = Game().resources.sound_announce) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
        }
    }
    entry->done = true;
    if (Profile* profile = Profile::GetCurrent()) profile->SetAcknowledged(kProfileArray, entry->name.c_str(), true);
}

void GloomkinModuleTutorialManager::ShowTutorialByName(const char* name) {
    if (!name) return;
    TutorialEntry* last = nullptr;
    for (TutorialEntry* entry : tutorials) {
        if (strcmp(entry->name.c_str(), name) == 0) last = entry;
    }
    Show(last);
}
