// Measures reading and writing a UI file of 500 components through a UI set, per component,
// beside the DataManager's own reading of the same XML text (the floor every UI file load
// pays before the components are made), in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/framework/quiet_framework_services.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"

namespace {

const int kComponents = 500;

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n"
    "\t\t<node name=\"DefaultRectangle\" type=\"RECTANGLE\" rectangle.width=\"64\" rectangle.height=\"64\" />\n"
    "\t\t<node name=\"DefaultMarker\" type=\"MARKER\" />\n"
    "\t\t<node name=\"DefaultButton\" type=\"BUTTON\" />\n"
    "\t</array>\n</root>\n";

// A UI file of groups of four: a rectangle frame with a marker, a button and a rectangle
// inside it, each with a few properties that differ from their templates.
std::string SampleFile() {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n";
    char node[1024];
    for (int i = 0; i < kComponents; i++) {
        const int group = i / 4;
        const char* kinds[4] = {"RECTANGLE", "MARKER", "BUTTON", "RECTANGLE"};
        const char* kind = kinds[i % 4];
        std::string parent = i % 4 == 0 ? std::string() : " parent=\"frame_" + std::to_string(group) + "\"";
        std::string comp_name = i % 4 == 0 ? "frame_" + std::to_string(group) : "comp_" + std::to_string(i);
        snprintf(node, sizeof(node),
                 "\t\t<node\n\t\t name=\"%s\"\n\t\t type=\"%s\"%s\n\t\t position.x=\"%g\"\n\t\t position.y=\"%g\"\n"
                 "\t\t color=\"0.5,0.5,%g,1\"\n\t\t user_string=\"item \\\"%d\\\"\"\n\t\t/>\n\n",
                 comp_name.c_str(), kind, parent.c_str(), (i % 10) / 10.0, (i % 7) / 7.0, (i % 5) / 5.0, i);
        text += node;
    }
    text += "\t</array>\n</root>\n";
    return text;
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    // The whole services table (the script manager uses threading and more), kept quiet.
    bench_support::InstallQuietFrameworkServices();
    SquirrelManager::Instance().Initialize();
    RegisterUICompPropertyBuilders();
    UICompPropertyRegistry::Build();
    UISet* templates = new UISet("ui/templates.xml");
    ScreenManager::Instance().template_set = templates;
    templates->LoadFromMemory(kTemplates);
}

void BM_UIFileLoad(benchmark::State& state) {
    SetUpOnce();
    const std::string text = SampleFile();
    UISet set("ui/bench.xml");
    for (auto _ : state) {
        state.PauseTiming();
        set.RemoveAllComponents();
        state.ResumeTiming();
        if (!set.LoadFromMemory(text.c_str())) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

void BM_UIFileWrite(benchmark::State& state) {
    SetUpOnce();
    const std::string text = SampleFile();
    UISet set("ui/bench.xml");
    if (!set.LoadFromMemory(text.c_str()) || set.GetComponentCount() != kComponents) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        String written = set.WriteXml();
        benchmark::DoNotOptimize(written.text);
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

// The floor: the DataManager parsing the same text into a database, nothing more.
void BM_DataManagerReadSameFile(benchmark::State& state) {
    SetUpOnce();
    const std::string text = SampleFile();
    for (auto _ : state) {
        DMDatabase database;
        if (!database.LoadFromMemory(text.data(), text.size())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(database.arrays.Count());
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

BENCHMARK(BM_UIFileLoad);
BENCHMARK(BM_UIFileWrite);
BENCHMARK(BM_DataManagerReadSameFile);

}  // namespace
