#include "engine/data/key_value_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/data/data_exports.h"
#include "engine/data/destruction_hook.h"
#include "engine/data/key_value_path.h"

namespace {

bool KeyTextEquals(const KeyValue* value, const char* key) {
    return value->name.text != nullptr && strcmp(value->name.text, key) == 0;
}

template <typename Kind>
Kind* FindTyped(const KeyValueStore* store, const char* key, KeyValueType type) {
    KeyValue* match = store->FindKeyValue(key);
    return match && match->GetType() == type ? static_cast<Kind*>(match) : nullptr;
}

// The match for a setter, or a new value from make() appended; null when the match has
// another type (its content must not be written into another kind's storage).
template <typename Kind, typename Make>
Kind* FindOrAppend(KeyValueStore* store, const char* key, KeyValueType type, Make make) {
    KeyValue* match = store->FindKeyValue(key);
    if (match) return match->GetType() == type ? static_cast<Kind*>(match) : nullptr;
    Kind* value = make();
    store->AddKeyValue(value);
    return value;
}

// The editor popup of a stage-object reference into another chunk.
const char kCrossLinkingTitle[] = "Cross linking not allowed";
const char kCrossLinkingText[] =
    "Because of the current implementation, you can't reference objects in different chunks as they may not have "
    "been loaded yet. Please 1) move objects so that they are on the same chunk, 2) set the referenced object "
    "global, or 3) wait for this issue to be fixed.";

// The editor's popup through the data exports; the engine popup while that slot is empty.
void ShowEditorPopup(const char* title, const char* text) {
    if (DRI_DataExports.ShowEditorPopup) {
        DRI_DataExports.ShowEditorPopup(title, text);
    } else if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "%s: %s", title, text);
    }
}

// The rotation quaternion (w, x, y, z) of the upper-left 3x3 block of a row-major matrix.
void RotationOfMatrix(const float* m, float* r) {
    float trace = m[0] + m[5] + m[10];
    if (trace > 0.0f) {
        float s = 0.5f / sqrtf(trace + 1.0f);
        r[0] = 0.25f / s;
        r[1] = (m[9] - m[6]) * s;
        r[2] = (m[2] - m[8]) * s;
        r[3] = (m[4] - m[1]) * s;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        float d = 2.0f * sqrtf(1.0f + m[0] - m[5] - m[10]);
        r[0] = (m[9] - m[6]) / d;
        r[1] = d / 4.0f;
        r[2] = (m[1] + m[4]) / d;
        r[3] = (m[2] + m[8]) / d;
    } else if (m[5] > m[10]) {
        float d = 2.0f * sqrtf(1.0f + m[5] - m[0] - m[10]);
        r[0] = (m[2] - m[8]) / d;
        r[1] = (m[1] + m[4]) / d;
        r[2] = d / 4.0f;
        r[3] = (m[6] + m[9]) / d;
    } else {
        float d = 2.0f * sqrtf(1.0f + m[10] - m[0] - m[5]);
        r[0] = (m[4] - m[1]) / d;
        r[1] = (m[2] + m[8]) / d;
        r[2] = (m[6] + m[9]) / d;
        r[3] = d / 4.0f;
    }
}

}  // namespace

KeyValueStore::KeyValueStore() { key_values.shrink = false; }

KeyValueStore::~KeyValueStore() {
    NotifyDataObjectDestroyed(this);
    Clear();
}

// ---------------------------------------------------------------------------------------
// Lookup

KeyValue* KeyValueStore::FindKeyValue(const char* key) const {
    if (!key) return nullptr;
    int32_t hash = KeyValue::HashName(key);
    for (KeyValue* value : key_values) {
        if (value && value->name_hash == hash && KeyTextEquals(value, key)) return value;
    }
    return nullptr;
}

KeyValue* KeyValueStore::FindKeyValueLike(const KeyValue* value) const {
    if (!value || !value->name.text) return nullptr;
    return FindKeyValue(value->name.text);
}

KeyValueBoolean* KeyValueStore::FindKeyValueBoolean(const char* key) const {
    return FindTyped<KeyValueBoolean>(this, key, KEY_VALUE_TYPE_BOOLEAN);
}
KeyValueInteger* KeyValueStore::FindKeyValueInteger(const char* key) const {
    return FindTyped<KeyValueInteger>(this, key, KEY_VALUE_TYPE_INTEGER);
}
KeyValueFloat* KeyValueStore::FindKeyValueFloat(const char* key) const {
    return FindTyped<KeyValueFloat>(this, key, KEY_VALUE_TYPE_FLOAT);
}
KeyValueString* KeyValueStore::FindKeyValueString(const char* key) const {
    return FindTyped<KeyValueString>(this, key, KEY_VALUE_TYPE_STRING);
}
KeyValueStageObjectReference* KeyValueStore::FindKeyValueStageObjectReference(const char* key) const {
    return FindTyped<KeyValueStageObjectReference>(this, key, KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE);
}
KeyValueBitmap* KeyValueStore::FindKeyValueBitmap(const char* key) const {
    return FindTyped<KeyValueBitmap>(this, key, KEY_VALUE_TYPE_BITMAP);
}
KeyValueActorType* KeyValueStore::FindKeyValueActorType(const char* key) const {
    return FindTyped<KeyValueActorType>(this, key, KEY_VALUE_TYPE_ACTOR_TYPE);
}
KeyValuePosition* KeyValueStore::FindKeyValuePosition(const char* key) const {
    return FindTyped<KeyValuePosition>(this, key, KEY_VALUE_TYPE_POSITION);
}
KeyValueFloat2* KeyValueStore::FindKeyValueFloat2(const char* key) const {
    return FindTyped<KeyValueFloat2>(this, key, KEY_VALUE_TYPE_FLOAT2);
}
KeyValueFloat3* KeyValueStore::FindKeyValueFloat3(const char* key) const {
    return FindTyped<KeyValueFloat3>(this, key, KEY_VALUE_TYPE_FLOAT3);
}
KeyValue* KeyValueStore::FindKeyValuePath(const char* key) const {
    return FindTyped<KeyValue>(this, key, KEY_VALUE_TYPE_PATH);
}
KeyValueStage* KeyValueStore::FindKeyValueStage(const char* key) const {
    return FindTyped<KeyValueStage>(this, key, KEY_VALUE_TYPE_STAGE);
}
KeyValueColor* KeyValueStore::FindKeyValueColor(const char* key) const {
    return FindTyped<KeyValueColor>(this, key, KEY_VALUE_TYPE_COLOR);
}
KeyValueScript* KeyValueStore::FindKeyValueScript(const char* key) const {
    return FindTyped<KeyValueScript>(this, key, KEY_VALUE_TYPE_SCRIPT);
}
KeyValueQuaternion* KeyValueStore::FindKeyValueQuaternion(const char* key) const {
    return FindTyped<KeyValueQuaternion>(this, key, KEY_VALUE_TYPE_QUATERNION);
}
KeyValueTags* KeyValueStore::FindKeyValueTags(const char* key) const {
    return FindTyped<KeyValueTags>(this, key, KEY_VALUE_TYPE_TAGS);
}
KeyValueTransform* KeyValueStore::FindKeyValueTransform(const char* key) const {
    return FindTyped<KeyValueTransform>(this, key, KEY_VALUE_TYPE_TRANSFORM);
}

// ---------------------------------------------------------------------------------------
// Getters

double KeyValueStore::GetKeyValueNumber(const char* key, const double& default_value) const {
    KeyValue* match = FindKeyValue(key);
    if (!match) return default_value;
    if (match->GetType() == KEY_VALUE_TYPE_INTEGER) return static_cast<KeyValueInteger*>(match)->value;
    if (match->GetType() == KEY_VALUE_TYPE_FLOAT) return static_cast<KeyValueFloat*>(match)->value;
    return default_value;
}

bool KeyValueStore::GetKeyValueBoolean(const char* key, const bool& default_value) const {
    KeyValueBoolean* match = FindKeyValueBoolean(key);
    return match ? match->value : default_value;
}

int32_t KeyValueStore::GetKeyValueInteger(const char* key, const int32_t& default_value) const {
    KeyValueInteger* match = FindKeyValueInteger(key);
    return match ? match->value : default_value;
}

float KeyValueStore::GetKeyValueFloat(const char* key, const float& default_value) const {
    KeyValueFloat* match = FindKeyValueFloat(key);
    return match ? match->value : default_value;
}

const char* KeyValueStore::GetKeyValueString(const char* key, const char* const& default_value) const {
    KeyValueString* match = FindKeyValueString(key);
    return match ? match->text.text : default_value;
}

dr_stage_object_t* KeyValueStore::GetKeyValueStageObject(const char* key,
                                                         dr_stage_object_t* const& default_value) const {
    KeyValueStageObjectReference* match = FindKeyValueStageObjectReference(key);
    return match ? match->GetStageObject() : default_value;
}

dr_bitmap_t* KeyValueStore::GetKeyValueBitmap(const char* key, dr_bitmap_t* const& default_value) const {
    KeyValueBitmap* match = FindKeyValueBitmap(key);
    return match ? match->bitmap : default_value;
}

dr_sound_t* KeyValueStore::GetKeyValueSound(const char* key, dr_sound_t* const& default_value) const {
    KeyValueSound* match = FindTyped<KeyValueSound>(this, key, KEY_VALUE_TYPE_SOUND);
    return match ? match->sound : default_value;
}

dr_actor_type_t* KeyValueStore::GetKeyValueActorType(const char* key, dr_actor_type_t* const& default_value) const {
    KeyValueActorType* match = FindKeyValueActorType(key);
    return match ? match->actor_type : default_value;
}

dr_particle_effect_t* KeyValueStore::GetKeyValueParticleEffect(const char* key,
                                                               dr_particle_effect_t* const& default_value) const {
    KeyValueParticleEffect* match = FindTyped<KeyValueParticleEffect>(this, key, KEY_VALUE_TYPE_PARTICLE_EFFECT);
    return match ? match->effect : default_value;
}

const char* KeyValueStore::GetKeyValueStage(const char* key, const char* const& default_value) const {
    KeyValueStage* match = FindKeyValueStage(key);
    return match ? match->text.text : default_value;
}

vec3_t KeyValueStore::GetKeyValuePosition(const char* key, const vec3_t& default_value) const {
    KeyValuePosition* match = FindKeyValuePosition(key);
    return match ? vec3_t{match->x, match->y, match->z} : default_value;
}

dr_vector2_t KeyValueStore::GetKeyValueFloat2(const char* key, const dr_vector2_t& default_value) const {
    KeyValueFloat2* match = FindKeyValueFloat2(key);
    return match ? dr_vector2_t{match->x, match->y} : default_value;
}

vec3_t KeyValueStore::GetKeyValueFloat3(const char* key, const vec3_t& default_value) const {
    KeyValueFloat3* match = FindKeyValueFloat3(key);
    return match ? vec3_t{match->x, match->y, match->z} : default_value;
}

color_t KeyValueStore::GetKeyValueColor(const char* key, const color_t& default_value) const {
    KeyValueColor* match = FindKeyValueColor(key);
    return match ? color_t{match->red, match->green, match->blue, match->alpha} : default_value;
}

dr_model_t* KeyValueStore::GetKeyValueModel(const char* key, dr_model_t* const& default_value) const {
    KeyValueModel* match = FindTyped<KeyValueModel>(this, key, KEY_VALUE_TYPE_MODEL);
    return match ? match->model : default_value;
}

const char* KeyValueStore::GetKeyValueScript(const char* key, const char* const& default_value) const {
    KeyValueScript* match = FindKeyValueScript(key);
    return match ? match->text.text : default_value;
}

KeyValueQuaternionData KeyValueStore::GetKeyValueQuaternion(const char* key,
                                                            const KeyValueQuaternionData& default_value) const {
    KeyValueQuaternion* match = FindKeyValueQuaternion(key);
    return match ? KeyValueQuaternionData{match->w, match->x, match->y, match->z} : default_value;
}

// ---------------------------------------------------------------------------------------
// Setters

KeyValueBoolean* KeyValueStore::SetKeyValueBoolean(const char* key, bool value) {
    KeyValueBoolean* kv = FindOrAppend<KeyValueBoolean>(this, key, KEY_VALUE_TYPE_BOOLEAN,
                                                        [key] { return new KeyValueBoolean(key); });
    if (kv) kv->value = value;
    return kv;
}

KeyValueInteger* KeyValueStore::SetKeyValueInteger(const char* key, int32_t value) {
    KeyValueInteger* kv = FindOrAppend<KeyValueInteger>(this, key, KEY_VALUE_TYPE_INTEGER,
                                                        [key] { return new KeyValueInteger(key); });
    if (kv) kv->value = value;
    return kv;
}

KeyValueFloat* KeyValueStore::SetKeyValueFloat(const char* key, float value) {
    KeyValueFloat* kv =
        FindOrAppend<KeyValueFloat>(this, key, KEY_VALUE_TYPE_FLOAT, [key] { return new KeyValueFloat(key); });
    if (kv) kv->value = value;
    return kv;
}

KeyValueString* KeyValueStore::SetKeyValueString(const char* key, const char* text) {
    KeyValueString* kv = FindOrAppend<KeyValueString>(this, key, KEY_VALUE_TYPE_STRING,
                                                      [key] { return new KeyValueString(key, nullptr); });
    if (kv) kv->FromString(text);
    return kv;
}

KeyValueStageObjectReference* KeyValueStore::SetKeyValueStageObjectReference(const char* key,
                                                                              dr_stage_object_t* object) {
    KeyValueStageObjectReference* kv = FindOrAppend<KeyValueStageObjectReference>(
        this, key, KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE,
        [key] { return new KeyValueStageObjectReference(key, nullptr); });
    if (kv) kv->SetStageObject(object);
    return kv;
}

KeyValueBitmap* KeyValueStore::SetKeyValueBitmap(const char* key, dr_bitmap_t* bitmap) {
    KeyValueBitmap* kv =
        FindOrAppend<KeyValueBitmap>(this, key, KEY_VALUE_TYPE_BITMAP, [key] { return new KeyValueBitmap(key); });
    if (kv && kv->bitmap != bitmap) kv->SetBitmap(bitmap, nullptr);
    return kv;
}

KeyValueActorType* KeyValueStore::SetKeyValueActorType(const char* key, dr_actor_type_t* actor_type) {
    KeyValueActorType* kv = FindOrAppend<KeyValueActorType>(this, key, KEY_VALUE_TYPE_ACTOR_TYPE,
                                                            [key] { return new KeyValueActorType(key); });
    if (kv) kv->actor_type = actor_type;
    return kv;
}

KeyValuePosition* KeyValueStore::SetKeyValuePosition(const char* key, float x, float y, float z) {
    KeyValuePosition* kv = FindOrAppend<KeyValuePosition>(this, key, KEY_VALUE_TYPE_POSITION,
                                                          [key] { return new KeyValuePosition(key); });
    if (kv) {
        kv->x = x;
        kv->y = y;
        kv->z = z;
    }
    return kv;
}

KeyValueFloat2* KeyValueStore::SetKeyValueFloat2(const char* key, float x, float y) {
    KeyValueFloat2* kv =
        FindOrAppend<KeyValueFloat2>(this, key, KEY_VALUE_TYPE_FLOAT2, [key] { return new KeyValueFloat2(key); });
    if (kv) {
        kv->x = x;
        kv->y = y;
    }
    return kv;
}

KeyValueFloat3* KeyValueStore::SetKeyValueFloat3(const char* key, float x, float y, float z) {
    KeyValueFloat3* kv =
        FindOrAppend<KeyValueFloat3>(this, key, KEY_VALUE_TYPE_FLOAT3, [key] { return new KeyValueFloat3(key); });
    if (kv) {
        kv->x = x;
        kv->y = y;
        kv->z = z;
    }
    return kv;
}

KeyValueStage* KeyValueStore::SetKeyValueStage(const char* key, const char* stage_file) {
    KeyValueStage* kv = FindOrAppend<KeyValueStage>(this, key, KEY_VALUE_TYPE_STAGE,
                                                    [key] { return new KeyValueStage(key, nullptr); });
    if (kv) kv->FromString(stage_file);
    return kv;
}

KeyValueColor* KeyValueStore::SetKeyValueColor(const char* key, float red, float green, float blue, float alpha) {
    KeyValueColor* kv =
        FindOrAppend<KeyValueColor>(this, key, KEY_VALUE_TYPE_COLOR, [key] { return new KeyValueColor(key); });
    if (kv) {
        kv->red = red;
        kv->green = green;
        kv->blue = blue;
        kv->alpha = alpha;
    }
    return kv;
}

KeyValueCommandWord* KeyValueStore::SetKeyValueCommandWord(const char* key, const Command* command) {
    KeyValueCommandWord* kv = FindOrAppend<KeyValueCommandWord>(this, key, KEY_VALUE_TYPE_COMMAND_WORD,
                                                                [key] { return new KeyValueCommandWord(key); });
    if (kv && command) kv->SetCommand(command);
    return kv;
}

KeyValueScript* KeyValueStore::SetKeyValueScript(const char* key, const char* script) {
    KeyValueScript* kv = FindOrAppend<KeyValueScript>(this, key, KEY_VALUE_TYPE_SCRIPT,
                                                      [key] { return new KeyValueScript(key, nullptr); });
    if (kv) kv->FromString(script);
    return kv;
}

KeyValueQuaternion* KeyValueStore::SetKeyValueQuaternion(const char* key, float w, float x, float y, float z) {
    KeyValueQuaternion* kv = FindOrAppend<KeyValueQuaternion>(this, key, KEY_VALUE_TYPE_QUATERNION,
                                                              [key] { return new KeyValueQuaternion(key); });
    if (kv) {
        kv->w = w;
        kv->x = x;
        kv->y = y;
        kv->z = z;
    }
    return kv;
}

// ---------------------------------------------------------------------------------------
// Creating, adding, removing

KeyValue* KeyValueStore::NewKeyValue(const char* key, int32_t type) {
    switch (type) {
        case KEY_VALUE_TYPE_ACTOR_TYPE: return new KeyValueActorType(key);
        case KEY_VALUE_TYPE_BITMAP: return new KeyValueBitmap(key);
        case KEY_VALUE_TYPE_BOOLEAN: return new KeyValueBoolean(key);
        case KEY_VALUE_TYPE_COLOR: return new KeyValueColor(key);
        case KEY_VALUE_TYPE_COMMAND_WORD: return new KeyValueCommandWord(key);
        case KEY_VALUE_TYPE_FLOAT: return new KeyValueFloat(key);
        case KEY_VALUE_TYPE_INTEGER: return new KeyValueInteger(key);
        case KEY_VALUE_TYPE_PARTICLE_EFFECT: return new KeyValueParticleEffect(key);
        case KEY_VALUE_TYPE_PATH: return new KeyValuePath(key, nullptr);
        case KEY_VALUE_TYPE_POSITION: return new KeyValuePosition(key);
        case KEY_VALUE_TYPE_SCRIPT: return new KeyValueScript(key, nullptr);
        case KEY_VALUE_TYPE_SOUND: return new KeyValueSound(key);
        case KEY_VALUE_TYPE_STAGE: return new KeyValueStage(key, nullptr);
        case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE: return new KeyValueStageObjectReference(key, nullptr);
        case KEY_VALUE_TYPE_STRING: return new KeyValueString(key, nullptr);
        case KEY_VALUE_TYPE_MODEL: return new KeyValueModel(key);
        case KEY_VALUE_TYPE_FILE: return new KeyValueFile(key, nullptr);
        case KEY_VALUE_TYPE_FLOAT3: return new KeyValueFloat3(key);
        case KEY_VALUE_TYPE_QUATERNION: return new KeyValueQuaternion(key);
        case KEY_VALUE_TYPE_FLOAT2: return new KeyValueFloat2(key);
        case KEY_VALUE_TYPE_BINARY_DATA: return new KeyValueBinaryData(key);
        case KEY_VALUE_TYPE_TAGS: return new KeyValueTags(key);
        case KEY_VALUE_TYPE_KEY_VALUE_STORE: return new KeyValueKeyValueStore(key, nullptr, false);
        case KEY_VALUE_TYPE_TRANSFORM: return new KeyValueTransform(key);
        default:
            // INVALID and unknown ids.
            return nullptr;
    }
}

KeyValue* KeyValueStore::CreateKeyValue(const char* key, int32_t type, const char* text) {
    if (key && FindKeyValue(key)) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "KeyValue with key '%s' already exists.", key);
        return nullptr;
    }
    KeyValue* value = NewKeyValue(key, type);
    if (!value) return nullptr;
    value->FromString(text);
    AddKeyValue(value);
    return value;
}

void KeyValueStore::AddKeyValue(KeyValue* value) { key_values.Add(value); }

KeyValue* KeyValueStore::GetKeyValueAt(int index) const {
    if (index < 0 || index >= key_values.Count()) return nullptr;
    return key_values[index];
}

int KeyValueStore::CountPersistent() const { return CountWithFlags(KEY_VALUE_FLAG_PERSISTENT); }

int KeyValueStore::CountWithFlags(uint32_t bits) const {
    int count = 0;
    for (KeyValue* value : key_values) {
        if (value && value->HasAllFlags(bits)) count++;
    }
    return count;
}

int KeyValueStore::RemoveKeyValue(const char* key) {
    if (!key) return 0;
    for (int i = 0; i < key_values.Count(); i++) {
        KeyValue* value = key_values[i];
        if (value && KeyTextEquals(value, key)) {
            key_values.RemoveAt(i);
            delete value;
            return 1;
        }
    }
    return 0;
}

void KeyValueStore::RemoveKeyValueAt(int index) {
    if (index < 0 || index >= key_values.Count()) return;
    KeyValue* value = key_values[index];
    key_values.RemoveAt(index);
    delete value;
}

int KeyValueStore::DetachKeyValue(KeyValue* value) { return key_values.Remove(value); }

void KeyValueStore::DeleteKeyValue(KeyValue* value) {
    if (!value) return;
    DetachKeyValue(value);
    delete value;
}

void KeyValueStore::Clear() {
    for (KeyValue* value : key_values) delete value;
    key_values.Clear();
}

void KeyValueStore::DetachAll() { key_values.Clear(); }

// ---------------------------------------------------------------------------------------
// Whole-store operations

KeyValueStore* KeyValueStore::Clone() const {
    KeyValueStore* copy = new KeyValueStore();
    for (KeyValue* value : key_values) {
        KeyValue* clone = value ? value->Clone() : nullptr;
        if (clone) copy->AddKeyValue(clone);
    }
    return copy;
}

void KeyValueStore::MergeFrom(const KeyValueStore* other) {
    // Merging a store into itself would copy values onto themselves (a nested store
    // clears itself before copying), so it changes nothing.
    if (!other || other == this) return;
    bool was_empty = key_values.Count() == 0;
    for (int i = 0; i < other->key_values.Count(); i++) {
        const KeyValue* value = other->key_values[i];
        if (!value || value->HasFlag(KEY_VALUE_FLAG_NO_REPLICATION)) continue;
        KeyValue* match = was_empty ? nullptr : FindKeyValueLike(value);
        if (!match) {
            KeyValue* clone = value->Clone();
            if (clone) AddKeyValue(clone);
        } else if (match->GetType() == value->GetType()) {
            match->CopyValue(value);
        }
    }
}

void KeyValueStore::SyncFrom(const KeyValueStore* other) {
    if (!other || other == this) return;
    if (key_values.Count() == 0) {
        MergeFrom(other);
        return;
    }
    for (int i = key_values.Count() - 1; i >= 0; i--) {
        KeyValue* value = key_values[i];
        KeyValue* source = value ? other->FindKeyValueLike(value) : nullptr;
        if (!source || source->HasFlag(KEY_VALUE_FLAG_NO_REPLICATION)) {
            key_values.RemoveAt(i);
            delete value;
        }
    }
    for (int i = 0; i < other->key_values.Count(); i++) {
        const KeyValue* value = other->key_values[i];
        if (value && !value->HasFlag(KEY_VALUE_FLAG_NO_REPLICATION)) CopyOrAddKeyValue(value);
    }
}

KeyValue* KeyValueStore::CopyOrAddKeyValue(const KeyValue* value) {
    if (!value) return nullptr;
    KeyValue* match = FindKeyValueLike(value);
    if (match) {
        if (match->GetType() == value->GetType() && match != value) match->CopyValue(value);
        return match;
    }
    KeyValue* clone = value->Clone();
    if (clone) AddKeyValue(clone);
    return clone;
}

void KeyValueStore::SetFlagOnAll(uint32_t bits, bool on) {
    for (KeyValue* value : key_values) {
        if (value) value->SetFlag(bits, on);
    }
}

void KeyValueStore::SortByKey() {
    if (key_values.Count() < 2) return;
    std::sort(key_values.begin(), key_values.end(), [](const KeyValue* a, const KeyValue* b) {
        const char* left = a && a->name.text ? a->name.text : "";
        const char* right = b && b->name.text ? b->name.text : "";
        return strcmp(left, right) < 0;
    });
}

void KeyValueStore::TransformKeyValues(const float* m) {
    if (!m) return;
    for (KeyValue* value : key_values) {
        if (!value) continue;
        switch (value->GetType()) {
            case KEY_VALUE_TYPE_POSITION:
            case KEY_VALUE_TYPE_FLOAT3: {
                KeyValueFloat3* v = static_cast<KeyValueFloat3*>(value);
                bool point = value->GetType() == KEY_VALUE_TYPE_POSITION;
                float x = v->x, y = v->y, z = v->z;
                v->x = m[0] * x + m[1] * y + m[2] * z + (point ? m[3] : 0.0f);
                v->y = m[4] * x + m[5] * y + m[6] * z + (point ? m[7] : 0.0f);
                v->z = m[8] * x + m[9] * y + m[10] * z + (point ? m[11] : 0.0f);
                break;
            }
            case KEY_VALUE_TYPE_QUATERNION: {
                KeyValueQuaternion* q = static_cast<KeyValueQuaternion*>(value);
                float r[4];
                RotationOfMatrix(m, r);
                float w = q->w, x = q->x, y = q->y, z = q->z;
                q->w = r[0] * w - r[1] * x - r[2] * y - r[3] * z;
                q->x = r[0] * x + r[1] * w + r[2] * z - r[3] * y;
                q->y = r[0] * y - r[1] * z + r[2] * w + r[3] * x;
                q->z = r[0] * z + r[1] * y - r[2] * x + r[3] * w;
                break;
            }
            case KEY_VALUE_TYPE_TRANSFORM: {
                KeyValueTransform* t = static_cast<KeyValueTransform*>(value);
                MultiplyMatrices4x4(t->matrix, m, t->matrix);
                break;
            }
            case KEY_VALUE_TYPE_PATH:
                static_cast<KeyValuePath*>(value)->Transform(m);
                break;
            default:
                break;
        }
    }
}

void KeyValueStore::RefreshStageObjectReferences() {
    for (KeyValue* value : key_values) {
        if (!value || value->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
        StageObjectHandle& handle = static_cast<KeyValueStageObjectReference*>(value)->handle;
        if (handle.object && handle.puid != 0) handle.Set(handle.object);
    }
}

bool KeyValueStore::CheckStageObjectReferenceChunks(const dr_stage_object_t* object) const {
    if (!object) return false;
    const dr_data_exports_t& exports = DRI_DataExports;
    bool result = true;
    for (KeyValue* value : key_values) {
        if (!value || value->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
        const dr_stage_object_t* target = static_cast<KeyValueStageObjectReference*>(value)->handle.Get();
        if (!target || (exports.IsStageObjectGlobal && exports.IsStageObjectGlobal(target))) continue;
        // Without the chunk export every object lies in one chunk.
        if (!exports.GetStageObjectChunk || exports.GetStageObjectChunk(target) == exports.GetStageObjectChunk(object)) {
            continue;
        }
        ShowEditorPopup(kCrossLinkingTitle, kCrossLinkingText);
        result = false;
    }
    return result;
}

void KeyValueStore::CollectLocalizedStrings() {
    for (KeyValue* value : key_values) {
        if (value) value->CollectLocalizedStrings();
    }
}

String KeyValueStore::GetSummaryText(int limit) const {
    String text;
    text.AssignFormat("%d", key_values.Count());
    if (limit <= 7 || key_values.Count() == 0) return text;
    String all = text;
    all.AppendFormat(": ");
    for (int i = 0; i < key_values.Count(); i++) {
        all.AppendFormat(i == 0 ? "%s" : ", %s", key_values[i] ? key_values[i]->name.c_str() : "");
    }
    if (all.Length() <= limit) return all;
    // Not every key fits: take keys while ", ..." still fits behind them.
    text.AppendFormat(": ");
    for (int i = 0; i < key_values.Count(); i++) {
        const char* key = key_values[i] ? key_values[i]->name.c_str() : "";
        if (text.Length() + static_cast<int>(strlen(key)) + 5 > limit) break;
        text.AppendFormat("%s, ", key);
    }
    text.AppendFormat("...");
    return text;
}

String KeyValueStore::ToDebugString(const char* name) const {
    String text;
    text.AssignFormat("Key value store '%s' keys (%d)\n", name ? name : "unnamed", key_values.Count());
    for (KeyValue* value : key_values) {
        if (!value) continue;
        String value_text = value->ToString();
        text.AppendFormat("%s = %s\n", value->name.c_str(), value_text.c_str());
    }
    return text;
}

void KeyValueStore::ReadFromScriptTable(SQVM* vm, bool integers_as_floats) {
    if (DRI_DataExports.ReadScriptTable) {
        DRI_DataExports.ReadScriptTable(this, vm, integers_as_floats);
        return;
    }
    static std::atomic<bool> reported{false};
    DRI_ReportEmptyDataExport("ReadScriptTable", &reported);
}
