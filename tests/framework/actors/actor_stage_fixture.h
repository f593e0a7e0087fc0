// A stage with actors for tests: the actor services, an initialised single-chunk stage with
// the pools, the "Null" renderer and AI, and an AI class that records what reaches it.
#pragma once

#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/services/command_words.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace actor_test {

// What the recording AIs saw, in order ("think", "command open", ...).
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Counts its clones' lives; thinks every interval steps; records hooks.
class RecordingAI : public ActorAI {
public:
    explicit RecordingAI(const char* ai_name = "Recording", bool shared = false, int interval = 1)
        : ActorAI(ai_name), shared(shared), interval(interval) {
        live++;
    }
    RecordingAI(const RecordingAI& other) : ActorAI(other), shared(other.shared), interval(other.interval) { live++; }
    ~RecordingAI() override { live--; }
    ActorAI* Clone() const override { return new RecordingAI(*this); }
    bool IsShared() const override { return shared; }
    void OnCloned() override { cloned++; }
    void OnAllocateActor(SOActor*) override { allocated++; }
    void OnDeallocateActor(SOActor*) override { deallocated++; }
    void OnThink(SOActor*, ActorIntent*, float) override { Calls().push_back("think"); }
    void OnCommand(SOActor* actor, Command* command) override {
        Calls().push_back(std::string("ai ") + GetCommandWordName(command->command_word));
        if (delete_on_command && actor->stage) actor->stage->DeleteStageObject(actor);
        else ActorAI::OnCommand(actor, command);
    }
    int32_t GetThinkInterval() override { return interval; }

    bool shared;
    int interval;
    bool delete_on_command = false;
    int cloned = 0;
    int allocated = 0;
    int deallocated = 0;
    static int live;
};
inline int RecordingAI::live = 0;

class ActorStageTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        Calls().clear();
        // Command word 0 is "null", no command. The framework's words follow, so the ids the
        // framework keeps for them name them and no word a test registers after them.
        ClearCommandWords();
        RegisterCommandWord("null", "");
        RegisterFrameworkCommandWordTable();
        FillStageDataExports(&DRI_DataExports);
        GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
        GetActorRendererRegistry().Register(new ActorRenderer("Missing", ACTOR_RENDERER_NONE));
        ActorAI::RegisterActorAI(new ActorAINull());
        stage_.Initialize(16, 10, false, 2);
        Stage::SetActive(&stage_);
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        stage_.Free();
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        ClearStageDataExports(&DRI_DataExports);
        ClearCommandWords();
        ActorTest::TearDown();
    }

    // A loaded type of that file name whose AI is the given one (owned by the type) and whose
    // attributes are the given ones.
    ActorType* Type(const std::string& name, ActorAI* ai = nullptr, const std::string& attributes = "") {
        File(name, TypeFile(attributes));
        ActorType* type = ActorType::LoadActorType(name.c_str());
        if (ai) {
            delete type->ai;
            type->ai = ai;
        }
        return type;
    }

    // A new actor of the type at (x, y), created and finished as the stage creates actors.
    SOActor* Spawn(ActorType* type, uint32_t flags = ACTOR_FLAG_ALIVE, float x = 30, float y = 30) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        if (!actor) return nullptr;
        actor->SetActorType(type, flags);
        stage_.FinishStageObjectCreation(actor, true);
        return actor;
    }

    // One stage step as far as the clock goes.
    void Tick(uint32_t ms) {
        stage_.clock_before = stage_.stage_time;
        stage_.stage_time += ms;
        stage_.step_counter++;
    }

    test_support::SharedStageObjects allocator_;
    Stage stage_;
};

}  // namespace actor_test
