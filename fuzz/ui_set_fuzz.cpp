// Fuzz target for UI files: any bytes given to UISet::LoadFromMemory must load or fail cleanly,
// whatever the kinds, templates, parents (forward, missing, circular) and property texts, and
// the loaded set must write itself and load its own text again without a fault.
//
// Reports go to quiet stand-ins. Good seeds are small UI files with parents, templates,
// escaped strings and every property kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "fuzz/quiet_services.h"

namespace {

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n"
    "\t\t<node name=\"DefaultRectangle\" type=\"RECTANGLE\" rectangle.width=\"64\" />\n"
    "\t\t<node name=\"DefaultMarker\" type=\"MARKER\" />\n"
    "\t\t<node name=\"DefaultButton\" type=\"BUTTON\" />\n"
    "\t\t<node name=\"WideButton\" type=\"BUTTON\" scale=\"2\" />\n"
    "\t</array>\n</root>\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    SquirrelManager::Instance().Initialize();
    RegisterUICompPropertyBuilders();
    UICompPropertyRegistry::Build();
    UISet* templates = new UISet("ui/templates.xml");
    ScreenManager::Instance().template_set = templates;
    templates->LoadFromMemory(kTemplates);
    // The registry's descriptors go before its lists do at exit, so no leak is reported.
    atexit([] {
        ScreenManager::Instance().Shutdown();
        SquirrelManager::Instance().Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader takes a terminated text; bytes after an inner zero are not part of it.
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    {
        UISet set("ui/fuzz.xml");
        set.LoadFromMemory(text);
        set.RefreshComponents();
        const String written = set.WriteXml();
        UISet again("ui/fuzz.xml");
        again.LoadFromMemory(written.c_str());
        set.RemoveAllTemporaryComponents();
        ScreenManager::Instance().DeletePendingComponents();
    }
    free(text);
    return 0;
}
