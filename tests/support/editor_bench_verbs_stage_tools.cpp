// The editor bench's steps for the stage tools (the checks before a save and the stage
// optimizer):
//   tools-camera LABEL      the stage camera's view against the view a failed check turns it to
//                           (looking down the direction (0, -10, 1000), up -z):
//                           "Editor host [LABEL] camera view: turned|other dot=D"
//   tools-settings LABEL    the engine settings the optimizer turns off while it is open:
//                           "Editor host [LABEL] settings: update_chunks=B data_structure_validation=B"
//   tools-optimizer LABEL   the optimizer's state: "Editor host [LABEL] optimizer: running=B
//                           next=N selected=S errors=E,E,..."
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/editor/screen_stage_optimizer.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

std::string Label(const char* rest) {
    char label[64] = "";
    return rest && sscanf(rest, "%63s", label) == 1 ? label : "";
}

std::string ToolsCamera(const char* rest) {
    const std::string label = Label(rest);
    if (label.empty()) return "tools-camera needs a label";
    Stage* stage = Stage::GetActive();
    SOCamera* camera = stage ? stage->active_camera : nullptr;
    if (!camera) return "tools-camera: no stage camera";
    float expected[4];
    CameraLookAtRotation(expected, vec3_t{0.0f, 0.0f, 0.0f}, vec3_t{0.0f, -10.0f, 1000.0f}, vec3_t{0.0f, 0.0f, -1.0f});
    float dot = 0.0f;
    for (int i = 0; i < 4; i++) dot += expected[i] * camera->rotation[i];
    const bool turned = std::fabs(std::fabs(dot) - 1.0f) < 0.0001f;
    BenchLog("Editor host [%s] camera view: %s dot=%.5f", label.c_str(), turned ? "turned" : "other", std::fabs(dot));
    return "";
}

std::string ToolsSettings(const char* rest) {
    const std::string label = Label(rest);
    if (label.empty()) return "tools-settings needs a label";
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    BenchLog("Editor host [%s] settings: update_chunks=%d data_structure_validation=%d", label.c_str(),
             framework.GetSettingBoolean(SETTING_update_chunks) ? 1 : 0,
             framework.GetSettingBoolean(SETTING_data_structure_validation) ? 1 : 0);
    return "";
}

std::string ToolsOptimizer(const char* rest) {
    const std::string label = Label(rest);
    if (label.empty()) return "tools-optimizer needs a label";
    ScreenStageOptimizer* optimizer =
        dynamic_cast<ScreenStageOptimizer*>(Screen::FindScreen(ScreenStageOptimizer::kName));
    if (!optimizer) return "tools-optimizer: no optimizer screen";
    std::string errors;
    for (int i = 0; i < optimizer->error_counts.Count(); i++) {
        errors += (i ? "," : "") + std::to_string(optimizer->error_counts[i]);
    }
    BenchLog("Editor host [%s] optimizer: running=%d next=%d selected=%d errors=%s", label.c_str(),
             optimizer->running ? 1 : 0, optimizer->next_chunk, optimizer->selected_chunk, errors.c_str());
    return "";
}

BenchVerbRegistration camera_verb("tools-camera", ToolsCamera);
BenchVerbRegistration settings_verb("tools-settings", ToolsSettings);
BenchVerbRegistration optimizer_verb("tools-optimizer", ToolsOptimizer);

}  // namespace
