#include "game/screens/screen_worldmap.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/profile.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_path.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"
#include "game/screens/screen_quest_details.h"

namespace {

const char kSavedQuestArray[] = "saved_quest";
const char kSavedQuestNode[] = "current";
const char kEndlessFeature[] = "ENDLESS_CHALLENGE";
const char kQuestPrefix[] = "quest_";
const char kSelectorBitmap[] = "ui/gfx/map_selector.png";
const char kSwitchSound[] = "sfx/quest-switch";
const char kOpenSound[] = "sfx/quest-open";
// Keyboard and gamepad steps closer together than this are ignored.
const uint32_t kNavigationGateMs = 101;
const float kButtonScale = 0.68f;
const float kMobileButtonFactor = 1.38f;

// Engine key indices.
const int32_t kKeyReturn = 13, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
const int32_t kKeyG = 71, kKeyR = 82, kKeyU = 85;
const int32_t kGamepadBase = 804, kGamepadBlock = 64, kGamepadCount = 4;
// Offsets inside one gamepad's block.
const int32_t kLeftThumbX = 0, kLeftThumbY = 1, kRightThumbX = 2, kRightThumbY = 3;
const int32_t kDpadUp = 6, kDpadDown = 7, kDpadLeft = 8, kDpadRight = 9, kButtonA = 22;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

float KeyState(int32_t key) { return dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(key) : 0.0f; }

void PlayNamedSound(const char* name) {
    if (!dr || !dr->audio || !dr->audio->DR_Audio_GetSound) return;
    if (dr_sound_t* sound = dr->audio->DR_Audio_GetSound(name)) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

bool IsFinished(const Quest* quest) { return quest->completed || quest->failed; }

bool IsQuestButtonName(const UIComp* comp) { return comp && strstr(comp->name.c_str(), kQuestPrefix) != nullptr; }

// The quest index a button carries in its user string; -1 without one.
int32_t ButtonQuestIndex(const UIComp* comp) {
    if (!comp || comp->user_string.IsEmpty()) return -1;
    return atoi(comp->user_string.c_str());
}

// The offset of a key inside a gamepad's block, -1 for a key of no gamepad; the pad in *pad.
int32_t GamepadOffset(int32_t key, int32_t* pad) {
    const int32_t relative = key - kGamepadBase;
    if (relative < 0 || relative >= kGamepadBlock * kGamepadCount) return -1;
    if (pad) *pad = relative / kGamepadBlock;
    return relative % kGamepadBlock;
}

bool IsAcceptKey(int32_t key) { return key == kKeyReturn || GamepadOffset(key, nullptr) == kButtonA; }

// The direction of a direction or stick key (x right, y down); false for any other key.
bool KeyDirection(int32_t key, float* dx, float* dy) {
    *dx = 0.0f;
    *dy = 0.0f;
    int32_t pad = 0;
    const int32_t offset = GamepadOffset(key, &pad);
    if (key == kKeyUp || offset == kDpadUp) {
        *dy = -1.0f;
    } else if (key == kKeyDown || offset == kDpadDown) {
        *dy = 1.0f;
    } else if (key == kKeyLeft || offset == kDpadLeft) {
        *dx = -1.0f;
    } else if (key == kKeyRight || offset == kDpadRight) {
        *dx = 1.0f;
    } else if (offset == kLeftThumbX || offset == kLeftThumbY || offset == kRightThumbX || offset == kRightThumbY) {
        const int32_t stick_x = (offset == kLeftThumbX || offset == kLeftThumbY) ? kLeftThumbX : kRightThumbX;
        const int32_t block = kGamepadBase + pad * kGamepadBlock;
        *dx = KeyState(block + stick_x);
        *dy = KeyState(block + stick_x + 1);
    } else {
        return false;
    }
    return true;
}

void SetActiveAndInteractive(UIComp* comp, bool on) {
    comp->active = on;
    comp->interactive = on;
}

void ApplyTemplate(UIComp* comp, const char* template_name) {
    ScreenManager& screens = ScreenManager::Instance();
    screens.ChangeComponentInheritTemplate(comp, screens.GetTemplate(template_name));
}

// The templates of the quest's kind, difficulty and state, with the state's activity.
void ApplyQuestLook(UIComp* button, const Quest* quest);

// A component made by the screen manager starts designer-selected and focused; the map's own
// components take neither.
void ReleaseNewComponent(UIComp* comp) {
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.designer_selected == comp) screens.designer_selected = nullptr;
    screens.SetKeyboardFocusComp(nullptr);
}

}  // namespace

// ---- The screen. ----

ScreenWorldmap::ScreenWorldmap() : saved_quest(new Quest) { SetName(kScreenName); }

ScreenWorldmap::~ScreenWorldmap() = default;

bool ScreenWorldmap::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenWorldmap::OnUpdate(float dt) {
    (void)dt;
    // Once fully faded in the map covers the screens under it.
    opaque = transition_phase == 1.0f;
}

void ScreenWorldmap::OnEnter() {
    if (dr_sound_t* sound = Game().resources.sound_ui_enter_map_screen) {
        AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
    if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
        selector_bitmap = dr->graphics->DR_Graphics_LoadBitmap(kSelectorBitmap, 4);
    }
    marker = nullptr;
    selected_button = nullptr;
    // The map moves its own selection between the quest buttons.
    selector_navigation_off = true;
    EnsureBiomeQuests();
    RefreshQuests();
    UpdateCurrencyTexts();
    PreselectForGamepad();
}

void ScreenWorldmap::OnLeave() {
    if (selector_bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        dr->graphics->DR_Graphics_ReleaseBitmap(selector_bitmap);
    }
    selector_bitmap = nullptr;
    if (marker) marker->SetParent(nullptr);
    marker = nullptr;
    if (GloomkinModuleWorldState* world = GetWorldState()) world->SaveWorldState();
}

void ScreenWorldmap::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

void ScreenWorldmap::OnCompFocusLost(ScreenPointer*, UIComp*) { DropSelection(); }

void ScreenWorldmap::OnCompFocused(ScreenPointer*, UIComp* comp) { SelectQuestButton(comp); }

void ScreenWorldmap::OnCompHoverEnter(ScreenPointer*, UIComp* comp) { SelectQuestButton(comp); }

void ScreenWorldmap::OnCompHoverLeave(ScreenPointer*, UIComp*) { DropSelection(); }

void ScreenWorldmap::OnBecameTop() {
    if (reset_pending) {
        reset_pending = false;
        ResetWorld();
    }
    UpdateCurrencyTexts();
}

void ScreenWorldmap::OnScreenMessage(const char*, const char*) {}

void ScreenWorldmap::OnScreenPointer(const char* key, void*) {
    if (!key) return;
    if (strcmp(key, "quests_updated") == 0) {
        RefreshQuests();
    } else if (strcmp(key, "reset_on_map_becoming_top") == 0) {
        reset_pending = true;
    }
}

// ---- The quests. ----

bool ScreenWorldmap::IsSavedQuest(const Quest* quest) const {
    // Without a run in progress no quest is the saved one.
    return quest && saved_quest && saved_quest->world_index >= 0 && quest->world_index == saved_quest->world_index;
}

Quest* ScreenWorldmap::WorldQuestAt(int32_t index) const {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world && index >= 0 ? world->GetQuestAt(index) : nullptr;
}

void ScreenWorldmap::EnsureBiomeQuests() {
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return;
    Array<const Biome*> supplied;
    for (Quest* quest : world->GetQuests()) {
        if (!quest || quest->has_boss || !quest->biome) continue;
        bool known = false;
        for (const Biome* biome : supplied) known = known || strcmp(biome->id.c_str(), quest->biome->id.c_str()) == 0;
        if (!known) supplied.Add(quest->biome);
    }
    Array<Biome*> unlocked;
    BiomeDatabase::GetUnlockedBiomes(&unlocked);
    if (supplied.Count() < unlocked.Count()) world->RenewAllBiomes();
}

void ScreenWorldmap::RefreshQuests() {
    GloomkinModuleWorldState* world = GetWorldState();
    location_random.Seed(static_cast<uint32_t>(world ? world->GetWorldSeed() : 0));
    BuildQuestLocations();
    if (world) world->GenerateQuestStories();
    saved_quest.reset(new Quest);
    const Profile* profile = Profile::GetCurrent();
    if (profile && profile->GetNumberOfValuesInArrayNode(kSavedQuestArray, kSavedQuestNode) > 0) {
        saved_quest->LoadFromProfile(kSavedQuestArray, kSavedQuestNode);
        if (saved_quest->world_index == -1) saved_quest.reset(new Quest);
    }
    UpdateCurrencyTexts();
    if (DeveloperMode()) ShowDeveloperText();
    RebuildQuestButtons();
}

void ScreenWorldmap::ShowDeveloperText() {
    UICompTextbox* debug = GetComp<UICompTextbox>("debug");
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!debug || !world) return;
    String text;
    Array<Biome*> unlocked;
    BiomeDatabase::GetUnlockedBiomes(&unlocked);
    const int32_t level = world->GetNewGameLevel();
    for (const Biome* biome : unlocked) {
        text.AppendFormat("diffmed %s %d-%d\n", biome->id.c_str(), world->GetQuestMinDifficulty(biome, nullptr, level),
                          world->GetQuestMaxDifficulty(biome, nullptr, level));
    }
    text.AppendFormat("Seed %d Career stones: %d Gear:%d\n", world->data.seed, world->data.career_points,
                      world->data.last_gear_level);
    text.AppendFormat("New game level:%d\n", world->data.new_game_level);
    text.AppendFormat("Max new game level:%d\n", world->data.max_new_game_level);
    text.AppendFormat("World age:%d\n", world->data.time);
    debug->SetText("%s", text.c_str());
}

void ScreenWorldmap::UpdateCurrencyTexts() {
    for (const char* hidden : {"coins", "image_3", "image_5", "lifeforce"}) {
        if (UIComp* comp = GetComp(hidden)) comp->SetVisible(false);
    }
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return;
    if (UICompTextbox* points = GetComp<UICompTextbox>("points")) world->ShowBloodStones(points, false);
    if (UICompTextbox* ascension = GetComp<UICompTextbox>("ascension_level")) {
        // The localised pattern takes exactly one number; a translation asking for more is not used.
        const String text = FormatLocalized("ASCENSION_LEVEL", "d", world->GetNewGameLevel() + 1);
        ascension->SetText("%s", text.c_str());
    }
}

void ScreenWorldmap::RebuildQuestButtons() {
    if (marker) marker->SetParent(nullptr);
    marker = nullptr;
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    quest_buttons.Clear();
    selected_button = nullptr;
    last_switch_sound_button = nullptr;
    UIComp* panel = GetComp("panel");
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!panel) return;
    const Array<Quest*> quests = world ? world->GetQuests() : Array<Quest*>();
    for (int32_t i = 0; i < quests.Count(); i++) {
        Quest* quest = quests[i];
        if (!quest) continue;
        if (IsFinished(quest) && IsSavedQuest(quest) && dr && dr->DR_Popup) {
            dr->DR_Popup(2, "Error, somehow hidden quest in progress (quest is completed, failed, locked, but "
                            "referenced in continue save)");
        }
        if (IsFinished(quest) && !quest->has_boss) continue;
        AddQuestButton(quest, i, panel);
    }
    CreateMarker();
}

void ScreenWorldmap::AddQuestButton(Quest* quest, int32_t index, UIComp* panel) {
    ScreenManager& screens = ScreenManager::Instance();
    float x = 0.0f, y = 0.0f;
    GetQuestSpot(quest, index, &x, &y);
    UIComp* button = screens.CreateComponent(UICOMP_BUTTON, x, y, this);
    if (!button) return;
    ReleaseNewComponent(button);
    SetupQuestButton(button, quest);
    button->name.AssignFormat("quest_%d", index);
    button->UpdateNameHash();
    button->user_string.AssignFormat("%d", index);
    screens.ChangeComponentParent(button, panel);
    float rgba[4];
    quest->GetDifficultyColor(rgba);
    for (int c = 0; c < 4; c++) button->color[c] = rgba[c];
    button->scale = kButtonScale * (ProgramInfo::ProductFeatureExists("MOBILE_UI") ? kMobileButtonFactor : 1.0f);
    quest_buttons.Add(button);
}

void ScreenWorldmap::CreateMarker() {
    marker = ScreenManager::Instance().CreateComponent(UICOMP_MARKER, 0.0f, 0.0f, this);
    if (!marker) return;
    ReleaseNewComponent(marker);
    marker->name = "draw_marker";
    marker->UpdateNameHash();
    marker->custom_draw = true;
    marker->SetParent(nullptr);
    marker->inherit_scale = false;
    marker->save_to_ui_xml = false;
    marker->save_dynamic_content_to_ui_xml = false;
    marker->active = false;
}

void ScreenWorldmap::SetupQuestButton(UIComp* button, Quest* quest) {
    if (!button || !quest) return;
    if (button->type == UICOMP_BUTTON) static_cast<UICompButton*>(button)->SetIconBitmap(nullptr);
    if (Game().quest_structure) Game().quest_structure->GenerateNetwork(quest);
    ApplyQuestLook(button, quest);
    button->SetAlign(12);
    button->custom_draw = true;
    button->SetVisible(true);
    button->save_to_ui_xml = false;
    button->save_dynamic_content_to_ui_xml = false;
    button->ui_scale_modifier = 0.1f;
    ApplyRunLock(button, quest);
    button->SetAlign(12);
}

namespace {

void ApplyQuestLook(UIComp* button, const Quest* quest) {
    ApplyTemplate(button, "QuestButtonNormal");
    const int32_t tier = Quest::GetDifficultyTier(quest);
    if (ScreenQuestDetails::IsEndlessChallenge(quest)) {
        ApplyTemplate(button, "QuestButtonNormalEndless");
    } else if (tier == QUEST_TIER_MEDIUM) {
        ApplyTemplate(button, "QuestButtonNormalMed");
    } else if (tier == QUEST_TIER_HARD) {
        ApplyTemplate(button, "QuestButtonNormalHard");
    }
    if (quest->completed && quest->has_boss) {
        ApplyTemplate(button, "QuestButtonKilledBoss");
        SetActiveAndInteractive(button, false);
    } else if (!quest->completed && quest->has_boss && !BiomeDatabase::IsBiomeUnlocked(quest->biome)) {
        ApplyTemplate(button, "QuestButtonFutureBoss");
        SetActiveAndInteractive(button, false);
    } else if (IsFinished(quest)) {
        ApplyTemplate(button, "QuestButtonCompleted");
        // A finished quest's ring lies askew on the map.
        button->angle_offset_x = static_cast<float>(rand()) / 2147483647.0f - 0.5f;
        button->angle_offset_y = 0.0f;
        button->angle_offset_z = static_cast<float>(rand()) / 2147483647.0f - 0.5f;
        SetActiveAndInteractive(button, false);
    } else {
        if (quest->required_xp > 0) ApplyTemplate(button, "QuestButtonNormalBoss");
        SetActiveAndInteractive(button, true);
    }
}

}  // namespace

void ScreenWorldmap::ApplyRunLock(UIComp* button, const Quest* quest) const {
    const bool run_in_progress = saved_quest->world_index >= 0;
    const bool is_saved = IsSavedQuest(quest);
    if (is_saved) {
        SetActiveAndInteractive(button, true);
        if (button->type == UICOMP_BUTTON) static_cast<UICompButton*>(button)->SetText("%s", "");
    } else if (run_in_progress) {
        SetActiveAndInteractive(button, false);
    }
    if (quest->required_xp <= 0) return;
    if (ScreenQuestDetails::IsQuestLocked(quest)) {
        SetActiveAndInteractive(button, false);
        return;
    }
    SetActiveAndInteractive(button, !quest->completed && (is_saved || !run_in_progress));
    if (button->type == UICOMP_BUTTON) static_cast<UICompButton*>(button)->icon_scale = 1.2f;
}

// ---- Selection. ----

void ScreenWorldmap::SelectQuestButton(UIComp* comp) {
    if (!IsQuestButtonName(comp) || !marker || comp->user_string.IsEmpty()) return;
    const int32_t index = ButtonQuestIndex(comp);
    if (index < 0) return;
    selected_quest_index = index;
    if (comp != marker->parent && comp != last_switch_sound_button) {
        PlayNamedSound(kSwitchSound);
        last_switch_sound_button = comp;
    }
    marker->SetParent(comp);
}

void ScreenWorldmap::DropSelection() {
    if (marker) marker->SetParent(nullptr);
    selected_quest_index = -1;
}

UIComp* ScreenWorldmap::FirstInteractiveButton() const {
    for (UIComp* button : quest_buttons) {
        if (button->IsInteractive()) return button;
    }
    return nullptr;
}

void ScreenWorldmap::PreselectForGamepad() {
    if (ControllerButtons::Global().GetLastControlType(0) != ControllerButtons::GAMEPAD) {
        selected_button = nullptr;
        return;
    }
    if (UIComp* first = FirstInteractiveButton()) {
        SelectQuestButton(first);
        selected_button = first;
    }
}

// ---- Input. ----

bool ScreenWorldmap::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    if (event->type == DR_EVENT_POINTER_MOVE) {
        UIComp* under = ScreenManager::Instance().GetFirstPointerComp();
        if (under && under->IsInteractive() && under->type == UICOMP_MARKER) {
            SelectQuestButton(under);
            selected_button = under;
        } else if (selected_button) {
            DropSelection();
        }
        selected_button = nullptr;
        return true;
    }
    if (event->type == DR_EVENT_POINTER_DOWN) {
        if (DeveloperMode()) PrintPathTest(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y));
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN) return OnKeyDown(event->key.key);
    return true;
}

void ScreenWorldmap::PrintPathTest(float x, float y) {
    const UICompPath* path = GetComp<UICompPath>("path_1");
    if (!path || !dr->DR_DebugPrint) return;
    float center_x = 0.0f, center_y = 0.0f;
    path->GetCenter(&center_x, &center_y);
    Array<MapPoint> polygon;
    for (int i = 0; i < path->points.Count(); i++) {
        MapPoint point;
        point.x = path->points[i].x + center_x;
        point.y = path->points[i].y + center_y;
        polygon.Add(point);
        dr->DR_DebugPrint("P %d of %0.f %.0f", i, point.x, point.y);
    }
    dr->DR_DebugPrint("Result of %0.f %.0f %d", x, y, IsInsideMapPolygon(polygon, x, y) ? 1 : 0);
}

bool ScreenWorldmap::OnKeyDown(int32_t key) {
    if (DeveloperMode()) {
        if (key == kKeyG) {
            if (Game().world_gen) Game().world_gen->AcceptNewQuest(0, QUEST_TIER_MEDIUM, nullptr);
            RefreshQuests();
        } else if (key == kKeyU) {
            UnlockAll();
        } else if (key == kKeyR) {
            ResetWorld();
        }
    }
    if (selected_button && IsAcceptKey(key)) OnClick(selected_button);
    return NavigationStep(key);
}

bool ScreenWorldmap::NavigationStep(int32_t key) {
    const uint32_t now = Now();
    if (navigated && now - last_navigation_time < kNavigationGateMs) return true;
    float dx = 0.0f, dy = 0.0f;
    if (!KeyDirection(key, &dx, &dy)) return true;
    if (!selected_button) {
        UIComp* first = FirstInteractiveButton();
        if (!first) return false;
        SelectQuestButton(first);
        selected_button = first;
    }
    navigated = true;
    last_navigation_time = now;
    const float length = sqrtf(dx * dx + dy * dy);
    if (!(length > 0.0f)) return true;
    dx /= length;
    dy /= length;
    float from_x = 0.0f, from_y = 0.0f;
    selected_button->GetCenter(&from_x, &from_y);
    const float width = static_cast<float>(ScreenManager::Instance().virtual_width);
    float best = INFINITY;
    // Copied: a selection may change the list's buttons' state but not the list.
    const Array<UIComp*> buttons = quest_buttons;
    for (UIComp* button : buttons) {
        if (!button->IsInteractive()) continue;
        float x = 0.0f, y = 0.0f;
        button->GetCenter(&x, &y);
        float vx = x - from_x, vy = y - from_y;
        const float distance = sqrtf(vx * vx + vy * vy);
        if (distance > 0.0f) vx /= distance, vy /= distance;
        float dot = vx * dx + vy * dy;
        dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
        const float angle = fabsf(acosf(dot));
        if (angle > 1.0f) continue;
        const float score = 3.0f * distance + angle * width;
        if (score < best) {
            best = score;
            SelectQuestButton(button);
            selected_button = button;
        }
    }
    return true;
}

// ---- Clicks. ----

bool ScreenWorldmap::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    GloomkinModuleWorldState* world = GetWorldState();
    GloomkinModuleWorldGen* world_gen = Game().world_gen;
    // The debug buttons act in developer mode only, whatever the UI file shows.
    const bool developer = DeveloperMode();
    if (developer && strcmp(comp_name, "generate_quests") == 0) {
        if (world_gen) world_gen->RegenerateQuests();
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "add_coin") == 0) {
        if (world) world->AddCoins(1000);
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "add_bloodstones") == 0) {
        if (world) world->AddBloodStones(1);
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "generate_quests_one") == 0) {
        if (world_gen) world_gen->AcceptNewQuest(0, QUEST_TIER_MEDIUM, nullptr);
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "reset") == 0) {
        ResetWorld();
    } else if (developer && strcmp(comp_name, "ngplus") == 0) {
        if (world) world->IncreaseNewGameLevel();
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "ngzero") == 0) {
        if (world) world->SetNewGameLevel(0);
        RefreshQuests();
    } else if (developer && strcmp(comp_name, "unlock_all") == 0) {
        UnlockAll();
    } else if (developer && strcmp(comp_name, "continue") == 0) {
        Game().ContinueSavedQuestNow();
    } else if (IsQuestButtonName(comp)) {
        OpenQuest(comp);
    } else if (strcmp(comp_name, "wood_bg") == 0) {
        OnBackAction();
    }
    return false;
}

void ScreenWorldmap::OpenQuest(UIComp* comp) {
    PlayNamedSound(kOpenSound);
    Quest* quest = WorldQuestAt(ButtonQuestIndex(comp));
    if (!quest || IsFinished(quest)) return;
    const GloomkinModuleWorldState* world = GetWorldState();
    if (ScreenQuestDetails::IsEndlessChallenge(quest) && world && world->CountOpenQuests(quest->biome, quest) >= 1 &&
        world->GetNewGameLevel() <= 0 && world->GetMaxNewGameLevel() < 1) {
        if (Game().tutorial_manager) Game().tutorial_manager->ShowTutorialByName(kEndlessFeature);
        return;
    }
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenPointer(Screen::FindScreen(ScreenQuestDetails::kScreenName), "quest_ptr", quest);
    screens.PushScreenByName(ScreenQuestDetails::kScreenName, 0);
}

// ---- World changes. ----

void ScreenWorldmap::ResetWorld() {
    if (Game().world_gen) Game().world_gen->Reset(WorldStateBase::kResetNewGame);
    RefreshQuests();
    UpdateCurrencyTexts();
    PreselectForGamepad();
}

void ScreenWorldmap::UnlockAll() {
    BiomeDatabase::EnableAllBiomes();
    // The world generation adds the static quests of every biome, locked ones included.
    if (Game().world_gen) Game().world_gen->AddStaticQuests();
    if (GloomkinModuleWorldState* world = GetWorldState()) world->AdvanceWorld(nullptr, true, true);
    RefreshQuests();
    UpdateCurrencyTexts();
    PreselectForGamepad();
}
