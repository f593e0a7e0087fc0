// Fuzz target for the items' saved affix forms: the bytes, split at newlines, become the texts
// of "affix_0", "affix_1", ... and "affix_type_0", ... of an item's store (with a known item
// type and two known affix types). Loading, the figures, the texts and saving again must not
// fault, and saving what was loaded gives the same affix texts back when they were in the
// saved form. Good seeds: "A,2,3,1,0", a type id alone, empty fields, very long fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"

namespace {

const char kAffixes[] =
    "<root><array id=\"A\"><node id=\"info\" slot=\"HEAD\" base_armor=\"2\" key.FLOAT.move_speed_mul=\"0.1\"/></array>"
    "<array id=\"B\"><node id=\"info\" slot=\"HEAD\" no_leveling=\"1\" trigger_on_event=\"DASH\"/></array></root>";
const char kItemTypes[] =
    "<root><array id=\"CAP\"><node id=\"info\" slot=\"HEAD\" base_armor=\"4\" base_price=\"10\"/></array></root>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    item_fuzz::InitItemDatabase(kAffixes, kItemTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != 0) {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    GXItem item;
    item.key_values.SetKeyValueString("type", "CAP");
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string index = std::to_string(i);
        item.key_values.SetKeyValueString(("affix_" + index).c_str(), lines[i].c_str());
        item.key_values.SetKeyValueString(("affix_type_" + index).c_str(), lines[i].c_str());
    }
    item.LoadFromKeyValues();
    item.GetMaxArmor();
    item.GetHealthBonus();
    item.GetLuck();
    item.GetPrice();
    item.GetTooltipText();
    item.GetAffixListText(true);
    KeyValueStore modifiers;
    item.AddStatModifiers(&modifiers);
    Array<AffixType*> types;
    LoadAffixTypeIds(item.key_values, &types);
    item.SaveToKeyValues();
    // A second load of the saved form gives the same saved form.
    GXItem again;
    again.key_values.MergeFrom(&item.key_values);
    again.LoadFromKeyValues();
    again.SaveToKeyValues();
    for (int i = 0; i < item.affixes.Count(); i++) {
        const std::string key = "affix_" + std::to_string(i);
        if (strcmp(item.key_values.GetKeyValueString(key.c_str(), ""), again.key_values.GetKeyValueString(key.c_str(), "")) != 0) {
            abort();
        }
    }
    return 0;
}
