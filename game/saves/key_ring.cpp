// The key ring: held keys by id, the key types of "actors/keys", and the ring's saved form.
#include "game/saves/key_ring.h"

#include <cstring>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"

namespace {

// The ring holds a reference of its own on each icon, so an icon outlives its actor type.
void HoldBitmap(dr_bitmap_t* bitmap) {
    const int one = 1;
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount) {
        dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
    }
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
    }
}

// A saved count can be anything; the HUD is never handed more icons than this for one id.
constexpr int32_t kMaxIconsPerKey = 99;

}  // namespace

KeyRing& KeyRing::Instance() {
    static KeyRing ring;
    return ring;
}

void KeyRing::LoadKeyTypes() {
    FreeKeyTypes();
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(kFolder, "*.xml", false);
    if (!files) return;
    for (int i = 0; i < files->count; i++) {
        const ActorType* type = files->items[i] ? ActorType::GetLoadedActorType(files->items[i]) : nullptr;
        if (!type) continue;
        const KeyValueStore& values = type->custom_key_values;
        const char* id = values.GetKeyValueString("key_id", "NONE");
        dr_bitmap_t* icon = values.GetKeyValueBitmap("bm_icon", nullptr);
        KeyIcon* entry = nullptr;
        for (KeyIcon& known : icons) {
            if (strcmp(known.id.c_str(), id) == 0) entry = &known;
        }
        if (!entry) {
            icons.Add(KeyIcon{String(id), nullptr});
            entry = &icons[icons.Count() - 1];
        }
        HoldBitmap(icon);
        ReleaseBitmap(entry->icon);
        entry->icon = icon;
        if (values.GetKeyValueBoolean("persistent", false)) persistent_ids.Add(String(id));
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

void KeyRing::FreeKeyTypes() {
    for (KeyIcon& entry : icons) ReleaseBitmap(entry.icon);
    icons.Clear();
    persistent_ids.Clear();
}

bool KeyRing::IsPersistentKeyId(const char* id) const {
    if (!id) return false;
    for (const String& persistent : persistent_ids) {
        if (strcmp(persistent.c_str(), id) == 0) return true;
    }
    return false;
}

int32_t KeyRing::GetKeyCount(const char* id) const { return held.GetKeyValueInteger(id, 0); }

void KeyRing::AddKey(const char* id) {
    if (!id) return;
    const long long count = static_cast<long long>(GetKeyCount(id)) + 1;
    KeyValueInteger* value = held.SetKeyValueInteger(id, ClampToInt(count));
    if (value) value->SetFlag(KEY_VALUE_FLAG_PERSISTENT, IsPersistentKeyId(id));
}

bool KeyRing::HasKey(const char* id) const { return GetKeyCount(id) > 0; }

void KeyRing::UseKey(const char* id) {
    KeyValueInteger* value = held.FindKeyValueInteger(id);
    if (!value || value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) return;
    if (value->value > 0) value->value--;
}

void KeyRing::RemoveNonPersistentKeys() {
    for (int i = held.GetCount() - 1; i >= 0; i--) {
        const KeyValue* value = held.GetKeyValueAt(i);
        if (value && !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) held.RemoveKeyValueAt(i);
    }
}

void KeyRing::Clear() { held.Clear(); }

Array<dr_bitmap_t*> KeyRing::GetKeyIcons() const {
    Array<dr_bitmap_t*> out;
    for (int i = 0; i < held.GetCount(); i++) {
        const KeyValue* value = held.GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_INTEGER || !value->GetName()) continue;
        dr_bitmap_t* icon = nullptr;
        for (const KeyIcon& entry : icons) {
            if (strcmp(entry.id.c_str(), value->GetName()) == 0) icon = entry.icon;
        }
        if (!icon) continue;
        int32_t count = static_cast<const KeyValueInteger*>(value)->value;
        if (count > kMaxIconsPerKey) count = kMaxIconsPerKey;
        for (int32_t n = 0; n < count; n++) out.Add(icon);
    }
    return out;
}

void KeyRing::SaveToKeyValues() {
    key_values.Clear();
    key_values.MergeFrom(&held);
}

void KeyRing::LoadFromKeyValues() {
    // Only counts come back: a saved value of another type under a key id is no key.
    for (int i = 0; i < key_values.GetCount(); i++) {
        const KeyValue* value = key_values.GetKeyValueAt(i);
        if (value && value->GetType() == KEY_VALUE_TYPE_INTEGER && !value->HasFlag(KEY_VALUE_FLAG_NO_REPLICATION)) {
            held.CopyOrAddKeyValue(value);
        }
    }
    for (int i = 0; i < held.GetCount(); i++) {
        KeyValue* value = held.GetKeyValueAt(i);
        if (value) value->SetFlag(KEY_VALUE_FLAG_PERSISTENT, IsPersistentKeyId(value->GetName()));
    }
}
