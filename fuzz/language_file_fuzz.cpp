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

#include "engine/data/xml_reader.h"
#include "framework/screens/localization_manager.h"
#include "fuzz/quiet_services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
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
