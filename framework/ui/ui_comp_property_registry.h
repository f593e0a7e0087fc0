// The property registry: for each component kind an ordered list of (property name,
// descriptor). It is the one source for reading and writing UI files, properties by name, the
// UI script property functions and the designer's property screen.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ui/ui_value.h"

// name: static text of the registering code; descriptor: owned by the registry.
struct UICompPropertyEntry {
    const char* name;
    UIValue* descriptor;
};

typedef Array<UICompPropertyEntry> UICompPropertyList;

// A kind's builder appends its own entries after the common ones.
typedef void (*UICompPropertyBuilder)(UICompPropertyList* list);

class UICompPropertyRegistry {
public:
    // Fills the lists of kinds 1..22 once: the 61 common entries, then each kind's own entries
    // from its builder (kinds without a builder keep only the common ones). A second call does
    // nothing while the lists are filled.
    static void Build();
    // Deletes every descriptor and empties every list.
    static void Clear();
    static bool IsBuilt();

    // The list of a kind; null for UNKNOWN and kinds outside 1..22.
    static const UICompPropertyList* GetList(int32_t kind);
    // First entry whose name has the same length and bytes; null when none.
    static const UICompPropertyEntry* Find(int32_t kind, const char* property_name);
    // The same, given the name's DRI_HashName (the key hash a UI-file node carries).
    static const UICompPropertyEntry* Find(int32_t kind, const char* property_name, uint32_t hash);

    // The common entries every kind's list starts with.
    static void AppendCommonEntries(UICompPropertyList* list);
    // Appends one entry (no duplicate check).
    static void Append(UICompPropertyList* list, const char* property_name, UIValue* descriptor);
    // Installs the builder of a kind's own entries; Build calls it. All kinds register in
    // RegisterUICompPropertyBuilders.
    static void SetBuilder(int32_t kind, UICompPropertyBuilder builder);

private:
    static const UICompPropertyEntry* FindHashed(int32_t kind, const char* property_name, uint32_t hash);
};

// Registers the property builders of every component kind that has a class (one place).
void RegisterUICompPropertyBuilders();
