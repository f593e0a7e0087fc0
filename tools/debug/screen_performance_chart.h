// The performance results chart: the results server's answer (one row per line: a date, the
// source name and the hex text of one performance log line, separated by ';') decoded into
// results, averaged per GPU, resolution and date, and shown as horizontal bars on the
// developer screen "PerformanceChart".
//
// UI file "editor/ui/PerformanceChart.xml": "ChartTitle", the row-size marker "TitleGroup",
// the textboxes "TitleId" (category heading, style of the row labels) and "TitleValue" (value
// heading; its width is the full bar), the row parent "ValueAligner", "Back" and "fader".
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class UIComp;

// One decoded server row.
struct PerformanceResult {
    String source;
    String program_version;
    String stage;
    String date;
    String gpu;
    String resolution;
    int32_t fps = -1;
};

struct PerformanceChartEntry {
    String label;
    Array<int32_t> values;
    int32_t minimum = 0, average = 0, maximum = 0;
};

struct PerformanceChart {
    PerformanceChart() = default;
    ~PerformanceChart();
    PerformanceChart(const PerformanceChart&) = delete;
    PerformanceChart& operator=(const PerformanceChart&) = delete;

    // Fills the chart from the results of the source, the version (null or empty: any) and
    // the stage; sorted by average, highest first.
    static void Build(PerformanceChart* chart, const Array<PerformanceResult>& results, const char* source_name,
                      const char* version_filter, const char* stage_filter);
    static void AddValue(PerformanceChart* chart, const char* label, int32_t value);
    static void ComputeStatistics(PerformanceChart* chart);

    String title = "Graveyard";
    String value_label;
    String category_label;
    Array<PerformanceChartEntry*> entries;  // owned
    int32_t maximum = 0;
};

// Longest answer the chart reads; the rest of a longer answer is ignored.
constexpr size_t kMaxPerformanceAnswerBytes = 4u << 20;

// The value of key in a line of key=value pieces separated by ';'; empty when absent.
String GetLogLineValue(const char* line, const char* key);
// Two characters per byte: hex digits (any other character counts as 0), a lone last
// character gets a low half of 0, zero bytes are dropped.
String DecodeHexText(const char* text, size_t length);
// The valid rows of an answer of length bytes (not needing a terminator), in order.
void DecodePerformanceAnswer(const char* answer, size_t length, Array<PerformanceResult>* results);

class ScreenPerformanceChart : public Screen {
public:
    static constexpr const char* kName = "PerformanceChart";

    ScreenPerformanceChart();
    ~ScreenPerformanceChart() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnEnter() override {}
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;
    void OnBackAction() override;

    // Generates the rows "value_%d" of the chart.
    void SetChart(const PerformanceChart& chart);
};
