// Physics materials from in-memory databases on a headless stage: the load messages, reaction
// lookup, reloads that keep every material where it was, footsteps, decals, and a real Bullet
// contact heard through OpenAL's loopback device.
#include "framework/physics/physics_materials.h"

#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_footsteps.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "platform/linux/sound_openal.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"
#include "tests/engine/audio_input_services/audio/audio_fixture.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace physics_test {
namespace {

using test_support::MessageKind;

std::string Wrap(const std::string& arrays) { return "<?xml version=\"1.0\"?>\n<root>" + arrays + "</root>"; }

class PhysicsMaterialsTest : public PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        ParticleEffectManager::Init();
        dust_ = ParticleEffectManager::CreateEffect("effects/dust.xml");
        // Bitmap particles need a bitmap.
        (*dust_->GetList(PARTICLE_DETAIL_DEFAULT))[0]->bitmaps->bitmaps.Add(&dot_);
        CobaltfernFramework::Instance().setting_handles[SETTING_play_sounds] = &play_sounds_;
        CobaltfernFramework::Instance().setting_handles[SETTING_leave_actor_decals] = &leave_decals_;
        play_sounds_.value = true;
        leave_decals_.value = true;
    }
    void TearDown() override {
        CobaltfernFramework::Instance().setting_handles[SETTING_play_sounds] = nullptr;
        CobaltfernFramework::Instance().setting_handles[SETTING_leave_actor_decals] = nullptr;
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        PhysicsMaterial::FreeAll();
        PhysicsStageTest::TearDown();
        DecalType::FreeAll();
        GroundTileType::DeleteAll();
        ParticleEffectManager::Clear();
    }

    static void Load(const std::string& arrays) {
        DMDatabase database;
        database.SetFileName(PhysicsMaterial::kDatabaseName);
        const std::string text = Wrap(arrays);
        ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size()));
        PhysicsMaterial::LoadFromDatabase(&database);
    }
    static PhysicsMaterial* Material(const char* name) { return PhysicsMaterial::GetPhysicsMaterial(name); }
    int Particles() const { return stage_.particle_system->GetParticleCount(); }
    static int DecalsOn(const SOActor* actor) {
        int count = 0;
        for (const StageObject* child : actor->children) count += child->type == SO_TYPE_DECAL ? 1 : 0;
        return count;
    }

    ParticleEffect* dust_ = nullptr;
    dr_bitmap_t dot_{};
    KeyValueBoolean play_sounds_{"play_sounds"};
    KeyValueBoolean leave_decals_{"leave_actor_decals"};
};

TEST_F(PhysicsMaterialsTest, BadArraysAndReactionsAreReportedAndLeftOut) {
    const struct {
        const char* arrays;
        const char* popup;
        int stone_reactions;
    } cases[] = {
        {"<array friction=\"1\"></array><array id=\"STONE\"><node id=\"*\"/></array>",
         "Array #0 is missing id in physics-materials.xml.", 1},
        {"<array id=\"STONE\"><node id=\"GLASS\"/><node id=\"*\"/></array>",
         "Unknown material id 'GLASS' reaction in material 'STONE'. Not loading.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrays);
        PhysicsMaterial::FreeAll();
        test_support::ClearMessages();
        Load(c.arrays);
        EXPECT_EQ(test_support::Texts(MessageKind::kPopup, 1), std::vector<std::string>{c.popup});
        EXPECT_EQ(PhysicsMaterial::GetCount(), 1);
        ASSERT_NE(Material("STONE"), nullptr);
        EXPECT_EQ(Material("STONE")->reactions.Count(), c.stone_reactions);
    }
}

TEST_F(PhysicsMaterialsTest, TheFirstReactionThatMatchesAndIsFastEnoughIsTheOne) {
    // A reaction may name a material that comes later in the file.
    Load("<array id=\"STONE\" friction=\"0.9\" tags=\"HARD,GREY\">"
         "<node id=\"WOOD\" velocity_threshold=\"100\" hit_effect=\"effects/dust.xml\"/>"
         "<node id=\"*\" velocity_threshold=\"20\"/>"
         "<node id=\"WOOD\" velocity_threshold=\"0\"/></array>"
         "<array id=\"WOOD\"></array>");
    PhysicsMaterial* stone = Material("STONE");
    PhysicsMaterial* wood = Material("WOOD");
    ASSERT_TRUE(stone && wood);
    EXPECT_FLOAT_EQ(stone->friction, 0.9f);
    EXPECT_FLOAT_EQ(stone->restitution_coefficient, 0.5f);
    EXPECT_FLOAT_EQ(stone->dampening_factor, 0.0f);
    EXPECT_TRUE(stone->tags.ContainsTag("HARD") && stone->tags.ContainsTag("GREY"));
    EXPECT_EQ(stone->reactions[0]->hit_effect, dust_);
    EXPECT_EQ(stone->reactions[1]->other_material, nullptr);
    const struct {
        const PhysicsMaterial* other;
        float speed;
        int reaction;  // -1: none
    } cases[] = {
        {wood, 150.0f, 0},   {wood, 50.0f, 1},  {wood, 10.0f, 2},
        {nullptr, 20.0f, 1}, {stone, 25.0f, 1}, {stone, 19.0f, -1},
    };
    for (const auto& c : cases) {
        const PhysicsMaterialReaction* found = stone->FindReaction(c.other, c.speed);
        EXPECT_EQ(found, c.reaction < 0 ? nullptr : stone->reactions[c.reaction]) << c.speed;
    }
}

TEST_F(PhysicsMaterialsTest, ReloadsKeepEveryMaterialAndFillEachFromItsOwnArray) {
    Load("<array id=\"A\" friction=\"0.1\"></array><array id=\"B\" friction=\"0.2\"></array>"
         "<array id=\"C\" friction=\"0.3\"></array>");
    PhysicsMaterial* a = Material("A");
    PhysicsMaterial* b = Material("B");
    PhysicsMaterial* c = Material("C");
    ActorType* type = BoxType("crate.xml", 10, "<node id=\"physics_material\" value=\"C\"/>");
    EXPECT_EQ(type->attributes.physics_material, c);
    // B removed, C before A, an array without id in between and a new id D.
    test_support::ClearMessages();
    Load("<array id=\"C\" friction=\"0.9\"><node id=\"A\"/></array><array></array>"
         "<array id=\"A\" friction=\"0.7\"></array>"
         "<array id=\"D\" friction=\"0.4\"></array>");
    EXPECT_EQ(Material("A"), a);
    EXPECT_EQ(Material("B"), b);
    EXPECT_EQ(Material("C"), c);
    EXPECT_FLOAT_EQ(a->friction, 0.7f);
    EXPECT_FLOAT_EQ(b->friction, 0.2f);
    EXPECT_FLOAT_EQ(c->friction, 0.9f);
    ASSERT_EQ(c->reactions.Count(), 1);
    EXPECT_EQ(c->reactions[0]->other_material, a);
    ASSERT_EQ(PhysicsMaterial::GetCount(), 4);
    EXPECT_STREQ(PhysicsMaterial::GetAt(3)->name.c_str(), "D");
    EXPECT_FLOAT_EQ(Material("D")->friction, 0.4f);
    EXPECT_EQ(type->attributes.physics_material, c);
}

TEST_F(PhysicsMaterialsTest, TheFileIsReadAgainOnlyWhenItChanged) {
    actor_test::DeveloperMode() = true;  // file stamps are compared in developer mode
    const auto put = [](const char* friction, int32_t stamp) {
        test_support::MemoryFileTable& table = test_support::MemoryFiles();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.files[PhysicsMaterial::kDatabaseName] =
            Wrap(std::string("<array id=\"STONE\" friction=\"") + friction + "\"></array>");
        table.stamps[PhysicsMaterial::kDatabaseName] = stamp;
    };
    DataManager::GetProgramInstance().UnloadDatabaseByName(PhysicsMaterial::kDatabaseName);
    put("0.1", 1);
    PhysicsMaterial::LoadAll();
    PhysicsMaterial* stone = Material("STONE");
    ASSERT_NE(stone, nullptr);
    put("0.2", 1);
    PhysicsMaterial::ReloadIfModified();
    EXPECT_FLOAT_EQ(stone->friction, 0.1f);
    put("0.3", 2);
    PhysicsMaterial::ReloadIfModified();
    EXPECT_EQ(Material("STONE"), stone);
    EXPECT_FLOAT_EQ(stone->friction, 0.3f);
    DataManager::GetProgramInstance().UnloadDatabaseByName(PhysicsMaterial::kDatabaseName);
}

TEST_F(PhysicsMaterialsTest, FootstepsPlayOnlyWithTheDefaultFootMaterial) {
    GroundTileType* rock = GroundTileType::Create("rock");
    for (bool with_foot : {false, true}) {
        SCOPED_TRACE(with_foot);
        PhysicsMaterial::FreeAll();
        Load(std::string(with_foot ? "<array id=\"FOOT_DEFAULT\"></array>" : "") +
             "<array id=\"STONE\"><node id=\"*\" velocity_threshold=\"10\" hit_effect=\"effects/dust.xml\"/></array>");
        EXPECT_EQ(PhysicsMaterial::GetDefaultFootMaterial(), with_foot ? Material("FOOT_DEFAULT") : nullptr);
        rock->physics_material = Material("STONE");
        SOActor* walker = At(BoxType("walker.xml", 10), kMover, 100, 100);
        ASSERT_NE(stage_.GetCellAtPosition(100, 100), nullptr);
        stage_.GetCellAtPosition(100, 100)->tile_type = rock;
        stage_.particle_system->Clear();
        // The ground tile under the step, then the actor stood on instead.
        PlayActorFootstep(&stage_, walker, vec3_t{100, 100, 0}, 0.0f, 0.5f);
        const int on_ground = Particles();
        EXPECT_EQ(on_ground > 0, with_foot);
        walker->standing_on_material = Material("FOOT_DEFAULT");  // reacts to nothing
        PlayActorFootstep(&stage_, walker, vec3_t{100, 100, 0}, 0.0f, 0.5f);
        EXPECT_EQ(Particles(), on_ground);
        stage_.GetCellAtPosition(100, 100)->tile_type = nullptr;
        stage_.DeleteStageObject(walker);
    }
}

TEST_F(PhysicsMaterialsTest, ContactsLeaveDecalsOnlyOnStaticActors) {
    DecalType::Create("scorch");
    Load("<array id=\"STONE\"><node id=\"*\" velocity_threshold=\"10\" decal_0=\"scorch\" decal_1=\"missing\"/>"
         "</array>");
    ASSERT_EQ(Material("STONE")->reactions[0]->decals.Count(), 1);
    ActorType* box = BoxType("block.xml", 20);
    const struct {
        uint32_t flags;
        float speed;
        int decals;
    } cases[] = {{kWall, 100.0f, 1}, {kMover, 100.0f, 0}, {kWall, 5.0f, 0}};
    for (const auto& c : cases) {
        SOActor* hit = At(box, c.flags, 200, 200);
        SOActor* mover = At(box, kMover, 170, 200);
        const vec3_t point = {190, 200, -10};
        PhysicsMaterial::OnActorContact(Material("STONE"), hit, mover, vec3_t{c.speed, 0, 0}, point, vec3_t{-1, 0, 0});
        EXPECT_EQ(DecalsOn(hit), c.decals) << c.flags << " " << c.speed;
        stage_.DeleteStageObject(hit);
        stage_.DeleteStageObject(mover);
    }
}

TEST_F(PhysicsMaterialsTest, TheShippedMaterialsLoadWhole) {
    for (const char* name : {"sfx/knock.wav", "sfx/step.wav", "effects/impact-dust.xml", "effects/step-dust.xml",
                             "effects/splinters.xml"}) {
        const std::string content = ProjectResource(name);
        ASSERT_FALSE(content.empty()) << name;
        audio_test::AddFile(name, content);
    }
    DMDatabase database;
    database.SetFileName(PhysicsMaterial::kDatabaseName);
    const std::string text = ProjectResource(PhysicsMaterial::kDatabaseName);
    ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size()));
    test_support::ClearMessages();
    PhysicsMaterial::LoadFromDatabase(&database);
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup), std::vector<std::string>{});
    PhysicsMaterial* stone = Material("STONE");
    PhysicsMaterial* wood = Material("WOOD");
    ASSERT_TRUE(stone && wood && PhysicsMaterial::GetDefaultFootMaterial());
    EXPECT_EQ(stone->sounds_on_death.Count(), 1);
    EXPECT_NE(stone->effect_on_death, nullptr);
    for (PhysicsMaterial* m : {stone, wood}) {
        const PhysicsMaterialReaction* step = m->FindReaction(PhysicsMaterial::GetDefaultFootMaterial(), 50.0f);
        ASSERT_NE(step, nullptr) << m->name.c_str();
        // Two footsteps, one drawn each step.
        EXPECT_EQ(step->sounds.Count(), 2);
    }
    const PhysicsMaterialReaction* knock = stone->FindReaction(wood, 130.0f);
    ASSERT_NE(knock, nullptr);
    EXPECT_EQ(knock->other_material, wood);
    EXPECT_NE(knock->hit_effect, nullptr);
}

// The engine's sound channels over OpenAL on a loopback device, so the test hears the mix.
class LoopbackOpenAL : public SoundImpOpenAL {
public:
    bool Initialize(const dr_parameters_t*, const dr_parameters_t*) override {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = open ? open(nullptr) : nullptr;
        if (!device_ || !render_) return false;
        const ALCint attributes[] = {ALC_FREQUENCY,        kRate,          ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
        return InitializeOnDevice(device_, attributes, false);
    }
    // The loudest sample of the next milliseconds of output.
    int Peak(int milliseconds) {
        std::vector<int16_t> out(static_cast<size_t>(kRate * milliseconds / 1000) * 2);
        render_(device_, out.data(), static_cast<ALCsizei>(out.size() / 2));
        int peak = 0;
        for (int16_t sample : out) peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    }
    static LoopbackOpenAL*& Instance() {
        static LoopbackOpenAL* instance = nullptr;
        return instance;
    }
    static SoundImplementation* Create() { return Instance() = new LoopbackOpenAL(); }
    static void Release() {
        delete Instance();
        Instance() = nullptr;
    }

private:
    static const int kRate = 44100;
    ALCdevice* device_ = nullptr;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
};

TEST_F(PhysicsMaterialsTest, ABulletContactIsHeardAndSpraysItsHitEffect) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
    static const dr_sound_platform_t platform = {LoopbackOpenAL::Create, LoopbackOpenAL::Release};
    DRI_SetSoundPlatform(&platform);
    DRI_SOUNDS_ResetAudioState();
    ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
    AudioManager::Get().ResetVolumes();
    audio_test::AddFile("sfx/knock.wav", audio_test::Wave(audio_test::WaveShape()));
    // Too slow for the first reaction, fast enough for the second: only that one plays.
    Load("<array id=\"WOOD\"></array><array id=\"STONE\">"
         "<node id=\"WOOD\" velocity_threshold=\"5000\"/>"
         "<node id=\"WOOD\" velocity_threshold=\"100\" sound_0=\"sfx/knock\" hit_effect=\"effects/dust.xml\"/>"
         "</array>");
    ASSERT_EQ(Material("STONE")->reactions[1]->sounds.Count(), 1);
    SOActor* wall = At(BoxType("wall.xml", 20, "<node id=\"physics_material\" value=\"STONE\"/>"), kWall, 400, 300);
    SOActor* ball = At(SphereType("ball.xml", 5, "<node id=\"physics_material\" value=\"WOOD\"/>"), kMover, 380, 300);
    ASSERT_EQ(wall->attributes.physics_material, Material("STONE"));
    stage_.listener.position = vec3_t{390, 300, 0};
    LoopbackOpenAL* sound = LoopbackOpenAL::Instance();
    ASSERT_NE(sound, nullptr);
    EXPECT_LT(sound->Peak(20), 16);

    ball->linear_velocity[0] = 600.0f;
    Step({ball});
    EXPECT_LT(ball->linear_velocity[0], 600.0f);  // it did meet the wall
    EXPECT_GT(sound->Peak(50), 500);
    EXPECT_GT(Particles(), 0);

    stage_.DeleteStageObject(ball);
    stage_.DeleteStageObject(wall);
    DRI_SOUNDS_ResetSounds();
    DRI_SOUNDS_ReleaseImplementation();
    DRI_SetSoundPlatform(nullptr);
    DRI_SOUNDS_ResetAudioState();
}

}  // namespace
}  // namespace physics_test
