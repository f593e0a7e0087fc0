// The stage's box query over both of its sources: the objects the spatial database holds and
// the registered objects it does not (taken out of it, or never put in), as the objects gain
// and lose their spatial entries, are deleted and are made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_exports.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/stage/stage_query_candidates.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

class StageQueryCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(4, 3, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
    }
    // An actor made as the stage makes them (into the spatial database), or registered by hand
    // (in no spatial database).
    SOActor* Actor(const std::string& name, float x, float y, bool by_hand = false) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        if (!actor) return nullptr;
        if (by_hand) {
            actor->transform.UpdateMatrices();
            stage_.RegisterStageObject(actor);
        } else {
            stage_.FinishStageObjectCreation(actor, false);
        }
        // Without a type the actor's bounds are a 16-unit box round its position.
        actor->StageObject::UpdateBounds();
        if (actor->spatial_link) stage_.spatial_database->Update(actor);
        names_.push_back({actor, name});
        return actor;
    }
    // The names of the actors the query finds in the box, sorted, each as often as found.
    std::string Found(const float* box) {
        std::vector<std::string> found;
        for (StageObject* object : QueryStageObjectsInBox(&stage_, StageObjectLayer(SO_TYPE_ACTOR), box)) {
            std::string name = "?";
            for (const auto& entry : names_) {
                if (entry.first == object) name = entry.second;
            }
            found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        std::string text;
        for (const std::string& name : found) text += name + " ";
        return text;
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    std::vector<std::pair<StageObject*, std::string>> names_;
};

TEST_F(StageQueryCandidatesTest, ObjectsAreFoundWithAndWithoutTheirSpatialEntries) {
    ASSERT_NE(stage_.spatial_database, nullptr);
    SOActor* a = Actor("a", 100, 100);
    SOActor* b = Actor("b", 140, 100);
    SOActor* c = Actor("c", 400, 400);  // outside the box
    ASSERT_TRUE(a && b && c);
    const float box[6] = {60, 60, -1000, 200, 200, 1000};
    SOActor* d = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* found;
    } steps[] = {
        {"every actor in the database", [] {}, "a b "},
        {"a loses its entry", [&] { stage_.spatial_database->Remove(a); }, "a b "},
        {"c, outside, loses its entry", [&] { stage_.spatial_database->Remove(c); }, "a b "},
        {"a gains its entry again", [&] { stage_.spatial_database->Add(a); }, "a b "},
        {"a and b lose their entries", [&] { stage_.spatial_database->Remove(a), stage_.spatial_database->Remove(b); },
         "a b "},
        {"b, without an entry, is deleted", [&] { stage_.DeleteStageObject(b); }, "a "},
        {"d is made in the box", [&] { d = Actor("d", 120, 120); }, "a d "},
        {"d loses its entry", [&] { stage_.spatial_database->Remove(d); }, "a d "},
        {"a and d gain their entries", [&] { stage_.spatial_database->Add(a), stage_.spatial_database->Add(d); },
         "a d "},
        {"c moves into the box without an entry",
         [&] {
             c->transform.stage_position[0] = c->transform.position[0] = 160;
             c->transform.stage_position[1] = c->transform.position[1] = 160;
             c->StageObject::UpdateBounds();
         },
         "a c d "},
        {"a, with its entry, is deleted", [&] { stage_.DeleteStageObject(a); }, "c d "},
        {"c gains its entry", [&] { stage_.spatial_database->Add(c); }, "c d "},
        {"e is registered by hand in the box", [&] { Actor("e", 100, 150, true); }, "c d e "},
        {"f is registered by hand outside", [&] { Actor("f", 500, 150, true); }, "c d e "},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(step.found, Found(box)) << step.what;
    }
}

}  // namespace
