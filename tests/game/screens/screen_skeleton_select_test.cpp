// The character selection on its own UI file with a real world state, perks and name grammar
// of the test: the offer of a stored seed comes back unchanged with three different perks, a
// repeated perk moves a candidate to a later seed, a small perk pool gives a shorter offer,
// the seed is stored once and reroll leaves it, the gear buttons' texts, and what a selection
// and a gear button do, in order.
#include "game/screens/screen_skeleton_select.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/data/profile.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"
#include "game/saves/world_state_data.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_resources.h"

namespace screen_skeleton_select_test {

// A screen under another screen's name that keeps what it is sent and how often it entered.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* screen_name) { SetName(screen_name); }
    void OnEnter() override { messages.push_back("(entered)"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + (value ? value : "(none)"));
    }
    std::vector<std::string> messages;
};

// What a profile save found: whether the offer's seed was still stored, and the character
// seed the world state had saved into the profile.
struct SaveSnapshot {
    bool seed_stored = false;
    std::string saved_character_seed;
};

std::vector<SaveSnapshot>& Saves() {
    static std::vector<SaveSnapshot> saves;
    return saves;
}

void RecordSave() {
    const Profile* profile = Profile::GetCurrent();
    SaveSnapshot snapshot;
    snapshot.seed_stored = profile && profile->GetValue("skele_select", "seed", "v");
    // The world values as the next load would read them.
    WorldStateData saved;
    saved.LoadFromProfile(GloomkinModuleWorldState::kWorldArray, GloomkinModuleWorldState::kWorldNode);
    snapshot.saved_character_seed = std::to_string(saved.character_seed);
    Saves().push_back(snapshot);
}

// One candidate as the screen shows it.
struct Shown {
    int32_t seed;
    std::string perk, name, title, skills;
    bool operator==(const Shown& o) const {
        return seed == o.seed && perk == o.perk && name == o.name && title == o.title && skills == o.skills;
    }
};

class SkeletonSelectTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        Perks({"P_ONE", "P_TWO", "P_THREE", "P_FOUR"});
        Grammar();
        GameUpgrades("<node id=\"HEALTH\" display_name=\"Health\"/><node id=\"LUCK\" display_name=\"Luck\"/>");
        Mappings("<node id=\"INVENTORY_BUTTON_SIGLEPLAYER\" text=\"Gear\"/>"
                 "<node id=\"INVENTORY_BUTTON_MULTIPLAYER\" text=\"" + multiplayer_text_ + "\"/>");
        ui_test::UIServices::Files()["ui/SkeletonSelect.xml"] = ProjectResource("ui/SkeletonSelect.xml");
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/SkeletonSelect.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        Profile::SetCurrent(&profile_);
        world_.emplace();
        (*world_)->upgrades.Load();
        saved_save_profiles_ = GetProfileServices().save_profiles;
        GetProfileServices().save_profiles = RecordSave;
        Saves().clear();
        loadout_ = std::make_unique<RecordingScreen>("Loadout");
        screen_ = std::make_unique<SkeletonSelect>();
        ASSERT_TRUE(Screen::Preload(loadout_.get()));
        ASSERT_TRUE(Screen::Preload(screen_.get()));
    }

    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.screen_stack.Clear();
        manager.DeletePendingComponents();
        screen_.reset();
        loadout_.reset();
        ProgramInfo::SetControlInterfacesForTesting(0);
        GetProfileServices().save_profiles = saved_save_profiles_;
        Saves().clear();
        world_.reset();
        Profile::SetCurrent(nullptr);
        ForgetSeenPerks();
        ItemsTest::TearDown();
    }

    // GLOBAL perks of the ids, each named "<id> name", and a trinket no character gets.
    void Perks(const std::vector<std::string>& ids) {
        ForgetSeenPerks();
        ItemDatabase::Instance().Free();
        std::vector<std::pair<std::string, std::string>> types;
        for (const std::string& id : ids) {
            types.push_back({id, "slot=\"GLOBAL\" name=\"" + id + " name\" description=\"Does " + id + "\""});
        }
        types.push_back({"T_CHARM", "slot=\"TRINKET\""});
        AffixFile(types);
    }

    // The game's statistics hold the offered perks as seen; the types go with the test.
    static void ForgetSeenPerks() {
        if (GloomkinModuleStats* stats = GloomkinGame::Instance().stats) stats->ForgetTypes();
    }

    // Names "<first> Bones"; one of the first names carries a printf pattern.
    void Grammar() {
        File(kCharacterNamesFile,
             std::string("<root><array id=\"") + kCharacterNamesRoot +
                 "\"><node id=\"n\" name=\"{first} Bones\"/></array><array id=\"first\">"
                 "<node id=\"aldo\" skill_names=\"HEALTH,LUCK\" skill_values=\"2,1\"/>"
                 "<node id=\"brisa\" skill_names=\"LUCK\" skill_values=\"3\"/>"
                 "<node id=\"corwin\"/><node id=\"%s%n\"/><node id=\"dunya\"/></array></root>");
    }

    void StoreSeed(const char* text) { profile_.SetValue("skele_select", "seed", "v", text); }
    std::string StoredSeed() const {
        const char* text = profile_.GetValue("skele_select", "seed", "v");
        return text ? text : "(none)";
    }

    // Every screen leaves at once, then the screen enters alone.
    void Enter() {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.UpdateScreens(0.0f);
        manager.screen_stack.Clear();
        manager.PushScreen(screen_.get());
    }

    std::string Text(const std::string& name) const {
        UIComp* comp = screen_->GetComp(name.c_str());
        if (!comp) return "(missing)";
        if (comp->type == UICompButton::kType) return static_cast<UICompButton*>(comp)->text.c_str();
        return static_cast<UICompTextbox*>(comp)->text.c_str();
    }

    bool Visible(const std::string& name) const {
        UIComp* comp = screen_->GetComp(name.c_str());
        EXPECT_NE(comp, nullptr) << name;
        return comp && comp->visible;
    }

    std::vector<Shown> Offer() const {
        std::vector<Shown> offer;
        for (int32_t i = 0; i < screen_->GetCandidateCount(); i++) {
            const GeneratedCharacter* c = screen_->GetCandidate(i);
            const std::string n = std::to_string(i);
            offer.push_back({c->seed, c->perk ? c->perk->id : "(none)", Text("cname_" + n), Text("perktitle_" + n),
                             Text("skills_" + n)});
        }
        return offer;
    }

    bool Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        if (comp) return screen_->OnClick(comp);
        UIComp stand_alone;
        stand_alone.name = name;
        stand_alone.UpdateNameHash();
        return screen_->OnClick(&stand_alone);
    }

    // The first base seed from start whose candidate 1 perk at offset 3 repeats candidate 0's.
    static int32_t SeedWithRepeatedPerk(int32_t start) {
        for (int32_t b = start; b < start + 1000; b++) {
            GeneratedCharacter first, second;
            GenerateCharacter(b + 3, nullptr, &first);
            GenerateCharacter(b + 4, nullptr, &second);
            if (first.perk == second.perk) return b;
        }
        return -1;
    }

    std::string multiplayer_text_ = "P%d gear";
    DMDatabase database_;
    Profile profile_{&database_};
    std::optional<ScopedWorldState> world_;
    void (*saved_save_profiles_)() = nullptr;
    std::unique_ptr<RecordingScreen> loadout_;
    std::unique_ptr<SkeletonSelect> screen_;
};

TEST_F(SkeletonSelectTest, AStoredSeedGivesTheSameOfferOfThreeDifferentPerksOnEveryEntry) {
    for (const char* seed : {"12345", "0", "2147483646"}) {
        SCOPED_TRACE(seed);
        StoreSeed(seed);
        Enter();
        const std::vector<Shown> first = Offer();
        ASSERT_EQ(first.size(), 3u);
        EXPECT_EQ(first[0].seed, static_cast<int32_t>((std::stoll(seed) + 3) & 0x7fffffff));
        const std::set<std::string> perks = {first[0].perk, first[1].perk, first[2].perk};
        EXPECT_EQ(perks.size(), 3u);
        for (const Shown& shown : first) {
            EXPECT_EQ(shown.title, shown.perk + " name");
            EXPECT_FALSE(shown.name.empty());
            EXPECT_GE(shown.seed, 0) << "a negative seed would be no character";
        }
        if (GloomkinModuleStats* stats = GloomkinGame::Instance().stats) {
            for (int32_t i = 0; i < screen_->GetCandidateCount(); i++) {
                EXPECT_TRUE(stats->IsPerkSeen(screen_->GetCandidate(i)->perk)) << i;
            }
        }
        Enter();
        EXPECT_EQ(Offer(), first);
        EXPECT_EQ(StoredSeed(), seed);
    }
}

TEST_F(SkeletonSelectTest, CandidatesShowNamesAsTheyStandAndSkillsAsLines) {
    const std::map<std::string, std::string> skills_of_name = {{"Aldo Bones", "Health +2\nLuck +1\n"},
                                                               {"Brisa Bones", "Luck +3\n"},
                                                               {"Corwin Bones", ""},
                                                               {"%s%n Bones", ""},
                                                               {"Dunya Bones", ""}};
    std::set<std::string> names;
    for (int32_t base = 0; base < 40; base++) {
        StoreSeed(std::to_string(base).c_str());
        Enter();
        for (const Shown& shown : Offer()) {
            ASSERT_EQ(skills_of_name.count(shown.name), 1u) << shown.name;
            EXPECT_EQ(shown.skills, skills_of_name.at(shown.name)) << shown.name;
            names.insert(shown.name);
        }
    }
    EXPECT_EQ(names.count("%s%n Bones"), 1u) << "the name holding a pattern was offered and shown as it is";
    EXPECT_GT(names.size(), 3u);
}

TEST_F(SkeletonSelectTest, ARepeatedPerkMovesTheCandidateToALaterSeed) {
    const int32_t base = SeedWithRepeatedPerk(100);
    ASSERT_GE(base, 0);
    StoreSeed(std::to_string(base).c_str());
    Enter();
    const std::vector<Shown> offer = Offer();
    ASSERT_EQ(offer.size(), 3u);
    EXPECT_EQ(offer[0].seed, base + 3);
    EXPECT_GE(offer[1].seed, base + 5);
    EXPECT_NE(offer[1].perk, offer[0].perk);
}

TEST_F(SkeletonSelectTest, APoolOfFewerThanThreePerksGivesAShorterOffer) {
    const struct {
        std::vector<std::string> perks;
        int32_t candidates;
    } cases[] = {{{"P_ONE"}, 1}, {{"P_ONE", "P_TWO"}, 2}, {{"P_ONE", "P_TWO", "P_THREE"}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perks.size());
        Perks(c.perks);
        StoreSeed("77");
        Enter();
        EXPECT_EQ(screen_->GetCandidateCount(), c.candidates);
        std::set<std::string> perks;
        for (const Shown& shown : Offer()) perks.insert(shown.perk);
        EXPECT_EQ(static_cast<int32_t>(perks.size()), c.candidates);
        for (int32_t i = 0; i < SkeletonSelect::kCandidateCount; i++) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(Visible("select_" + n), i < c.candidates) << i;
            EXPECT_EQ(Visible("cname_" + n), i < c.candidates) << i;
        }
    }
}

TEST_F(SkeletonSelectTest, TheClockSeedIsStoredOnceAndRerollLeavesIt) {
    Enter();
    const std::string stored = StoredSeed();
    ASSERT_NE(stored, "(none)");
    EXPECT_EQ(stored.find_first_not_of("0123456789"), std::string::npos) << stored;
    const std::vector<Shown> first = Offer();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].seed, std::stoll(stored) + 3);

    // A stored seed far from the clock, so the reroll's offer comes from other seeds.
    StoreSeed("1000000000");
    Enter();
    const std::vector<Shown> kept = Offer();
    EXPECT_TRUE(Click("reroll"));
    EXPECT_NE(Offer()[0].seed, 1000000003);
    EXPECT_EQ(StoredSeed(), "1000000000");
    Enter();
    EXPECT_EQ(Offer(), kept);
    EXPECT_TRUE(Saves().empty()) << "nothing is saved before a choice";
}

TEST_F(SkeletonSelectTest, GearButtonsFollowThePlayerCount) {
    const struct {
        const char* players;  // the "num_players" value; null: none
        std::vector<std::string> texts;  // of the shown buttons; the rest hidden
    } cases[] = {
        {"1", {"Gear"}},
        {nullptr, {"Gear"}},
        {"3", {"P1 gear", "P2 gear", "P3 gear"}},
        {"4", {"P1 gear", "P2 gear", "P3 gear", "P4 gear"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.players ? c.players : "(none)");
        ScreenManager::Instance().SendScreenMessage(screen_.get(), "num_players", c.players);
        Enter();
        for (size_t i = 0; i < 4; i++) {
            const std::string name = "gear_" + std::to_string(i);
            EXPECT_EQ(Visible(name), i < c.texts.size()) << name;
            if (i < c.texts.size()) {
                EXPECT_EQ(Text(name), c.texts[i]);
            }
        }
    }
}

class SkeletonSelectPatternTest : public SkeletonSelectTest {
protected:
    void SetUp() override {
        multiplayer_text_ = "P%s gear%n";
        SkeletonSelectTest::SetUp();
    }
};

TEST_F(SkeletonSelectPatternTest, AMultiplayerTextThatDoesNotTakeANumberIsShownUnformatted) {
    ScreenManager::Instance().SendScreenMessage(screen_.get(), "num_players", "2");
    Enter();
    EXPECT_EQ(Text("gear_0"), "P%s gear%n");
    EXPECT_EQ(Text("gear_1"), "P%s gear%n");
}

TEST_F(SkeletonSelectTest, ASelectionAdoptsTheCandidateSavesAndLeavesInOrder) {
    const struct {
        const char* name;
        uint32_t interfaces;  // offered control interfaces (bit per kind); 0: the default
        int32_t candidate;    // -1: nothing happens
        bool handled;
    } cases[] = {
        {"select_2", 0, 2, true},
        {"select_", 0, 0, true},
        {"select_1_extra", 0, 1, true},
        {"select_3", 0, -1, true},
        {"select_x", 0, -1, true},
        {"thornix_1", 1u << PROGRAM_INTERFACE_TOUCH, 1, true},
        {"thornix_1", 0, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.interfaces ? " touch" : ""));
        ProgramInfo::SetControlInterfacesForTesting(c.interfaces);
        (*world_)->SetCharacterSeed(-1);
        Saves().clear();
        StoreSeed("500");
        Enter();
        const std::vector<Shown> offer = Offer();
        ASSERT_EQ(offer.size(), 3u);
        EXPECT_EQ(Click(c.name), c.handled);
        if (c.candidate < 0) {
            EXPECT_EQ(StoredSeed(), "500");
            EXPECT_EQ((*world_)->GetCharacterSeed(), -1);
            EXPECT_TRUE(Saves().empty());
            EXPECT_FALSE(screen_->leaving);
            continue;
        }
        const int32_t seed = offer[static_cast<size_t>(c.candidate)].seed;
        EXPECT_EQ(StoredSeed(), "(none)");
        EXPECT_EQ((*world_)->GetCharacterSeed(), seed);
        ASSERT_EQ(Saves().size(), 1u);
        // By the profile save the seed was gone and the world state saved with the character.
        EXPECT_FALSE(Saves()[0].seed_stored);
        EXPECT_EQ(Saves()[0].saved_character_seed, std::to_string(seed));
        EXPECT_TRUE(screen_->leaving);
    }
}

TEST_F(SkeletonSelectTest, AGearButtonOpensThatPlayersLoadoutAndLeavesTheOffer) {
    StoreSeed("900");
    Enter();
    const std::vector<Shown> offer = Offer();
    EXPECT_FALSE(Click("gear_3"));
    EXPECT_EQ(loadout_->messages, (std::vector<std::string>{"biome=", "set_player_index=3", "modify=false",
                                                            "in_game=false", "(entered)"}));
    const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
    ASSERT_GT(stack.Count(), 0);
    EXPECT_EQ(stack[stack.Count() - 1], loadout_.get());
    EXPECT_EQ(Offer(), offer);
    EXPECT_EQ(StoredSeed(), "900");
    EXPECT_TRUE(Saves().empty());
}

}  // namespace screen_skeleton_select_test
