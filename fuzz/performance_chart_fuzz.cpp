// Fuzz target for the performance results server's answer: rows of a date, a source name and the
// hex text of one log line, separated by ';', one per line. Any bytes must decode without a
// fault; every kept row has a frame rate above 0, and a chart built from the rows scales its
// bars by a maximum no smaller than any average.
// Seeds: hand-written answers in fuzz/performance_chart_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "tools/debug/screen_performance_chart.h"

namespace {

int Quiet(int, const char* format, ...) { return format ? 1 : 0; }

dr_api_t* QuietServices() {
    static dr_api_t services = [] {
        dr_api_t table{};
        table.DR_Popup = Quiet;
        table.DR_Log = Quiet;
        return table;
    }();
    return &services;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    dr = QuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Array<PerformanceResult> results;
    DecodePerformanceAnswer(reinterpret_cast<const char*>(data), size, &results);
    for (int i = 0; i < results.Count(); i++) {
        if (results[i].fps <= 0) abort();
    }
    PerformanceChart chart;
    const char* stage = results.Count() ? results[0].stage.c_str() : "";
    const char* source = results.Count() ? results[0].source.c_str() : "";
    PerformanceChart::Build(&chart, results, source, nullptr, stage);
    for (int i = 0; i < chart.entries.Count(); i++) {
        if (chart.entries[i]->average > chart.maximum) abort();
        if (i > 0 && chart.entries[i]->average > chart.entries[i - 1]->average) abort();
    }
    return 0;
}
