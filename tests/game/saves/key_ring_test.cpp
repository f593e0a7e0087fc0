// The key ring: key types read from the key actor types, keys of one id counted and used up,
// persistent keys that survive deaths, won quests and the hub, the ring's saved form in the
// profile, and the icons the HUD draws.
#include "game/saves/key_ring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

dr_bitmap_t* GetCountedBitmap(const char* name) { return actor_test::FakeLoadBitmap(name, 4); }
void IncreaseReferences(dr_bitmap_t* bitmap, const int* amount) { bitmap->references += *amount; }

class KeyRingTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        services_.graphics->DR_Graphics_GetBitmap = GetCountedBitmap;
        services_.graphics->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseReferences;
        for (const char* name : {"ui/gfx/red.png", "ui/gfx/red-2.png", "ui/gfx/bone.png"}) Known(name);
        Profile::SetCurrent(&profile_);
    }
    void TearDown() override {
        Profile::SetCurrent(nullptr);
        for (const std::string& name : project_files_) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        }
        LevelGenTest::TearDown();
    }

    // A bitmap the graphics service knows by that name.
    static void Known(const char* name) {
        auto& bitmaps = actor_test::Bitmaps().bitmaps;
        bitmaps[name].width = 16;
        bitmaps[name].name = const_cast<char*>(bitmaps.find(name)->first.c_str());
    }

    // A key actor type file in "actors/keys" with these custom key value nodes.
    void KeyType(const std::string& file, const std::string& nodes) {
        File(std::string(KeyRing::kFolder) + "/" + file,
             TypeFile("", "", "<array id=\"CUSTOM_KEY_VALUES\">" + nodes + "</array>"));
    }
    static std::string Node(const char* id, const char* type, const char* value) {
        return std::string("<node id=\"") + id + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
    }

    // The names of the icons, in order.
    static std::vector<std::string> IconNames(const Array<dr_bitmap_t*>& icons) {
        std::vector<std::string> names;
        for (const dr_bitmap_t* icon : icons) names.push_back(icon && icon->name ? icon->name : "?");
        return names;
    }
    static int References(const char* name) { return actor_test::Bitmaps().bitmaps[name].references; }

    // A ring whose "bone" keys are persistent and "red" keys are not, holding one of each.
    static void Fill(KeyRing* ring) {
        ring->persistent_ids.Add(String("bone"));
        ring->AddKey("red");
        ring->AddKey("bone");
    }

    DMDatabase database_;
    Profile profile_{&database_};
    std::vector<std::string> project_files_;
};

TEST_F(KeyRingTest, KeyTypesGiveIdsIconsAndPersistence) {
    KeyType("a-red.xml", Node("key_id", "STRING", "red") + Node("bm_icon", "BITMAP", "ui/gfx/red.png"));
    KeyType("b-bone.xml", Node("key_id", "STRING", "bone") + Node("bm_icon", "BITMAP", "ui/gfx/bone.png") +
                              Node("persistent", "BOOLEAN", "true"));
    KeyType("c-plain.xml", Node("seek_player_range", "FLOAT", "120"));
    KeyType("d-red.xml", Node("key_id", "STRING", "red") + Node("bm_icon", "BITMAP", "ui/gfx/red-2.png"));
    KeyRing ring;
    ring.LoadKeyTypes();
    EXPECT_TRUE(ring.IsPersistentKeyId("bone"));
    EXPECT_FALSE(ring.IsPersistentKeyId("red"));
    EXPECT_FALSE(ring.IsPersistentKeyId("NONE"));
    for (int i = 0; i < 3; i++) ring.AddKey("red");
    for (int i = 0; i < 2; i++) ring.AddKey("NONE");  // the type without key_id, and without icon
    ring.AddKey("bone");
    // The later red type's icon wins; one icon per held key, in the order the ids were picked up.
    const std::string red = "ui/gfx/red-2.png";
    EXPECT_EQ(IconNames(ring.GetKeyIcons()), (std::vector<std::string>{red, red, red, "ui/gfx/bone.png"}));
    // The ring holds an icon of its own beside its type's, and gives back what it took.
    EXPECT_EQ(References("ui/gfx/red.png"), 1);
    EXPECT_EQ(References("ui/gfx/red-2.png"), 2);
    ring.FreeKeyTypes();
    EXPECT_EQ(References("ui/gfx/red-2.png"), 1);
    EXPECT_EQ(References("ui/gfx/bone.png"), 1);
    EXPECT_TRUE(ring.GetKeyIcons().Count() == 0);
}

TEST_F(KeyRingTest, KeysOfOneIdAreUsedOneByOneAndPersistentOnesNever) {
    KeyRing ring;
    ring.persistent_ids.Add(String("bone"));
    const struct {
        const char* step;  // "add" or "use"
        const char* id;
        bool held;
        int32_t count;
    } steps[] = {
        {"use", "red", false, 0},  // never picked up: nothing changes
        {"add", "red", true, 1},   {"add", "red", true, 2},  {"use", "red", true, 1},
        {"use", "red", false, 0},  {"use", "red", false, 0}, {"add", "bone", true, 1},
        {"use", "bone", true, 1},  {"use", "bone", true, 1}, {"add", "bone", true, 2},
    };
    for (const auto& s : steps) {
        if (std::string(s.step) == "add") ring.AddKey(s.id);
        else ring.UseKey(s.id);
        EXPECT_EQ(ring.HasKey(s.id), s.held) << s.step << " " << s.id;
        EXPECT_EQ(ring.GetKeyCount(s.id), s.count) << s.step << " " << s.id;
    }
    // A used-up key stays in the ring with 0 until the non-persistent keys go.
    EXPECT_NE(ring.held.FindKeyValueInteger("red"), nullptr);
    ring.RemoveNonPersistentKeys();
    EXPECT_EQ(ring.held.FindKeyValueInteger("red"), nullptr);
    EXPECT_EQ(ring.GetKeyCount("bone"), 2);
    ring.Clear();
    EXPECT_FALSE(ring.HasKey("bone"));
}

TEST_F(KeyRingTest, PersistentKeysSurviveDeathsWonQuestsAndTheHub) {
    // What the game core does with the ring at each point: the ring saved (and what the profile
    // then holds), and the ring of the next stage loaded from it.
    using Step = std::function<void(KeyRing*)>;
    const Step save = [](KeyRing* ring) { ring->SaveToProfile(KeyRing::kArray, KeyRing::kNode); };
    const Step lose_then_save = [](KeyRing* ring) {
        ring->RemoveNonPersistentKeys();
        ring->SaveToProfile(KeyRing::kArray, KeyRing::kNode);
    };
    const Step load = [](KeyRing* ring) { ring->LoadFromProfile(KeyRing::kArray, KeyRing::kNode); };
    const Step load_hub = [](KeyRing* ring) {
        ring->LoadFromProfile(KeyRing::kArray, KeyRing::kNode);
        ring->RemoveNonPersistentKeys();
    };
    const struct {
        const char* point;
        Step leave;
        Step enter;
        bool red_saved;
        bool red_held;
    } cases[] = {
        {"level exit", save, load, true, true},
        {"death", lose_then_save, load, false, false},
        {"won quest", lose_then_save, load, false, false},
        {"exit into the hub", save, load_hub, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        profile_.RemoveArray(KeyRing::kArray);
        KeyRing before;
        Fill(&before);
        c.leave(&before);
        EXPECT_EQ(profile_.GetValue(KeyRing::kArray, KeyRing::kNode, "key.INTEGER.red") != nullptr, c.red_saved);
        KeyRing after;
        after.persistent_ids.Add(String("bone"));
        c.enter(&after);
        EXPECT_TRUE(after.HasKey("bone"));
        EXPECT_EQ(after.HasKey("red"), c.red_held);
        // Loaded keys are persistent by their key type, whatever the profile marked.
        const KeyValueInteger* red = after.held.FindKeyValueInteger("red");
        if (red) {
            EXPECT_FALSE(red->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
        }
        ASSERT_NE(after.held.FindKeyValueInteger("bone"), nullptr);
        EXPECT_TRUE(after.held.FindKeyValueInteger("bone")->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
        // A ring that lived through a level exit loses its other keys at the next death.
        after.RemoveNonPersistentKeys();
        EXPECT_FALSE(after.HasKey("red"));
    }
}

TEST_F(KeyRingTest, ALoadAddsSavedCountsToTheHeldKeysAndTakesNoOtherValues) {
    KeyType("a-gold.xml", Node("key_id", "STRING", "gold") + Node("bm_icon", "BITMAP", "ui/gfx/red.png"));
    KeyRing ring;
    ring.LoadKeyTypes();
    ring.AddKey("silver");
    // No saved ring: the held keys stay.
    ring.LoadFromProfile(KeyRing::kArray, KeyRing::kNode);
    EXPECT_TRUE(ring.HasKey("silver"));
    profile_.SetValue(KeyRing::kArray, KeyRing::kNode, "key.STRING.red", "3");
    profile_.SetValue(KeyRing::kArray, KeyRing::kNode, "key.INTEGER.gold", "100000");
    ring.LoadFromProfile(KeyRing::kArray, KeyRing::kNode);
    EXPECT_TRUE(ring.HasKey("silver"));
    EXPECT_FALSE(ring.HasKey("red"));
    EXPECT_EQ(ring.held.FindKeyValue("red"), nullptr);
    EXPECT_EQ(ring.GetKeyCount("gold"), 100000);
    // A saved count can be anything; the HUD gets a bounded row of icons.
    EXPECT_EQ(ring.GetKeyIcons().Count(), 99);
    ring.AddKey("red");
    EXPECT_EQ(ring.GetKeyCount("red"), 1);
    ring.FreeKeyTypes();
}

TEST_F(KeyRingTest, TheProjectsKeysAreRedAndAPersistentSkeletonKeyWithIcons) {
    for (const char* name : {"actors/keys/key-red.xml", "actors/keys/key-skeleton.xml"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        ASSERT_FALSE(ui_test::UIServices::Files()[name].empty()) << name;
        project_files_.push_back(name);
    }
    for (const char* icon : {"ui/gfx/key-red.png", "ui/gfx/key-skeleton.png"}) {
        EXPECT_FALSE(ProjectResource(icon).empty()) << icon;
        Known(icon);
    }
    KeyRing ring;
    ring.LoadKeyTypes();
    EXPECT_TRUE(ring.IsPersistentKeyId("skeleton"));
    EXPECT_FALSE(ring.IsPersistentKeyId("red"));
    ring.AddKey("red");
    ring.AddKey("skeleton");
    EXPECT_EQ(IconNames(ring.GetKeyIcons()),
              (std::vector<std::string>{"ui/gfx/key-red.png", "ui/gfx/key-skeleton.png"}));
    ring.FreeKeyTypes();
}

}  // namespace
