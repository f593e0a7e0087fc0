// Damage sounds: the lists read per size and type, the pick that keeps DEFAULT unless a size
// has two or more sounds, and the cell a hit uses.
#include <map>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/damage_sound_settings.h"
#include "tests/framework/actors/combat_fixture.h"

namespace combat_test {

// Sounds by name; "missing" loads nothing. The pointers are only compared, never read.
alignas(8) char sound_slots[16][8];
std::map<std::string, dr_sound_t*>& Sounds() {
    static std::map<std::string, dr_sound_t*> sounds;
    return sounds;
}
dr_sound_t* FakeLoadSound(const char* name) {
    if (std::string(name) == "missing") return nullptr;
    auto found = Sounds().find(name);
    if (found != Sounds().end()) return found->second;
    dr_sound_t* sound = reinterpret_cast<dr_sound_t*>(sound_slots[Sounds().size()]);
    Sounds()[name] = sound;
    return sound;
}

class DamageSoundTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        Sounds().clear();
        services_.engine->Patch(&dr_api_t::audio)->DR_Audio_LoadSound = FakeLoadSound;
        File("damagesounds-settings.xml",
             "<root>"
             "<array id=\"DEFAULT\" IMPACT_TYPE_HP=\"a;b;c\" IMPACT_TYPE_SHIELD=\"s\"></array>"
             "<array id=\"LARGE\" IMPACT_TYPE_HP=\"big\" IMPACT_TYPE_SHIELD=\"s1;missing;s2\"></array>"
             "</root>");
        DamageSoundSettings::Load();
    }
    void TearDown() override {
        DamageSoundSettings::Clear();
        CombatTest::TearDown();
    }
};

TEST_F(DamageSoundTest, ListsAndPicks) {
    EXPECT_EQ(DamageSoundSettings::GetSounds(IMPACT_SIZE_DEFAULT, IMPACT_TYPE_HP).Count(), 3);
    EXPECT_EQ(DamageSoundSettings::GetSounds(IMPACT_SIZE_LARGE, IMPACT_TYPE_SHIELD).Count(), 2);  // "missing" skipped
    EXPECT_EQ(DamageSoundSettings::GetSounds(IMPACT_SIZE_SMASH, IMPACT_TYPE_HP).Count(), 0);
    struct Case {
        int32_t size, type;
        std::vector<std::string> allowed;
    } cases[] = {
        {IMPACT_SIZE_LARGE, IMPACT_TYPE_HP, {"a", "b", "c"}},  // one LARGE sound keeps DEFAULT's
        {IMPACT_SIZE_LARGE, IMPACT_TYPE_SHIELD, {"s1", "s2"}},
        {IMPACT_SIZE_LIQUID, IMPACT_TYPE_SHIELD, {"s"}},
        {IMPACT_SIZE_DEFAULT, IMPACT_TYPE_IMMUNE, {}},
        {7, IMPACT_TYPE_HP, {}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 20; i++) {
            dr_sound_t* sound = DamageSoundSettings::PickSound(c.size, c.type);
            bool ok = sound == nullptr && c.allowed.empty();
            for (const std::string& name : c.allowed) ok = ok || sound == Sounds()[name];
            EXPECT_TRUE(ok) << c.size << " " << c.type;
        }
    }
    EXPECT_EQ(DamageSoundSettings::GetImpactSize("SMASH"), 3);
    EXPECT_EQ(DamageSoundSettings::GetImpactSize("smash"), 0);
    EXPECT_EQ(DamageSoundSettings::GetImpactSize(nullptr), 0);
}

TEST_F(DamageSoundTest, HitCellFollowsVictimAndRecord) {
    SOActor* hard = Spawn(TypeWithKeys("actors/hard.xml",
                                       "<node id=\"actor_hit_sounds\" type=\"STRING\" value=\"IMPACT_TYPE_HP_HARD\"/>"));
    SOActor* odd =
        Spawn(TypeWithKeys("actors/odd.xml", "<node id=\"actor_hit_sounds\" type=\"STRING\" value=\"WOOD\"/>"));
    struct Case {
        SOActor* victim;
        float amount;
        int32_t damage_type, impact_size;
        int32_t size, type;
    } cases[] = {
        {hard, 5, 0, IMPACT_SIZE_SMASH, IMPACT_SIZE_SMASH, IMPACT_TYPE_HP_HARD},
        {odd, 5, 0, 0, 0, IMPACT_TYPE_HP},
        {hard, 0, 0, 0, 0, IMPACT_TYPE_SHIELD},  // no damage: the shield list
        {hard, 5, 2, IMPACT_SIZE_LARGE, IMPACT_SIZE_LIQUID, IMPACT_TYPE_HP_HARD},
        {odd, 5, 4, 0, IMPACT_SIZE_LIQUID, IMPACT_TYPE_HP},
    };
    for (const Case& c : cases) {
        DamageInfo damage;
        damage.amount = c.amount;
        damage.damage_type = c.damage_type;
        damage.impact_size = c.impact_size;
        int32_t size = -1, type = -1;
        GetHitSoundCell(c.victim, damage, &size, &type);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
    }
}

}  // namespace combat_test
