#include "tools/debug/performance_tests.h"

#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/http_client.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/data/key_value.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tools/debug/screen_performance_chart.h"

namespace {

const int kMaxField = 2047;
const int kTestWidth = 1600;
const int kTestHeight = 900;

void ShowEditorPopup(const char* title, const char* text, const char* buttons, const char* reply_screen,
                     const char* reply_key) {
    ScreenEditorPopup::Show(title, text, buttons, Screen::FindScreen(reply_screen), reply_key, nullptr, nullptr);
}

String ResultsEndpoint() {
    FpsMeasurementServices& services = GetFpsMeasurementServices();
    if (services.results_endpoint) return services.results_endpoint();
    const char* value = dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("performance_results_endpoint")
                                                         : nullptr;
    return String(value ? value : "");
}

void RequestMeasurement() {
    KeyValue* value = CobaltfernFramework::Instance().GetSettingHandle(SETTING_run_performance_measurement);
    if (value && value->GetType() == KEY_VALUE_TYPE_BOOLEAN) static_cast<KeyValueBoolean*>(value)->value = true;
}

}  // namespace

ScreenPerformanceTests::ScreenPerformanceTests() {
    SetName(kName);
    GetFpsMeasurementServices().show_popup = ShowEditorPopup;
}

bool ScreenPerformanceTests::OnLoad() {
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

String ScreenPerformanceTests::CommandField(const char* command, int index) {
    const char* start = command ? command : "";
    for (int i = 0; i < index; i++) {
        const char* comma = strchr(start, ',');
        if (!comma) return String();
        start = comma + 1;
    }
    const char* comma = strchr(start, ',');
    const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
    if (length > static_cast<size_t>(kMaxField)) return String();
    return String(start).Substring(0, static_cast<int>(length));
}

void ScreenPerformanceTests::RecreateDisplay() {
    if (!DRI_Program || !dr || !dr->DR_ReinitializeWithParameters) return;
    dr_parameters_t parameters = DRI_Program->parameters;
    parameters.width = kTestWidth;
    parameters.height = kTestHeight;
    parameters.windowed = 1;
    dr->DR_ReinitializeWithParameters(&parameters);
}

bool ScreenPerformanceTests::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    if (strncmp(name, "TimelineEvent,", 14) == 0) {
        RequestMeasurement();
        framework.SetActiveDelegate(CommandField(name, 1).c_str());
        RecreateDisplay();
        const String event = CommandField(name, 2);
        Timeline::StartEvent(event.IsEmpty() ? nullptr : event.c_str(), TimelineEventOptions());
    } else if (strncmp(name, "LoadStage,", 10) == 0) {
        RequestMeasurement();
        framework.SetActiveDelegate(CommandField(name, 1).c_str());
        RecreateDisplay();
        screens.SendScreenMessageByName("LoadingStage", "Stage", CommandField(name, 2).c_str());
        screens.TransitionToScreen("LoadingStage");
    } else if (strncmp(name, "ShowChart,", 10) == 0) {
        ShowChart(CommandField(name, 1).c_str());
    } else if (strcmp(name, "Back") == 0) {
        screens.PopScreen(this, true);
    }
    return true;
}

void ScreenPerformanceTests::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "SubmitResultsOnline") != 0) return;
    Stage* stage = Stage::GetActive();
    if (stage) {
        if (value && strcmp(value, "Yes") == 0) {
            const char* stage_name = stage->name.IsEmpty() ? stage->filename.c_str() : stage->name.c_str();
            stage->fps_measurement.SubmitResult(stage_name);
        }
        stage->fps_measurement.Reset();
    }
    ScreenManager::Instance().TransitionToScreen("Loading,PerformanceTests");
}

bool ScreenPerformanceTests::FetchChart(const char* endpoint, const char* program_id, const char* stage_name,
                                        PerformanceChart* chart) {
    if (!endpoint || !*endpoint) {
        SERVICE_LOG(1, "No performance results fetched: the setting performance_results_endpoint is empty.");
        return false;
    }
    const String url = String::Format("%s?command=access&program_id=%s", endpoint, program_id ? program_id : "");
    dr_buffer_t* response = nullptr;
    const int status = DR_HTTPRequest(DR_HTTP_POST, url.c_str(), "application/x-www-form-urlencoded", nullptr, 0,
                                      &response, nullptr);
    if (status != 200) {
        if (response) DR_ReleaseBuffer(response);
        SERVICE_LOG(1, "No performance results: the results server answered %d.", status);
        return false;
    }
    Array<PerformanceResult> results;
    if (response && response->data) {
        DecodePerformanceAnswer(reinterpret_cast<const char*>(response->data), static_cast<size_t>(response->capacity),
                                &results);
    }
    if (response) DR_ReleaseBuffer(response);
    chart->title = "Graveyard";
    chart->value_label = "Average FPS";
    chart->category_label = "GPU";
    PerformanceChart::Build(chart, results, "Cobaltfern", nullptr, stage_name);
    return true;
}

void ScreenPerformanceTests::ShowChart(const char* stage_name) {
    PerformanceChart chart;
    if (!FetchChart(ResultsEndpoint().c_str(), DRI_Program ? DRI_Program->id : "", stage_name, &chart)) return;
    Screen* screen = Screen::FindScreen(ScreenPerformanceChart::kName);
    if (!screen) return;
    static_cast<ScreenPerformanceChart*>(screen)->SetChart(chart);
    ScreenManager::Instance().PushScreen(screen, 0);
}
