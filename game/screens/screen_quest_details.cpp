#include "game/screens/screen_quest_details.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"

namespace {

const char kMappingScreen[] = "MultiplayerMapping";
const char kWorldMapScreen[] = "WorldMap";
const char kLoadoutScreen[] = "Loadout";
const char kItemInfoScreen[] = "ItemInfo";
const char kSavedQuestArray[] = "saved_quest";
const char kSavedQuestNode[] = "current";
const char kEndlessFeature[] = "ENDLESS_CHALLENGE";
const char kExitIcon[] = "minimap/exit.png";
// The longest player index text a loadout component name may carry.
const size_t kMaxIndexText = 1022;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

const char* BiomeId(const Quest* quest) { return quest && quest->biome ? quest->biome->id.c_str() : ""; }

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

bool LoadsBitmap(const char* name) {
    return dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap && dr->graphics->DR_Graphics_GetBitmap(name);
}

// The composed text of one element of the quest's story; empty without one.
String StoryText(Quest* quest, const char* element_id) {
    Story* story = quest->GetStory();
    const StoryElement* element = story ? story->GetElement(element_id) : nullptr;
    String text;
    if (element) StoryElement::ComposeText(element, &text);
    return text;
}

bool OverlayShown(const char* screen_name) {
    Screen* screen = Screen::FindScreen(screen_name);
    return screen && ScreenManager::Instance().IsScreenInOverlayStack(screen);
}

void SendToWorldMap(const char* key, void* value) {
    ScreenManager::Instance().SendScreenPointer(Screen::FindScreen(kWorldMapScreen), key, value);
}

// The saved quest leaves the profile, and the profiles are written.
void ClearSavedQuest() {
    if (Profile* profile = Profile::GetCurrent()) profile->RemoveArray(kSavedQuestArray);
    ProfileServicesSaveProfiles();
}

}  // namespace

// ---- The screen. ----

ScreenQuestDetails::ScreenQuestDetails() : saved_quest(new Quest) { SetName(kScreenName); }

ScreenQuestDetails::~ScreenQuestDetails() { PlayerPreviewStage::ForgetOwnerScreen(this); }

bool ScreenQuestDetails::OnLoad() {
    LoadUI("ui");
    preview.RegisterOwnerScreen(this);
    return true;
}

void ScreenQuestDetails::OnUpdate(float dt) { preview.Update(dt); }

void ScreenQuestDetails::OnEnter() {
    // A quest without a biome gets the preview's fallback stage.
    const char* biome = shown_quest ? (shown_quest->biome ? BiomeId(shown_quest) : nullptr) : "dungeon";
    preview.Load(0, this, biome);
    player_count = 1;
    // The mapping screen answers at once with "set_num_players".
    ScreenManager::Instance().SendScreenMessageByName(kMappingScreen, "refresh", GetName());
    Refresh();
}

void ScreenQuestDetails::OnBecameTop() { preview.Activate(); }

void ScreenQuestDetails::OnLeave() {
    preview.Release();
    Quest* quest = shown_quest;
    const int32_t what = departure;
    departure = kDepartureNone;
    shown_quest = nullptr;
    if (quest && what != kDepartureNone) {
        // The controller assignment first: the players the quest starts with are bound to it.
        ScreenManager::Instance().SendScreenMessageByName(kMappingScreen, "assign", "");
        if (what == kDepartureNew) {
            Game().StartQuestDelayed(quest, player_count);
        } else {
            Game().ContinueQuestDelayed(quest, player_count);
        }
    } else {
        ResetPlayerControlDevices();
    }
    if (OverlayShown(kItemInfoScreen)) ScreenManager::Instance().RemoveOverlayScreen(Screen::FindScreen(kItemInfoScreen));
}

void ScreenQuestDetails::OnBackAction() {
    ScreenManager& manager = ScreenManager::Instance();
    if (OverlayShown(kItemInfoScreen)) {
        manager.RemoveOverlayScreen(Screen::FindScreen(kItemInfoScreen));
        return;
    }
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

void ScreenQuestDetails::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "set_num_players") != 0) return;
    // The count is held to the player slots before it becomes an int.
    long wanted = value && *value ? strtol(value, nullptr, 10) : 1;
    if (wanted < 0) wanted = 0;
    if (wanted > kMaxPlayers) wanted = kMaxPlayers;
    SetPlayerCount(static_cast<int32_t>(wanted));
}

void ScreenQuestDetails::OnScreenPointer(const char* key, void* value) {
    if (key && strcmp(key, "quest_ptr") == 0) shown_quest = static_cast<Quest*>(value);
}

void ScreenQuestDetails::SetPlayerCount(int32_t wanted) {
    // A quest needs a player, and there are four player slots.
    if (wanted < 1) wanted = 1;
    if (wanted > kMaxPlayers) wanted = kMaxPlayers;
    while (player_count < wanted) {
        preview.AddPlayer(player_count);
        player_count++;
    }
    while (player_count > wanted) {
        player_count--;
        preview.RemovePlayer(player_count);
    }
    Refresh();
}

// ---- Questions about a quest. ----

bool ScreenQuestDetails::IsSavedQuest(const Quest* quest) const {
    return quest && saved_quest && quest->world_index == saved_quest->world_index;
}

bool ScreenQuestDetails::HasListEntry(const char* list, const char* id) {
    // The world's unlock lists are tested as the world state tests them: the id anywhere in
    // the text, so an entry holding the id unlocks that quest as well.
    return list && id && *id && strstr(list, id) != nullptr;
}

bool ScreenQuestDetails::IsQuestLocked(const Quest* quest) {
    if (!quest || quest->id.IsEmpty()) return false;
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return true;
    return !HasListEntry(world->data.unlocks.c_str(), quest->id.c_str()) &&
           !HasListEntry(world->data.perma_unlocks.c_str(), quest->id.c_str());
}

bool ScreenQuestDetails::IsEndlessChallenge(const Quest* quest) {
    return quest && strcmp(quest->forced_feature.c_str(), kEndlessFeature) == 0;
}

int32_t ScreenQuestDetails::GetUnlockPrice(const Quest* quest) {
    return quest && quest->required_xp > 0 ? quest->required_xp : 0;
}

// ---- Refresh. ----

void ScreenQuestDetails::LoadSavedQuest() {
    saved_quest.reset(new Quest);
    const Profile* profile = Profile::GetCurrent();
    if (profile && profile->GetNumberOfValuesInArrayNode(kSavedQuestArray, kSavedQuestNode) >= 1) {
        saved_quest->LoadFromProfile(kSavedQuestArray, kSavedQuestNode);
    }
}

void ScreenQuestDetails::Refresh() {
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    LoadSavedQuest();
    char name[32];
    for (int i = 0; i < kMaxPlayers; i++) {
        snprintf(name, sizeof name, "loadout_%d", i);
        if (UIComp* loadout = GetComp(name)) loadout->SetVisible(false);
    }
    Quest* quest = shown_quest;
    if (!quest) return;
    if (Game().quest_structure) Game().quest_structure->GenerateNetwork(quest);
    ShowEndlessRecords(quest);
    if (GloomkinModuleWorldState* world = GetWorldState()) world->SetQuestSeen(quest);
    ShowTexts(quest);
    ShowPlaceRow(quest);
    const bool saved = IsSavedQuest(quest);
    for (int i = 0; i < kMaxPlayers; i++) {
        snprintf(name, sizeof name, "loadout_%d", i);
        if (UIComp* loadout = GetComp(name)) loadout->active = !saved;
    }
    ShowPlayButton(quest);
}

void ScreenQuestDetails::ShowEndlessRecords(const Quest* quest) {
    UIComp* marker = GetComp("endless_marker");
    if (!IsEndlessChallenge(quest)) {
        if (marker) marker->SetVisible(false);
        return;
    }
    if (marker) marker->SetVisible(true);
    const Profile* profile = Profile::GetCurrent();
    char name[32], stat[160], picture[16];
    for (int n = 1; n <= kMaxPlayers; n++) {
        snprintf(name, sizeof name, "endless_record_%d", n);
        UICompTextbox* record = GetComp<UICompTextbox>(name);
        if (!record) continue;
        snprintf(stat, sizeof stat, "score_endless_%s_%d", BiomeId(quest), n);
        if (n == 1) {
            snprintf(picture, sizeof picture, "skull");
        } else {
            snprintf(picture, sizeof picture, "skull_%d", n);
        }
        record->SetText("%d|img src='ui/gfx/%s.png' scale=0.5|", profile ? profile->GetStat(stat) : 0, picture);
        const float shade = n == player_count ? 1.0f : 0.5f;
        for (float& channel : record->color) channel = shade;
    }
}

void ScreenQuestDetails::ShowTexts(Quest* quest) {
    const bool endless = IsEndlessChallenge(quest);
    if (UICompTextbox* difficulty = GetComp<UICompTextbox>("diff_title")) {
        if (endless) {
            difficulty->SetText("%s", "");
        } else {
            difficulty->SetText("%s", Quest::GetDifficultyTierText(quest).c_str());
        }
    }
    UICompTextbox* text = GetComp<UICompTextbox>("text");
    UICompTextbox* title = GetComp<UICompTextbox>("title");
    UICompTextbox* info = GetComp<UICompTextbox>("quest_info");
    if (text && title && info) {
        // Story texts and quest ids come from data: they are arguments, never the format.
        title->SetText("%s", StoryText(quest, "title").c_str());
        text->SetText("%s", StoryText(quest, "text").c_str());
        String lines;
        lines.AppendFormat("id: %s\n", quest->id.c_str());
        lines.AppendFormat("Environment: %s\n", BiomeId(quest));
        lines.AppendFormat("Difficulty: %d\n", quest->GetBaseDifficulty());
        lines.AppendFormat("Length: % d levels\n", quest->length);
        lines.AppendFormat("Reward: %d\n", quest->GetBloodstoneReward());
        lines.AppendFormat("Seed: %d\n", quest->GetSeed());
        lines.AppendFormat("Max healing: %d\n", quest->GetMaxHealingPlaces());
        if (quest->required_xp > 0) lines.AppendFormat("Required XP: %d", quest->required_xp);
        info->SetText("%s", lines.c_str());
    }
    if (UICompTextbox* reward = GetComp<UICompTextbox>("reward_points")) {
        if (endless) {
            reward->SetText("%s", "");
        } else {
            reward->SetText("%d|img src='ui/gfx/bloodstone.png' scale=0.5 valign='center'|",
                            quest->GetBloodstoneReward());
        }
    }
}

void ScreenQuestDetails::AddPlaceEntry(UIComp* row, int32_t count, const char* icon_name) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* comp = manager.CreateComponent(UICOMP_TEXTBOX, 0.0f, 0.0f, this);
    if (!comp) return;
    comp->save_to_ui_xml = false;
    // Creating a component hands it the designer's selection and the keyboard focus; the row's
    // entries are labels and take neither.
    if (manager.designer_selected == comp) manager.designer_selected = nullptr;
    manager.SetKeyboardFocusComp(nullptr);
    comp->SetParent(row);
    comp->SetAlign(12);
    comp->scale = 1.4f;
    if (comp->type == UICOMP_TEXTBOX) {
        static_cast<UICompTextbox*>(comp)->SetText("%d |img src='%s' scale=0.3|", count, icon_name);
    }
}

void ScreenQuestDetails::ShowPlaceRow(Quest* quest) {
    UICompAligner* row = GetComp<UICompAligner>("quest_features");
    if (!row) return;
    if (LoadsBitmap(kExitIcon)) AddPlaceEntry(row, exit_count, kExitIcon);
    // The kinds of places the story asks for, by name, in order of first occurrence.
    Array<const char*> names;
    Array<int32_t> counts;
    for (int32_t place : quest->GetStoryFeatures()) {
        const char* place_name = GetPrefabTypeName(place);
        int found = -1;
        for (int i = 0; i < names.Count() && found < 0; i++) {
            if (strcmp(names[i], place_name) == 0) found = i;
        }
        if (found < 0) {
            names.Add(place_name);
            counts.Add(1);
        } else {
            counts[found]++;
        }
    }
    for (int i = 0; i < names.Count(); i++) {
        const int32_t tip = GetTipTypeByName(names[i]);
        const char* icon_name = GetTipTypeIconName(tip);
        if (icon_name && GetTipTypeIcon(tip)) AddPlaceEntry(row, counts[i], icon_name);
    }
    row->MarkForRelayout();
}

void ScreenQuestDetails::ShowPlayButton(const Quest* quest) {
    UICompButton* play = GetComp<UICompButton>("play");
    if (!play) return;
    const int32_t price = GetUnlockPrice(quest);
    if (IsQuestLocked(quest) && price > 0) {
        GloomkinModuleWorldState* world = GetWorldState();
        const int32_t stones = world ? world->GetBloodStones() : 0;
        play->active = stones >= price;
        if (stones < price) {
            play->SetText("%d|img src='ui/gfx/bloodstone.png' valign='center'| needed to avenge", price);
        } else {
            play->SetText("Pay %d|img src='ui/gfx/bloodstone.png' valign='center'| to avenge", price);
        }
        return;
    }
    play->active = true;
    play->SetText("%s", LocalizationManager::GetTextById(IsSavedQuest(quest) ? "CONTINUE" : "AVENGE").c_str());
}

// ---- Drawing. ----

void ScreenQuestDetails::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(transition_phase);
    const char* comp_name = comp->name.c_str();
    if (strcmp(comp_name, "Preview") == 0) {
        preview.DrawToComp(comp, true, 2.0f);
    } else if (shown_quest && strcmp(comp_name, "quest_vis") == 0) {
        if (!IsEndlessChallenge(shown_quest) && Game().quest_structure) {
            const int32_t highlighted = IsSavedQuest(shown_quest) ? saved_quest->current_level : -1;
            Game().quest_structure->DrawQuestMap(comp, 0, highlighted, nullptr, 1.0f);
        }
    } else if (shown_quest && strcmp(comp_name, "seed_info") == 0 &&
               ProgramInfo::ProductFeatureExists("PRINT_QSEED_IN_DETAILS")) {
        comp->PushTransform();
        SetGraphicsAlpha(comp->GetFinalAlpha() * comp->color[3]);
        const float zero = 0.0f;
        if (dr && dr->graphics && dr->graphics->DR_Graphics_DrawText) {
            dr->graphics->DR_Graphics_DrawText(Game().resources.font_small, &zero, &zero, "%d", shown_quest->GetSeed());
        }
        comp->PopTransform();
    }
    // The renderer keeps no line width of its own to put back; only the alpha is reset.
    SetGraphicsAlpha(1.0f);
}

// ---- Clicks. ----

bool ScreenQuestDetails::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    ScreenManager& manager = ScreenManager::Instance();
    if (strncmp(comp_name, "loadout_", 8) == 0) {
        if (shown_quest) OpenLoadout(comp_name);
    } else if (strcmp(comp_name, "multiplayer") == 0) {
        manager.SendScreenMessageByName(kMappingScreen, "caller", GetName());
        if (Screen* mapping = Screen::FindScreen(kMappingScreen)) manager.PushScreen(mapping, 0);
    } else if (strcmp(comp_name, "complete") == 0) {
        if (shown_quest) CompleteQuest(true);
    } else if (strcmp(comp_name, "fail") == 0) {
        if (shown_quest) CompleteQuest(false);
    } else if (strcmp(comp_name, "play") == 0) {
        if (shown_quest) Play();
    } else if (strcmp(comp_name, "fader") == 0) {
        OnBackAction();
    } else {
        return false;
    }
    return true;
}

void ScreenQuestDetails::OpenLoadout(const char* component_name) {
    ScreenManager& manager = ScreenManager::Instance();
    // An index text too long to be one is sent empty (the receiver reads a missing index).
    String index;
    GetComponentNamePart(component_name, &index);
    if (static_cast<size_t>(index.Length()) > kMaxIndexText) index = String("");
    manager.SendScreenMessageByName(kLoadoutScreen, "biome", BiomeId(shown_quest));
    manager.SendScreenMessageByName(kLoadoutScreen, "set_player_index", index.c_str());
    manager.SendScreenMessageByName(kLoadoutScreen, "modify", "true");
    if (Screen* loadout = Screen::FindScreen(kLoadoutScreen)) manager.PushScreen(loadout, 0);
}

void ScreenQuestDetails::CompleteQuest(bool completed) {
    ScreenManager& manager = ScreenManager::Instance();
    Quest* quest = shown_quest;
    // A failure leaves the screen first, a completion last; the leave itself runs later.
    if (!completed && manager.IsScreenInStack(this)) manager.PopScreen(this, true);
    ClearSavedQuest();
    Game().players.ClearPlayerInventories();
    if (GloomkinModuleWorldState* world = GetWorldState()) {
        world->SetQuestStarted(quest);
        if (completed) {
            world->MarkQuestCompleted(quest);
        } else {
            world->MarkQuestFailed(quest);
        }
        world->AwardQuest(quest, completed, false, completed);
        world->AdvanceWorld(quest, completed, false);
        world->SaveWorldState();
    }
    if (!completed) SendToWorldMap("reset_on_map_becoming_top", nullptr);
    SendToWorldMap("quests_updated", quest);
    if (completed && manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

bool ScreenQuestDetails::BuyQuest(Quest* quest) {
    if (!IsQuestLocked(quest)) return true;
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return false;
    const int32_t price = GetUnlockPrice(quest);
    if (world->GetBloodStones() < price) return false;
    if (price > 0) world->SpendBloodStones(price);
    String& unlocks = world->data.unlocks;
    if (!unlocks.IsEmpty()) unlocks.AppendFormat(",");
    unlocks.AppendFormat("%s", quest->id.c_str());
    return true;
}

void ScreenQuestDetails::Play() {
    if (!BuyQuest(shown_quest)) return;
    departure = IsSavedQuest(shown_quest) ? kDepartureContinue : kDepartureNew;
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
    Screen* world_map = Screen::FindScreen(kWorldMapScreen);
    if (world_map && manager.IsScreenInStack(world_map)) manager.PopScreen(world_map, true);
}
