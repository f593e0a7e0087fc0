// The game's automatic player: its menu strategy and how it tells menus from play. The level
// play is in gx_ai_player_level.cpp.
#include "game/ai/gx_ai_player.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/particle_random.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "framework/stage/stage.h"
#include "game/items/item_vocabulary.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"
#include "tools/debug/run_pictures.h"

namespace {

// Raw gamepad codes of pad 0; pad n adds 64 n.
const int kButtonA = 826;
const int kButtonB = 827;
const int kButtonY = 829;
const int kGamepadStride = 64;
// The world is reset from the world map only above this highest difficulty.
const int32_t kResetDifficulty = 25;

bool IsSettled(const Screen* screen) {
    return !screen->leaving ? screen->transition_phase >= 1.0f : screen->transition_phase <= 0.0f;
}

bool NameIs(const Screen* screen, const char* name) { return strcmp(screen->GetName(), name) == 0; }

GloomkinModuleWorldState* WorldState() {
    return dynamic_cast<GloomkinModuleWorldState*>(GloomkinGame::Instance().world_state);
}

uint32_t FoldText(uint32_t digest, const char* text) {
    for (const char* c = text ? text : ""; *c; c++) digest = FoldDigest(digest, static_cast<uint8_t>(*c));
    return digest;
}

}  // namespace

String GXAIQuestName(Quest* quest) {
    if (!quest) return String();
    if (!quest->id.IsEmpty() && strcmp(quest->id.c_str(), "notset") != 0) return quest->id;
    Story* story = quest->GetStory();
    const StoryElement* title = story ? story->GetElement("title") : nullptr;
    String text;
    if (title) StoryElement::ComposeText(title, &text);
    String name;
    for (const char* c = text.c_str(); *c; c++) name.AppendFormat("%c", *c == ' ' ? '_' : *c);
    return name.IsEmpty() ? String::Format("quest-%d", static_cast<int>(quest->GetSeed())) : name;
}

namespace {

// Whether the world map's button can be clicked: a finished quest's button stays on the map
// but takes no click.
bool IsClickable(Screen* map, const char* button) {
    UIComp* comp = map ? map->GetComp(button) : nullptr;
    return comp && comp->IsVisible() && comp->IsInteractive();
}

// The world-map button of the quest the option names: the button itself ("quest_3"), "boss"
// for the first quest with a boss not yet finished, or the quest of that name (GXAIQuestName);
// empty when the map shows none of them that takes a click.
String OptionQuestButton(Screen* map, const String& wanted) {
    if (wanted.IsEmpty() || !map) return String();
    if (strncmp(wanted.c_str(), "quest_", 6) == 0) return IsClickable(map, wanted.c_str()) ? wanted : String();
    const GloomkinModuleWorldState* world = WorldState();
    const Array<Quest*> quests = world ? world->GetQuests() : Array<Quest*>();
    const bool boss = strcmp(wanted.c_str(), "boss") == 0;
    for (int i = 0; i < quests.Count(); i++) {
        if (!quests[i] || quests[i]->completed || quests[i]->failed) continue;
        if (boss ? !quests[i]->has_boss : strcmp(GXAIQuestName(quests[i]).c_str(), wanted.c_str()) != 0) continue;
        const String button = String::Format("quest_%d", i);
        if (IsClickable(map, button.c_str())) return button;
    }
    return String();
}

}  // namespace

const char* const kGXAIPlayerOptionsHelp =
    "  --seed N            the automatic player's random seed (0 to 4294967295), which also seeds the world\n"
    "  --quest ID          the quest the automatic player picks: a quest name, a world-map button (quest_3)\n"
    "                      or boss (the first quest with a boss)\n"
    "  --run-pictures DIR  pictures of the run into DIR below the user folder, and their contact sheet\n"
    "  --picture-every S   game seconds between the run's pictures (default 10)\n"
    "  --steps-per-frame N updates of --dt seconds each per drawn frame (1 to 64): with NORMAL_SPEED an\n"
    "                      unattended run plays N times faster in the same fixed steps\n";

GXAIPlayerOptions& GetGXAIPlayerOptions() {
    static GXAIPlayerOptions options;
    return options;
}

bool TakeGXAIPlayerOptions(int* argc, char** argv, GXAIPlayerOptions* options, String* error) {
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const char* arg = argv[i];
        const bool known = strcmp(arg, "--seed") == 0 || strcmp(arg, "--quest") == 0 ||
                           strcmp(arg, "--run-pictures") == 0 || strcmp(arg, "--picture-every") == 0 ||
                           strcmp(arg, "--steps-per-frame") == 0;
        if (!known) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= *argc || !argv[i + 1] || !argv[i + 1][0]) {
            *error = String::Format("Option '%s' needs a value.", arg);
            return false;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        if (strcmp(arg, "--seed") == 0) {
            const unsigned long long seed = strtoull(value, &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end || seed > 4294967295ull) {
                *error = String::Format("Option '--seed' needs a whole number from 0 to 4294967295, not '%s'.", value);
                return false;
            }
            options->has_seed = true;
            options->seed = static_cast<uint32_t>(seed);
        } else if (strcmp(arg, "--picture-every") == 0) {
            const double seconds = strtod(value, &end);
            if (end == value || *end || !(seconds > 0.0) || seconds > 3600.0) {
                *error = String::Format("Option '--picture-every' needs seconds above 0 and at most 3600, not '%s'.",
                                        value);
                return false;
            }
            options->picture_every = static_cast<float>(seconds);
        } else if (strcmp(arg, "--steps-per-frame") == 0) {
            const long steps = strtol(value, &end, 10);
            if (end == value || *end || steps < 1 || steps > 64) {
                *error = String::Format("Option '--steps-per-frame' needs a whole number from 1 to 64, not '%s'.", value);
                return false;
            }
            options->steps_per_frame = static_cast<int>(steps);
        } else if (strcmp(arg, "--quest") == 0) {
            options->quest = value;
        } else {
            options->pictures_folder = value;
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    return true;
}

uint32_t FoldDigest(uint32_t digest, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        digest ^= (value >> (8 * i)) & 0xffu;
        digest *= 16777619u;
    }
    return digest;
}

String GXAIQuestRecord::SummaryLine(const char* outcome) const {
    return String::Format("autoplayer quest summary: quest=%s levels=%d digest=%08x kills=%d coins=%d deaths=%d "
                          "time=%.1fs outcome=%s",
                          quest.IsEmpty() ? "none" : quest.c_str(), static_cast<int>(levels), digest,
                          static_cast<int>(kills), static_cast<int>(coins), static_cast<int>(deaths), seconds,
                          outcome ? outcome : "none");
}

GXAIPlayer::GXAIPlayer() {
    const GXAIPlayerOptions& options = GetGXAIPlayerOptions();
    const int64_t seconds = dr && dr->DR_GetTimeSecondsElapsedSinceEpoch ? dr->DR_GetTimeSecondsElapsedSinceEpoch() : 0;
    base_seed = options.has_seed ? options.seed : static_cast<uint32_t>(seconds);
    generator.Seed(base_seed);
    // A given seed makes the world itself repeat too.
    if (options.has_seed) GloomkinModuleWorldGen::SetFixedWorldSeed(options.seed);
}

GXAIPlayer::~GXAIPlayer() = default;

void GXAIPlayer::Seed(uint32_t seed) {
    base_seed = seed;
    generator.Seed(seed);
    srand(seed);
    SeedParticleRandom(seed);
    AIPlayerManager::Instance().draws.Seed(seed ^ 0x9e3779b9u);
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer random seed %u", seed);
}

void GXAIPlayer::Reseed(const char* name, uint32_t index) {
    uint32_t digest = FoldDigest(2166136261u, base_seed);
    digest = FoldDigest(FoldText(digest, name), index);
    generator.Seed(digest);
    AIPlayerManager::Instance().draws.Seed(digest ^ 0x9e3779b9u);
    // The sounds and UI draw from the C library's generator and the effects from their own: with
    // a seed given both start afresh at each screen too. Play draws from its own generator, which
    // each stage seeds.
    if (GetGXAIPlayerOptions().has_seed) {
        srand(digest);
        SeedParticleRandom(digest);
    }
}

void GXAIPlayer::OnStart() {
    if (dr && dr->DR_Log) dr->DR_Log(0, "autoplayer random seed %u", base_seed);
    const GXAIPlayerOptions& options = GetGXAIPlayerOptions();
    if (!options.pictures_folder.IsEmpty()) {
        RunPictures::Instance().Configure(options.pictures_folder.c_str(), options.picture_every);
    }
}

void GXAIPlayer::OnUpdate(float dt) {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    const char* name = top ? top->GetName() : nullptr;
    on_screen_seconds += dt;
    if (top != last_top) {
        last_top = top;
        // The new screen's clock starts now: a screen's first action comes the click interval
        // after it came on top, however long the screen before took (loading takes varying time).
        on_screen_seconds = 0.0f;
        tap_timer = 0.0f;
        top_pictured = false;
        if (name && name[0]) {
            uint32_t visits = 0;
            for (const String& seen : screen_visits) visits += strcmp(seen.c_str(), name) == 0 ? 1u : 0u;
            screen_visits.Add(String(name));
            Reseed(name, visits);
            if (strcmp(name, "StoryBegin") == 0 && visits == 0) RunPictures::Instance().Request("story");
            if (strcmp(name, "Upgrades") == 0 || strcmp(name, "GearVendor") == 0) hub_shopped = true;
        }
    }
    // The upgrade shop, once fully shown, goes into the run's pictures: what was bought shows.
    if (top && name && !top_pictured && IsSettled(top) && strcmp(name, "Upgrades") == 0) {
        top_pictured = true;
        RunPictures::Instance().Request("upgrades");
    }
    // The quest's end screen, once fully shown, ends the record.
    if (quest.open && top && name && IsSettled(top)) {
        if (strcmp(name, "QuestComplete") == 0 || strcmp(name, "Success") == 0) CloseQuest("won");
        else if (strcmp(name, "Fail") == 0) CloseQuest("lost");
    }
}

uint32_t GXAIPlayer::LevelDigest(Stage* stage) {
    uint32_t digest = FoldDigest(2166136261u, static_cast<uint32_t>(LevelGenerator::Get().current.seed));
    if (!stage) return digest;
    // Only what stands still was laid out by the generation; what moves or was spawned since
    // the level started depends on the play.
    for (int i = 0; i < stage->GetNumActors(); i++) {
        const SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || !(actor->attributes.actor_flags & 1u)) continue;
        digest = FoldText(digest, actor->actor_type ? actor->actor_type->GetFileName() : "");
        for (const float coordinate : actor->creation_position) {
            digest = FoldDigest(digest, static_cast<uint32_t>(static_cast<int32_t>(floorf(coordinate + 0.5f))));
        }
    }
    return digest;
}

void GXAIPlayer::NoteLevel(Stage* stage, bool hub) {
    GloomkinGame& game = GloomkinGame::Instance();
    if (hub) {
        // Back in the hub with the record still open: the tutorial's end, or a quest left
        // without its end screen.
        if (quest.open) CloseQuest(quest.tutorial ? "done" : "left");
        return;
    }
    if (!quest.open) {
        quest = GXAIQuestRecord();
        quest.open = true;
        quest.tutorial = game.level_flow.tutorial;
        Quest* current = game.level_flow.current_quest;
        if (current) quest.quest = GXAIQuestName(current);
        else if (game.level_flow.tutorial) quest.quest = "tutorial";
        else quest.quest = level_source_name;
        quests_played++;
    }
    quest.levels++;
    const uint32_t digest = LevelDigest(stage);
    quest.digest = FoldDigest(quest.digest, digest);
    if (dr && dr->DR_Log) {
        int statics = 0;
        for (int i = 0; stage && i < stage->GetNumActors(); i++) {
            const SOActor* actor = stage->GetActorByIndex(i);
            statics += actor && (actor->attributes.actor_flags & 1u) ? 1 : 0;
        }
        dr->DR_Log(0, "autoplayer quest %s level %d: %s, generator seed %d, %d static actors, digest %08x",
                   quest.quest.c_str(), static_cast<int>(quest.levels), level_source_name.c_str(),
                   static_cast<int>(LevelGenerator::Get().current.seed), statics, digest);
    }
    RunPictures::Instance().Request("level-start");
}

void GXAIPlayer::CloseQuest(const char* outcome) {
    // A quest is lost when every player is down: a death the record did not see is counted.
    if (strcmp(outcome, "lost") == 0 && quest.deaths == 0) quest.deaths = 1;
    if (dr && dr->DR_Log) dr->DR_Log(0, "%s", quest.SummaryLine(outcome).c_str());
    quest.open = false;
    RunPictures::Instance().Request(RunPictures::kQuestEndTag);
}

void GXAIPlayer::PressKey(int key) {
    KeyDown(key);
    KeyUp(key);
}

bool GXAIPlayer::IsInGame() {
    ScreenManager& screens = ScreenManager::Instance();
    Screen* top = screens.GetScreenFromTop(0);
    Screen* stage_screen = Screen::FindScreen("Stage");
    if (top && stage_screen && top == stage_screen) {
        on_stage = true;
        return true;
    }
    if (on_stage) {
        for (int slot = 0; slot < kPlayers; slot++) SetMoveDirection(slot, 0.0f, 0.0f);
        if (!screens.IsNamedScreenInStack("Stage")) {
            level_set_up = false;
            exiting = false;
        }
    }
    return false;
}

String GXAIPlayer::ChooseComponent(Screen* screen) {
    if (!screen || !IsSettled(screen)) return String();
    if (ScreenManager::Instance().IsNamedScreenInStack("TimelineTransition")) return String();
    return ChooseForScreen(screen);
}

String GXAIPlayer::ChooseForScreen(Screen* screen) {
    ScreenManager& screens = ScreenManager::Instance();
    const char* name = screen->GetName();
    if (!name || !name[0]) return GenericPick(screen);

    if (NameIs(screen, "WorldMap")) {
        GloomkinModuleWorldState* world = WorldState();
        if (world && world->data.max_difficulty > kResetDifficulty && U() < 0.1f) {
            if (GloomkinModuleWorldGen* world_gen = GloomkinGame::Instance().world_gen) world_gen->Reset(0);
            screens.TransitionToScreen("MainMenu");
            return String();
        }
        Array<UIComp*> quests;
        for (int i = 0; screen->ui_set && i < screen->ui_set->GetComponentCount(); i++) {
            UIComp* comp = screen->ui_set->GetComponent(i);
            if (comp && strncmp(comp->name.c_str(), "quest_", 6) == 0 && IsClickable(screen, comp->name.c_str())) {
                quests.Add(comp);
            }
        }
        if (quests.Count() == 0) return GenericPick(screen);
        const String wanted = OptionQuestButton(screen, GetGXAIPlayerOptions().quest);
        if (!wanted.IsEmpty()) return wanted;
        if (!GetGXAIPlayerOptions().quest.IsEmpty() && dr && dr->DR_Log) {
            dr->DR_Log(1, "autoplayer finds no quest '%s' on the world map and picks one itself",
                       GetGXAIPlayerOptions().quest.c_str());
        }
        return quests[Pick(quests.Count())]->name;
    }
    if (NameIs(screen, "MainMenu")) return String("play");
    // The story is read as a player reads it: a key turns each page until the first quest.
    if (NameIs(screen, "StoryBegin")) {
        PressKey(GetKeyCodeByName("RETURN"));
        return String();
    }
    if (NameIs(screen, "ItemPicker")) return String(U() < 0.3f ? "old" : "new");
    if (NameIs(screen, "PerkPicker")) return String::Format("perk_%d", TwoBits());
    if (NameIs(screen, "QuestDetails")) {
        UIComp* play = screen->GetComp("play");
        if (!play || !play->IsActive()) return String("close");
        if (U() < 0.07f) KeyTap(kButtonY + kGamepadStride * TwoBits());
        if (U() < 0.2f) return String("play");
        return String::Format("loadout_%d", TwoBits());
    }
    if (NameIs(screen, "Loadout")) {
        if (U() < 0.8f) {
            PressKey(kButtonB);
            return String("close");
        }
        return String::Format("item_%s", GetItemSlotName(TwoBits()));
    }
    if (NameIs(screen, "Stash") || NameIs(screen, "Trinkets") || NameIs(screen, "GearVendor")) {
        if (U() < 0.3f) {
            PressKey(kButtonB);
            return String("close");
        }
        return GenericPick(screen);
    }
    if (NameIs(screen, "ItemInfo")) {
        if (U() < 0.8f) return String("close");
        return String(U() >= 0.999f ? "sell" : "upgrade");
    }
    if (NameIs(screen, "PurchasePrompt")) return String(U() < 0.8f ? "buy" : "close");
    if (NameIs(screen, "PauseMenu")) {
        if (U() < 0.5f) return String("Resume");
        if (dr && dr->DR_Log) {
            dr->DR_Log(1, "autoplayer exiting via pause menu from level: %s, seed: %lu (might have been stuck)",
                       level_source_name.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(level_seed)));
        }
        return String("exit");
    }
    if (NameIs(screen, "PopupMessage")) {
        if (on_screen_seconds >= 10.0f) PressKey(kButtonB);
        const int count = screen->ui_set ? screen->ui_set->GetComponentCount() : 0;
        if (count <= 0) return String();
        UIComp* comp = screen->ui_set->GetComponent(count == 1 ? 0 : Pick(count));
        return comp ? comp->name : String();
    }
    if (NameIs(screen, "Bestiary") || NameIs(screen, "PerkInfo") || NameIs(screen, "Stats")) {
        if (RandUnit() < 0.9f) {
            PressKey(kButtonB);
            return String("close");
        }
        return GenericPick(screen);
    }
    if (NameIs(screen, "Upgrades")) {
        GloomkinModuleWorldState* world = WorldState();
        if (world && world->upgrades.IsAnyAffordable(world->currencies.GetCurrencyValue("COIN"))) {
            return GenericPick(screen);
        }
        PressKey(kButtonB);
        return String("button_1");
    }
    if (NameIs(screen, "Loading")) {
        if (on_screen_seconds >= 1.0f) PressKey(kButtonA);
        return GenericPick(screen);
    }
    if (NameIs(screen, "IngameTutorial")) {
        if (on_screen_seconds >= 1.0f) PressKey(kButtonB);
        return GenericPick(screen);
    }
    return GenericPick(screen);
}

String GXAIPlayer::GenericPick(Screen* screen) {
    UISet* set = screen ? screen->ui_set : nullptr;
    const int count = set ? set->GetComponentCount() : 0;
    if (count < 2) return String();
    Array<int> untried;
    for (int i = 0; i < count; i++) untried.Add(i);
    while (untried.Count() > 0) {
        const int at = Pick(untried.Count());
        UIComp* comp = set->GetComponent(untried[at]);
        if (comp && !strstr(comp->required_features.c_str(), "DEVELOPER")) return comp->name;
        untried.RemoveAt(at);
    }
    return String();
}
