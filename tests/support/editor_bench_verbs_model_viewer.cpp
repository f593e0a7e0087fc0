// The editor bench's steps for the model viewer ("ModelViewer", found by name):
//   viewer-log LABEL        the viewer's state: model, rotation, pan, zoom slider, point light,
//                           selected vertex, the animation slots, the first surface's first
//                           vertex, the screen and window sizes and the console's texts:
//                           "Editor host [LABEL] KIND: TEXT"
//   viewer-vertex LABEL S J the window point where the viewer's matrices put vertex J of
//                           surface S this frame: "Editor host [LABEL] vertex S J: X,Y"
//   viewer-press-vertex S J [right]  the mouse to that point and the button down, in one update
//   viewer-move X,Y         the mouse to that window point (the mouse of these steps only)
//   viewer-press X,Y [right]  the mouse there and the button down, in one update
//   viewer-release [right]  the button up where the mouse is
//   viewer-pixels LABEL X,Y H  after the next frame is drawn, the mean colour of the window
//                           square of side 2H + 1 around X,Y: "Editor host [LABEL] pixel X,Y: R,G,B"
//   viewer-compare LABEL FILE  FILE read by the model reader into a model of its own and compared
//                           with the shown one (surfaces, arrays, materials, bones):
//                           "Editor host [LABEL] same FILE: 1" (0 when they differ or it cannot be read)
//   viewer-broken-model FILE   the model manager's entry for FILE filled in memory with a model
//                           whose surface has no triangles (no file form holds one), held loaded
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/shader_effect.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/linux_window.h"
#include "tests/support/editor_bench_verbs.h"
#include "tools/modelgen/model_viewer_test_models.h"

namespace {

ScreenModelViewer* Viewer() { return dynamic_cast<ScreenModelViewer*>(Screen::FindScreen("ModelViewer")); }

void PushMotion(int x, int y) { BenchPushMotion(x, y); }

Uint8 ButtonOf(const char* rest) { return strstr(rest, "right") ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT; }

// The window point of a vertex through the viewer's matrices of this frame.
bool VertexPoint(int s, int j, int* x, int* y) {
    ScreenModelViewer* viewer = Viewer();
    if (!viewer || !viewer->model || s < 0 || s >= viewer->model->surfaces.Count()) return false;
    const ModelSurface* surface = viewer->model->surfaces[s];
    if (j < 0 || j >= surface->vertex_count || !surface->positions) return false;
    float width, height;
    viewer->GetScreenSize(&width, &height);
    float world[16], view_world[16], clip[16];
    model_viewer::BuildModelTransform(viewer->pan, viewer->draw_scale * viewer->transition_phase, viewer->rotation,
                                      world);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += viewer->view[4 * r + k] * world[4 * k + c];
            view_world[4 * r + c] = sum;
        }
    }
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += viewer->projection[4 * r + k] * view_world[4 * k + c];
            clip[4 * r + c] = sum;
        }
    }
    float fx = 0.0f, fy = 0.0f;
    if (!model_viewer::ProjectToScreen(clip, surface->positions + 3 * j, width, height, &fx, &fy)) return false;
    *x = static_cast<int>(std::lround(fx));
    *y = static_cast<int>(std::lround(fy));
    return true;
}

std::string LogViewer(const char* rest) {
    char label[64] = "";
    if (sscanf(rest, "%63s", label) < 1) return "it needs a label";
    ScreenModelViewer* viewer = Viewer();
    if (!viewer) return "there is no model viewer";
    ScreenManager& screens = ScreenManager::Instance();
    BenchLog("Editor host [%s] model: %s", label, viewer->model ? viewer->model->name.c_str() : "(none)");
    BenchLog("Editor host [%s] rotation: %.4f,%.4f,%.4f", label, viewer->rotation[0], viewer->rotation[1],
             viewer->rotation[2]);
    BenchLog("Editor host [%s] pan: %.2f,%.2f,%.2f", label, viewer->pan[0], viewer->pan[1], viewer->pan[2]);
    BenchLog("Editor host [%s] zoom: %.4f", label, screens.GetSliderValue(viewer->GetComp("DrawScale")));
    BenchLog("Editor host [%s] light: %.2f,%.2f,%.2f", label, viewer->point_light_position[0],
             viewer->point_light_position[1], viewer->point_light_position[2]);
    BenchLog("Editor host [%s] selected: %d,%d", label, viewer->selected_surface, viewer->selected_vertex);
    for (int i = 0; i < 2; i++) {
        const ScreenModelViewer::AnimationSlot& slot = viewer->slots[i];
        char key[32];
        snprintf(key, sizeof key, "Animation_%d_key", i);
        BenchLog("Editor host [%s] slot %d: %s %d %.3f %.3f", label, i,
                 slot.animation ? slot.animation->animation_name.c_str() : "(empty)",
                 slot.animation && slot.animation->additive ? 1 : 0, slot.time,
                 screens.GetSliderValue(viewer->GetComp(key)));
    }
    if (viewer->model && viewer->model->surfaces.Count() > 0) {
        const ModelSurface* surface = viewer->model->surfaces[0];
        const float* p = surface->positions;
        const float* n = surface->normals;
        BenchLog("Editor host [%s] vertex 0 0: %g;%g;%g normal %g;%g;%g color %08x index0 %d", label, p[0], p[1], p[2],
                 n ? n[0] : 0.0f, n ? n[1] : 0.0f, n ? n[2] : 0.0f, surface->colors ? surface->colors[0] : 0u,
                 surface->indices ? surface->indices[0] : -1);
    }
    if (const ModelSurfaceMaterial* material = viewer->GetSelectedMaterial()) {
        ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
        std::string resolved;
        for (int k = 0; k < 4; k++) {
            const ShaderEffect* effect = registry.FindSurfaceMaterialEffect(material, (k & 1) != 0, (k & 2) != 0);
            resolved += std::string(k ? "," : "") + (effect ? effect->name.c_str() : "null");
        }
        BenchLog("Editor host [%s] material: %s render %d blend %d tags '%s' resolved %s", label, material->name.c_str(),
                 material->render_mode, material->blend_mode, material->tags.ToString().c_str(), resolved.c_str());
    }
    float width = 0.0f, height = 0.0f;
    viewer->GetScreenSize(&width, &height);
    int window_width = 0, window_height = 0;
    if (DRI_LinuxWindow.window) SDL_GetWindowSize(DRI_LinuxWindow.window, &window_width, &window_height);
    BenchLog("Editor host [%s] sizes: %.0fx%.0f window %dx%d", label, width, height, window_width, window_height);
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    for (int i = 0; i < framework.console.messages.Count(); i++) {
        BenchLog("Editor host [%s] console: %s", label, BenchOneLine(framework.console.messages[i]->text.c_str()).c_str());
    }
    return "";
}

std::string LogVertex(const char* rest) {
    char label[64] = "";
    int s = -1, j = -1, x = 0, y = 0;
    if (sscanf(rest, "%63s %d %d", label, &s, &j) < 3) return "it needs a label, a surface and a vertex";
    if (!VertexPoint(s, j, &x, &y)) return "no such vertex in front of the camera";
    BenchLog("Editor host [%s] vertex %d %d: %d,%d", label, s, j, x, y);
    return "";
}

std::string PressVertex(const char* rest) {
    int s = -1, j = -1, x = 0, y = 0;
    if (sscanf(rest, "%d %d", &s, &j) < 2) return "it needs a surface and a vertex";
    if (!VertexPoint(s, j, &x, &y)) return "no such vertex in front of the camera";
    PushMotion(x, y);
    BenchPushButton(SDL_MOUSEBUTTONDOWN, ButtonOf(rest));
    return "";
}

std::string Release(const char* rest) {
    BenchPushButton(SDL_MOUSEBUTTONUP, ButtonOf(rest));
    return "";
}

std::string MoveTo(const char* rest) {
    int x = 0, y = 0;
    if (sscanf(rest, "%d,%d", &x, &y) < 2) return "it needs X,Y";
    PushMotion(x, y);
    return "";
}

std::string PressAt(const char* rest) {
    int x = 0, y = 0;
    if (sscanf(rest, "%d,%d", &x, &y) < 2) return "it needs X,Y";
    PushMotion(x, y);
    BenchPushButton(SDL_MOUSEBUTTONDOWN, ButtonOf(rest));
    return "";
}

std::string Pixels(const char* rest) {
    char label[64] = "";
    int x = 0, y = 0, half = 0;
    if (sscanf(rest, "%63s %d,%d %d", label, &x, &y, &half) < 4) return "it needs a label, X,Y and H";
    const std::string pixel_label = label;
    // The mean colour of the window square of side 2H + 1 around the point.
    BenchAfterNextDraw([pixel_label, x, y, half]() {
        const BenchPixels pixels = BenchMeasurePixels(x - half, y - half, x + half + 1, y + half + 1, false);
        BenchLog("Editor host [%s] pixel %d,%d: %.1f,%.1f,%.1f", pixel_label.c_str(), x, y, pixels.mean[0],
                 pixels.mean[1], pixels.mean[2]);
    });
    return "";
}

bool SameModel(const Model& a, const Model& b) {
    if (a.surfaces.Count() != b.surfaces.Count() || a.materials.Count() != b.materials.Count()) return false;
    for (int m = 0; m < a.materials.Count(); m++) {
        const ModelSurfaceMaterial* x = a.materials[m];
        const ModelSurfaceMaterial* y = b.materials[m];
        if (strcmp(x->name.c_str(), y->name.c_str()) != 0 || memcmp(x->color, y->color, sizeof x->color) != 0 ||
            x->blend_mode != y->blend_mode || x->two_sided != y->two_sided) {
            return false;
        }
    }
    for (int s = 0; s < a.surfaces.Count(); s++) {
        const ModelSurface* x = a.surfaces[s];
        const ModelSurface* y = b.surfaces[s];
        if (x->vertex_count != y->vertex_count || x->index_count != y->index_count) return false;
        const size_t v = static_cast<size_t>(x->vertex_count);
        if (memcmp(x->positions, y->positions, 12 * v) != 0 || memcmp(x->indices, y->indices, 2 * x->index_count) != 0)
            return false;
        if ((x->normals == nullptr) != (y->normals == nullptr)) return false;
        if (x->normals && memcmp(x->normals, y->normals, 12 * v) != 0) return false;
        if (x->colors && y->colors && memcmp(x->colors, y->colors, 4 * v) != 0) return false;
    }
    if ((a.skeleton == nullptr) != (b.skeleton == nullptr)) return false;
    if (a.skeleton) {
        if (a.skeleton->bones.Count() != b.skeleton->bones.Count()) return false;
        for (int i = 0; i < a.skeleton->bones.Count(); i++) {
            if (strcmp(a.skeleton->bones[i]->name.c_str(), b.skeleton->bones[i]->name.c_str()) != 0) return false;
            if (memcmp(a.skeleton->bones[i]->rest, b.skeleton->bones[i]->rest, sizeof(float) * 16) != 0) return false;
        }
    }
    return true;
}

std::string Compare(const char* rest) {
    char label[64] = "", file[512] = "";
    if (sscanf(rest, "%63s %511s", label, file) < 2) return "it needs a label and a file";
    ScreenModelViewer* viewer = Viewer();
    if (!viewer || !viewer->model) return "the model viewer shows no model";
    Model read_back("bench-read-back");
    const bool read = read_back.Load(file);
    BenchLog("Editor host [%s] same %s: %d", label, file, read && SameModel(*viewer->model, read_back) ? 1 : 0);
    return "";
}

std::string BrokenModel(const char* rest) {
    char file[512] = "";
    if (sscanf(rest, "%511s", file) < 1) return "it needs a file";
    Model* model = ModelManager::FindOrAddModel(file);
    if (!model) return "the model manager has no entry";
    model->Free();
    model_viewer_test_models::BuildBroken(model);
    model->loaded = 1;
    ModelManager::AddModelReference(model);
    return "";
}

BenchVerbRegistration log_step("viewer-log", LogViewer);
BenchVerbRegistration vertex_step("viewer-vertex", LogVertex);
BenchVerbRegistration press_vertex_step("viewer-press-vertex", PressVertex);
BenchVerbRegistration release_step("viewer-release", Release);
BenchVerbRegistration move_step("viewer-move", MoveTo);
BenchVerbRegistration press_step("viewer-press", PressAt);
BenchVerbRegistration pixels_step("viewer-pixels", Pixels);
BenchVerbRegistration compare_step("viewer-compare", Compare);
BenchVerbRegistration broken_step("viewer-broken-model", BrokenModel);

}  // namespace
