// Components drawn by the real renderer on a headless 160 x 120 GL context and read back: the
// virtual screen, component preparation and drawing as the screen does them, and the frame's
// pixels from the top.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/gl_read_back.h"

namespace ui_test {

const int kWidth = 160, kHeight = 120;

class UIGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        UseVirtualScreen(kWidth, kHeight, 0, 0);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
    }

    // A virtual screen of width x height at (offset_x, offset_y) in the window, with the depth
    // range and default depth the screen manager's draw uses, and the UI projection taken from
    // the renderer.
    void UseVirtualScreen(int width, int height, float offset_x, float offset_y) {
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(width, height);
        manager.offset_x = offset_x;
        manager.offset_y = offset_y;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
    }

    // Layout and transform as the screen brings them up to date before drawing, ancestors first.
    static void Prepare(UIComp* comp) {
        if (comp->parent) Prepare(comp->parent);
        Screen::PrepareComponent(comp);
    }

    // Draws one component as the screen does.
    static void DrawComp(UIComp* comp) {
        Prepare(comp);
        Screen screen;
        screen.DrawComponent(comp);
    }

    // The frame's pixels as RGBA rows from the top.
    std::vector<unsigned char> ReadFrame() {
        graphics_->DR_Graphics_SyncRenderState();
        return test_support::ReadPixelsTopDown(kWidth, kHeight);
    }
    static const unsigned char* Pixel(const std::vector<unsigned char>& frame, int x, int y) {
        return &frame[(y * kWidth + x) * 4];
    }
};

// Adds to the model a red 8 x 8 square centred on its origin in its x-y plane: one surface of
// the material "red", with vertex colours and without normals or texture coordinates. The
// caller finishes the model (skeleton, shader effects, loaded state).
inline ModelSurface* AddRedSquare(Model* model) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "red";
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(4, 6);
    free(surface->normals);
    free(surface->texture_coordinates);
    surface->normals = nullptr;
    surface->texture_coordinates = nullptr;
    const float corners[4][3] = {{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}};
    memcpy(surface->positions, corners, sizeof(corners));
    for (int v = 0; v < 4; v++) surface->colors[v] = 0xFFFF0000u;
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    memcpy(surface->indices, indices, sizeof(indices));
    return surface;
}

}  // namespace ui_test
