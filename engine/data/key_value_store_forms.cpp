#include "engine/data/key_value_store_forms.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/key_value_index.h"

namespace {

// Longest type-and-flags text and key the text readers take.
const int kMaxNameLength = 2047;
// Longest value part of a compact entry: the text, its closing quote and the entry's "}".
const int kMaxCompactValueLength = 4094;

bool CanReport() { return dr && dr->DR_Popup; }

// The text of a value as the text forms write it: escaped, the empty text for none.
std::string EscapedValueText(const KeyValue* value) {
    String text = value->ToString();
    if (!text.text || !text.text[0]) return std::string();
    char* escaped = EscapeString(text.text);
    std::string result = escaped ? escaped : "";
    free(escaped);
    return result;
}

// A copy of a value text with its escapes resolved; null stays null.
String UnescapedText(const char* text) {
    if (!text || !text[0]) return String(text);
    char* resolved = UnescapeString(text);
    String result(resolved ? resolved : "");
    free(resolved);
    return result;
}

// "TYPE" or "TYPE:FLAG:FLAG" with the flags other than PERSISTENT.
std::string TypeAndFlagsText(const KeyValue* value) {
    std::string type_and_flags = value->GetTypeName();
    String flags = KeyValue::GetFlagsString(value->flags & ~static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT));
    if (flags.Length() > 0) {
        type_and_flags += ':';
        for (const char* c = flags.c_str(); *c; c++) type_and_flags += *c == ',' ? ':' : *c;
    }
    return type_and_flags;
}

// Splits "TYPE:FLAG:FLAG" into the type name and the OR of the known flag names.
void ParseTypeAndFlags(const std::string& type_and_flags, std::string* type_name, uint32_t* flags) {
    size_t colon = type_and_flags.find(':');
    *type_name = type_and_flags.substr(0, colon);
    *flags = 0;
    while (colon != std::string::npos) {
        size_t next = type_and_flags.find(':', colon + 1);
        std::string flag = type_and_flags.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
        *flags |= KeyValue::GetFlagFromName(flag.c_str());
        colon = next;
    }
}

// The decimal number at the start of a text; 0 for none.
uint32_t LeadingNumber(const char* text) {
    if (!text) return 0;
    return static_cast<uint32_t>(strtoul(text, nullptr, 10));
}

const char* DatabaseNameOf(const DMNode* node) {
    return node->owner ? node->owner->GetDatabaseName() : "(no db)";
}

// A kind whose binary form holds its own counts: only reading it finds its end.
const int kSizeReadByKind = -2;

// Bytes of a kind's own binary form: fixed sizes, 0 for the kinds that write their text and
// a NUL, kSizeReadByKind for paths, -1 for ids that are no value kind (their bytes cannot be
// passed over).
int BinarySizeOf(int type) {
    switch (type) {
        case KEY_VALUE_TYPE_BOOLEAN: return 1;
        case KEY_VALUE_TYPE_INTEGER:
        case KEY_VALUE_TYPE_FLOAT:
        case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE: return 4;
        case KEY_VALUE_TYPE_FLOAT2: return 8;
        case KEY_VALUE_TYPE_FLOAT3:
        case KEY_VALUE_TYPE_POSITION: return 12;
        case KEY_VALUE_TYPE_COLOR:
        case KEY_VALUE_TYPE_QUATERNION: return 16;
        case KEY_VALUE_TYPE_TRANSFORM: return 65;
        case KEY_VALUE_TYPE_ACTOR_TYPE:
        case KEY_VALUE_TYPE_BITMAP:
        case KEY_VALUE_TYPE_COMMAND_WORD:
        case KEY_VALUE_TYPE_PARTICLE_EFFECT:
        case KEY_VALUE_TYPE_SCRIPT:
        case KEY_VALUE_TYPE_SOUND:
        case KEY_VALUE_TYPE_STAGE:
        case KEY_VALUE_TYPE_STRING:
        case KEY_VALUE_TYPE_MODEL:
        case KEY_VALUE_TYPE_FILE:
        case KEY_VALUE_TYPE_BINARY_DATA:
        case KEY_VALUE_TYPE_TAGS:
        case KEY_VALUE_TYPE_KEY_VALUE_STORE: return 0;
        case KEY_VALUE_TYPE_PATH: return kSizeReadByKind;
        default: return -1;  // INVALID and unknown ids
    }
}

// Moves the read position past one value's bytes without keeping the value.
void SkipBinaryValue(dr_buffer_t* buffer, int type, int size) {
    if (size == kSizeReadByKind) {
        KeyValue* scratch = KeyValueStore::NewKeyValue(nullptr, type);
        if (scratch) scratch->ReadBinary(buffer);
        else buffer->read_position = buffer->length;
        delete scratch;
        return;
    }
    int32_t left = buffer->length - buffer->read_position;
    if (size > 0) {
        buffer->read_position += size < left ? size : left;
        return;
    }
    const void* nul = memchr(buffer->data + buffer->read_position, 0, static_cast<size_t>(left));
    buffer->read_position = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - buffer->data) + 1
                                : buffer->length;
}

// Puts an attribute read into the store: into the match, or into a new value when there is
// none. A stage-object reference only takes the persistent id, and only into a reference.
void ReadEntry(KeyValueStore* store, KeyValueIndex* index, const char* key, int type, const char* text,
               uint32_t entry_flags) {
    KeyValue* match = index->Find(key);
    if (type == KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) {
        if (match && match->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) return;
        if (!match) match = index->Create(store, key, type, nullptr);
        if (!match) return;
        static_cast<KeyValueStageObjectReference*>(match)->handle.puid = LeadingNumber(text);
        match->flags |= entry_flags;
        return;
    }
    if (match) {
        match->FromString(text);
    } else {
        match = index->Create(store, key, type, text);
        if (!match) return;
    }
    match->flags |= entry_flags;
}

// The code at c ("|VB|", "|SC|", "|Q|" or "|BS|"): its character and length, or 0.
char CompactCode(const char* c, size_t* length) {
    switch (c[1]) {
        case 'V': *length = 4; return c[2] == 'B' && c[3] == '|' ? '|' : 0;
        case 'S': *length = 4; return c[2] == 'C' && c[3] == '|' ? ';' : 0;
        case 'Q': *length = 3; return c[2] == '|' ? '"' : 0;
        case 'B': *length = 4; return c[2] == 'S' && c[3] == '|' ? '\\' : 0;
        default: return 0;
    }
}

// The compact text with its codes resolved, in one pass that copies the runs between '|'.
void DecodeCompactText(const char* text, std::string* decoded) {
    const char* c = text ? text : "";
    decoded->clear();
    decoded->reserve(strlen(c));
    for (;;) {
        const char* bar = strchr(c, '|');
        if (!bar) {
            decoded->append(c);
            return;
        }
        decoded->append(c, static_cast<size_t>(bar - c));
        size_t code_length = 0;
        char resolved = CompactCode(bar, &code_length);
        if (resolved) {
            decoded->push_back(resolved);
            c = bar + code_length;
        } else {
            decoded->push_back('|');
            c = bar + 1;
        }
    }
}

// One character of the compact text's outer coding (KeyValueStoreEncodeCompactText).
void AppendCompactCodedCharacter(std::string* out, char c) {
    switch (c) {
        case '|': *out += "|VB|"; break;
        case ';': *out += "|SC|"; break;
        case '"': *out += "|Q|"; break;
        case '\\': *out += "|BS|"; break;
        default: *out += c; break;
    }
}

// A text in the outer coding, copying the runs without a character to code.
void AppendCompactCoded(std::string* out, const char* text) {
    const char* c = text;
    for (;;) {
        const char* special = c + strcspn(c, "|;\"\\");
        out->append(c, static_cast<size_t>(special - c));
        if (!*special) return;
        AppendCompactCodedCharacter(out, *special);
        c = special + 1;
    }
}

// A value's text escaped as EscapeString does, then coded: "\t" becomes "|BS|t".
void AppendCompactEscaped(std::string* out, const char* text) {
    const char* c = text;
    for (;;) {
        const char* special = c + strcspn(c, "|;\"\\\b\t\n\r");
        out->append(c, static_cast<size_t>(special - c));
        switch (*special) {
            case '\0': return;
            case '\b': *out += "|BS|b"; break;
            case '\t': *out += "|BS|t"; break;
            case '\n': *out += "|BS|n"; break;
            case '\r': *out += "|BS|r"; break;
            case '"': *out += "|BS||Q|"; break;
            case '\\': *out += "|BS||BS|"; break;
            default: AppendCompactCodedCharacter(out, *special); break;
        }
        c = special + 1;
    }
}

// Resolves the escapes of UnescapeString in place; the text only gets shorter.
// The character a backslash escape stands for ("\\n" is a line break); 0 for an unknown one.
char ResolveEscape(char letter) {
    switch (letter) {
        case 'b': return '\b';
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case '"': return '"';
        case '\\': return '\\';
        default: return 0;
    }
}

void UnescapeInPlace(char* text) {
    char* out = text;
    for (const char* c = text; *c; c++) {
        if (*c == '\\' && c[1]) {
            const char resolved = ResolveEscape(c[1]);
            if (resolved) {
                *out++ = resolved;
                c++;
                continue;
            }
        }
        *out++ = *c;
    }
    *out = '\0';
}

// Splits "TYPE:FLAG:FLAG" in place: the type name stays at the start, the result is the OR
// of the known flag names.
uint32_t SplitTypeAndFlags(char* type_and_flags) {
    uint32_t flags = 0;
    char* colon = strchr(type_and_flags, ':');
    while (colon) {
        *colon = '\0';
        char* flag = colon + 1;
        colon = strchr(flag, ':');
        if (colon) *colon = '\0';
        flags |= KeyValue::GetFlagFromName(flag);
        if (colon) *colon = ':';
    }
    return flags;
}

}  // namespace

char* UnescapeString(const char* text) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    char* result = static_cast<char*>(malloc(length + 1));
    if (!result) return nullptr;
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < length) {
            const char resolved = ResolveEscape(text[i + 1]);
            if (resolved) {
                result[out++] = resolved;
                i++;
                continue;
            }
        }
        result[out++] = c;
    }
    result[out] = '\0';
    return result;
}

String KeyValueStoreEncodeCompactText(const char* text) {
    std::string encoded;
    AppendCompactCoded(&encoded, text ? text : "");
    return String(encoded.c_str());
}

String KeyValueStoreDecodeCompactText(const char* text) {
    std::string decoded;
    DecodeCompactText(text, &decoded);
    return String(decoded.c_str());
}

// ---------------------------------------------------------------------------------------
// Node attributes

void KeyValueStore::WriteToNode(DMNode* node) const {
    if (!node) return;
    for (const KeyValue* value : key_values) {
        if (!value || !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) continue;
        String attribute;
        attribute.AssignFormat("key.%s.%s", value->GetTypeName(), value->name.c_str());
        node->SetValue(attribute.c_str(), EscapedValueText(value).c_str());
    }
}

void KeyValueStore::ReadFromNode(const DMNode* node) {
    if (!node) return;
    KeyValueIndex index(this);
    for (int i = 0; i < node->GetValueCount(); i++) {
        const char* attribute = node->GetKeyAt(i);
        if (!attribute) continue;
        int type = KEY_VALUE_TYPE_INVALID;
        uint32_t entry_flags = 0;
        const char* key = nullptr;
        if (strncmp(attribute, "key.", 4) == 0) {
            const char* type_start = attribute + 4;
            const char* dot = strchr(type_start, '.');
            size_t type_length = dot ? static_cast<size_t>(dot - type_start) : strlen(type_start);
            if (type_length <= static_cast<size_t>(kMaxNameLength)) {
                std::string type_name;
                ParseTypeAndFlags(std::string(type_start, type_length), &type_name, &entry_flags);
                type = KeyValue::GetTypeFromName(type_name.c_str());
            }
            if (dot) key = dot + 1;
        } else if (strncmp(attribute, "key_", 4) == 0) {
            // Older files: the first type name the rest begins with, except that
            // STAGE_OBJECT_REFERENCE wins over its prefix STAGE.
            const char* rest = attribute + 4;
            type = -1;
            for (int id = KEY_VALUE_TYPE_INVALID; id < KEY_VALUE_TYPE_COUNT; id++) {
                const char* name = KeyValue::GetTypeNameOf(id);
                if (strncmp(rest, name, strlen(name)) != 0) continue;
                if (type == KEY_VALUE_TYPE_STAGE && id != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
                type = id;
                if (id != KEY_VALUE_TYPE_STAGE) break;
            }
            if (type < 0) type = KEY_VALUE_TYPE_INVALID;
            size_t name_length = strlen(KeyValue::GetTypeNameOf(type));
            if (strlen(rest) > name_length) key = rest + name_length + 1;
        } else {
            continue;
        }
        if (type == KEY_VALUE_TYPE_INVALID) {
            if (CanReport()) {
                dr->DR_Popup(1, "Invalid key value type in node with id '%s' in xml '%s'",
                             node->GetId() ? node->GetId() : "", DatabaseNameOf(node));
            }
            continue;
        }
        // An attribute without a key name has nothing to name the value by.
        if (!key || !key[0]) continue;
        entry_flags |= KEY_VALUE_FLAG_PERSISTENT;
        ReadEntry(this, &index, key, type, UnescapedText(node->GetValueAt(i)).text, entry_flags);
    }
}

void KeyValueStore::WriteAttributes(dr_buffer_t* buffer) const {
    if (!buffer) return;
    bool line_per_attribute = key_values.Count() >= 4;
    for (const KeyValue* value : key_values) {
        if (!value || !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) continue;
        BufferAppendFormat(buffer, "key.%s.%s=\"", TypeAndFlagsText(value).c_str(), value->name.c_str());
        // The XML reader resolves one level of escapes itself, so the escaped text is
        // written as the database writer writes attribute values: the node then holds the
        // escaped text, as WriteToNode leaves it.
        DMAppendEscapedValue(buffer, EscapedValueText(value).c_str());
        BufferAppendFormat(buffer, "\" ");
        if (line_per_attribute) BufferAppendFormat(buffer, "\n ");
    }
}

// ---------------------------------------------------------------------------------------
// Array nodes

void KeyValueStore::WriteToArray(DMArray* array) const {
    if (!array) return;
    for (const KeyValue* value : key_values) {
        if (!value || !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) continue;
        DMNode* node = array->GetOrAddNode(value->name.text);
        if (!node) continue;
        node->SetValue("type", value->GetTypeName());
        if (value->flags >= 2) node->SetValue("flags", KeyValue::GetFlagsString(value->flags).c_str());
        std::string text = EscapedValueText(value);
        if (text.empty()) {
            node->RemoveValue("value");
        } else {
            node->SetValue("value", text.c_str());
        }
    }
}

void KeyValueStore::ReadFromArray(const DMArray* array) {
    if (!array) return;
    KeyValueIndex index(this);
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        const char* key = node->GetId();
        int type = KeyValue::GetTypeFromName(node->GetValue("type"));
        if (type == KEY_VALUE_TYPE_INVALID) {
            if (CanReport()) {
                dr->DR_Popup(1, "Invalid key value type in node with id '%s' in array '%s' in xml '%s'.", key ? key : "",
                             array->GetId() ? array->GetId() : "", array->GetDatabaseName());
            }
            continue;
        }
        const char* text = node->GetValue("value");
        KeyValue* value = index.Find(key);
        if (type == KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) {
            if (value && value->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
            if (!value) value = index.Create(this, key, type, nullptr);
            if (!value) continue;
            static_cast<KeyValueStageObjectReference*>(value)->handle.puid = LeadingNumber(text);
        } else {
            String resolved = UnescapedText(text);
            if (value) {
                value->FromString(resolved.text);
            } else {
                value = index.Create(this, key, type, resolved.text);
                if (!value) continue;
            }
        }
        const char* flags = node->GetValue("flags");
        if (flags) {
            value->SetFlagsFromString(flags);
        } else {
            value->flags |= KEY_VALUE_FLAG_PERSISTENT;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Compact text

String KeyValueStore::ToCompactString() const {
    // One pass: each piece goes into the text already in its final form, a value's text
    // escaped (EscapeString) and then coded like the rest of the text.
    std::string text;
    text.reserve(static_cast<size_t>(key_values.Count()) * 48 + 2);
    text += '{';
    for (int i = 0; i < key_values.Count(); i++) {
        const KeyValue* value = key_values[i];
        if (!value) continue;
        text += '{';
        AppendCompactCoded(&text, value->GetTypeName());
        const uint32_t other_flags = value->flags & ~static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT);
        if (other_flags) {
            String flags = KeyValue::GetFlagsString(other_flags);
            if (flags.Length() > 0) {
                text += ':';
                for (const char* c = flags.c_str(); *c; c++) {
                    if (*c == ',') {
                        text += ':';
                    } else {
                        AppendCompactCodedCharacter(&text, *c);
                    }
                }
            }
        }
        text += ",|Q|";
        AppendCompactCoded(&text, value->name.c_str());
        text += "|Q|,|Q|";
        String value_text = value->ToString();
        AppendCompactEscaped(&text, value_text.c_str());
        text += "|Q|}";
        if (i < key_values.Count() - 1) text += ',';
    }
    text += '}';
    return String(text.c_str());
}

bool KeyValueStore::IsCompactString(const char* text) {
    if (!text) return false;
    size_t length = strlen(text);
    return length > 2 && text[0] == '{' && text[length - 1] == '}';
}

void KeyValueStore::FromCompactString(const char* text) {
    if (!IsCompactString(text)) return;
    // The entries are cut out of this copy in place: each piece is ended with a NUL once
    // the scan has passed it.
    std::string decoded_text;
    DecodeCompactText(text, &decoded_text);
    char* s = &decoded_text[0];
    const int length = static_cast<int>(decoded_text.size());
    KeyValueIndex index(this);
    int p = 1;
    for (;;) {
        char c = p < length ? s[p] : '\0';
        if (c == '\0' || c == '}') return;
        if (c == ',') {
            p++;
            c = p < length ? s[p] : '\0';
        }
        if (c != '{') break;
        p++;

        // Type and flags, up to the next ",".
        int type_start = p;
        while (p < length && s[p] != ',') p++;
        if (p - type_start > kMaxNameLength) break;
        int type_end = p;
        p++;
        if (p >= length) break;

        // The key between double quotes.
        p++;
        int key_start = p;
        while (p < length && s[p] != '"') p++;
        if (p - key_start > kMaxNameLength) break;
        int key_end = p;
        p++;
        if (p >= length) break;

        // The quoted value up to the "}" that closes the entry.
        p += 2;
        int value_start = p;
        int depth = 1;
        while (p < length && p - value_start < kMaxCompactValueLength) {
            char v = s[p++];
            if (v == '{') {
                depth++;
            } else if (v == '}' && --depth == 0) {
                break;
            }
        }
        int value_length = p - value_start;
        if (depth != 0 || value_length < 2 || s[p - 2] != '"') break;

        // Every piece lies before p, which the scan has passed.
        s[type_end] = '\0';
        s[key_end] = '\0';
        s[p - 2] = '\0';
        char* type_name = s + type_start;
        const char* key = s + key_start;
        char* value_text = s + value_start;
        uint32_t flags = SplitTypeAndFlags(type_name);
        if (!type_name[0] || !KeyValue::IsValidKeyName(key)) break;

        UnescapeInPlace(value_text);
        KeyValue* value = index.Create(this, key, KeyValue::GetTypeFromName(type_name), value_text);
        if (value) value->flags |= flags | KEY_VALUE_FLAG_PERSISTENT;
    }
    if (CanReport()) dr->DR_Popup(1, "Broken key value store string representation with string '%s'", text);
}

// ---------------------------------------------------------------------------------------
// Binary

void KeyValueStore::WriteBinary(dr_buffer_t* buffer) const {
    if (!buffer) return;
    // The count is 16 bits: a store with more persistent values writes the first 65535,
    // so that the count always matches the entries that follow.
    int count = CountPersistent();
    if (count > 0xFFFF) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "Key value store has %d persistent values; only 65535 are written.", count);
        count = 0xFFFF;
    }
    if (!KeyValueWriteUInt16(buffer, static_cast<uint16_t>(count))) return;
    int written = 0;
    for (const KeyValue* value : key_values) {
        if (written == count) break;
        if (!value || !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) continue;
        if (!KeyValueWriteUInt8(buffer, static_cast<uint8_t>(value->GetType())) ||
            !KeyValueWriteUInt8(buffer, static_cast<uint8_t>(value->flags & 0xFF)) ||
            !KeyValueWriteText(buffer, value->name.text)) {
            return;
        }
        value->WriteBinary(buffer);
        written++;
    }
}

void KeyValueStore::WriteEmptyBinary(dr_buffer_t* buffer) {
    if (buffer) KeyValueWriteUInt16(buffer, 0);
}

void KeyValueStore::ReadBinaryWithFlags(dr_buffer_t* buffer, uint32_t extra_flags) {
    if (!buffer) return;
    KeyValueIndex index(this);
    uint16_t count = 0;
    if (!KeyValueReadUInt16(buffer, &count)) {
        if (CanReport()) dr->DR_Popup(1, "Key value store binary data ends inside the count.");
        return;
    }
    // The count comes from the data: the table is sized for no more entries than bytes left.
    const int32_t left = buffer->length - buffer->read_position;
    index.Reserve(count < left ? count : left);
    for (int i = 0; i < count; i++) {
        uint8_t type = 0;
        uint8_t flags = 0;
        String key;
        if (!KeyValueReadUInt8(buffer, &type) || !KeyValueReadUInt8(buffer, &flags) ||
            !KeyValueReadText(buffer, &key)) {
            if (CanReport()) dr->DR_Popup(1, "Key value store binary data ends inside an entry.");
            return;
        }
        int size = BinarySizeOf(type);
        if (size < 0 && size != kSizeReadByKind) {
            // The length of an unknown kind's bytes is unknown, so nothing after it can be read.
            if (CanReport()) dr->DR_Popup(1, "Invalid key value type %d in key value store binary data.", type);
            return;
        }
        // A value cut off by the end of the data is not read: fixed sizes must be there
        // whole, texts up to their NUL.
        int32_t left = buffer->length - buffer->read_position;
        bool whole = size == kSizeReadByKind ? left >= 2
                     : size > 0             ? left >= size
                                            : left > 0 && memchr(buffer->data + buffer->read_position, 0,
                                                                 static_cast<size_t>(left));
        if (!whole) {
            if (CanReport()) dr->DR_Popup(1, "Key value store binary data ends inside an entry.");
            return;
        }
        // A value written without a key reads back without one.
        const char* key_text = key.text && key.text[0] ? key.text : nullptr;
        KeyValue* value = index.Find(key_text);
        if (value && value->GetType() != type) {
            SkipBinaryValue(buffer, type, size);
            continue;
        }
        if (!value) value = index.Create(this, key_text, type, nullptr);
        if (!value) {
            SkipBinaryValue(buffer, type, size);
            continue;
        }
        value->ReadBinary(buffer);
        value->flags |= flags | extra_flags;
    }
}

void KeyValueStore::ReadBinary(dr_buffer_t* buffer) { ReadBinaryWithFlags(buffer, KEY_VALUE_FLAG_PERSISTENT); }
