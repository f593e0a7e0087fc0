// Fuzz target for language files: any bytes read as a language file must fill the localization
// manager's table or fail cleanly, and the bracket check and lookups over what was read must run
// without a fault.
//
// Reports go to quiet stand-ins; developer mode is on so the encoding and bracket checks run.
// Good seeds are small language files of both encodings with escapes, context markers, missing
// attributes and bracket texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/data/xml_reader.h"
#include "engine/startup/services_table.h"
#include "framework/screens/localization_manager.h"

namespace {

int QuietPopup(int, const char*, ...) { return 0; }
int QuietLog(int, const char*, ...) { return 0; }
int QuietDebugPrint(const char*, ...) { return 0; }
bool DeveloperModeOn() { return true; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    static dr_api_t api{};
    DRI_InitThreading();
    DRI_FillServicesTable(&api);
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    api.DR_DebugPrint = QuietDebugPrint;
    api.DR_IsDeveloperModeEnabled = DeveloperModeOn;
    dr = &api;
    // The manager exists before the exit handler is registered, so it is still there when the
    // handler frees its rows.
    LocalizationManager::Instance();
    atexit([] { LocalizationManager::Instance().Shutdown(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LocalizationManager& manager = LocalizationManager::Instance();
    manager.Shutdown();
    // Enabled without a language: lookups that miss add rows, but no new-strings file is written.
    manager.enabled = true;
    manager.new_strings_path = "";
    XmlReader reader(XML_READER_GAME);
    if (reader.OpenMemory(data, size)) manager.ReadLanguageXml(&reader, "localizations/fuzz/language.xml");
    manager.CheckBrackets();
    for (int i = 0; i < manager.GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager.GetEntry(i);
        if (entry->source) manager.Translate(entry->source, entry->reference);
    }
    manager.Translate("THOUSANDS_SEPARATOR");
    manager.Translate("{:menu}Play");
    return 0;
}
