// What the collider tests share: the engine's core services with recorded messages, the
// framework's warning console (whose warnings reach the log), actor-type fixture files and a
// cube model of side 100.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "framework/flow/cobaltfern_framework.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tools/modelgen/model_fixtures.h"

namespace collider_test {

// The unit cube of the model tool scaled to side 100 about the origin.
inline void BuildCube100(Model* model) {
    model_fixtures::BuildCube(model);
    for (ModelSurface* surface : model->surfaces) {
        for (int i = 0; i < 3 * surface->vertex_count; i++) surface->positions[i] *= 100.0f;
    }
    model->CalculateBounds();
}

// A model of one surface holding the points as a triangle list (the last triangle repeats
// points as needed).
inline void BuildPointModel(Model* model, const std::vector<std::vector<float>>& points) {
    ModelSurface* surface = new ModelSurface;
    model->AddSurface(surface);
    const int count = static_cast<int>(points.size());
    const int indices = (count + 2) / 3 * 3;
    surface->Allocate(count, indices);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < 3; k++) surface->positions[3 * i + k] = points[i][k];
    for (int i = 0; i < indices; i++) surface->indices[i] = static_cast<uint16_t>(i < count ? i : count - 1);
    model->CalculateBounds();
}

class ColliderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    void SetUp() override {
        engine_.RecordMessages();
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        if (!console.enabled) console.Initialize();
        ClearConsole();
    }
    void TearDown() override { ClearConsole(); }

    static void ClearConsole() {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        for (CobaltfernConsoleMessage* message : console.messages) delete message;
        console.messages.Clear();
        test_support::ClearMessages();
    }

    // The fixture file's database, read from memory.
    static void LoadFixture(DMDatabase* database, const char* name) {
        const std::string text = SourceTreeFile("tests/framework/physics/fixtures", name);
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_TRUE(database->LoadFromMemory(text.data(), text.size())) << name;
    }

    static std::vector<std::string> Logs() { return test_support::Texts(test_support::MessageKind::kLog); }
    static std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

    test_support::TestEngine engine_;
};

}  // namespace collider_test
