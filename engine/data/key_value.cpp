// Key values: one named, typed and flagged value, the base of every value kind kept in
// key-value stores. Type and flag names, key names, text and binary forms, key-name lists.
#include "engine/core/name_hash.h"
#include "engine/data/key_value.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/core/string_tokenizer.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"

namespace {

const char* const kTypeNames[26] = {
    "INVALID",      "ACTOR_TYPE",  "BITMAP",     "BOOLEAN",
    "COLOR",        "COMMAND_WORD", "FLOAT",     "INTEGER",
    "PARTICLE_EFFECT", "PATH",     "POSITION",   "SCRIPT",
    "SOUND",        "STAGE",       "STAGE_OBJECT_REFERENCE", "STRING",
    "MODEL",        "FILE",        "FLOAT3",     "QUATERNION",
    "FLOAT2",       "BINARY_DATA", "TAGS",       "KEY_VALUE_STORE",
    "TRANSFORM",    "INVALID"};

const char* const kFlagNames[4] = {"PERSISTENT", "SAVE_STATE", "LOCALIZED", "NO_REPLICATION"};

// The key names given to values of each type, recorded in developer mode. Guarded by the
// named lock "KEY_VALUE_NAMES", which is taken last (nothing else is locked while it is held).
Array<String> key_names[KEY_VALUE_TYPE_COUNT];
NamedLockSite key_names_lock("KEY_VALUE_NAMES");

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Hands a text to the localisation tables through the data exports; while that slot is
// empty the text is not collected, and the first one is logged.
void LocalizeText(const char* text) {
    if (!text) return;
    if (DRI_DataExports.Localize) {
        DRI_DataExports.Localize(text);
        return;
    }
    static std::atomic<bool> reported{false};
    DRI_ReportEmptyDataExport("Localize", &reported);
}

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

// Makes room for count more bytes; false when the storage is fixed and too small or
// cannot grow.
bool Reserve(dr_buffer_t* buffer, int32_t count) {
    if (!buffer || count < 0 || buffer->length < 0) return false;
    int64_t needed = static_cast<int64_t>(buffer->length) + count;
    if (needed > INT32_MAX) return false;
    if (buffer->data && buffer->capacity >= needed) return true;
    if (buffer->fixed_storage) return false;
    int64_t grown = 2 * needed;
    if (grown > INT32_MAX) grown = needed;
    if (grown == 0) grown = 1;
    uint8_t* storage = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(grown)));
    if (!storage) return false;
    buffer->data = storage;
    buffer->capacity = static_cast<int32_t>(grown);
    return true;
}

// Bytes left to read.
int64_t Remaining(const dr_buffer_t* buffer) {
    if (!buffer || !buffer->data || buffer->read_position < 0) return 0;
    int64_t left = static_cast<int64_t>(buffer->length) - buffer->read_position;
    return left > 0 ? left : 0;
}

}  // namespace

KeyValue::KeyValue(const char* key_name, KeyValueType value_type)
    : name(), name_hash(0), type(value_type), flags(0) {
    SetName(key_name);
    flags = 0;
}

KeyValue::~KeyValue() = default;

void KeyValue::SetName(const char* new_name) {
    name = new_name;
    name_hash = HashName(name.text);
    RegisterKeyName(name.text, type);
}

const char* KeyValue::GetTypeName() const { return GetTypeNameOf(type); }

void KeyValue::SetFlag(const uint32_t& bits, bool on) {
    if (on) {
        flags |= bits;
    } else {
        flags &= ~bits;
    }
}

bool KeyValue::HasFlag(const uint32_t& bits) const { return (flags & bits) != 0; }

bool KeyValue::HasAllFlags(const uint32_t& bits) const { return (flags & bits) == bits; }

void KeyValue::SetFlagsFromString(const char* text) {
    flags = 0;
    if (!text) return;
    StringTokenizer tokenizer(text, ",");
    while (const char* token = tokenizer.GetNextToken()) flags |= GetFlagFromName(token);
}

const char* KeyValue::GetTypeNameOf(const int32_t& type_id) {
    if (type_id < 0 || type_id > 25) return kTypeNames[0];
    return kTypeNames[type_id];
}

KeyValueType KeyValue::GetTypeFromName(const char* text) {
    if (!text) return KEY_VALUE_TYPE_INVALID;
    for (int i = 1; i < KEY_VALUE_TYPE_COUNT; i++) {
        if (strcmp(kTypeNames[i], text) == 0) return static_cast<KeyValueType>(i);
    }
    return KEY_VALUE_TYPE_INVALID;
}

uint32_t KeyValue::GetFlagFromName(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < 4; i++) {
        if (strcmp(kFlagNames[i], text) == 0) return 1u << i;
    }
    return 0;
}

String KeyValue::GetFlagsString(uint32_t flag_bits) {
    String result("");
    for (int i = 0; i < 4; i++) {
        if (!(flag_bits & (1u << i))) continue;
        if (result.IsEmpty()) {
            result = kFlagNames[i];
        } else {
            result.AppendFormat(",%s", kFlagNames[i]);
        }
    }
    return result;
}

bool KeyValue::IsValidKeyName(const char* text) {
    if (!text || !*text) return false;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    if (!IsAsciiLetter(*c) && *c != '-' && *c != '.' && *c != '_') return false;
    for (c++; *c; c++) {
        if (!IsAsciiLetter(*c) && !IsDigit(*c) && *c != '-' && *c != '.' && *c != '_') return false;
    }
    return true;
}

String KeyValue::MakeKeyName(const char* text) {
    if (!text || !*text) return String("NewKey");
    size_t length = strlen(text);
    char* kept = static_cast<char*>(malloc(length + 1));
    if (!kept) return String("NewKey");
    size_t count = 0;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    if (IsAsciiLetter(*c) || *c == '-' || *c == '_') kept[count++] = static_cast<char>(*c);
    for (c++; *c; c++) {
        if (IsAsciiLetter(*c) || IsDigit(*c) || *c == '-' || *c == '.' || *c == '_') {
            kept[count++] = static_cast<char>(*c);
        }
    }
    kept[count] = '\0';
    String result(IsValidKeyName(kept) ? kept : "NewKey");
    free(kept);
    return result;
}

int32_t KeyValue::HashName(const char* text) { return static_cast<int32_t>(DRI_HashName(text)); }

void KeyValue::RegisterKeyName(const char* key_name, int32_t type_id) {
    if (!DeveloperMode() || !key_name) return;
    if (type_id < 0 || type_id >= KEY_VALUE_TYPE_COUNT) return;
    if (strncmp(key_name, "id_", 3) == 0 || strncmp(key_name, "new_", 4) == 0) return;
    ScopedNamedLock lock(key_names_lock);
    Array<String>& list = key_names[type_id];
    for (const String& known : list) {
        if (strcmp(known.c_str(), key_name) == 0) return;
    }
    list.Add(String(key_name));
}

void KeyValue::UnregisterKeyName(const KeyValue* value) {
    if (!value || value->type < 0 || value->type >= KEY_VALUE_TYPE_COUNT) return;
    const char* key_name = value->name.c_str();
    ScopedNamedLock lock(key_names_lock);
    Array<String>& list = key_names[value->type];
    for (int i = 0; i < list.Count(); i++) {
        if (strcmp(list[i].c_str(), key_name) == 0) {
            list.RemoveAt(i);
            return;
        }
    }
}

Array<String> KeyValue::GetKeyNames(int32_t type_id) {
    if (type_id < 0 || type_id >= KEY_VALUE_TYPE_COUNT) return Array<String>();
    ScopedNamedLock lock(key_names_lock);
    return key_names[type_id];
}

void KeyValue::ClearKeyNames() {
    ScopedNamedLock lock(key_names_lock);
    for (Array<String>& list : key_names) list.Clear();
}

void KeyValue::CollectLocalizedStrings() {
    if (!HasFlag(KEY_VALUE_FLAG_LOCALIZED)) return;
    String text = ToString();
    LocalizeText(text.text);
}

bool KeyValue::Equals(const KeyValue* other) const {
    if (!other || other->type != type) return false;
    String mine = ToString();
    String theirs = other->ToString();
    if (!mine.text || !theirs.text) return false;
    return mine.length == theirs.length && memcmp(mine.text, theirs.text, static_cast<size_t>(mine.length)) == 0;
}

const char* KeyValue::GetFileFilter() const { return nullptr; }

const char* KeyValue::GetFileFolder() const { return ""; }

void KeyValue::WriteBinary(dr_buffer_t* buffer) const {
    String text = ToString();
    KeyValueWriteText(buffer, text.text);
}

void KeyValue::ReadBinary(dr_buffer_t* buffer) {
    String text;
    if (!KeyValueReadText(buffer, &text)) {
        FromString(nullptr);
        return;
    }
    FromString(text.c_str());
}

bool KeyValueWriteBytes(dr_buffer_t* buffer, const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes) || !Reserve(buffer, count)) return false;
    if (count > 0) memcpy(buffer->data + buffer->length, bytes, static_cast<size_t>(count));
    buffer->length += count;
    return true;
}

bool KeyValueWriteUInt8(dr_buffer_t* buffer, uint8_t value) { return KeyValueWriteBytes(buffer, &value, 1); }

bool KeyValueWriteUInt16(dr_buffer_t* buffer, uint16_t value) {
    if (!buffer) return false;
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    if (buffer->byte_swap) {
        bytes[0] = static_cast<uint8_t>(value >> 8);
        bytes[1] = static_cast<uint8_t>(value);
    }
    return KeyValueWriteBytes(buffer, bytes, 2);
}

bool KeyValueWriteUInt32(dr_buffer_t* buffer, uint32_t value) {
    if (!buffer) return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; i++) {
        int shift = buffer->byte_swap ? 8 * (3 - i) : 8 * i;
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
    return KeyValueWriteBytes(buffer, bytes, 4);
}

bool KeyValueWriteFloat(dr_buffer_t* buffer, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return KeyValueWriteUInt32(buffer, bits);
}

bool KeyValueWriteText(dr_buffer_t* buffer, const char* text) {
    size_t length = text ? strlen(text) : 0;
    if (length >= static_cast<size_t>(INT32_MAX)) return false;
    if (!Reserve(buffer, static_cast<int32_t>(length) + 1)) return false;
    if (length > 0) memcpy(buffer->data + buffer->length, text, length);
    buffer->data[buffer->length + static_cast<int32_t>(length)] = 0;
    buffer->length += static_cast<int32_t>(length) + 1;
    return true;
}

bool KeyValueReadBytes(dr_buffer_t* buffer, void* bytes, int32_t count) {
    if (count < 0 || Remaining(buffer) < count) return false;
    if (count > 0) memcpy(bytes, buffer->data + buffer->read_position, static_cast<size_t>(count));
    buffer->read_position += count;
    return true;
}

bool KeyValueReadUInt8(dr_buffer_t* buffer, uint8_t* value) { return KeyValueReadBytes(buffer, value, 1); }

bool KeyValueReadUInt16(dr_buffer_t* buffer, uint16_t* value) {
    uint8_t bytes[2];
    if (!KeyValueReadBytes(buffer, bytes, 2)) return false;
    *value = buffer->byte_swap ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1])
                               : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
    return true;
}

bool KeyValueReadUInt32(dr_buffer_t* buffer, uint32_t* value) {
    uint8_t bytes[4];
    if (!KeyValueReadBytes(buffer, bytes, 4)) return false;
    uint32_t result = 0;
    for (int i = 0; i < 4; i++) {
        int shift = buffer->byte_swap ? 8 * (3 - i) : 8 * i;
        result |= static_cast<uint32_t>(bytes[i]) << shift;
    }
    *value = result;
    return true;
}

bool KeyValueReadFloat(dr_buffer_t* buffer, float* value) {
    uint32_t bits;
    if (!KeyValueReadUInt32(buffer, &bits)) return false;
    memcpy(value, &bits, 4);
    return true;
}

bool KeyValueReadText(dr_buffer_t* buffer, String* text) {
    int64_t left = Remaining(buffer);
    if (left <= 0) return false;
    const uint8_t* start = buffer->data + buffer->read_position;
    const void* nul = memchr(start, 0, static_cast<size_t>(left));
    size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : static_cast<size_t>(left);
    if (nul) {
        // Terminated inside the buffer: the text is taken from where it lies.
        *text = reinterpret_cast<const char*>(start);
    } else {
        char* copy = static_cast<char*>(malloc(length + 1));
        if (!copy) return false;
        memcpy(copy, start, length);
        copy[length] = '\0';
        *text = copy;
        free(copy);
    }
    buffer->read_position += static_cast<int32_t>(length);
    if (buffer->read_position < buffer->length) buffer->read_position++;
    return true;
}
