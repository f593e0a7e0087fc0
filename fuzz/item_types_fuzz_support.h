// What the fuzz targets of items share: the item database set up from in-memory affix and item
// type files, without the editor templates the item types register.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "fuzz/quiet_services.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"

namespace item_fuzz {

inline void LoadFile(const char* name, const char* text) {
    DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase(name);
    database->DeleteArrays();
    database->LoadFromMemory(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// Quiet engine services, then the database's affix and item types from the two file texts.
inline void InitItemDatabase(const char* affixes, const char* item_types) {
    quiet_services::Install();
    ActorType::CreateListLock();
    ModelManager::Init();
    LoadFile(AffixType::kFile, affixes);
    LoadFile(ItemType::kFile, item_types);
    ItemDatabase::Instance().Init();
    ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
}

}  // namespace item_fuzz
