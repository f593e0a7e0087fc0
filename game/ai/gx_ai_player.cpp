// The game's automatic player: its menu strategy and how it tells menus from play. The level
// play is in gx_ai_player_level.cpp.
#include "game/ai/gx_ai_player.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"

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

}  // namespace

GXAIPlayer::GXAIPlayer() {
    const int64_t seconds = dr && dr->DR_GetTimeSecondsElapsedSinceEpoch ? dr->DR_GetTimeSecondsElapsedSinceEpoch() : 0;
    generator.Seed(static_cast<uint32_t>(seconds));
}

GXAIPlayer::~GXAIPlayer() = default;

void GXAIPlayer::Seed(uint32_t seed) {
    generator.Seed(seed);
    srand(seed);
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer random seed %u", seed);
}

void GXAIPlayer::OnStart() {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer random seed %u", generator.last_seed);
}

float GXAIPlayer::RandUnit() { return static_cast<float>(rand()) / 2147483647.0f; }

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
            if (comp && strncmp(comp->name.c_str(), "quest_", 6) == 0) quests.Add(comp);
        }
        if (quests.Count() == 0) return GenericPick(screen);
        return quests[Pick(quests.Count())]->name;
    }
    if (NameIs(screen, "MainMenu")) return String("play");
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
        if (screens.IsIntervalElapsed(10.0f)) PressKey(kButtonB);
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
        if (screens.IsIntervalElapsed(1.0f)) PressKey(kButtonA);
        return GenericPick(screen);
    }
    if (NameIs(screen, "IngameTutorial")) {
        if (screens.IsIntervalElapsed(1.0f)) PressKey(kButtonB);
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
