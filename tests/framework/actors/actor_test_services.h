// What the actor tests share: the engine's services with recorded messages and in-memory
// files, bitmaps that count their references, the framework's console, task queue and damage
// types, and a teardown that empties the type list, the cache, the friend groups and the
// registries the tests filled.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/features.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/factories.h"
#include "tests/framework/ui/ui_test_services.h"

// An AI class known only by its name, for classes that are not built here.
class NamedAI : public ActorAI {
public:
    explicit NamedAI(const char* ai_name) : ActorAI(ai_name) {}
    ActorAI* Clone() const override { return new NamedAI(*this); }
};

namespace actor_test {

// Bitmaps by name with a size; cache mode 4 takes a reference, release drops one.
struct FakeBitmaps {
    std::map<std::string, dr_bitmap_t> bitmaps;
    int release_calls = 0;
};

inline FakeBitmaps& Bitmaps() {
    static FakeBitmaps fake;
    return fake;
}

inline dr_bitmap_t* FakeLoadBitmap(const char* name, int cache_mode) {
    auto found = Bitmaps().bitmaps.find(name ? name : "");
    if (found == Bitmaps().bitmaps.end()) return nullptr;
    if (cache_mode == 4) found->second.references++;
    return &found->second;
}

inline void FakeReleaseBitmap(dr_bitmap_t* bitmap) {
    Bitmaps().release_calls++;
    if (bitmap && bitmap->references > 0) bitmap->references--;
}

inline bool& DeveloperMode() {
    static bool on = false;
    return on;
}

inline bool AnswerDeveloperMode() { return DeveloperMode(); }

class ActorTest : public testing::Test {
protected:
    void SetUp() override {
        DeveloperMode() = false;
        Bitmaps() = FakeBitmaps();
        services_.Start(AnswerDeveloperMode);
        services_.graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        DRI_ReadCommandLineOptions("--features ");
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        ClearConsole();
        framework.console.Initialize();
        framework.task_queue.Initialize();
        framework.RegisterDamageTypes();
        ActorType::CreateListLock();
        ActorTypeCache::Instance().CreateLock();
    }

    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        while (!framework.task_queue.done.load()) DR_Threading_Yield();
        framework.task_queue.Shutdown();
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        ParticleEffectManager::Clear();
        ActorTypeCache::Instance().DestroyLock();
        ActorType::DestroyListLock();
        FriendGroup::DeleteFriendGroups();
        ActorAI::ClearActorAIs();
        GetActorRendererRegistry().Clear();
        GetStageObjectRenderableRegistry().Clear();
        ModelManager::FreeAll();
        framework.setting_handles[SETTING_actor_type_cache_size] = nullptr;
        for (const std::string& name : files_) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        // A developer-mode type lookup reads the renames even when the test gave no such file:
        // the empty database registered then must not stand in for a later test's file.
        DataManager::GetProgramInstance().UnloadDatabaseByName("cobaltfern.xml");
        DRI_ReadCommandLineOptions("--features ");
        ClearConsole();
        framework.console.enabled = false;
        services_.Stop();
    }

    // The console keeps a repeated warning without logging it again.
    static void ClearConsole() {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        for (int i = 0; i < console.messages.Count(); i++) delete console.messages[i];
        console.messages.Clear();
    }

    // Puts a database file (the XML prolog added) into the in-memory res/ and forgets any
    // database read from it before.
    void File(const std::string& name, const std::string& text) {
        ui_test::UIServices::Files()[name] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        files_.insert(name);
    }

    // A minimal valid actor-type file with extra arrays or nodes.
    static std::string TypeFile(const std::string& attributes = "", const std::string& renderer = "",
                                const std::string& more = "") {
        return "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/></array>"
               "<array id=\"ATTRIBUTES\">" + attributes + "</array>"
               "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
               "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/>" + renderer + "</array>" +
               more + "</root>";
    }

    // An effect file of one still bitmap particle that lives ten seconds, loaded.
    ParticleEffect* DotEffect(const std::string& name = "effects/test/dot.xml") {
        Bitmaps().bitmaps["particles/dot.png"].width = 8;
        File(name, "<root><array id=\"DEFAULT\"><node class=\"BITMAP\" bitmaps=\"particles/dot.png\" "
                   "number_of_particles=\"1\" age_to_die=\"10\" move_speed=\"0\" gravity_multiplier=\"0\"/>"
                   "</array></root>");
        return ParticleEffectManager::GetEffect(name.c_str());
    }

    static int LogCount(const std::string& part) {
        int count = 0;
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
            if (text.find(part) != std::string::npos) count++;
        }
        return count;
    }

    ui_test::UIServices services_;
    std::set<std::string> files_;
};

}  // namespace actor_test
