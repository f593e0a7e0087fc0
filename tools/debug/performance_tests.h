// The developer screen "PerformanceTests": its buttons are named by the commands they run.
// "TimelineEvent,<delegate>,<event>" and "LoadStage,<delegate>,<stage path>" switch to the
// delegate, re-create the display at 1600 x 900 and start the event or load the stage with
// the frame-rate measurement requested; "ShowChart,<stage>" fetches the results server's
// rows and shows the chart of that stage; "Back" closes the screen. The measurement's popup
// answers "SubmitResultsOnline" here.
//
// Setting (program parameter, empty by default: nothing is fetched or sent, with one log
// line): "performance_results_endpoint", the results server's base URL.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct PerformanceChart;
class UIComp;

class ScreenPerformanceTests : public Screen {
public:
    static constexpr const char* kName = "PerformanceTests";

    // Also points the stage measurement's popups at the editor popup.
    ScreenPerformanceTests();
    ~ScreenPerformanceTests() override = default;

    bool OnLoad() override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnEnter() override {}
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // Fetches, decodes and shows the chart of the stage; nothing without a 200 answer.
    void ShowChart(const char* stage_name);
    // The fetch and decode alone: false (chart untouched) unless the server answered 200.
    static bool FetchChart(const char* endpoint, const char* program_id, const char* stage_name,
                           PerformanceChart* chart);
    // Field index (0 first) of a comma-separated command; a field longer than 2047 characters,
    // or a missing one, is empty.
    static String CommandField(const char* command, int index);
    // The display settings with the size 1600 x 900 and windowed set, handed to the platform.
    static void RecreateDisplay();
};
