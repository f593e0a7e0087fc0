#include "game/screens/screen_skeleton_select.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"

namespace {

const char kLoadoutScreen[] = "Loadout";
const char kMainMenuScreen[] = "MainMenu";
// The first seed offset of every candidate.
const int32_t kSeedOffset = 3;
// The longest index text a component name may carry.
const size_t kMaxIndexText = 64;

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

// Character seeds are kept in 0..INT32_MAX: the world state reads a negative one as no
// character at all.
const uint32_t kSeedMask = 0x7fffffffu;

// base + index + offset, wrapped into the character seeds (no signed overflow near the top).
int32_t CandidateSeed(int32_t base, int32_t index, int32_t offset) {
    const uint32_t sum = static_cast<uint32_t>(base) + static_cast<uint32_t>(index) + static_cast<uint32_t>(offset);
    return static_cast<int32_t>(sum & kSeedMask);
}

// The engine clock in milliseconds as a seed.
int32_t ClockSeed() { return static_cast<int32_t>(DR_GetTime() & kSeedMask); }

// The text between the name's first underscore and the next one (or the end); empty when the
// name has no underscore or the text is too long to be an index.
String IndexText(const char* name) {
    String text;
    GetComponentNamePart(name, &text);
    return static_cast<size_t>(text.Length()) > kMaxIndexText ? String("") : text;
}

// A decimal index; false for a text that is not one (an empty text reads as 0).
bool ReadIndex(const char* text, int32_t* index) {
    if (!text[0]) {
        *index = 0;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    *index = static_cast<int32_t>(value);
    return true;
}

// The stored offer seed; false when the profile holds none (or no usable number).
bool ReadStoredSeed(const Profile* profile, int32_t* seed) {
    const char* text =
        profile ? profile->GetValue(SkeletonSelect::kSeedArray, SkeletonSelect::kSeedNode, SkeletonSelect::kSeedKey)
                : nullptr;
    if (!text || !text[0]) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > UINT32_MAX) return false;
    // Written from a 32-bit seed; a value above INT32_MAX is the same seed read unsigned.
    *seed = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

void SetTextOf(UICompTextbox* textbox, const char* text) {
    if (textbox) textbox->SetText("%s", text ? text : "");
}

// "<name> +<bonus>\n" for every skill in order; the display names from the world's upgrade table.
String SkillLines(const GeneratedCharacter& candidate) {
    const GloomkinModuleWorldState* world = GetWorldState();
    String lines;
    for (const StringIntMap::Entry* entry : candidate.skills.entries) {
        const String name = world ? world->upgrades.GetDisplayName(entry->name.c_str()) : entry->name;
        lines.AppendFormat("%s +%d\n", name.c_str(), static_cast<int>(entry->value));
    }
    return lines;
}

}  // namespace

// ---- The screen. ----

SkeletonSelect::SkeletonSelect() { SetName(kScreenName); }

SkeletonSelect::~SkeletonSelect() = default;

bool SkeletonSelect::OnLoad() {
    LoadUI("ui");
    return true;
}

void SkeletonSelect::OnDraw() { DrawComponents(); }

bool SkeletonSelect::OnEvent(const dr_event_t*) { return false; }

void SkeletonSelect::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "num_players") != 0) return;
    player_count = value && value[0] ? atoi(value) : 1;
}

void SkeletonSelect::OnEnter() {
    ShowGearButtons();
    Profile* profile = Profile::GetCurrent();
    int32_t base_seed = 0;
    if (!ReadStoredSeed(profile, &base_seed)) {
        base_seed = ClockSeed();
        // The stored text is the decimal seed; the value passed matches the pattern's long.
        if (profile) profile->SetValueFormat(kSeedArray, kSeedNode, kSeedKey, "%ld", static_cast<long>(base_seed));
    }
    GenerateCandidates(base_seed);
}

void SkeletonSelect::ShowGearButtons() {
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        char name[16];
        snprintf(name, sizeof name, "gear_%d", static_cast<int>(i));
        UICompButton* gear = GetComp<UICompButton>(name);
        if (!gear) continue;
        gear->SetVisible(player_count > i);
        if (player_count <= i) continue;
        // The multi-player text is a pattern of one number; a translation asking for anything
        // else is not used as one.
        const String text = player_count == 1
                                ? LocalizationManager::GetTextById("INVENTORY_BUTTON_SIGLEPLAYER")
                                : FormatLocalized("INVENTORY_BUTTON_MULTIPLAYER", "d", static_cast<int>(i + 1));
        gear->SetText("%s", text.c_str());
    }
}

// ---- The offer. ----

bool SkeletonSelect::RepeatsEarlierPerk(const GeneratedCharacter& character) const {
    for (const auto& earlier : candidates) {
        if (earlier->perk == character.perk) return true;
    }
    return false;
}

void SkeletonSelect::GenerateCandidates(int32_t base_seed) {
    candidates.clear();
    GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    for (int32_t i = 0; i < kCandidateCount; i++) {
        std::unique_ptr<GeneratedCharacter> character(new GeneratedCharacter);
        int32_t offset = kSeedOffset;
        GenerateCharacter(CandidateSeed(base_seed, i, offset), nullptr, character.get());
        for (int32_t retry = 0; retry < kMaxPerkRetries && RepeatsEarlierPerk(*character); retry++) {
            offset++;
            GenerateCharacter(CandidateSeed(base_seed, i, offset), nullptr, character.get());
        }
        // Too few perks to tell this candidate apart: the offer ends here.
        if (RepeatsEarlierPerk(*character)) break;
        if (stats) stats->AddSeenPerk(character->perk);
        ShowCandidate(*character, i);
        candidates.push_back(std::move(character));
    }
    for (int32_t i = 0; i < kCandidateCount; i++) SetColumnVisible(i, i < GetCandidateCount());
}

const GeneratedCharacter* SkeletonSelect::GetCandidate(int32_t index) const {
    return index >= 0 && index < GetCandidateCount() ? candidates[static_cast<size_t>(index)].get() : nullptr;
}

void SkeletonSelect::SetColumnVisible(int32_t index, bool visible) {
    static const char* const kColumn[] = {"perkimage", "perktitle", "perkdesc", "cname",
                                          "skills",    "perk",      "select",   "thornix"};
    for (const char* part : kColumn) {
        char name[32];
        snprintf(name, sizeof name, "%s_%d", part, static_cast<int>(index));
        if (UIComp* comp = GetComp(name)) comp->SetVisible(visible);
    }
}

void SkeletonSelect::ShowCandidate(const GeneratedCharacter& candidate, int32_t index) {
    char name[32];
    const AffixType* perk = candidate.perk;
    snprintf(name, sizeof name, "perkimage_%d", static_cast<int>(index));
    if (UICompImage* image = GetComp<UICompImage>(name)) image->SetBitmap(perk ? perk->icon : nullptr);
    snprintf(name, sizeof name, "perktitle_%d", static_cast<int>(index));
    SetTextOf(GetComp<UICompTextbox>(name), perk ? LocalizationManager::Localize(perk->name.c_str()).c_str() : "");
    snprintf(name, sizeof name, "perkdesc_%d", static_cast<int>(index));
    SetTextOf(GetComp<UICompTextbox>(name), perk ? FormattedTextAsShown(perk->GetDescription(1, 1).c_str()).c_str() : "");
    // The generated name is data: shown as it stands, never read as a pattern.
    snprintf(name, sizeof name, "cname_%d", static_cast<int>(index));
    SetTextOf(GetComp<UICompTextbox>(name), candidate.name.c_str());
    snprintf(name, sizeof name, "skills_%d", static_cast<int>(index));
    SetTextOf(GetComp<UICompTextbox>(name), SkillLines(candidate).c_str());
    snprintf(name, sizeof name, "perk_%d", static_cast<int>(index));
    if (UIComp* marker = GetComp(name)) {
        char index_text[16];
        snprintf(index_text, sizeof index_text, "%d", static_cast<int>(index));
        marker->user_string = index_text;
    }
}

// ---- Drawing. ----

void SkeletonSelect::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(transition_phase);
    const char* index_text = comp->user_string.c_str();
    int32_t index = -1;
    if (strncmp(comp->name.c_str(), "perk_", 5) == 0 && index_text && index_text[0] && ReadIndex(index_text, &index)) {
        const GeneratedCharacter* candidate = GetCandidate(index);
        if (candidate && candidate->perk) ItemInfoPanel::DrawPerkIconInComponent(candidate->perk, comp, 1);
    }
    ScreenManager::Instance().ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

// ---- Clicks. ----

bool SkeletonSelect::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    if (strcmp(comp_name, "reroll") == 0) {
        // The stored seed stays: entering again brings the first offer back.
        GenerateCandidates(ClockSeed());
        return true;
    }
    if (strncmp(comp_name, "select_", 7) == 0 ||
        (strncmp(comp_name, "thornix_", 8) == 0 && ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_TOUCH))) {
        int32_t index = -1;
        if (ReadIndex(IndexText(comp_name).c_str(), &index)) Select(index);
        return true;
    }
    if (strncmp(comp_name, "gear_", 5) == 0) {
        OpenLoadout(comp_name);
    } else if (strcmp(comp_name, "menu") == 0) {
        ScreenManager::Instance().TransitionToScreen(kMainMenuScreen);
    }
    return false;
}

void SkeletonSelect::Select(int32_t index) {
    const GeneratedCharacter* candidate = GetCandidate(index);
    if (!candidate) return;
    const int32_t seed = candidate->seed;
    if (Profile* profile = Profile::GetCurrent()) profile->RemoveArray(kSeedArray);
    if (GloomkinModuleWorldState* world = GetWorldState()) {
        world->SetCharacterSeed(seed);
        world->SaveWorldState();
    }
    ProfileServicesSaveProfiles();
    ScreenManager::Instance().PopScreen(this, true);
}

void SkeletonSelect::OpenLoadout(const char* component_name) {
    Screen* loadout = Screen::FindScreen(kLoadoutScreen);
    if (!loadout) return;
    ScreenManager& manager = ScreenManager::Instance();
    manager.SendScreenMessage(loadout, "biome", nullptr);
    manager.SendScreenMessage(loadout, "set_player_index", IndexText(component_name).c_str());
    manager.SendScreenMessage(loadout, "modify", "false");
    manager.SendScreenMessage(loadout, "in_game", "false");
    manager.PushScreen(loadout, 0);
}
