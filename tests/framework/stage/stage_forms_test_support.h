// Shared set-up of the stage form tests: an engine with in-memory files, the object pools, a
// delegate that merges loaded stage key values, and a stage holding one object of every kind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/models/model.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/factories.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace stage_forms_test {

// Moves the loaded stage key values into the stage, keeping values the stage already has.
class MergingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Merging"; }
    void OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded) override {
        for (KeyValue* value : loaded->key_values) {
            if (value && !stage->key_values.FindKeyValueLike(value)) stage->key_values.AddKeyValue(value->Clone());
        }
    }
};

class StageFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        test_support::ResetMemoryFiles();
        test_support::UseMemoryFiles(engine_);
        CobaltfernFramework::Instance().AddDelegate(new MergingDelegate());
        FillStageDataExports(&DRI_DataExports);
        // What start-up registers: a type whose file is missing falls back to these.
        ActorAI::RegisterActorAI(new ActorAINull());
        GetActorRendererRegistry().Register(new ActorRenderer("Missing", ACTOR_RENDERER_NONE));
        ClearConsole();
        CobaltfernFramework::Instance().console.enabled = true;
        stage_.Initialize(8, 6, false, 2);
        Stage::SetActive(&stage_);
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        ActorAI::ClearActorAIs();
        GetActorRendererRegistry().Clear();
        DecalType::FreeAll();
        GroundTileType::DeleteAll();
        SoundScape::FreeAll();
        ParticleEffectManager::Clear();
        CobaltfernFramework::Instance().console.enabled = false;
        CobaltfernFramework::Instance().DeleteDelegates();
        ClearConsole();
    }

    static void ClearConsole() {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        for (CobaltfernConsoleMessage* message : console.messages) delete message;
        console.messages.Clear();
    }

    static std::vector<std::string> ConsoleTexts() {
        std::vector<std::string> texts;
        for (CobaltfernConsoleMessage* message : CobaltfernFramework::Instance().console.messages) {
            texts.push_back(message->text.c_str());
        }
        return texts;
    }

    StageObject* Create(Stage& stage, int32_t type, float x, float y, float z = 0.0f) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        info.position[2] = z;
        StageObject* object = stage.CreateStageObject(info);
        if (object) stage.FinishStageObjectCreation(object, true);
        return object;
    }

    // An actor type with a model, the Null AI and a renderer that draws nothing, so that stage
    // files can place living actors of it.
    ActorType* TestActorType() {
        ActorType* type = ActorType::GetActorType("actors/rat.xml");
        if (!type->model) {
            static Model model("models/rat.mdl");
            model.references = 1000;
            type->model = &model;
        }
        if (!type->ai) type->ai = new ActorAINull();
        if (!type->renderer) {
            static ActorRenderer renderer("Null", ACTOR_RENDERER_NONE);
            type->renderer = &renderer;
        }
        type->attributes.initial_scale = 2.0f;
        type->attributes.max_hit_points = 10.0f;
        return type;
    }

    // One object of every kind with values other than the defaults.
    void Populate(Stage& stage) {
        GroundTileType* stone = GroundTileType::Find("stone") ? GroundTileType::Find("stone") : GroundTileType::Create("stone");
        DecalType* leaf = DecalType::Find("leaf") ? DecalType::Find("leaf") : DecalType::Create("leaf");
        SOLight* light = static_cast<SOLight*>(Create(stage, SO_TYPE_LIGHT, 100, 120, -30));
        light->SetId("lamp");
        light->light_type = LIGHT_TYPE_SPOT;
        light->SetColor(0.5f, 0.25f, 1.0f);
        light->SetIntensity(2.0f);
        light->SetRadius(300.0f);
        light->shadow_method = SHADOW_METHOD_SHADOW_MAP;
        light->shadow_map_size = 1024;
        light->shadow_intensity = 0.5f;
        light->shadow_softness = 2.0f;
        light->affects_static_actors = 0;
        light->SetProjectionBitmap("gfx/cookie.png");
        light->transform.angles[0] = 0.1f;
        light->transform.angles[1] = 0.2f;
        light->transform.angles[2] = 0.3f;
        light->tags.AddTags("warm");
        light->key_values.SetKeyValueInteger("power", 3)->flags |= KEY_VALUE_FLAG_PERSISTENT;

        SOMarker* marker = static_cast<SOMarker*>(Create(stage, SO_TYPE_MARKER, 200, 90));
        marker->SetId("door");
        marker->collider.kind = MarkerCollider::kBox;
        marker->collider.box_size[0] = 20;
        marker->collider.box_size[1] = 30;
        marker->collider.box_size[2] = 40;
        marker->marker_type.Assign("exit");
        marker->enter_command.InitWithCommandWord(RegisterCommandWord("open_door", ""));
        marker->leave_command.InitWithCommandWord(RegisterCommandWord("close_door", ""));
        marker->only_players = 1;
        marker->required_tags.AddTags("hero");
        marker->enter_script.Assign("if (a < b && c > \"d\") x = 'e\\n';");
        marker->leave_script.Assign("y & z");
        marker->SetFlag(SO_FLAG_LOCKED, true);

        SOActor* actor = static_cast<SOActor*>(Create(stage, SO_TYPE_ACTOR, 150, 150));
        actor->SetId("rat");
        actor->SetActorType(TestActorType(), ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
        actor->transform.scale = 4.0f;
        actor->SetFlag(SO_FLAG_ENABLED, false);

        SOSoundSource* sound = static_cast<SOSoundSource*>(Create(stage, SO_TYPE_SOUND_SOURCE, 60, 300, 40));
        sound->SetId("wind");
        sound->SetSoundScape("sounds/wind.xml");
        sound->once_per_level = 1;
        sound->on_enter_radius = 0;

        SODecal* decal = static_cast<SODecal*>(Create(stage, SO_TYPE_DECAL, 10, 5, 2));
        decal->SetId("moss");
        decal->decal_type = leaf;
        decal->color[0] = 0.5f;
        decal->color[3] = 0.5f;
        decal->blend_mode = 2;
        decal->sort_layer = 0;
        decal->wrap_along_surface = 0;
        decal->SetParent(marker, false);
        decal->normal[0] = 0;
        decal->normal[2] = -1;
        // The right vector follows from the normal and the angle.
        decal->OnTransformChanged();

        SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Create(stage, SO_TYPE_PARTICLE_EMITTER, 400, 200, -10));
        emitter->SetId("steam");
        emitter->SetEffectAndInterval(ParticleEffectManager::GetEffect("effects/steam.xml"), 0.25f);
        emitter->particle_spawn_alpha = 0.5f;
        emitter->number_of_times_to_emit = 3;

        SOCamera* camera = static_cast<SOCamera*>(Create(stage, SO_TYPE_CAMERA, 240, 180, -500));
        camera->SetId("overview");
        camera->SetOrthographic(50.0f, 2000.0f, 300.0f, 1.5f);

        StageCell* cell = stage.GetCell(2, 1);
        cell->tile_type = stone;
        cell->tile_angle = 1.5707964f;
        cell->colour[1] = 0.5f;
        cell->SetHeight(-12.0f);
        stage.GetCell(3, 1)->tile_type = stone;
        stage.name.Assign("Crypt \"<deep>\"");
        stage.music_track.Assign("music/crypt.ogg");
        stage.SetAmbientLight(0.5f, 0.25f, 0.125f);
        stage.release_mode = false;
        stage.key_values.SetKeyValueInteger("depth", 3)->flags |= KEY_VALUE_FLAG_PERSISTENT;
    }

    // Every object and cell value Populate set, read back through a form (tolerance for the
    // XML form's rounding).
    void ExpectPopulated(Stage& stage, float tolerance) {
        SOLight* light = static_cast<SOLight*>(stage.GetStageObjectByTypeAndId(SO_TYPE_LIGHT, "lamp"));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->light_type, LIGHT_TYPE_SPOT);
        EXPECT_NEAR(light->color[1], 0.25f, tolerance);
        EXPECT_NEAR(light->intensity, 2.0f, tolerance);
        EXPECT_NEAR(light->radius, 300.0f, tolerance);
        EXPECT_EQ(light->shadow_method, SHADOW_METHOD_SHADOW_MAP);
        EXPECT_EQ(light->shadow_map_size, 1024);
        EXPECT_NEAR(light->shadow_intensity, 0.5f, tolerance);
        EXPECT_NEAR(light->shadow_softness, 2.0f, tolerance);
        EXPECT_EQ(light->affects_static_actors, 0);
        EXPECT_EQ(light->affects_dynamic_actors, 1);
        EXPECT_STREQ(light->projection_bitmap_name.c_str(), "gfx/cookie.png");
        EXPECT_NEAR(light->transform.position[2], -30.0f, tolerance);
        EXPECT_NEAR(light->transform.angles[0], 0.1f, tolerance);
        EXPECT_NEAR(light->transform.angles[2], 0.3f, tolerance);
        EXPECT_TRUE(light->tags.ContainsTag("warm"));
        EXPECT_EQ(light->key_values.GetKeyValueInteger("power", 0), 3);

        SOMarker* marker = static_cast<SOMarker*>(stage.GetStageObjectByTypeAndId(SO_TYPE_MARKER, "door"));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->collider.kind, MarkerCollider::kBox);
        EXPECT_EQ(marker->collider.box_size[2], 40.0f);
        EXPECT_STREQ(marker->marker_type.c_str(), "exit");
        EXPECT_STREQ(GetCommandWordName(marker->enter_command.command_word), "open_door");
        EXPECT_STREQ(GetCommandWordName(marker->leave_command.command_word), "close_door");
        EXPECT_EQ(marker->only_players, 1);
        EXPECT_TRUE(marker->required_tags.ContainsTag("hero"));
        EXPECT_STREQ(marker->enter_script.c_str(), "if (a < b && c > \"d\") x = 'e\\n';");
        EXPECT_STREQ(marker->leave_script.c_str(), "y & z");
        EXPECT_TRUE(marker->HasFlag(SO_FLAG_LOCKED));

        SOActor* actor = static_cast<SOActor*>(stage.GetStageObjectByTypeAndId(SO_TYPE_ACTOR, "rat"));
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->actor_type, ActorType::FindActorType("actors/rat.xml"));
        // Read actors take their type as the stage makes them: living, permanent, full health.
        EXPECT_TRUE(actor->HasActorFlag(ACTOR_FLAG_ALIVE));
        EXPECT_TRUE(actor->HasActorFlag(ACTOR_FLAG_PERMANENT));
        EXPECT_GT(actor->attributes.hit_points, 0.0f);
        EXPECT_EQ(actor->attributes.hit_points, actor->attributes.max_hit_points);
        EXPECT_NE(actor->GetAI(), nullptr);
        EXPECT_NEAR(actor->transform.scale, 4.0f, tolerance);
        EXPECT_FALSE(actor->HasFlag(SO_FLAG_ENABLED));

        SOSoundSource* sound = static_cast<SOSoundSource*>(stage.GetStageObjectByTypeAndId(SO_TYPE_SOUND_SOURCE, "wind"));
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->sound_scape, nullptr);
        EXPECT_STREQ(sound->sound_scape->name.c_str(), "sounds/wind.xml");
        EXPECT_NEAR(sound->transform.position[2], 40.0f, tolerance);
        EXPECT_EQ(sound->once_per_level, 1);
        EXPECT_EQ(sound->on_enter_radius, 0);
        EXPECT_EQ(sound->end_on_leave_radius, 1);

        SODecal* decal = static_cast<SODecal*>(stage.GetStageObjectByTypeAndId(SO_TYPE_DECAL, "moss"));
        ASSERT_NE(decal, nullptr);
        EXPECT_EQ(decal->parent, marker);
        EXPECT_EQ(decal->decal_type, DecalType::Find("leaf"));
        EXPECT_NEAR(decal->color[0], 0.5f, tolerance);
        EXPECT_NEAR(decal->color[3], 0.5f, tolerance);
        EXPECT_EQ(decal->blend_mode, 2);
        EXPECT_EQ(decal->sort_layer, 0);
        EXPECT_EQ(decal->wrap_along_surface, 0);
        EXPECT_NEAR(decal->normal[2], -1.0f, tolerance);
        EXPECT_NEAR(decal->right_vector[0], -1.0f, tolerance);
        EXPECT_NEAR(decal->transform.position[0], 10.0f, tolerance);

        SOParticleEmitter* emitter =
            static_cast<SOParticleEmitter*>(stage.GetStageObjectByTypeAndId(SO_TYPE_PARTICLE_EMITTER, "steam"));
        ASSERT_NE(emitter, nullptr);
        EXPECT_NEAR(emitter->emit_interval, 0.25f, tolerance);
        ASSERT_NE(emitter->effect, nullptr);
        EXPECT_STREQ(emitter->effect->file_name.c_str(), "effects/steam.xml");
        EXPECT_NEAR(emitter->particle_spawn_alpha, 0.5f, tolerance);
        EXPECT_EQ(emitter->number_of_times_to_emit, 3);

        SOCamera* camera = static_cast<SOCamera*>(stage.GetStageObjectByTypeAndId(SO_TYPE_CAMERA, "overview"));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->projection_type, CAMERA_PROJECTION_ORTHOGRAPHIC);
        EXPECT_NEAR(camera->near_z, 50.0f, tolerance);
        EXPECT_NEAR(camera->far_z, 2000.0f, tolerance);
        EXPECT_NEAR(camera->ortho_height, 300.0f, tolerance);
        EXPECT_NEAR(camera->aspect, 1.5f, tolerance);
        EXPECT_NEAR(camera->transform.position[2], -500.0f, tolerance);

        StageCell* cell = stage.GetCell(2, 1);
        EXPECT_EQ(cell->tile_type, GroundTileType::Find("stone"));
        EXPECT_NEAR(cell->tile_angle, 1.5707964f, tolerance);
        EXPECT_NEAR(cell->colour[1], 0.5f, 1.0f / 255.0f + tolerance);
        EXPECT_NEAR(cell->GetCentreHeight(), -12.0f, tolerance);
        EXPECT_EQ(stage.GetCell(3, 1)->tile_type, GroundTileType::Find("stone"));
        EXPECT_EQ(stage.GetCell(4, 1)->tile_type, nullptr);
        EXPECT_STREQ(stage.name.c_str(), "Crypt \"<deep>\"");
        EXPECT_STREQ(stage.music_track.c_str(), "music/crypt.ogg");
        EXPECT_NEAR(stage.ambient_light[1], 0.25f, tolerance);
        EXPECT_FALSE(stage.release_mode);
        EXPECT_EQ(stage.key_values.GetKeyValueInteger("depth", 0), 3);
        EXPECT_EQ(stage.width, 8);
        EXPECT_EQ(stage.height, 6);
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    // One stage: the stage keeps its locks by name, so two stages alive at once would share
    // them. Readings load into it again.
    Stage stage_;
};

}  // namespace stage_forms_test
