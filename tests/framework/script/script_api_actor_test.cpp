// Tests of the actor natives and the action-queue natives, run by scripts in a real machine
// against the framework's main stage with actors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_action_queue.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/script_api_actor.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace {

const float kPi = 3.14159265f;

// Bitmap loads and releases through the graphics table: every load must be handed back.
struct BitmapCalls {
    dr_bitmap_t bitmap = {};
    std::vector<std::string> loads;
    std::vector<int> modes;
    int releases = 0;
};
BitmapCalls g_bitmaps;
dr_bitmap_t* CountingLoadBitmap(const char* name, int mode) {
    g_bitmaps.loads.push_back(name ? name : "");
    g_bitmaps.modes.push_back(mode);
    return &g_bitmaps.bitmap;
}
void CountingReleaseBitmap(dr_bitmap_t*) { g_bitmaps.releases++; }

// The reachability seam of the move-to-distance search: every tried point is kept; only the
// accepted one has a path.
std::vector<vec3_t> g_tried;
vec3_t g_accepted = {1e9f, 1e9f, 0.0f};
bool StubPath(SOActor* actor, const vec3_t& target, Array<vec3_t>* path) {
    g_tried.push_back(target);
    if (std::fabs(target.x - g_accepted.x) > 0.01f || std::fabs(target.y - g_accepted.y) > 0.01f) return false;
    path->Add({actor->transform.stage_position[0], actor->transform.stage_position[1], 0.0f});
    path->Add(target);
    return true;
}
bool ClearPath(Stage*, const vec3_t&, const vec3_t&, float) { return true; }

class ScriptActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        dr_graphics_api_t* graphics = engine_.Patch(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = CountingLoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = CountingReleaseBitmap;
        g_bitmaps = BitmapCalls();
        handles_before_ = SquirrelAPI_CountPointerHandles();
        g_tried.clear();
        g_accepted = {1e9f, 1e9f, 0.0f};
        SquirrelManager& manager = SquirrelManager::Instance();
        ASSERT_TRUE(manager.Initialize());
        RegisterActorScriptAPI();
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(10, 10, false, 2);
        CobaltfernFramework::Instance().main_stage = &stage_;
        vm_ = manager.CreateVM("ScriptActorTest");
        ASSERT_NE(nullptr, vm_);
        actor_ = Make(100.0f, 100.0f);
        other_ = Make(200.0f, 100.0f);
        stage_.command_queue.Clear();
        script_test::ClearPopups();
    }
    void TearDown() override {
        GetActionQueueQueries() = ActionQueueQueries();
        if (console_on_) CobaltfernFramework::Instance().console.Shutdown();
        SquirrelManager::Instance().DestroyVM(vm_);
        CobaltfernFramework::Instance().main_stage = nullptr;
        stage_.command_queue.Clear();
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        SquirrelManager::Instance().Shutdown();
        // The test hands out no handle it does not take back.
        EXPECT_EQ(handles_before_, SquirrelAPI_CountPointerHandles());
    }

    SOActor* Make(float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        // A pooled slot keeps the life state of the actor it held last: this one lives.
        SOActor* actor = static_cast<SOActor*>(object);
        actor->state = ACTOR_STATE_ALIVE;
        return actor;
    }
    StageObject* MakeMarker() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        return object;
    }

    // The framework console takes the warnings; TearDown shuts it down again.
    void EnableConsole() {
        CobaltfernFramework::Instance().console.Initialize();
        console_on_ = true;
    }

    static std::string H(const StageObject* object) { return std::to_string(object->GetHandle()); }
    std::string A() const { return H(actor_); }
    std::string Eval(const std::string& expression) { return script_test::Eval(vm_, expression); }
    void Run(const std::string& code) { ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm_, code.c_str())); }
    int PopupsContaining(const char* text) { return script_test::Current().CountPopupsContaining(text); }
    int PopupCount() { return static_cast<int>(script_test::Popups().size()); }

    void SetPointerGlobal(const char* name, ScriptPointerKind kind, void* object) {
        sq_pushroottable(vm_);
        sq_pushstring(vm_, name, -1);
        ASSERT_EQ(1, SquirrelAPI_PushPointer(vm_, kind, object));
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }

    // The texts of the commands the natives queued for the actor, in order.
    std::vector<std::string> SentTexts() const {
        std::vector<std::string> texts;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor_) texts.push_back(entry.command.text.c_str() ? entry.command.text.c_str() : "");
        }
        return texts;
    }
    const Command& Sent(int index) const { return stage_.command_queue[index].command; }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    HSQUIRRELVM vm_ = nullptr;
    SOActor* actor_ = nullptr;
    SOActor* other_ = nullptr;
    bool console_on_ = false;
    int handles_before_ = 0;
};

// ---- Registration ----

TEST_F(ScriptActorTest, RegistersTheSixtyTwoNativesOnceWithTheirTexts) {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.Shutdown();
    ASSERT_TRUE(manager.Initialize());
    const int before = manager.GetFunctionCount();
    RegisterActorScriptAPI();
    EXPECT_EQ(62, manager.GetFunctionCount() - before);
    RegisterActorScriptAPI();
    EXPECT_EQ(62, manager.GetFunctionCount() - before);
    for (int i = before; i < manager.GetFunctionCount(); i++) {
        EXPECT_NE('\0', manager.GetFunction(i)->help[0]) << manager.GetFunction(i)->name.c_str();
    }

    // The manager records an empty return text as "void".
    struct Texts {
        const char* name;
        const char* returns;
        const char* parameters;
    };
    const Texts kCases[] = {
        {"Actor_GetAttributeTargetActor", "so_handle", "so_handle actor"},
        {"Actor_SetActorFlag", "void", "so_handle actor,string flag,boolean enabled"},
        {"Actor_SetPropEnabled", "so_handle", "so_handle actor,string prop_id,boolean enabled"},
        {"Actor_GetPropActorKeyValueStore", "pointer", "so_handle actor"},
        {"Actor_GetLinearVelocity", "array[x,y,z]", "so_handle actor"},
        {"Actor_QueueActionTurnTowardsPosition", "void",
         "so_handle actor,float x, float y,(float turn_speed_multiplier)"},
        {"Actor_QueueActionPlayAnimationWithTransition", "void",
         "so_handle actor,string animation_id,string_transition_animation_id,bool wait_until_finished"},
        {"Actor_QueueActionPlayAnimationWithParameters", "void",
         "so_handle actor,string animation_id,float playback_speed,float relative_start_position_between_0_and_1,"
         "bool wait_until_finished,(float relative_wait_end_position_between_0_and_1)"},
        {"Actor_QueueActionSendCommand", "void", "so_handle actor,so_handle target_actor,pointer command,float delay"},
    };
    for (const Texts& texts : kCases) {
        const ScriptFunctionRecord* record = manager.FindFunction(texts.name);
        ASSERT_NE(nullptr, record) << texts.name;
        EXPECT_STREQ(texts.returns, record->returnType) << texts.name;
        EXPECT_STREQ(texts.parameters, record->parameters) << texts.name;
    }
    // The action-queue natives come last.
    EXPECT_EQ(before, script_test::RegistryIndex("Actor_GetAttributeHitPoints"));
    EXPECT_LT(script_test::RegistryIndex("Actor_GetLinearVelocity"),
              script_test::RegistryIndex("Actor_ClearActionQueue"));
    EXPECT_EQ(before + 61, script_test::RegistryIndex("Actor_QueueActionAnimateCamera"));
}

// ---- Attributes and flags ----

TEST_F(ScriptActorTest, AttributeGettersReadTheActor) {
    ActorType type("actors/script-test/rat.xml");
    actor_->actor_type = &type;
    actor_->attributes.hit_points = 12.5f;
    actor_->attributes.max_hit_points = 40.0f;
    actor_->attributes.mass = 7.0f;
    actor_->attributes.damage = 3.5f;
    actor_->attributes.damage_type = 4;
    actor_->attributes.target.object = other_;
    actor_->attributes.target.serial = other_->serial;
    const struct {
        const char* native;
        const char* expected;
    } kCases[] = {
        {"Actor_GetAttributeHitPoints", "float 12.5"},
        {"Actor_GetAttributeMaximumHitPoints", "float 40"},
        {"Actor_GetAttributeMass", "float 7"},
        {"Actor_GetAttributeDamage", "float 3.5"},
        {"Actor_GetAttributeDamageType", "integer 4"},
        {"Actor_GetActorType", "string actors/script-test/rat.xml"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.expected, Eval(std::string(c.native) + "(" + A() + ")")) << c.native;
        // A handle of another kind or 0 gives null without a message.
        EXPECT_EQ("null", Eval(std::string(c.native) + "(" + H(MakeMarker()) + ")")) << c.native;
        EXPECT_EQ("null", Eval(std::string(c.native) + "(0)")) << c.native;
    }
    EXPECT_EQ("integer " + H(other_), Eval("Actor_GetAttributeTargetActor(" + A() + ")"));
    EXPECT_EQ(0, PopupCount());
    // A target that has gone is none.
    actor_->attributes.target.serial = other_->serial + 1;
    EXPECT_EQ("null", Eval("Actor_GetAttributeTargetActor(" + A() + ")"));
    actor_->actor_type = nullptr;
}

TEST_F(ScriptActorTest, TheTargetAngleIsDegreesOutsideAndRadiansInside) {
    Run("Actor_SetTargetAngle(" + A() + ", 90);");
    EXPECT_NEAR(kPi / 2.0f, actor_->attributes.target_angle, 1e-6f);
    EXPECT_EQ("float 90", Eval("Actor_GetTargetAngle(" + A() + ")"));
    Run("Actor_SetTargetAngle(" + A() + ", \"north\");");
    EXPECT_EQ(1, PopupsContaining("sqf_Actor_SetTargetAngle - parameter 2 not float"));
    EXPECT_NEAR(kPi / 2.0f, actor_->attributes.target_angle, 1e-6f);
}

TEST_F(ScriptActorTest, FlagListsAreMatchedExactlyByName) {
    actor_->attributes.actor_flags = 0;
    Run("Actor_SetActorFlag(" + A() + ", \"SOLID,ALIVE\", true);");
    EXPECT_EQ(0x4u | 0x100000u, actor_->attributes.actor_flags);
    const struct {
        const char* list;
        const char* expected;
    } kCases[] = {
        {"PROP,SOLID", "bool true"},
        {"ALIVE", "bool true"},
        {"PROP", "bool false"},
        {"solid", "bool false"},
        {"SOLID ", "bool false"},
        {"", "bool false"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.expected, Eval("Actor_HasActorFlag(" + A() + ", \"" + c.list + "\")")) << c.list;
    }
    EXPECT_EQ("bool true", Eval("Actor_IsSolid(" + A() + ")"));
    Run("Actor_SetActorFlag(" + A() + ", \"solid,alive\", false);");
    EXPECT_EQ(0x4u | 0x100000u, actor_->attributes.actor_flags);
    Run("Actor_SetActorFlag(" + A() + ", \"SOLID\", false);");
    EXPECT_EQ(0x100000u, actor_->attributes.actor_flags);
    EXPECT_EQ("bool false", Eval("Actor_IsSolid(" + A() + ")"));
    EXPECT_EQ(0, PopupCount());
    // The strict reader names the bad argument.
    EXPECT_EQ("null", Eval("Actor_HasActorFlag(" + A() + ", 4)"));
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #2 for Squirrel function 'Actor_HasActorFlag'"));
}

TEST_F(ScriptActorTest, TheOwnerIsSetAndClearedByHandle) {
    EXPECT_EQ("null", Eval("Actor_GetOwner(" + A() + ")"));
    Run("Actor_SetOwner(" + A() + ", " + H(other_) + ");");
    EXPECT_EQ("integer " + H(other_), Eval("Actor_GetOwner(" + A() + ")"));
    Run("Actor_SetOwner(" + A() + ", 0);");
    EXPECT_EQ("null", Eval("Actor_GetOwner(" + A() + ")"));
    // A handle of another kind clears it as well.
    Run("Actor_SetOwner(" + A() + ", " + H(other_) + ");");
    Run("Actor_SetOwner(" + A() + ", " + H(MakeMarker()) + ");");
    EXPECT_EQ("null", Eval("Actor_GetOwner(" + A() + ")"));
    EXPECT_EQ(0, PopupCount());
}

TEST_F(ScriptActorTest, StandingOnAndTheDebugMessage) {
    EXPECT_EQ("null", Eval("Actor_GetActorStandingOn(" + A() + ")"));
    actor_->standing_on.Set(other_);
    EXPECT_EQ("integer " + H(other_), Eval("Actor_GetActorStandingOn(" + A() + ")"));
    Run("Actor_SetDebugMessage(" + A() + ", \"stuck\");");
    EXPECT_STREQ("stuck", actor_->debug_message.c_str());
    Run("Actor_SetDebugMessage(" + A() + ", null);");
    EXPECT_TRUE(actor_->debug_message.IsEmpty());
    EXPECT_EQ(0, PopupCount());
}

// ---- Interactions ----

TEST_F(ScriptActorTest, InteractionsAreFoundByExactId) {
    ActorInteraction* open = new ActorInteraction();
    open->id = "open";
    open->text = "Open";
    open->localize = true;
    actor_->AddInteraction(open);
    const std::string a = A();

    EXPECT_EQ("bool false", Eval("Actor_IsInteractionEnabled(" + a + ", \"close\")"));
    EXPECT_EQ("bool false", Eval("Actor_HasInteraction(" + a + ", \"Open\")"));
    EXPECT_EQ("bool true", Eval("Actor_HasInteraction(" + a + ", \"open\")"));
    EXPECT_EQ("bool true", Eval("Actor_IsInteractionEnabled(" + a + ", \"open\")"));
    Run("Actor_SetInteractionEnabled(" + a + ", \"open\", false);");
    EXPECT_FALSE(open->enabled);
    EXPECT_EQ("bool false", Eval("Actor_IsInteractionEnabled(" + a + ", \"open\")"));
    Run("Actor_SetInteractionEnabled(" + a + ", \"close\", true);");  // no such id: nothing

    Run("Actor_SetInteractionTriggerParameterFloat(" + a + ", \"open\", 2.5);");
    EXPECT_FLOAT_EQ(2.5f, open->trigger_parameter_float);
    EXPECT_TRUE(open->localize);

    // The text reaches the definition and the instances of this owner, unlocalised.
    ActorInteractionInstance* running = stage_.GetInteractionInstances()->FindOrCreate(open, other_, actor_);
    ASSERT_NE(nullptr, running);
    Run("Actor_SetInteractionText(" + a + ", \"open\", \"Ouvrir\");");
    EXPECT_FALSE(open->localize);
    EXPECT_STREQ("Ouvrir", open->text.c_str());
    EXPECT_STREQ("Ouvrir", running->text.c_str());
    Run("Actor_SetInteractionText(" + a + ", \"open\", null);");
    EXPECT_STREQ("", running->text.c_str());
    EXPECT_EQ(0, PopupCount());
    stage_.GetInteractionInstances()->Clear();

    // Activation is at once, whatever the distance; the activator must be an actor.
    stage_.stage_time = 5000;
    Run("Actor_InteractWithInteraction(" + a + ", " + H(MakeMarker()) + ", \"open\");");
    EXPECT_EQ(0, stage_.GetInteractionInstances()->Count());
    SOActor* far = Make(550.0f, 550.0f);
    Run("Actor_InteractWithInteraction(" + a + ", " + H(far) + ", \"open\");");
    ASSERT_EQ(1, stage_.GetInteractionInstances()->Count());
    ActorInteractionInstance* done = stage_.GetInteractionInstances()->Get(0);
    EXPECT_EQ(far, done->GetActivator());
    EXPECT_EQ(5000, done->last_interaction_time);
    EXPECT_FALSE(done->active);
    EXPECT_EQ(0, PopupCount());
    stage_.GetInteractionInstances()->Clear();
}

// ---- Models, materials and props ----

TEST_F(ScriptActorTest, ARefusedModelSwitchHandsItsReferenceBack) {
    // The actor draws a skinned model: a model without skeleton is refused.
    Model skinned("models/script-test/skinned.model");
    skinned.skeleton = new Skeleton("skinned");
    actor_->model_renderable.instance.model = &skinned;
    actor_->render_instance = &actor_->model_renderable.instance;
    EnableConsole();

    Run("Actor_SwitchModel(" + A() + ", \"models/script-test/plain.model\");");
    Model* plain = ModelManager::FindOrAddModel("models/script-test/plain.model");
    EXPECT_EQ(0, plain->references);
    EXPECT_EQ(&skinned, actor_->render_instance->model);
    CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    ASSERT_EQ(1, console.messages.Count());
    EXPECT_NE(nullptr, strstr(console.messages[0]->text.c_str(), "needs to have skeleton"));

    // The model it already has is not taken again; a path outside the resources is refused.
    Run("Actor_SwitchModel(" + A() + ", \"models/script-test/skinned.model\");");
    EXPECT_EQ(0, skinned.references);
    Run("Actor_SwitchModel(" + A() + ", \"../outside.model\");");
    EXPECT_EQ(1, PopupsContaining("Script path '../outside.model' refused in sqf_Actor_SwitchModel"));
    Run("Actor_SwitchColliderModel(" + A() + ", \"/abs/collider.model\");");
    EXPECT_EQ(1, PopupsContaining("Script path '/abs/collider.model' refused in sqf_Actor_SwitchColliderModel"));

    actor_->render_instance = nullptr;
    actor_->model_renderable.instance.model = nullptr;
    ModelManager::FreeAll();
}

TEST_F(ScriptActorTest, TextureOverridesLoadWithModeZeroAndHandTheLoadBack) {
    Run("Actor_OverrideModelMaterialTexture(" + A() + ", \"skin\", \"diffuse_map\", \"textures/red.png\");");
    ASSERT_EQ(1u, g_bitmaps.loads.size());
    EXPECT_EQ("textures/red.png", g_bitmaps.loads[0]);
    EXPECT_EQ(0, g_bitmaps.modes[0]);
    EXPECT_EQ(1, g_bitmaps.releases);
    Run("Actor_OverrideModelMaterialTexture(" + A() + ", \"skin\", \"diffuse_map\", \"c:\\\\red.png\");");
    EXPECT_EQ(1u, g_bitmaps.loads.size());
    EXPECT_EQ(1, PopupsContaining("refused in sqf_Actor_OverrideModelMaterialTexture"));
    // All three texts are required.
    Run("Actor_OverrideModelMaterialTexture(" + A() + ", \"skin\", null, \"textures/red.png\");");
    EXPECT_EQ(
        1, PopupsContaining("Error reading parameter #3 for Squirrel function 'Actor_OverrideModelMaterialTexture'"));
    EXPECT_EQ(1u, g_bitmaps.loads.size());
}

TEST_F(ScriptActorTest, PropsAreFoundById) {
    SOActor* lamp = Make(100.0f, 100.0f);
    lamp->key_values.SetKeyValueInteger("oil", 3);
    ActorProp* prop = new ActorProp();
    prop->id = "lamp";
    prop->actor = lamp;
    prop->owner = actor_;
    actor_->props.Add(prop);
    EnableConsole();
    const std::string a = A();

    Run("store <- Actor_GetPropActorKeyValueStore(" + a + ", \"lamp\");");
    sq_pushroottable(vm_);
    sq_pushstring(vm_, "store", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm_, -2)));
    EXPECT_EQ(&lamp->key_values, SquirrelAPI_GetKeyValueStore(vm_, -1));
    sq_pop(vm_, 2);
    EXPECT_EQ("null", Eval("Actor_GetPropActorKeyValueStore(" + a + ", \"sword\")"));
    EXPECT_EQ(0, PopupCount());
    EXPECT_EQ("null", Eval("Actor_GetPropActorKeyValueStore(" + a + ")"));
    EXPECT_EQ(1,
              PopupsContaining("Error reading parameter #2 for Squirrel function 'Actor_GetPropActorKeyValueStore'"));

    lamp->SetFlag(SO_FLAG_ENABLED, true);
    EXPECT_EQ("null", Eval("Actor_SetPropEnabled(" + a + ", \"lamp\", false)"));
    EXPECT_FALSE(lamp->HasFlag(SO_FLAG_ENABLED));
    Run("Actor_SetPropEnabled(" + a + ", \"lamp\", 1);");
    EXPECT_TRUE(lamp->HasFlag(SO_FLAG_ENABLED));

    Run("Actor_OverridePropModelMaterialTexture(" + a + ", \"sword\", \"blade\", \"glow_map\", \"textures/g.png\");");
    CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    ASSERT_EQ(1, console.messages.Count());
    EXPECT_STREQ("Unknown prop id 'sword'", console.messages[0]->text.c_str());
    EXPECT_TRUE(g_bitmaps.loads.empty());
    Run("Actor_OverridePropModelMaterialTexture(" + a + ", \"lamp\", \"glass\", \"glow_map\", \"textures/g.png\");");
    EXPECT_EQ(1u, g_bitmaps.loads.size());
    EXPECT_EQ(1, g_bitmaps.releases);

    Run("store <- null;");
    actor_->props.Clear();
    delete prop;
}

TEST_F(ScriptActorTest, OnlyDecalChildrenAreQueuedForDeletionLastFirst) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    StageObject* first = stage_.CreateStageObject(info);
    StageObject* second = stage_.CreateStageObject(info);
    ASSERT_TRUE(first && second);
    stage_.FinishStageObjectCreation(first, false);
    stage_.FinishStageObjectCreation(second, false);
    StageObject* marker = MakeMarker();
    for (StageObject* child : {first, marker, second}) child->SetParent(actor_, true);
    stage_.delete_queue.Clear();
    Run("Actor_DeleteAllDecals(" + A() + ");");
    ASSERT_EQ(2, stage_.delete_queue.Count());
    EXPECT_EQ(second, stage_.delete_queue[0].Get());
    EXPECT_EQ(first, stage_.delete_queue[1].Get());
    Run("Actor_DeleteAllDecals();");
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #1 for Squirrel function 'Actor_DeleteAllDecals'"));
    EXPECT_EQ(2, stage_.delete_queue.Count());
    stage_.delete_queue.Clear();
}

// ---- Animations and motion ----

TEST_F(ScriptActorTest, AnimationsPlayAtOnceOrAfterTheirDelayAndStopWithAFade) {
    ActorType type("actors/script-test/dancer.xml");
    ActorAnimation* walk = new ActorAnimation();
    walk->id = "walk";
    walk->length = 2.0f;
    type.animations.Add(walk);
    actor_->actor_type = &type;
    const std::string a = A();

    EXPECT_EQ("bool false", Eval("Actor_IsAnimationPlaying(" + a + ", \"walk\")"));
    Run("Actor_PlayAnimationWithDelayPlaybackSpeedAndPosition(" + a + ", \"walk\", 0.5, 2, 0.25);");
    EXPECT_EQ("bool false", Eval("Actor_IsAnimationPlaying(" + a + ", \"walk\")"));
    Run("Actor_PlayAnimationWithDelayPlaybackSpeedAndPosition(" + a + ", \"walk\", 0, 2, 0.5);");
    ActorAnimationTrack* track = actor_->FindPlayingAnimation("walk");
    ASSERT_NE(nullptr, track);
    EXPECT_FLOAT_EQ(1.0f, track->position);
    EXPECT_FLOAT_EQ(2.0f, track->playback_speed);
    EXPECT_EQ("bool true", Eval("Actor_IsAnimationPlaying(" + a + ", \"walk\")"));
    Run("Actor_StopAnimationWithFade(" + a + ", \"walk\", 0.5);");
    EXPECT_TRUE(actor_->FindPlayingAnimation("walk")->stopping);
    Run("Actor_PlayAnimation(" + a + ", \"run\");");  // no such animation: nothing
    EXPECT_EQ(nullptr, actor_->FindPlayingAnimation("run"));
    EXPECT_EQ(0, PopupCount());
    Run("Actor_PlayAnimation(" + a + ");");
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #2 for Squirrel function 'Actor_PlayAnimation'"));

    actor_->animation_tracks.Clear();
    actor_->actor_type = nullptr;
}

TEST_F(ScriptActorTest, VelocitiesAndTheMoveDirectionAreSetStrictly) {
    const std::string a = A();
    Run("Actor_SetLinearVelocity(" + a + ", 1, 2, 3);");
    EXPECT_EQ("array [float 1,float 2,float 3]", Eval("Actor_GetLinearVelocity(" + a + ")"));
    Run("Actor_AddLinearVelocityImpulse(" + a + ", 1.5, 0, -1);");
    EXPECT_FLOAT_EQ(2.5f, actor_->linear_velocity[0]);
    EXPECT_FLOAT_EQ(2.0f, actor_->linear_velocity[2]);
    Run("Actor_SetFrameCommandMoveDirection(" + a + ", 0, 1, 0);");
    EXPECT_FLOAT_EQ(1.0f, actor_->intent.direction[1]);
    EXPECT_EQ(0, PopupCount());
    Run("Actor_SetLinearVelocity(" + a + ", 1, \"fast\", 3);");
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #3 for Squirrel function 'Actor_SetLinearVelocity'"));
    Run("Actor_SetFrameCommandMoveDirection(" + a + ", 1, 0);");
    EXPECT_EQ(
        1, PopupsContaining("Error reading parameter #4 for Squirrel function 'Actor_SetFrameCommandMoveDirection'"));
    EXPECT_FLOAT_EQ(1.0f, actor_->intent.direction[1]);
    EXPECT_EQ("bool false", Eval("Actor_IsAnimationPlaying(" + a + ", \"walk\")"));
    EXPECT_EQ("null", Eval("Actor_IsAnimationPlaying(" + a + ", 3)"));
}

// ---- The action queue ----

TEST_F(ScriptActorTest, QueueNativesSendTheirCommandTexts) {
    Command carried;
    carried.text = "door";
    SetPointerGlobal("carried", ScriptPointerKind::Command, &carried);
    KeyValueStore store;
    KeyValue* path = KeyValueStore::NewKeyValue("route", KEY_VALUE_TYPE_PATH);
    path->FromString("1,2,0;3,4,0");
    store.AddKeyValue(path);
    store.SetKeyValueFloat("plain", 1.0f);
    SetPointerGlobal("store", ScriptPointerKind::KeyValueStore, &store);
    const std::string a = A(), b = H(other_);
    struct Case {
        std::string call;
        std::vector<std::string> texts;
        std::function<void(const Command&)> check;
    };
    const Case kCases[] = {
        {"Actor_SetLastQueuedActionAsCurrent(" + a + ")", {"set_last_as_current"}, nullptr},
        {"Actor_QueueActionMove(" + a + ", 5, 6)",
         {"move_action"},
         [](const Command& c) {
             EXPECT_EQ(5.0f, c.position[0]);
             EXPECT_EQ(6.0f, c.position[1]);
         }},
        {"Actor_QueueActionMoveAlongKeyValueStorePath(" + a + ", store, \"route\")",
         {"move_action"},
         [](const Command& c) { EXPECT_NE(nullptr, c.parameters->GetKeyValueString("path", nullptr)); }},
        {"Actor_QueueActionMoveAlongKeyValueStorePath(" + a + ", store, \"plain\")", {}, nullptr},
        {"Actor_QueueActionTurn(" + a + ", 90)",
         {"turn_action"},
         [](const Command& c) {
             EXPECT_NEAR(kPi / 2.0f, c.float_value, 1e-6f);
             EXPECT_EQ(1.0f, c.parameters->GetKeyValueFloat("turn_speed_multiplier", 0.0f));
         }},
        {"Actor_QueueActionTurn(" + a + ", 0, 2.5)",
         {"turn_action"},
         [](const Command& c) { EXPECT_EQ(2.5f, c.parameters->GetKeyValueFloat("turn_speed_multiplier", 0.0f)); }},
        {"Actor_QueueActionTurnTowardsPosition(" + a + ", 7, 8, \"x\")",
         {"turn_towards_position_action"},
         [](const Command& c) {
             EXPECT_EQ(7.0f, c.position[0]);
             EXPECT_EQ(1.0f, c.parameters->GetKeyValueFloat("turn_speed_multiplier", 0.0f));
         }},
        {"Actor_QueueActionPlayAnimation(" + a + ", \"walk\", true)",
         {"play_animation_action,walk"},
         [](const Command& c) { EXPECT_EQ(1, c.boolean_value); }},
        {"Actor_QueueActionPlayAnimationWithParameters(" + a + ", \"walk\", 2, 0.25, false)",
         {"play_animation_action,walk"},
         [](const Command& c) {
             EXPECT_EQ(2.0f, c.parameters->GetKeyValueFloat("playback_speed", 0.0f));
             EXPECT_EQ(0.25f,
                       c.parameters->GetKeyValueFloat("relative_play_start_timeline_position_between_0_and_1", 0.0f));
             EXPECT_EQ(1.0f, c.parameters->GetKeyValueFloat("relative_wait_end_position_between_0_and_1", 0.0f));
         }},
        {"Actor_QueueActionStopAnimation(" + a + ", \"walk\", 0)",
         {"stop_animation_action,walk"},
         [](const Command& c) { EXPECT_EQ(0, c.boolean_value); }},
        {"Actor_QueueActionPlayAnimationWithTransition(" + a + ", \"walk\", \"rise\", true)",
         {"play_animation_action,walk"},
         [](const Command& c) {
             EXPECT_STREQ("rise", c.parameters->GetKeyValueString("transition_animation_id", ""));
         }},
        {"Actor_QueueActionStopAnimationWithTransition(" + a + ", \"walk\", \"sink\", false)",
         {"stop_animation_action,walk"},
         [](const Command& c) {
             EXPECT_STREQ("sink", c.parameters->GetKeyValueString("transition_animation_id", ""));
         }},
        {"Actor_QueueActionWait(" + a + ", 2.5)",
         {"wait_action"},
         [](const Command& c) { EXPECT_EQ(2.5f, c.float_value); }},
        {"Actor_QueueActionWaitForCommandWord(" + a + ", \"open\", \"now\")",
         {"wait_for_command_word_action,open,now"},
         nullptr},
        {"Actor_QueueActionWaitForCommandWord(" + a + ", \"open\")", {"wait_for_command_word_action,open,"}, nullptr},
        {"Actor_QueueActionWaitForScript(" + a + ", \"x <- 1;\")",
         {"wait_for_script"},
         [](const Command& c) { EXPECT_STREQ("x <- 1;", c.parameters->GetKeyValueScript("script", "")); }},
        {"Actor_QueueActionRunScript(" + a + ", \"y <- 2;\")",
         {"run_script_action"},
         [](const Command& c) { EXPECT_STREQ("y <- 2;", c.parameters->GetKeyValueScript("script", "")); }},
        {"Actor_QueueActionSendCommandWord(" + a + ", " + b + ", \"open\", \"wide\")",
         {"send_command_word_action,open,wide"},
         [this](const Command& c) { EXPECT_EQ(other_, c.object.Get()); }},
        {"Actor_QueueActionSendCommand(" + a + ", " + b + ", carried, 0.5)",
         {"send_command_word_action"},
         [this](const Command& c) {
             EXPECT_EQ(other_, c.object.Get());
             EXPECT_EQ(0.5f, c.float_value);
             const KeyValue* copy = c.parameters->FindKeyValue("command_word_with_parms");
             ASSERT_NE(nullptr, copy);
             ASSERT_EQ(KEY_VALUE_TYPE_COMMAND_WORD, copy->GetType());
             EXPECT_STREQ("door", static_cast<const KeyValueCommandWord*>(copy)->command->text.c_str());
         }},
        {"Actor_QueueActionSendCommand(" + a + ", " + b + ", store, 0.5)", {}, nullptr},
        {"Actor_QueueActionClearQueue(" + a + ", " + b + ")",
         {"clear_queue_action"},
         [this](const Command& c) { EXPECT_EQ(other_, c.object.Get()); }},
        {"Actor_QueueActionClearQueue(" + a + ", \"b\")", {}, nullptr},
        {"Actor_QueueActionSetSolid(" + a + ", true)",
         {"set_solid_action"},
         [](const Command& c) { EXPECT_EQ(1, c.boolean_value); }},
        {"Actor_QueueActionSetVisible(" + a + ", false)",
         {"set_visible_action"},
         [](const Command& c) { EXPECT_EQ(0, c.boolean_value); }},
        {"Actor_QueueActionAnimateCamera(" + a + ", \"z <- 3;\")",
         {"animate_camera_action"},
         [](const Command& c) { EXPECT_STREQ("z <- 3;", c.parameters->GetKeyValueScript("script", "")); }},
    };
    for (const Case& c : kCases) {
        stage_.command_queue.Clear();
        Run(c.call + ";");
        EXPECT_EQ(c.texts, SentTexts()) << c.call;
        if (c.check && !c.texts.empty() && stage_.command_queue.Count() > 0) c.check(Sent(0));
    }
    EXPECT_EQ(0, PopupCount());
    // The script still owns its command.
    EXPECT_EQ(&carried, SquirrelAPI_ResolvePointer(SquirrelAPI_MakePointerHandle(ScriptPointerKind::Command, &carried),
                                                    ScriptPointerKind::Command));
    Run("carried <- null; store <- null;");
    SquirrelAPI_ForgetPointer(&carried);
    SquirrelAPI_ForgetPointer(&store);

    // Clearing the queue sends nothing and empties it at once.
    stage_.command_queue.Clear();
    Run("Actor_ClearActionQueue(" + a + ");");
    EXPECT_TRUE(SentTexts().empty());
}

TEST_F(ScriptActorTest, BadArgumentsShowTheNativesMessagesAndQueueNothing) {
    const std::string a = A(), b = H(other_), m = H(MakeMarker());
    const struct {
        std::string call;
        const char* message;
    } kCases[] = {
        {"Actor_ClearActionQueue(0)", "sqf_Actor_ClearActionQueue - bad so_handle"},
        {"Actor_SetLastQueuedActionAsCurrent(" + m + ")", "sqf_Actor_SetLastQueuedActionAsCurrent - bad so_handle"},
        {"Actor_QueueActionMove(" + a + ", \"x\", 1)", "sqf_Actor_QueueActionMove - bad x"},
        {"Actor_QueueActionMove(" + a + ", 1)", "sqf_Actor_QueueActionMove - bad y"},
        {"Actor_QueueActionMoveToBone(" + a + ", " + m + ", \"hand\")",
         "sqf_Actor_QueueActionMoveToBone - bad target_so_handle"},
        {"Actor_QueueActionMoveToBone(" + a + ", " + b + ", 1)",
         "sqf_Actor_QueueActionMoveToBone - bad target_bone_id"},
        {"Actor_QueueActionMoveToDistanceFromActor(" + a + ", " + b + ", \"far\")",
         "sqf_Actor_QueueActionMoveToDistanceFromActor - bad distance"},
        {"Actor_QueueActionSnapToBone(0, " + b + ", \"hand\")", "sqf_Actor_QueueActionSnapToBone - bad so_handle"},
        {"Actor_QueueActionPlayAnimation(" + a + ", null, true)",
         "sqf_Actor_QueueActionPlayAnimation - bad animation_id"},
        {"Actor_QueueActionPlayAnimation(" + a + ", \"walk\", \"yes\")",
         "sqf_Actor_QueueActionPlayAnimation - bad wait_until_finished"},
        {"Actor_QueueActionPlayAnimationWithParameters(" + a + ", \"walk\", 1.0, 1.5, false)",
         "sqf_Actor_QueueActionPlayAnimationWithParameters - bad relative_start_position_between_0_and_1"},
        {"Actor_QueueActionPlayAnimationWithParameters(" + m + ", \"walk\", 1.0, 0.5, false)",
         "sqf_Actor_QueueActionPlayAnimationWithParameters - bad so_handle"},
        {"Actor_QueueActionStopAnimation(" + a + ", \"walk\")",
         "sqf_Actor_QueueActionStopAnimation - bad wait_until_finished"},
        {"Actor_QueueActionPlayAnimationWithTransition(" + a + ", \"walk\", 3, true)",
         "sqf_Actor_QueueActionPlayAnimationWithTransition - bad transition_anim_id"},
        {"Actor_QueueActionStopAnimationWithTransition(" + a + ", \"walk\", \"sink\")",
         "sqf_Actor_QueueActionStopAnimationWithTransition - bad wait_until_finished"},
        {"Actor_QueueActionWait(" + a + ", \"long\")", "sqf_Actor_QueueActionWait - seconds_to_wait is not a number"},
        {"Actor_QueueActionWaitForCommandWord(" + a + ")",
         "sqf_Actor_QueueActionWaitForCommandWord - wrong number of parameters"},
        {"Actor_QueueActionWaitForCommandWord(" + a + ", \"open\", \"now\", 4)",
         "sqf_Actor_QueueActionWaitForCommandWord - wrong number of parameters"},
        {"Actor_QueueActionWaitForCommandWord(" + a + ", 7)",
         "sqf_Actor_QueueActionWaitForCommandWord - bad command_word_id"},
        {"Actor_QueueActionWaitForCommandWord(" + a + ", \"open\", 7)",
         "sqf_Actor_QueueActionWaitForCommandWord - bad string_value"},
        {"Actor_QueueActionWaitForScript(" + a + ", 1)", "sqf_Actor_QueueActionWaitForScript - bad script"},
        {"Actor_QueueActionRunScript(0, \"x\")", "sqf_Actor_QueueActionRunScript - bad so_handle"},
        {"Actor_QueueActionSendCommandWord(" + a + ", " + b + ")",
         "sqf_Actor_QueueActionSendCommandWord - wrong number of parameters"},
        {"Actor_QueueActionSendCommandWord(" + a + ", " + m + ", \"open\")",
         "sqf_Actor_QueueActionSendCommandWord - bad target_so_handle"},
        {"Actor_QueueActionSendCommandWord(" + a + ", " + b + ", \"open\", 5)",
         "sqf_Actor_QueueActionSendCommandWord - string_value is not a string"},
        {"Actor_QueueActionSetSolid(" + a + ", \"no\")", "sqf_Actor_QueueActionSetSolid - bad is_solid"},
        {"Actor_QueueActionSetVisible(" + a + ", null)",
         "sqf_Actor_QueueActionSetVisible - is_visible is not a boolean"},
        {"Actor_QueueActionAnimateCamera(" + a + ", 2)", "sqf_Actor_QueueActionAnimateCamera- bad script"},
    };
    for (const auto& c : kCases) {
        script_test::ClearPopups();
        Run(c.call + ";");
        EXPECT_EQ(1, PopupCount()) << c.call;
        EXPECT_EQ(1, PopupsContaining(c.message)) << c.call;
        EXPECT_EQ(0, stage_.command_queue.Count()) << c.call;
    }
    // The turn natives report through the script stack trace.
    script_test::ClearPopups();
    Run("Actor_QueueActionTurn(" + m + ", 90);");
    EXPECT_EQ(1, PopupsContaining("'sqf_Actor_QueueActionTurn - bad so_handle' in call"));
    Run("Actor_QueueActionTurnTowardsPosition(0, 1, 2);");
    EXPECT_EQ(1, PopupsContaining("'sqf_Actor_QueueActionTurnTowardsPosition - bad so_handle' in call"));
    // A reading failure shows the reader's message, then the native's for that argument.
    script_test::ClearPopups();
    Run("Actor_QueueActionPlayAnimationWithParameters(" + a + ", \"walk\", \"fast\", 0.5, false);");
    EXPECT_EQ(2, PopupCount());
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #3"));
    EXPECT_EQ(1, PopupsContaining("sqf_Actor_QueueActionPlayAnimationWithParameters - bad playback_speed"));
    EXPECT_EQ(0, stage_.command_queue.Count());
}

TEST_F(ScriptActorTest, BoneMovesQueueOnlyForABoneTheTargetHas) {
    // A virtual bone on an actor without model stands at the actor's own transform.
    other_->key_values.AddKeyValue(KeyValueStore::NewKeyValue("vbone_hand", KEY_VALUE_TYPE_TRANSFORM));
    const std::string a = A(), b = H(other_);
    Run("Actor_QueueActionMoveToBone(" + a + ", " + b + ", \"foot\");");
    Run("Actor_QueueActionSnapToBone(" + a + ", " + b + ", \"foot\");");
    EXPECT_TRUE(SentTexts().empty());

    Run("Actor_QueueActionMoveToBone(" + a + ", " + b + ", \"hand\");");
    ASSERT_EQ((std::vector<std::string>{"move_action", "turn_action"}), SentTexts());
    EXPECT_FLOAT_EQ(200.0f, Sent(0).position[0]);
    EXPECT_FLOAT_EQ(100.0f, Sent(0).position[1]);
    EXPECT_FLOAT_EQ(0.0f, Sent(1).float_value);
    EXPECT_EQ(1.0f, Sent(1).parameters->GetKeyValueFloat("turn_speed_multiplier", 0.0f));

    stage_.command_queue.Clear();
    Run("Actor_QueueActionSnapToBone(" + a + ", " + b + ", \"hand\");");
    ASSERT_EQ((std::vector<std::string>{"snap_to_bone_action"}), SentTexts());
    EXPECT_FLOAT_EQ(200.0f, Sent(0).position[0]);
    EXPECT_FLOAT_EQ(100.0f, Sent(0).position[1]);
    EXPECT_EQ(0, PopupCount());
}

TEST_F(ScriptActorTest, MoveToDistanceTriesSeventeenCandidatesInOrderElseTheStraightOne) {
    GetActionQueueQueries().find_path = StubPath;
    GetActionQueueQueries().is_path_clear = ClearPath;
    // The target is straight along +x: the candidates turn about the direction 0.
    const float kDegrees[] = {0, -7.5f, 7.5f, -15, 15, -22.5f, 22.5f, -30, 30, -37.5f, 37.5f, -45, 45, -52.5f, 52.5f,
                              -60, 60};
    const std::string call = "Actor_QueueActionMoveToDistanceFromActor(" + A() + ", " + H(other_) + ", 30);";
    Run(call);
    ASSERT_EQ(17u, g_tried.size());
    for (int k = 0; k < 17; k++) {
        const float phi = kDegrees[k] * kPi / 180.0f;
        EXPECT_NEAR(200.0f - 30.0f * std::cos(phi), g_tried[k].x, 1e-3f) << k;
        EXPECT_NEAR(100.0f - 30.0f * std::sin(phi), g_tried[k].y, 1e-3f) << k;
    }
    ASSERT_EQ((std::vector<std::string>{"move_action", "turn_action"}), SentTexts());
    EXPECT_FLOAT_EQ(170.0f, Sent(0).position[0]);
    EXPECT_FLOAT_EQ(100.0f, Sent(0).position[1]);
    EXPECT_FLOAT_EQ(0.0f, Sent(1).float_value);
    EXPECT_EQ(1.0f, Sent(1).parameters->GetKeyValueFloat("turn_speed_multiplier", 0.0f));

    // The first reachable candidate wins: here the one 15 degrees clockwise.
    const float phi = -15.0f * kPi / 180.0f;
    g_accepted = {200.0f - 30.0f * std::cos(phi), 100.0f - 30.0f * std::sin(phi), 0.0f};
    g_tried.clear();
    stage_.command_queue.Clear();
    Run(call);
    EXPECT_EQ(4u, g_tried.size());
    ASSERT_EQ(2u, SentTexts().size());
    EXPECT_NEAR(g_accepted.x, Sent(0).position[0], 1e-3f);
    EXPECT_NEAR(g_accepted.y, Sent(0).position[1], 1e-3f);
    EXPECT_NEAR(phi, Sent(1).float_value, 1e-5f);
    EXPECT_EQ(0, PopupCount());
}

}  // namespace
