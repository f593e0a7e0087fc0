// The character selection "SkeletonSelect": three generated skeletons side by side, each with a
// name, a perk and skill bonuses, all derived from one seed the current profile keeps until a
// character is chosen, so leaving and entering again shows the same offer. Choosing one makes
// the world state adopt it; the gear buttons open each player's loadout.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "framework/screens/screen.h"
#include "game/saves/character_generator.h"

class UIComp;

class SkeletonSelect : public Screen {
public:
    static constexpr const char* kScreenName = "SkeletonSelect";
    // Where the offer's seed is kept (decimal text) while no character is chosen.
    static constexpr const char* kSeedArray = "skele_select";
    static constexpr const char* kSeedNode = "seed";
    static constexpr const char* kSeedKey = "v";
    static constexpr int32_t kCandidateCount = 3;
    static constexpr int32_t kMaxPlayers = 4;
    // Further seeds tried for a candidate whose perk repeats an earlier one before the offer
    // ends with fewer candidates (a perk pool of fewer than three perks never yields three).
    static constexpr int32_t kMaxPerkRetries = 64;

    // Named "SkeletonSelect"; its UI is "ui/SkeletonSelect.xml".
    SkeletonSelect();
    ~SkeletonSelect() override;

    // ---- Screen operations. ----
    bool OnLoad() override;
    void OnDraw() override;
    // The framed perk icon of the candidate a "perk_" marker's user string names.
    void OnDrawComp(UIComp* comp) override;
    // The gear buttons for the players taking part, then the offer of the stored seed (a new
    // seed from the clock is stored first when the profile holds none).
    void OnEnter() override;
    // "reroll", "select_<n>" (and "thornix_<n>" on touch devices), "gear_<n>", "menu"; true
    // when it acted on "reroll" or a selection.
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "num_players" (decimal; missing counts as 1).
    void OnScreenMessage(const char* key, const char* value) override;

    // ---- The offer. ----
    // Up to three candidates from seeds base + index + 3 onwards, each with a perk no earlier
    // candidate has; shown and recorded in display order. Candidates whose perk cannot be made
    // different end the offer early, and their columns are hidden.
    void GenerateCandidates(int32_t base_seed);
    void ShowCandidate(const GeneratedCharacter& candidate, int32_t index);
    // The candidate at the display index; null outside the offer.
    const GeneratedCharacter* GetCandidate(int32_t index) const;
    int32_t GetCandidateCount() const { return static_cast<int32_t>(candidates.size()); }

    std::vector<std::unique_ptr<GeneratedCharacter>> candidates;
    int32_t player_count = 1;

private:
    void ShowGearButtons();
    // Hides (or shows again) every component of the candidate column.
    void SetColumnVisible(int32_t index, bool visible);
    bool RepeatsEarlierPerk(const GeneratedCharacter& character) const;
    void Select(int32_t index);
    void OpenLoadout(const char* component_name);
};
