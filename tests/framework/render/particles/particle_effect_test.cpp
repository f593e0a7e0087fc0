// Particle effects against in-memory effect files (the fixtures of res/effects/test), fake
// bitmap and sound services and off-stage particle systems: parameter text forms, component
// nodes, detail levels, saving, emission order, pool estimates and the manager's loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/stage/particle_random.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/decal_type.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MemoryFiles;

// Resources the fake services hand out by name; each name gets one record for the run.
template <typename T>
T* Named(const char* name) {
    struct Record {
        std::string name;
        T resource{};
    };
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Record>> records;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Record>& slot = records[name ? name : ""];
    if (!slot) {
        slot.reset(new Record);
        slot->name = name ? name : "";
        slot->resource.name = &slot->name[0];
    }
    return &slot->resource;
}

dr_bitmap_t* LoadBitmap(const char* name, int) { return Named<dr_bitmap_t>(name); }
dr_bitmap_t* GetBitmap(const char* name) { return Named<dr_bitmap_t>(name); }
void ReleaseBitmap(dr_bitmap_t*) {}
dr_sound_t* LoadSound(const char* name) { return Named<dr_sound_t>(name); }
void ReleaseSound(dr_sound_t*) {}
std::atomic<int> g_sounds_played{0};
uint64_t PlaySound(dr_sound_t*, float, float, float) { return static_cast<uint64_t>(++g_sounds_played); }
bool g_developer = false;
bool Developer() { return g_developer; }

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void PutFile(const std::string& path, const std::string& content) {
    std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
    MemoryFiles().files[path] = content;
}

std::string FileText(const std::string& path) {
    std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
    auto found = MemoryFiles().files.find(path);
    return found == MemoryFiles().files.end() ? std::string() : found->second;
}

int Opens(const std::string& path) {
    std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
    return MemoryFiles().opens[path];
}

const char* const kFixtures[] = {"default-only.xml", "default-and-low.xml", "medium-only.xml", "nested.xml",
                                 "deprecated-sounds.xml", "unknown-key.xml", "blend-null.xml"};

// A string list of one name, released by the core's DR_ReleaseStringList.
dr_string_list_t* OneName(const char* name) {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = 1;
    list->items = new char*[1];
    list->items[0] = strdup(name);
    return list;
}

// The XML text an effect saves.
std::string SavedText(const ParticleEffect* effect) {
    DMDatabase database;
    effect->WriteToDatabase(&database);
    dr_buffer_t* buffer = database.SerializeToXml();
    if (!buffer) return std::string();
    std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
    dr->DR_ReleaseBuffer(buffer);
    return text;
}

std::string Fixture(const char* file) { return std::string("effects/test/") + file; }

std::string Wrap(const std::string& arrays) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + arrays + "</root>\n";
}

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        fs_ = test_support::UseMemoryFiles(engine_);
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, Developer);
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = LoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        graphics->DR_Graphics_GetBitmap = GetBitmap;
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = LoadSound;
        audio->DR_Audio_ReleaseSound = ReleaseSound;
        audio->DR_Audio_PlaySound = PlaySound;
        g_developer = false;
        g_sounds_played = 0;
        for (const char* file : kFixtures) PutFile(Fixture(file), ReadSource(Fixture(file)));
        CobaltfernFramework::Instance().console.enabled = true;
        ClearConsole();
        ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
        system_.on_stage = 0;
        system_.gravity[2] = 0.0f;
        system_.Init(256, 0, 0);
    }
    void TearDown() override {
        ParticleEffectManager::Clear();
        ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
        DecalType::FreeAll();
        ClearConsole();
        CobaltfernFramework::Instance().console.enabled = false;
    }

    static void ClearConsole() {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        for (CobaltfernConsoleMessage* message : console.messages) delete message;
        console.messages.Clear();
    }
    static bool ConsoleHas(const std::string& text) {
        for (CobaltfernConsoleMessage* message : CobaltfernFramework::Instance().console.messages) {
            if (text == message->text.c_str()) return true;
        }
        return false;
    }
    static std::vector<std::string> Popups() {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> lock(test_support::RecordedMessagesMutex());
        for (const auto& message : test_support::RecordedMessageList()) {
            if (message.kind == test_support::MessageKind::kPopup) out.push_back(message.text);
        }
        return out;
    }
    static void ClearPopups() { test_support::ClearMessages(); }

    ParticleEffect* Load(const char* file) { return ParticleEffectManager::GetEffect(Fixture(file).c_str()); }

    void EmitOnce(ParticleEffect* effect) {
        const float origin[3] = {0, 0, 0};
        effect->Spawn(&system_, origin, 0, 0, 0, 0, nullptr, true);
    }

    test_support::TestEngine engine_;
    dr_file_system_api_t* fs_ = nullptr;
    ParticleSystem system_;
};

// ---- Parameters

TEST_F(ParticleEffectTest, ParametersParseAndWriteTheirTextForms) {
    struct Case {
        const char* parameter;
        const char* text;
        bool accepted;
        const char* written;
    } cases[] = {
        {"move_speed", "5", true, "5"},
        {"move_speed", "1;2", true, "1;2"},
        {"move_speed", "1;2;3", false, "1;1.2"},
        {"move_speed", "", false, "1;1.2"},
        {"move_speed", "4;", true, "4;0"},
        {"number_of_particles", "7;", true, "7;0"},
        {"number_of_particles", "", true, "0"},
        {"number_of_particles", "2;9;4", true, "2;9"},
        {"number_of_particles", "99999999999999", true, "2147483647"},
        {"class", "bitmap", false, "BITMAP"},
        {"class", "TEXT", true, "TEXT"},
        {"enabled", "yes", true, "false"},
        {"enabled", "TRUE", true, "true"},
        {"rotation_angles", "1,2,3;1,2,3", true, "1,2,3"},
        {"rotation_angles", "1,2;4", true, "1,2,0;4,0,0"},
        {"rotation_angles", "1,2", false, "0,0,0"},
        {"rotation_angles", "1,2,3;4,5,6;7,8,9", false, "0,0,0"},
        {"position_offset", "1,2,3,4", false, "0,0,0"},
        {"position_offset", ",2,", true, "0,2,0"},
        {"alpha_curve", "0,1;0.5,0;0.2,3", true, "0,1;0.5,0;0.2,3"},
        {"alpha_curve", "", false, "0,1"},
        {"color_curve", "0,1,0,0;", true, "0,1,0,0;0,0,0,0"},
        {"blend_mode", "MIX_ADD", true, "MIX_ADD"},
        {"decals", "blood-diffuse.png;mud.png", true, "blood;mud"},
        {"text", "a;;b", true, "a;;b"},
        {"move_speed", "1e999", true, "3.40282e+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " = '" + c.text + "'");
        ParticleEffectComponent component;
        ParticleEffectParameter* parameter = component.FindParameter(c.parameter);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->Parse(c.text), c.accepted);
        EXPECT_STREQ(parameter->ToString().c_str(), c.written);
    }
}

TEST_F(ParticleEffectTest, RefusedTextsAreReportedWithTheExpectedForm) {
    ParticleEffectComponent component;
    component.move_speed->Parse("1;2;3");
    component.particle_class->Parse(nullptr);
    const std::vector<std::string> expected = {
        "Expecting <float> or <float;float> parameter for 'move_speed' instead of '1;2;3'",
        "Expecting UNKNOWN,BITMAP,MODEL,TEXT parameter for 'class' instead of '<null>'"};
    EXPECT_EQ(Popups(), expected);
}

TEST_F(ParticleEffectTest, OverlongPartsCountAsZeroWithoutReadingPastThem) {
    const std::string long_part(600, '7');
    ParticleEffectComponent component;
    EXPECT_TRUE(component.move_speed->Parse((long_part + ";3").c_str()));
    EXPECT_STREQ(component.move_speed->ToString().c_str(), "0;3");
    component.number_of_particles->Parse(long_part.c_str());
    EXPECT_STREQ(component.number_of_particles->ToString().c_str(), "0");
    component.decals->Parse((std::string(3000, 'd') + ";ash").c_str());
    ASSERT_EQ(component.decals->decals.Count(), 2);
    EXPECT_EQ(component.decals->decals[0]->id.Length(), kParticleDecalPartLength);
}

// ---- Components and files

TEST_F(ParticleEffectTest, ComponentNodesLoadReportAndWriteBack) {
    ParticleEffect* unknown = Load("unknown-key.xml");
    ASSERT_NE(unknown->GetList(PARTICLE_DETAIL_DEFAULT), nullptr);
    ParticleEffectComponent* component = (*unknown->GetList(PARTICLE_DETAIL_DEFAULT))[0];
    EXPECT_EQ(component->number_of_particles->max, 3);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0], "Unknown parameter 'sparkle' in effect 'effects/test/unknown-key.xml'. Parameter can be "
                           "one of the following: '" +
                               std::string(component->GetParameterNames().c_str()) + "'.");
    EXPECT_EQ(component->parameters.Count(), 54);

    ParticleEffect* null_blend = Load("blend-null.xml");
    EXPECT_TRUE(ConsoleHas("Particle Effect 'effects/test/blend-null.xml' has blend_mode NULL!"));
    DMNode node;
    (*null_blend->GetList(PARTICLE_DETAIL_DEFAULT))[0]->Save(&node);
    // Written back as ADDITIVE; enabled is written although the file did not set it.
    EXPECT_STREQ(node.GetValue("blend_mode"), "ADDITIVE");
    EXPECT_STREQ(node.GetValue("enabled"), "true");
    EXPECT_STREQ(node.GetValue("bitmaps"), "particles/dot.png");
    EXPECT_EQ(node.GetValue("line_length"), nullptr);
}

TEST_F(ParticleEffectTest, DeprecatedSoundsBecomeASoundEventInDeveloperModeAndAreNotSaved) {
    g_developer = true;
    ParticleEffect* effect = Load("deprecated-sounds.xml");
    ParticleEffectComponent* component = (*effect->GetList(PARTICLE_DETAIL_DEFAULT))[0];
    EXPECT_TRUE(ConsoleHas("Particle Effect 'effects/test/deprecated-sounds.xml' is using deprecated sounds "
                           "parameter. Use sound events instead. Converting to event automatically, but not saving it."));
    EXPECT_EQ(component->sounds->sounds.Count(), 0);
    ASSERT_EQ(component->sound_event->event.sounds.Count(), 1);
    EXPECT_STREQ(component->sound_event->event.sounds[0]->name, "sfx/effect-tick.wav");
    EXPECT_FLOAT_EQ(component->sound_event->event.volume_range.x, 0.5f);
    EXPECT_FLOAT_EQ(component->sound_event->event.frequency_range.y, 1.1f);
    DMNode node;
    component->Save(&node);
    EXPECT_EQ(node.GetValue("sounds"), nullptr);
    EXPECT_EQ(node.GetValue("sound_volume"), nullptr);
    EXPECT_STREQ(node.GetValue("sound_is_attached_to_stage_object"), "true");
    EXPECT_NE(node.GetValue("sound_event"), nullptr);
}

TEST_F(ParticleEffectTest, DetailLevelsAreBuiltFromTheFilesDefaultAndNeverSaved) {
    struct Case {
        const char* file;
        int32_t level;
        int32_t emitted_min, emitted_max;  // number_of_particles of the list emitted
        bool built;                        // the level's list was made from DEFAULT
    } cases[] = {
        {"default-only.xml", PARTICLE_DETAIL_LOW, 1, 3, true},
        {"default-only.xml", PARTICLE_DETAIL_MEDIUM, 6, 12, true},
        {"default-and-low.xml", PARTICLE_DETAIL_MEDIUM, 6, 12, true},
        {"default-and-low.xml", PARTICLE_DETAIL_LOW, 7, 7, false},
        {"medium-only.xml", PARTICLE_DETAIL_LOW, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.level));
        ParticleEffectManager::Clear();
        ParticleEffectManager::SetDetailLevel(c.level);
        ParticleEffect* effect = Load(c.file);
        const std::string before = FileText(Fixture(c.file));
        system_.Clear();
        SeedParticleRandom(1);
        EmitOnce(effect);
        const int live = system_.GetParticleCount();
        EXPECT_GE(live, c.emitted_min);
        EXPECT_LE(live, c.emitted_max);
        const Array<ParticleEffectComponent*>* list = effect->GetList(c.level);
        if (c.built) {
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE((*list)[0]->derived);
            EXPECT_EQ((*list)[0]->number_of_particles->min, c.emitted_min);
            EXPECT_EQ((*list)[0]->number_of_particles->max, c.emitted_max);
            EXPECT_FALSE((*list)[0]->collide_to_static_actors->value);
        }
        // A save right after emitting writes the arrays the file had.
        const std::string after = SavedText(effect);
        for (const char* id : {"\"DEFAULT\"", "\"MEDIUM\"", "\"LOW\""}) {
            EXPECT_EQ(before.find(id) != std::string::npos, after.find(id) != std::string::npos) << id;
        }
    }
}

TEST_F(ParticleEffectTest, SavedEffectsLoadAgainEqual) {
    ParticleEffect* effect = Load("default-and-low.xml");
    (*effect->GetList(PARTICLE_DETAIL_DEFAULT))[0]->alpha_curve->Parse("0,0;0.3,1;1,0");
    const std::string first = SavedText(effect);
    PutFile("effects/test/copy.xml", first);
    ParticleEffect* copy = ParticleEffectManager::GetEffect("effects/test/copy.xml");
    EXPECT_EQ(SavedText(copy), first);
    EXPECT_NE(first.find("alpha_curve=\"0,0;0.3,1;1,0\""), std::string::npos);
    EXPECT_NE(first.find("<array id=\"LOW\">"), std::string::npos);
}

TEST_F(ParticleEffectTest, BrokenFilesAndUnsavedEffectsReportAndStayEmpty) {
    PutFile("effects/levels.xml", Wrap("<array id=\"HIGH\"><node number_of_particles=\"5\"/></array>"
                                       "<array id=\"LOW\"><node number_of_particles=\"2\"/></array>"));
    ParticleEffect* levels = ParticleEffectManager::GetEffect("effects/levels.xml");
    EXPECT_EQ(Popups(), std::vector<std::string>{"Effect file file 'effects/levels.xml': invalid detail level 'HIGH'."});
    EXPECT_EQ(levels->GetList(PARTICLE_DETAIL_DEFAULT), nullptr);
    ASSERT_NE(levels->GetList(PARTICLE_DETAIL_LOW), nullptr);

    ParticleEffect* missing = ParticleEffectManager::GetEffect("effects/missing.xml");
    EmitOnce(missing);
    EXPECT_EQ(system_.GetParticleCount(), 0);
    ClearPopups();
    ParticleEffect never_loaded("effects/never.xml");
    EXPECT_FALSE(never_loaded.SaveToFile("effects/never.xml"));
    EXPECT_EQ(Popups(), std::vector<std::string>{
                            "ParticleEffect::SaveToFile can't save 'effects/never.xml' because reference count is 0."});
    // A new effect never saved builds an empty MEDIUM list and emits nothing there.
    ParticleEffect* created = ParticleEffectManager::CreateEffect("effects/new.xml");
    ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_MEDIUM);
    EmitOnce(created);
    EXPECT_EQ(system_.GetParticleCount(), 0);
    ASSERT_NE(created->GetList(PARTICLE_DETAIL_MEDIUM), nullptr);
    EXPECT_EQ(created->GetList(PARTICLE_DETAIL_MEDIUM)->Count(), 0);
}

TEST_F(ParticleEffectTest, NamesThatAreNotEffectPathsAreNeverReadOrWritten) {
    const char* refused[] = {"save://profile.xml", "http://example.invalid/a.xml", "../outside.xml",
                             "effects/../../x.xml", "/etc/a.xml", "effects/a.txt", "C:/a.xml"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        PutFile(name, Wrap("<array id=\"DEFAULT\"><node/></array>"));
        ParticleEffect* effect = ParticleEffectManager::GetEffect(name);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(Opens(name), 0);
        EXPECT_EQ(effect->GetList(PARTICLE_DETAIL_DEFAULT), nullptr);
    }
    for (const char* accepted : {"effects/a.xml", "res://effects/a.xml", "a.XML"}) {
        EXPECT_TRUE(ParticleEffect::IsAcceptedName(accepted)) << accepted;
    }
}

TEST_F(ParticleEffectTest, ResaveWritesOnlyTheListedEffectFiles) {
    fs_->DR_FileSystem_FindFiles = [](const char*, const char*, bool) {
        return OneName("effects/test/medium-only.xml");
    };
    fs_->DR_FileSystem_GetSearchPaths = [] { return OneName("res://"); };
    PutFile("res://effects/test/medium-only.xml", FileText(Fixture("medium-only.xml")));
    ParticleEffectManager::GetEffect(Fixture("blend-null.xml").c_str());
    ParticleEffectManager::GetEffect("save://profile.xml");
    ClearPopups();
    ParticleEffectManager::ResaveAllEffects();
    // The listed file was loaded and a save of it attempted (the read-only content scheme
    // refuses it here); the effects nobody listed were not written.
    EXPECT_TRUE(ParticleEffectManager::EffectExists(Fixture("medium-only.xml").c_str()));
    bool listed_saved = false;
    for (const std::string& popup : Popups()) {
        listed_saved |= popup.find("medium-only.xml") != std::string::npos;
        EXPECT_EQ(popup.find("blend-null.xml"), std::string::npos) << popup;
        EXPECT_EQ(popup.find("profile.xml"), std::string::npos) << popup;
    }
    EXPECT_TRUE(listed_saved);
}

// ---- Emission

TEST_F(ParticleEffectTest, ReductionKeepsSmallRangesAndUsesTheSinglePrecisionFactors) {
    struct Case {
        int32_t min, max, level, reduced_min, reduced_max;
    } cases[] = {
        {10, 20, PARTICLE_DETAIL_MEDIUM, 6, 12}, {10, 20, PARTICLE_DETAIL_LOW, 1, 3}, {1, 20, PARTICLE_DETAIL_LOW, 1, 20},
        {3, 3, PARTICLE_DETAIL_MEDIUM, 1, 1},    {3, 3, PARTICLE_DETAIL_LOW, 1, 1},   {5, 5, 7, 5, 5},
    };
    for (const Case& c : cases) {
        ParticleEffectComponent component;
        component.number_of_particles->min = c.min;
        component.number_of_particles->max = c.max;
        component.ReduceForDetailLevel(c.level);
        EXPECT_EQ(component.number_of_particles->min, c.reduced_min) << c.min << ";" << c.max << " @" << c.level;
        EXPECT_EQ(component.number_of_particles->max, c.reduced_max) << c.min << ";" << c.max << " @" << c.level;
    }
}

TEST_F(ParticleEffectTest, SeededEmissionGivesTheGoldenParticles) {
    PutFile("effects/golden.xml",
            Wrap("<array id=\"DEFAULT\"><node bitmaps=\"particles/dot.png\" number_of_particles=\"2;4\" "
                 "position_spread_box=\"10,20,0\" move_speed=\"100;200\" move_angle_spread=\"45\" "
                 "move_angle_z=\"0;90\" gravity_multiplier=\"0.5\"/></array>"));
    ParticleEffect* effect = ParticleEffectManager::GetEffect("effects/golden.xml");
    ParticleSpawnParameters spawn;
    spawn.system = &system_;
    spawn.position[0] = 100;
    spawn.velocity[2] = 7;
    spawn.scale = 2;
    SeedParticleRandom(5);
    effect->Emit(spawn);
    struct Golden {
        float position[3], velocity[3];
    };
    std::vector<Golden> seen;
    for (Particle* p = system_.bitmap_pool->live_head; p; p = p->next) {
        seen.push_back({{p->position[0], p->position[1], p->position[2]},
                        {p->velocity[0], p->velocity[1], p->velocity[2]}});
    }
    std::reverse(seen.begin(), seen.end());  // the live list is newest first
    const std::vector<Golden> golden = {
        {{107.254318f, -17.640285f, 0.0f}, {97.386299f, -278.032318f, -249.064270f}},
        {{108.697166f, -4.046489f, 0.0f}, {-25.614204f, -314.747009f, 83.546021f}},
    };
    ASSERT_EQ(seen.size(), golden.size());
    for (size_t i = 0; i < golden.size(); i++) {
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(seen[i].position[a], golden[i].position[a], 1e-3f) << i << " " << a;
            EXPECT_NEAR(seen[i].velocity[a], golden[i].velocity[a], 1e-3f) << i << " " << a;
        }
    }
}

// The beam's hit effects as shipped load without a report, use bitmaps that exist in res/ and
// put particles into a system within a few spawns (the beam spawns one every few frames).
TEST_F(ParticleEffectTest, TheShippedBeamHitEffectsLoadAndEmit) {
    for (const char* name : {"effects/beam_fx_hit_terrain.xml", "effects/beam_fx_hit_ground.xml",
                             "effects/beam_fx_hit_target.xml"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadSource(name);
        ASSERT_FALSE(text.empty());
        PutFile(name, text);
        ClearPopups();
        ClearConsole();
        ParticleEffect* effect = ParticleEffectManager::GetEffect(name);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(Popups().empty());
        EXPECT_EQ(CobaltfernFramework::Instance().console.messages.Count(), 0);
        const Array<ParticleEffectComponent*>* list = effect->GetList(PARTICLE_DETAIL_DEFAULT);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->Count(), 0);
        for (ParticleEffectComponent* component : *list) {
            DMNode node;
            component->Save(&node);
            const char* bitmaps = node.GetValue("bitmaps");
            ASSERT_NE(bitmaps, nullptr);
            EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + bitmaps).good()) << bitmaps;
        }
        system_.Clear();
        for (int i = 0; i < 8; i++) EmitOnce(effect);
        EXPECT_GT(system_.GetParticleCount(), 0);
    }
}

TEST_F(ParticleEffectTest, DirectionFollowsTheSpawnOrientationAndGravityTakesTheSourceVelocity) {
    const float quarter = 0.70710678f;
    struct Case {
        float orientation[4];
        const char* gravity;
        float expected_velocity[3];
    } cases[] = {
        {{1, 0, 0, 0}, "0", {3, 0, 0}},
        {{quarter, 0, 0, quarter}, "0", {0, 3, 0}},
        {{1, 0, 0, 0}, "0.5", {3, 0, 5}},
    };
    for (const Case& c : cases) {
        ParticleEffectComponent component;
        component.bitmaps->Parse("particles/dot.png");
        component.move_speed->Parse("1.5");
        component.gravity_multiplier->Parse(c.gravity);
        ParticleSpawnParameters spawn;
        spawn.system = &system_;
        spawn.scale = 2;
        spawn.velocity[2] = 5;
        for (int i = 0; i < 4; i++) spawn.orientation[i] = c.orientation[i];
        Particle* particle = component.CreateParticle(spawn);
        ASSERT_NE(particle, nullptr);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(particle->velocity[a], c.expected_velocity[a], 1e-5f) << c.gravity;
    }
}

// A spawn's particles leave along its angles' orientation whichever angles the spawns before
// it had: the same particles as an emission given that orientation afresh.
TEST_F(ParticleEffectTest, SpawnsTakeTheOrientationOfTheirOwnAngles) {
    PutFile("effects/turned.xml",
            Wrap("<array id=\"DEFAULT\"><node bitmaps=\"particles/dot.png\" number_of_particles=\"1\" "
                 "position_spread_box=\"10,20,0\" move_speed=\"100\" move_angle_spread=\"45\"/></array>"));
    ParticleEffect* effect = ParticleEffectManager::GetEffect("effects/turned.xml");
    const float angles[][3] = {{0, 0, 0},       {0, 0, 0},     {0, 0, 0.5f}, {0, 0, 0.5f}, {0.3f, -0.2f, 1},
                               {0.3f, -0.2f, 1}, {0, 0, 0},     {-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, 0},
                               {0, 0, -0.5f},   {0, 0, 0.5f}, {1e-30f, 0, 0}, {0, 0, 0}};
    const float origin[3] = {10, 20, 30};
    int seed = 1;
    for (const auto& a : angles) {
        SCOPED_TRACE(std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]));
        SeedParticleRandom(seed);
        effect->Spawn(&system_, origin, a[0], a[1], a[2], 0, nullptr, false);
        const Particle* first = system_.bitmap_pool->live_head;
        ASSERT_NE(first, nullptr);
        struct {
            float position[3], velocity[3], rotation[3];
        } spawned;
        std::memcpy(spawned.position, first->position, sizeof spawned.position);
        std::memcpy(spawned.velocity, first->velocity, sizeof spawned.velocity);
        std::memcpy(spawned.rotation, first->rotation, sizeof spawned.rotation);
        ParticleSpawnParameters fresh;
        fresh.system = &system_;
        for (int i = 0; i < 3; i++) fresh.position[i] = origin[i];
        ParticleOrientationFromAngles(a[0], a[1], a[2], fresh.orientation);
        SeedParticleRandom(seed++);
        effect->Emit(fresh);
        const Particle* emitted = system_.bitmap_pool->live_head;
        ASSERT_NE(emitted, first);
        EXPECT_EQ(std::memcmp(spawned.position, emitted->position, sizeof spawned.position), 0);
        EXPECT_EQ(std::memcmp(spawned.velocity, emitted->velocity, sizeof spawned.velocity), 0);
        EXPECT_EQ(std::memcmp(spawned.rotation, emitted->rotation, sizeof spawned.rotation), 0);
    }
}

// The z rotation loses the spawn's own turn about z, the turn of the orientation's x axis in
// the ground plane; a spawn not turned keeps the drawn rotation exactly.
TEST_F(ParticleEffectTest, TheZRotationLosesTheSpawnsTurnAboutZ) {
    const float c8 = 0.92387953f, s8 = 0.38268343f;  // half of a quarter turn
    const struct {
        const char* name;
        float orientation[4];
    } cases[] = {
        {"unturned", {1, 0, 0, 0}},
        {"unturned, negative zeros", {1, -0.0f, -0.0f, -0.0f}},
        {"tilted about x", {c8, s8, 0, 0}},
        {"upside down about x", {0, 1, 0, 0}},
        {"a quarter about z", {c8, 0, 0, s8}},
        {"a quarter back about z", {c8, 0, 0, -s8}},
        {"half about z", {0, 0, 0, 1}},
        {"tilted about y", {c8, 0, s8, 0}},
    };
    for (const char* angles : {"0,0,30", "0,0,0"}) {
        for (const auto& c : cases) {
            ParticleEffectComponent component;
            component.bitmaps->Parse("particles/dot.png");
            component.rotation_angles->Parse((std::string(angles) + ";" + angles).c_str());
            ParticleSpawnParameters spawn;
            spawn.system = &system_;
            for (int i = 0; i < 4; i++) spawn.orientation[i] = c.orientation[i];
            Particle* particle = component.CreateParticle(spawn);
            ASSERT_NE(particle, nullptr) << c.name;
            const float* q = c.orientation;
            const float drawn = static_cast<float>(component.rotation_angles->min[2] * 0.017453292519943295);
            const float expected = drawn - static_cast<float>(std::atan2(2.0 * (q[1] * q[2] - q[0] * q[3]),
                                                                         1.0 - 2.0 * (q[2] * q[2] + q[3] * q[3])));
            EXPECT_EQ(std::memcmp(&particle->rotation[2], &expected, sizeof expected), 0)
                << c.name << " " << angles << ": " << particle->rotation[2] << " for " << expected;
        }
    }
}

TEST_F(ParticleEffectTest, RandomizedSignsDrawThreeMoreAndSoundsFollowPlaySounds) {
    // Without randomized signs the draws of the next particle are those of the next seed step.
    ParticleEffectComponent plain, signed_draws;
    for (ParticleEffectComponent* c : {&plain, &signed_draws}) {
        c->bitmaps->Parse("particles/dot.png");
        c->angular_velocity->Parse("10,10,10;20,20,20");
    }
    signed_draws.randomize_angular_velocity_sign->Parse("true");
    ParticleSpawnParameters spawn;
    spawn.system = &system_;
    SeedParticleRandom(9);
    plain.CreateParticle(spawn);
    ParticleRand();
    ParticleRand();
    ParticleRand();
    const int after_plain = ParticleRand();
    SeedParticleRandom(9);
    signed_draws.CreateParticle(spawn);
    EXPECT_EQ(ParticleRand(), after_plain);

    ParticleEffect* effect = Load("deprecated-sounds.xml");
    const float origin[3] = {0, 0, 0};
    effect->Spawn(&system_, origin, 0, 0, 0, 0, nullptr, false);
    EXPECT_EQ(g_sounds_played.load(), 0);
    effect->Spawn(&system_, origin, 0, 0, 0, 0, nullptr, true);
    EXPECT_EQ(g_sounds_played.load(), 1);
}

// ---- Counting

TEST_F(ParticleEffectTest, PoolEstimatesCountNestedEffectsAndStayBounded) {
    ParticleEffectComponent component;
    component.age_to_die->Parse("0.5;0.8");
    component.number_of_particles->Parse("2;5");
    int32_t counts[4] = {0, 0, 0, 0};
    component.CountParticles(counts, 0.25f);
    EXPECT_EQ(counts[PARTICLE_CLASS_BITMAP], 20);

    // nested.xml: 5 x trunc(0.8 / 0.25 + 1) of its own plus default-only's 20 x 4 on death.
    ParticleEffect* nested = Load("nested.xml");
    int32_t nested_counts[4];
    nested->CountParticles(0.25f, nested_counts);
    EXPECT_EQ(nested_counts[PARTICLE_CLASS_BITMAP], 20 + 80);

    // A self-naming effect and a zero interval stay finite and bounded.
    PutFile("effects/self.xml", Wrap("<array id=\"DEFAULT\"><node number_of_particles=\"1000\" "
                                     "effect_on_death=\"effects/self.xml\" effect_emitted=\"effects/self.xml\" "
                                     "effect_emit_time_interval=\"0.001\"/></array>"));
    ParticleEffect* self = ParticleEffectManager::GetEffect("effects/self.xml");
    self->CountParticles(0.0f, nested_counts);
    EXPECT_EQ(nested_counts[PARTICLE_CLASS_BITMAP], kParticleCountLimit);
    ParticleSystem* pooled = ParticleEffectManager::CreateParticleSystem(self, 0.0f);
    EXPECT_EQ(pooled->GetPoolCapacity(PARTICLE_CLASS_BITMAP), 128);
    pooled->Init(0, 0, 0);
    pooled->ResizePoolsForEffect(nested, 0.25f);
    EXPECT_EQ(pooled->GetPoolCapacity(PARTICLE_CLASS_BITMAP), 100);
    ParticleEffectManager::DestroyParticleSystem(pooled);
}

// ---- Manager

TEST_F(ParticleEffectTest, ConcurrentAskersReadTheFileOnceAndSeeItWhole) {
    const std::string name = Fixture("nested.xml");
    // Start-up creates the engine's core locks, then the manager's named locks, before loader
    // threads run.
    ASSERT_TRUE(DRI_InitThreading());
    ParticleEffectManager::Init();
    std::vector<std::thread> threads;
    std::atomic<int> whole{0};
    std::vector<ParticleEffect*> got(8, nullptr);
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            ParticleEffect* effect = ParticleEffectManager::GetEffect(name.c_str());
            got[t] = effect;
            const Array<ParticleEffectComponent*>* list = effect->GetList(PARTICLE_DETAIL_DEFAULT);
            if (list && list->Count() == 1 && (*list)[0]->effect_on_death->effect) whole++;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(whole.load(), 8);
    for (ParticleEffect* effect : got) EXPECT_EQ(effect, got[0]);
    EXPECT_EQ(Opens(name), 1);
    EXPECT_EQ(Opens(Fixture("default-only.xml")), 1);
    // Names differing in letter case are different effects.
    EXPECT_NE(ParticleEffectManager::GetEffect("effects/test/NESTED.xml"), got[0]);
    ParticleEffectManager::Shutdown();
    DRI_DestroyMutexes();
    DRI_ShutdownThreadRegistry();
}

// A removed effect leaves the list but stays whole for whatever still holds it: the effect that
// spawns it on death, and particles already flying. Its name makes a new effect; removing it
// again does nothing.
TEST_F(ParticleEffectTest, ARemovedEffectStaysValidForItsHoldersUntilTheManagerClears) {
    ParticleEffect* outer = Load("nested.xml");
    ASSERT_NE(outer, nullptr);
    const Array<ParticleEffectComponent*>* list = outer->GetList(PARTICLE_DETAIL_DEFAULT);
    ASSERT_TRUE(list && list->Count() == 1);
    ParticleEffect* inner = (*list)[0]->effect_on_death->effect;
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner, Load("default-only.xml"));
    EmitOnce(outer);
    ASSERT_GT(system_.GetParticleCount(), 0);

    ParticleEffectManager::RemoveEffect(inner);
    ParticleEffectManager::RemoveEffect(inner);
    EXPECT_FALSE(ParticleEffectManager::EffectExists(Fixture("default-only.xml").c_str()));
    EXPECT_EQ((*list)[0]->effect_on_death->effect, inner);
    EXPECT_STREQ(inner->file_name.c_str(), Fixture("default-only.xml").c_str());
    int32_t counts[4];
    outer->CountParticles(0.25f, counts);
    EXPECT_EQ(counts[PARTICLE_CLASS_BITMAP], 20 + 80);
    // The outer effect's particles die and spawn the removed effect.
    for (int i = 0; i < 100; i++) system_.Update(0.05f);
    EmitOnce(outer);
    for (int i = 0; i < 100; i++) system_.Update(0.05f);
    ParticleEffect* fresh = Load("default-only.xml");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, inner);
    EXPECT_TRUE(ParticleEffectManager::EffectExists(Fixture("default-only.xml").c_str()));
}

TEST_F(ParticleEffectTest, TheHundredAndFirstLocalSystemWarnsInDeveloperMode) {
    g_developer = true;
    std::vector<ParticleSystem*> systems;
    const std::string warning = "Suspiciously high particle system pool amount: 101 systems. Make sure actors with "
                                "many instances spawn to global pool instead of local pools!";
    for (int i = 0; i < 100; i++) systems.push_back(ParticleEffectManager::CreateParticleSystem(nullptr, 1.0f));
    EXPECT_FALSE(ConsoleHas(warning));
    systems.push_back(ParticleEffectManager::CreateParticleSystem(nullptr, 1.0f));
    EXPECT_TRUE(ConsoleHas(warning));
    for (ParticleSystem* system : systems) ParticleEffectManager::DestroyParticleSystem(system);
    EXPECT_EQ(ParticleEffectManager::GetParticleSystemCount(), 0);
}

TEST_F(ParticleEffectTest, DetailLevelsOutsideTheThreeAreClamped) {
    const int32_t cases[][2] = {{-1, 0}, {1, 1}, {3, 2}};
    for (const auto& c : cases) {
        ParticleEffectManager::SetDetailLevel(c[0]);
        EXPECT_EQ(ParticleEffectManager::GetDetailLevel(), c[1]);
    }
}

TEST_F(ParticleEffectTest, TheHelpFileListsEveryParameter) {
    ParticleEffectComponent component;
    component.WriteHelpFile();
    const std::string help = FileText("res://data/effects/help.txt");
    ASSERT_EQ(help.rfind("(This is autogenerated particle system help file.)\n\nParameter", 0), 0u);
    std::istringstream lines(help);
    std::string line;
    int parameter_lines = 0;
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);  // header
    const size_t format_column = line.find("Format");
    std::getline(lines, line);  // rule
    EXPECT_EQ(line[0], '-');
    while (std::getline(lines, line)) {
        parameter_lines++;
        EXPECT_GE(line.size(), 128u);
        EXPECT_NE(line[format_column], ' ') << line;
    }
    EXPECT_EQ(parameter_lines, 54);
    EXPECT_NE(help.find("immortal"), std::string::npos);
}

}  // namespace
