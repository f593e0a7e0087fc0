// The biome tester: its panel (level, biomes, layouts, level modifiers, players), its clicks and
// the start of a run from the quest it fills.
#include "game/screens/screen_biome_tester.h"

#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/level_modifiers.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"

namespace {

// Longer file names give no line: the panel's texts hold at most this many characters.
constexpr int kMaxLineText = 1022;
constexpr const char* kNoModifier = "NONE";
constexpr const char* kStartPrefix = "StartGame";

// The editboxes of the places the level must hold, in the order their places are required.
struct RequiredPlace {
    const char* editbox;
    int32_t tip_type;
};
constexpr RequiredPlace kRequiredPlaces[] = {
    {"req_hp", TIP_TYPE_HEALING},         {"req_perks", TIP_TYPE_PERK},        {"req_items", TIP_TYPE_WEAPON_RACK},
    {"req_sacrifice", TIP_TYPE_SACRIFICE}, {"req_chest", TIP_TYPE_CHEST_OTHER},
};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }

void Log(int level, const char* text) {
    if (dr && dr->DR_Log) dr->DR_Log(level, "%s", text);
}

void StartWithGame(Quest* quest) { GloomkinGame::Instance().StartQuest(quest); }

// The screen's drop-down of that name; null when it is missing or of another kind.
UICompDropDownList* DropDown(const Screen* screen, const char* name) {
    UIComp* comp = screen->GetComp(name);
    return comp && comp->type == UICOMP_DROPDOWNLIST ? static_cast<UICompDropDownList*>(comp) : nullptr;
}

// The selected line's id of a drop-down, or null without the drop-down, a selected line or an id.
const char* SelectedId(const UICompDropDownList* list) {
    const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
    return line && line->id.text ? line->id.text : nullptr;
}

// The editbox's whole number; 0 when it is missing or empty.
int32_t EditboxNumber(const Screen* screen, const char* name) {
    const UIComp* comp = screen->GetComp(name);
    if (!comp || comp->type != UICOMP_EDITBOX) return 0;
    const UICompEditbox* box = static_cast<const UICompEditbox*>(comp);
    return box->text.IsEmpty() ? 0 : atoi(box->text.c_str());
}

}  // namespace

ScreenBiomeTester::ScreenBiomeTester() : start_quest(StartWithGame) { SetName(kName); }

bool ScreenBiomeTester::OnLoad() {
    LoadUI("ui");
    selector_navigation_off = true;
    return true;
}

void ScreenBiomeTester::OnEnter() {
    LevelGenerator::Get().layout_cache.Load();
    procedural = Screens().GetCheckboxValue(GetComp("cb_procedural"), false);
    challenge = Screens().GetCheckboxValue(GetComp("cb_challenge"), false);
    FillLevelModifiers();
    RefreshPanel();
}

void ScreenBiomeTester::OnDraw() { DrawComponents(); }

void ScreenBiomeTester::OnDrawComp(UIComp* comp) {
    (void)comp;
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_SetAlpha) return;
    float alpha = transition_phase;
    dr->graphics->DR_Graphics_SetAlpha(&alpha);
    Screens().ResetLineWidth();
    alpha = 1.0f;
    dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void ScreenBiomeTester::OnBackAction() { Screens().PopScreen(this); }

void ScreenBiomeTester::RefreshPanel() {
    Screens().SetCompText(GetComp("level"), "%d", level);
    UICompDropDownList* biomes = DropDown(this, "dropdown_biomes");
    if (!biomes) return;
    // The list is made again in database order; its selected index stays, so the same biome
    // stays chosen.
    biomes->RemoveAllLines();
    Array<Biome*> all;
    BiomeDatabase::GetBiomes(&all, true);
    for (Biome* biome : all) {
        if (biome) biomes->AddLine(biome->id.c_str(), biome->id.c_str());
    }
    const char* chosen = SelectedId(biomes);
    if (chosen && GetComp("dropdown_layouts")) FillLayouts(chosen);
}

String ScreenBiomeTester::LayoutFileName(const char* path) {
    if (!path) return String("");
    const char* slash = strrchr(path, '/');
    return String(slash ? slash + 1 : path);
}

void ScreenBiomeTester::FillLayouts(const char* biome_id) {
    UICompDropDownList* layouts = DropDown(this, "dropdown_layouts");
    if (!layouts) return;
    layouts->RemoveAllLines();
    const Array<LayoutInfo*> found = LevelGenerator::Get().layout_cache.FindLayoutsOfBiome(biome_id);
    for (const LayoutInfo* layout : found) {
        if (!layout) continue;
        const String file = LayoutFileName(layout->path.c_str());
        if (file.Length() > kMaxLineText) continue;
        layouts->AddLine(layout->path.c_str(), file.c_str());
    }
}

void ScreenBiomeTester::FillLevelModifiers() {
    UICompDropDownList* mods = DropDown(this, "level_mods");
    if (!mods) return;
    mods->RemoveAllLines();
    for (int32_t id : LevelModifiers::GetSelectableModifiers()) {
        const char* name = LevelModifiers::GetName(id);
        mods->AddLine(name, name);
    }
    mods->AddLine(kNoModifier, kNoModifier);
    mods->SelectLineById(kNoModifier);
}

int32_t ScreenBiomeTester::PlayersForStart(float value) {
    if (value < 0.2f) return 1;
    if (value < 0.5f) return 2;
    if (value < 0.75f) return 3;
    return 4;
}

int32_t ScreenBiomeTester::PlayersForClick(float value, float* snapped) {
    struct Step {
        float below;
        int32_t players;
        float value;
    };
    static const Step kSteps[] = {{0.1666f, 1, 0.0f}, {0.5f, 2, 0.333f}, {0.8333f, 3, 0.666f}};
    for (const Step& step : kSteps) {
        if (value < step.below) {
            *snapped = step.value;
            return step.players;
        }
    }
    *snapped = 1.0f;
    return 4;
}

bool ScreenBiomeTester::OnClick(UIComp* comp) {
    ScreenManager& screens = Screens();
    if (Is(comp, "cb_procedural")) {
        procedural = !procedural;
        screens.SetCheckboxValue(comp, procedural);
    } else if (Is(comp, "cb_challenge")) {
        challenge = !challenge;
        screens.SetCheckboxValue(comp, challenge);
    } else if (Is(comp, "slider")) {
        float snapped = 0.0f;
        const int32_t players = PlayersForClick(screens.GetSliderValue(comp), &snapped);
        screens.SetSliderValue(comp, snapped);
        screens.SetCompText(GetComp("num_players"), "%d", players);
    } else if (comp && strncmp(comp->name.c_str(), kStartPrefix, strlen(kStartPrefix)) == 0) {
        StartRun();
    } else if (Is(comp, "level_plus")) {
        level = level < kMaxLevel ? level + 1 : kMaxLevel;
    } else if (Is(comp, "level_minus")) {
        level = level > kMinLevel ? level - 1 : kMinLevel;
    }
    RefreshPanel();
    return true;
}

void ScreenBiomeTester::ReadSeed() {
    const UIComp* comp = GetComp("seed");
    if (!comp || comp->type != UICOMP_EDITBOX) return;
    const UICompEditbox* box = static_cast<const UICompEditbox*>(comp);
    if (!box->text.IsEmpty()) {
        seed = atoi(box->text.c_str());
    } else if (dr && dr->DR_GetTimeSecondsElapsedSinceEpoch) {
        seed = static_cast<int32_t>(dr->DR_GetTimeSecondsElapsedSinceEpoch());
    }
}

void ScreenBiomeTester::StartRun() {
    ReadSeed();
    // Without the slider the run is for one player.
    const UIComp* slider = GetComp("slider");
    const int32_t players = slider ? PlayersForStart(Screens().GetSliderValue(slider)) : 1;
    if (dr && dr->DR_GetTime) srand(dr->DR_GetTime());

    quest.current_level = 0;
    quest.starting_level = 0;
    quest.length = kQuestLength;
    quest.difficulty = level;
    quest.seed = seed;
    LevelInstructions& instructions = *quest.instructions_template;
    instructions.fixed_for_all_levels = true;
    if (!GetComp("dropdown_biomes")) {
        quest.biome = BiomeDatabase::GetBiome(kFallbackBiome);
    } else if (const UICompDropDownList* biomes = DropDown(this, "dropdown_biomes")) {
        // An unknown or missing id is reported by the database and leaves the quest without one.
        quest.biome = BiomeDatabase::GetBiome(SelectedId(biomes));
    }
    const UICompDropDownList* layouts = DropDown(this, "dropdown_layouts");
    if (const UICompDropDownList::Line* line = layouts ? layouts->GetSelectedLine() : nullptr) {
        quest.layout_override = line->id;
    }
    const UICompDropDownList* mods = DropDown(this, "level_mods");
    if (const UICompDropDownList::Line* line = mods ? mods->GetSelectedLine() : nullptr) {
        quest.modifier_override = LevelModifiers::FromName(line->id.text);
    }

    instructions.required_features.Clear();
    for (const RequiredPlace& place : kRequiredPlaces) {
        const int32_t count = EditboxNumber(this, place.editbox);
        for (int32_t i = 0; i < count; i++) instructions.required_features.Add(place.tip_type);
    }
    // A flag whose check box the UI file lacks counts as unchecked.
    const bool use_procedural = procedural && GetComp("cb_procedural");
    const bool use_challenge = challenge && GetComp("cb_challenge");
    instructions.mode = use_procedural ? LEVEL_MODE_PROCEDURAL : LEVEL_MODE_LAYOUT;
    if (use_challenge) {
        instructions.mode = LEVEL_MODE_LAYOUT;
        instructions.required_features.Add(TIP_TYPE_CHALLENGE_LEVEL);
        quest.layout_override = "";
    }

    // A quest without a biome has no level to generate: nothing is started, and neither the
    // devices nor the player count change.
    if (!quest.biome) {
        Log(1, "Biome tester: no biome is chosen, so no run is started.");
        return;
    }

    ControllerButtons& buttons = ControllerButtons::Global();
    if (players >= 2) {
        const int none = ControllerButtons::CONTROL_TYPE_NONE;
        buttons.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, none, 0);
        for (int32_t player = 1; player < players; player++) {
            buttons.SetPlayerDevices(player, ControllerButtons::GAMEPAD, player - 1, none, 0);
        }
    } else {
        ResetPlayerControlDevices();
    }
    player_count = players;
    GloomkinGame::Instance().players.SetCount(players);
    if (dr && dr->DR_Log) {
        String places;
        for (int32_t tip : instructions.required_features) {
            places.AppendFormat("%s%d", places.IsEmpty() ? "" : ",", tip);
        }
        dr->DR_Log(0,
                   "Biome tester: starting biome %s, layout '%s', level %d, seed %d, modifier %d, mode %d, "
                   "places '%s', %d player(s).",
                   quest.biome->id.c_str(), quest.layout_override.c_str(), quest.difficulty, quest.seed,
                   quest.modifier_override, instructions.mode, places.c_str(), players);
    }
    if (start_quest) start_quest(&quest);
}
