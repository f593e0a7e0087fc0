// The key value kinds: one KeyValue subclass per type id except PATH, with its value fields,
// text and binary forms, copying, file hints and the resources it acquires by name.
#include "engine/data/key_value_kinds.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/core/string_tokenizer.h"
#include "engine/data/command_words.h"
#include "engine/data/destruction_hook.h"
#include "engine/data/key_value_store.h"

namespace {

// A numeric field of 64 bytes or more takes the kind's default.
const int kFieldBufferSize = 64;
// The TRANSFORM flag field is read up to this many bytes.
const int kFlagFieldBufferSize = 2048;
// The command word part of a command text.
const int kCommandWordBufferSize = 2048;

// --- What the layers above answer, through the data exports. An empty slot answers as for
// a name that nothing is known under; the first call of an empty slot is logged. ---

// The slot when it is filled; otherwise null, with the first call logged.
#define FILLED_EXPORT(slot)                                                  \
    [] {                                                                     \
        static std::atomic<bool> reported{false};                            \
        if (!DRI_DataExports.slot) DRI_ReportEmptyDataExport(#slot, &reported); \
        return DRI_DataExports.slot;                                         \
    }()

dr_actor_type_t* GetLoadedActorType(const char* name) {
    auto slot = FILLED_EXPORT(GetLoadedActorType);
    return slot ? slot(name) : nullptr;
}

const char* ActorTypeName(const dr_actor_type_t* actor_type) {
    const char* name = DRI_DataExports.GetActorTypeName ? DRI_DataExports.GetActorTypeName(actor_type) : nullptr;
    return name ? name : "";
}

dr_particle_effect_t* GetParticleEffect(const char* name) {
    auto slot = FILLED_EXPORT(GetParticleEffect);
    return slot ? slot(name) : nullptr;
}

const char* ParticleEffectName(const dr_particle_effect_t* effect) {
    const char* name = DRI_DataExports.GetParticleEffectName ? DRI_DataExports.GetParticleEffectName(effect) : nullptr;
    return name ? name : "";
}

dr_model_t* FindOrAddModel(const char* name) {
    auto slot = FILLED_EXPORT(FindOrAddModel);
    return slot ? slot(name) : nullptr;
}

int32_t ModelReferenceCount(const dr_model_t* model) {
    return DRI_DataExports.GetModelReferenceCount ? DRI_DataExports.GetModelReferenceCount(model) : 0;
}

void AddModelReference(dr_model_t* model) {
    if (DRI_DataExports.AddModelReference) DRI_DataExports.AddModelReference(model);
}

const char* ModelName(const dr_model_t* model) {
    const char* name = DRI_DataExports.GetModelName ? DRI_DataExports.GetModelName(model) : nullptr;
    return name ? name : "";
}

void CollectScriptStrings(const char* script_text) {
    auto slot = FILLED_EXPORT(CollectScriptStrings);
    if (slot) slot(script_text, nullptr);
}

int32_t StageObjectSerial(const dr_stage_object_t* object) {
    auto slot = FILLED_EXPORT(GetStageObjectSerial);
    return slot ? slot(object) : 0;
}

uint32_t StageObjectPUID(const dr_stage_object_t* object) {
    return DRI_DataExports.GetStageObjectPUID ? DRI_DataExports.GetStageObjectPUID(object) : 0;
}

dr_stage_t* GetActiveStage() {
    auto slot = FILLED_EXPORT(GetActiveStage);
    return slot ? slot() : nullptr;
}

dr_stage_object_t* FindStageObjectByPUID(dr_stage_t* stage, uint32_t puid) {
    return DRI_DataExports.GetStageObjectByPUID ? DRI_DataExports.GetStageObjectByPUID(stage, puid) : nullptr;
}

#undef FILLED_EXPORT

// --- Engine resources, through the services table. ---

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
dr_audio_api_t* Audio() { return dr ? dr->audio : nullptr; }

dr_bitmap_t* AcquireBitmap(const char* bitmap_name) {
    dr_graphics_api_t* graphics = Graphics();
    return graphics && graphics->DR_Graphics_GetBitmap ? graphics->DR_Graphics_GetBitmap(bitmap_name) : nullptr;
}

void AddBitmapReference(dr_bitmap_t* bitmap) {
    dr_graphics_api_t* graphics = Graphics();
    const int one = 1;
    if (bitmap && graphics && graphics->DR_Graphics_IncreaseBitmapReferenceCount) {
        graphics->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
    }
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    dr_graphics_api_t* graphics = Graphics();
    if (bitmap && graphics && graphics->DR_Graphics_ReleaseBitmap) graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

dr_sound_t* AcquireSound(const char* sound_name) {
    dr_audio_api_t* audio = Audio();
    return audio && audio->DR_Audio_GetSound ? audio->DR_Audio_GetSound(sound_name) : nullptr;
}

void AddSoundReference(dr_sound_t* sound) {
    dr_audio_api_t* audio = Audio();
    const int one = 1;
    if (sound && audio && audio->DR_Audio_AddSoundReferences) audio->DR_Audio_AddSoundReferences(sound, &one);
}

void ReleaseSound(dr_sound_t* sound) {
    dr_audio_api_t* audio = Audio();
    if (sound && audio && audio->DR_Audio_ReleaseSound) audio->DR_Audio_ReleaseSound(sound);
}

// --- Text helpers. ---

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// Where comma field index starts, or null when the field is missing. Sets *empty when the
// text ends right after one of the commas stepped over.
const char* FindCommaField(const char* text, int index, bool* empty) {
    *empty = false;
    const char* position = text;
    for (int i = 0; i < index; i++) {
        const char* comma = strchr(position, ',');
        if (!comma) return nullptr;
        position = comma + 1;
        if (*position == '\0') {
            *empty = true;
            return position;
        }
    }
    return position;
}

// Copies a field up to the next comma or the end into buffer; false when it does not fit.
bool CopyField(const char* start, char* buffer, int buffer_size) {
    const char* end = strchr(start, ',');
    size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length >= static_cast<size_t>(buffer_size)) return false;
    memcpy(buffer, start, length);
    buffer[length] = '\0';
    return true;
}

// Comma field index as a float: missing or too long gives the default, empty gives 0.
float CommaField(const char* text, int index, float default_value) {
    bool empty;
    const char* start = FindCommaField(text, index, &empty);
    if (!start) return default_value;
    if (empty) return 0.0f;
    char field[kFieldBufferSize];
    if (!CopyField(start, field, kFieldBufferSize)) return default_value;
    return static_cast<float>(atof(field));
}

void CommaFields(const char* text, float* values, int count, float default_value) {
    for (int i = 0; i < count; i++) values[i] = text ? CommaField(text, i, default_value) : default_value;
}

// Reads count floats, all or none. A cut value leaves the value as it was and moves the
// read position to the end of the data.
bool ReadFloats(dr_buffer_t* buffer, float* values, int count) {
    float read[16];
    for (int i = 0; i < count; i++) {
        if (!KeyValueReadFloat(buffer, &read[i])) {
            if (buffer && buffer->read_position < buffer->length) buffer->read_position = buffer->length;
            return false;
        }
    }
    memcpy(values, read, sizeof(float) * static_cast<size_t>(count));
    return true;
}

// Reads a 32-bit number, or moves the read position to the end of the data when it is cut.
bool ReadWord(dr_buffer_t* buffer, uint32_t* value) {
    if (KeyValueReadUInt32(buffer, value)) return true;
    if (buffer && buffer->read_position < buffer->length) buffer->read_position = buffer->length;
    return false;
}

void WriteFloats(dr_buffer_t* buffer, const float* values, int count) {
    for (int i = 0; i < count; i++) KeyValueWriteFloat(buffer, values[i]);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

void FreeBytes(dr_buffer_t* data) {
    if (!data->fixed_storage) free(data->data);
    data->data = nullptr;
    data->capacity = 0;
    data->length = 0;
    data->read_position = 0;
    data->fixed_storage = 0;
}

// Makes room for count bytes, replacing storage that is too small by exactly count bytes.
bool ReserveBytes(dr_buffer_t* data, int32_t count) {
    if (data->data && data->capacity >= count) return true;
    if (count == 0) return true;
    FreeBytes(data);
    data->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
    if (!data->data) return false;
    data->capacity = count;
    return true;
}

template <typename Kind>
Kind* CloneWithFlags(const Kind* source) {
    Kind* copy = new Kind(source->name.text);
    copy->flags = source->flags;
    copy->CopyValue(source);
    return copy;
}

template <typename Kind>
Kind* CloneTextWithFlags(const Kind* source) {
    Kind* copy = new Kind(source->name.text, source->text.text);
    copy->flags = source->flags;
    return copy;
}

// Exchanges the two texts' storage as it is: a heap block changes hands, an inline text moves
// with its buffer (three moves would copy each text once or twice). Every queued command is
// swapped out of its entry to be handled.
void SwapTexts(String& a, String& b) {
    const bool a_inline = a.text == a.inline_buffer;
    const bool b_inline = b.text == b.inline_buffer;
    std::swap(a.text, b.text);
    std::swap(a.inline_buffer, b.inline_buffer);
    std::swap(a.capacity, b.capacity);
    std::swap(a.length, b.length);
    if (b_inline) a.text = a.inline_buffer;
    if (a_inline) b.text = b.inline_buffer;
}

}  // namespace

// --- StageObjectHandle ---

void StageObjectHandle::Set(dr_stage_object_t* target) {
    object = target;
    serial = target ? StageObjectSerial(target) : 0;
    puid = target ? StageObjectPUID(target) : 0;
}

dr_stage_object_t* StageObjectHandle::GetWithoutSerialExport() const {
    if (!object || serial == 0 || serial != StageObjectSerial(object)) return nullptr;
    return object;
}

void StageObjectHandle::ResolvePUID(dr_stage_t* stage) {
    dr_stage_object_t* found = stage ? FindStageObjectByPUID(stage, puid) : nullptr;
    object = found;
    serial = found ? StageObjectSerial(found) : 0;
}

// --- Command ---

Command::Command() : parameters(new KeyValueStore()) { ClearValues(); }

Command::~Command() {
    NotifyDataObjectDestroyed(this);
    // A released store is no longer the command's.
    if (!parameters) return;
    parameters->Clear();
    delete parameters;
}

// Each field is copied once (not first set to the new command's value, then copied over).
Command::Command(const Command& other) : Command(other, new KeyValueStore()) {}

Command::Command(const Command& other, KeyValueStore* empty_parameters)
    : command_word(other.command_word),
      queue_time(other.queue_time),
      object(other.object),
      boolean_value(other.boolean_value),
      integer_value(other.integer_value),
      float_value(other.float_value),
      parameters(empty_parameters),
      reserved(other.reserved) {
    memcpy(position, other.position, sizeof position);
    text = other.text;
    parameters->Clear();
    for (int i = 0; i < other.parameters->GetCount(); i++) {
        parameters->AddKeyValue(other.parameters->GetKeyValueAt(i)->Clone());
    }
}

KeyValueStore* Command::ReleaseParameters() {
    KeyValueStore* store = parameters;
    parameters = nullptr;
    if (store) {
        store->Clear();
        NotifyDataObjectDestroyed(store);
    }
    return store;
}

void Command::Swap(Command& other) {
    std::swap(command_word, other.command_word);
    std::swap(queue_time, other.queue_time);
    std::swap(position, other.position);
    std::swap(object, other.object);
    SwapTexts(text, other.text);
    std::swap(boolean_value, other.boolean_value);
    std::swap(integer_value, other.integer_value);
    std::swap(float_value, other.float_value);
    std::swap(parameters, other.parameters);
    std::swap(reserved, other.reserved);
}

Command& Command::operator=(const Command& other) {
    if (this == &other) return *this;
    command_word = other.command_word;
    queue_time = other.queue_time;
    memcpy(position, other.position, sizeof position);
    object = other.object;
    text = other.text;
    boolean_value = other.boolean_value;
    integer_value = other.integer_value;
    float_value = other.float_value;
    reserved = other.reserved;
    parameters->Clear();
    for (int i = 0; i < other.parameters->GetCount(); i++) {
        parameters->AddKeyValue(other.parameters->GetKeyValueAt(i)->Clone());
    }
    return *this;
}

void Command::ClearValues() {
    command_word = 0;
    queue_time = 0;
    position[0] = position[1] = position[2] = 0.0f;
    object = StageObjectHandle();
    text.Assign("");
    boolean_value = 0;
    integer_value = 0;
    float_value = 0.0f;
    reserved = 0;
}

void Command::InitWithCommandWord(uint16_t id) {
    ClearValues();
    parameters->Clear();
    command_word = id;
}

String Command::ToString() const {
    const char* word = GetCommandWordName(command_word);
    String result(word ? word : "");
    if (parameters->GetCount() > 0) {
        String compact = parameters->ToCompactString();
        result.AppendFormat("&%s", compact.c_str());
    }
    return result;
}

void Command::SetFromString(const char* text_form) {
    // The empty text clears the values but keeps the parameters as they were.
    if (!text_form || !*text_form) {
        ClearValues();
        return;
    }
    const char* ampersand = strchr(text_form, '&');
    const size_t length = ampersand ? static_cast<size_t>(ampersand - text_form) : strlen(text_form);
    const bool word_fits = length < static_cast<size_t>(kCommandWordBufferSize);
    ClearValues();
    parameters->Clear();
    if (!word_fits) return;
    char word[kCommandWordBufferSize];
    memcpy(word, text_form, length);
    word[length] = '\0';
    command_word = GetCommandWordId(word);
    if (ampersand) parameters->FromCompactString(ampersand + 1);
}

// --- BOOLEAN ---

KeyValueBoolean::KeyValueBoolean(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_BOOLEAN), value(false) {}

String KeyValueBoolean::ToString() const { return String(value ? "true" : "false"); }

void KeyValueBoolean::FromString(const char* text) { value = IsTrueText(text); }

void KeyValueBoolean::CopyValue(const KeyValue* other) { value = static_cast<const KeyValueBoolean*>(other)->value; }

KeyValue* KeyValueBoolean::Clone() const { return CloneWithFlags(this); }

void KeyValueBoolean::WriteBinary(dr_buffer_t* buffer) const { KeyValueWriteUInt8(buffer, value ? 1 : 0); }

void KeyValueBoolean::ReadBinary(dr_buffer_t* buffer) {
    uint8_t byte;
    if (KeyValueReadUInt8(buffer, &byte)) value = byte != 0;
}

// --- INTEGER ---

KeyValueInteger::KeyValueInteger(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_INTEGER), value(0) {}

String KeyValueInteger::ToString() const { return String::Format("%d", value); }

void KeyValueInteger::FromString(const char* text) {
    // Numbers outside the int32 range are held at its ends.
    value = text ? ClampToInt(strtoll(text, nullptr, 10)) : 0;
}

void KeyValueInteger::CopyValue(const KeyValue* other) { value = static_cast<const KeyValueInteger*>(other)->value; }

KeyValue* KeyValueInteger::Clone() const { return CloneWithFlags(this); }

void KeyValueInteger::WriteBinary(dr_buffer_t* buffer) const {
    KeyValueWriteUInt32(buffer, static_cast<uint32_t>(value));
}

void KeyValueInteger::ReadBinary(dr_buffer_t* buffer) {
    uint32_t word;
    if (ReadWord(buffer, &word)) value = static_cast<int32_t>(word);
}

// --- FLOAT ---

KeyValueFloat::KeyValueFloat(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_FLOAT), value(0.0f) {}

String KeyValueFloat::ToString() const { return String::Format("%g", static_cast<double>(value)); }

void KeyValueFloat::FromString(const char* text) { value = text ? static_cast<float>(atof(text)) : 0.0f; }

void KeyValueFloat::CopyValue(const KeyValue* other) { value = static_cast<const KeyValueFloat*>(other)->value; }

KeyValue* KeyValueFloat::Clone() const { return CloneWithFlags(this); }

void KeyValueFloat::WriteBinary(dr_buffer_t* buffer) const { KeyValueWriteFloat(buffer, value); }

void KeyValueFloat::ReadBinary(dr_buffer_t* buffer) { ReadFloats(buffer, &value, 1); }

// --- FLOAT2 ---

KeyValueFloat2::KeyValueFloat2(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_FLOAT2), x(0.0f), y(0.0f) {}

String KeyValueFloat2::ToString() const {
    return String::Format("%g,%g", static_cast<double>(x), static_cast<double>(y));
}

void KeyValueFloat2::FromString(const char* text) {
    float values[2];
    CommaFields(text, values, 2, 0.0f);
    x = values[0];
    y = values[1];
}

void KeyValueFloat2::CopyValue(const KeyValue* other) {
    const KeyValueFloat2* source = static_cast<const KeyValueFloat2*>(other);
    x = source->x;
    y = source->y;
}

KeyValue* KeyValueFloat2::Clone() const { return CloneWithFlags(this); }

void KeyValueFloat2::WriteBinary(dr_buffer_t* buffer) const {
    const float values[2] = {x, y};
    WriteFloats(buffer, values, 2);
}

void KeyValueFloat2::ReadBinary(dr_buffer_t* buffer) {
    float values[2];
    if (!ReadFloats(buffer, values, 2)) return;
    x = values[0];
    y = values[1];
}

// --- FLOAT3 and POSITION ---

KeyValueFloat3::KeyValueFloat3(const char* key_name) : KeyValueFloat3(key_name, KEY_VALUE_TYPE_FLOAT3) {}

KeyValueFloat3::KeyValueFloat3(const char* key_name, KeyValueType value_type)
    : KeyValue(key_name, value_type), x(0.0f), y(0.0f), z(0.0f) {}

String KeyValueFloat3::ToString() const {
    return String::Format("%g,%g,%g", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
}

void KeyValueFloat3::FromString(const char* text) {
    float values[3];
    CommaFields(text, values, 3, 0.0f);
    x = values[0];
    y = values[1];
    z = values[2];
}

void KeyValueFloat3::CopyValue(const KeyValue* other) {
    const KeyValueFloat3* source = static_cast<const KeyValueFloat3*>(other);
    x = source->x;
    y = source->y;
    z = source->z;
}

KeyValue* KeyValueFloat3::Clone() const { return CloneWithFlags(this); }

void KeyValueFloat3::WriteBinary(dr_buffer_t* buffer) const {
    const float values[3] = {x, y, z};
    WriteFloats(buffer, values, 3);
}

void KeyValueFloat3::ReadBinary(dr_buffer_t* buffer) {
    float values[3];
    if (!ReadFloats(buffer, values, 3)) return;
    x = values[0];
    y = values[1];
    z = values[2];
}

KeyValuePosition::KeyValuePosition(const char* key_name) : KeyValueFloat3(key_name, KEY_VALUE_TYPE_POSITION) {}

KeyValue* KeyValuePosition::Clone() const { return CloneWithFlags(this); }

// --- COLOR ---

KeyValueColor::KeyValueColor(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_COLOR), red(1.0f), green(1.0f), blue(1.0f), alpha(1.0f) {}

String KeyValueColor::ToString() const {
    return String::Format("%g,%g,%g,%g", static_cast<double>(red), static_cast<double>(green),
                          static_cast<double>(blue), static_cast<double>(alpha));
}

void KeyValueColor::FromString(const char* text) {
    float values[4];
    CommaFields(text && *text ? text : nullptr, values, 4, 1.0f);
    red = values[0];
    green = values[1];
    blue = values[2];
    alpha = values[3];
}

void KeyValueColor::CopyValue(const KeyValue* other) {
    const KeyValueColor* source = static_cast<const KeyValueColor*>(other);
    red = source->red;
    green = source->green;
    blue = source->blue;
    alpha = source->alpha;
}

KeyValue* KeyValueColor::Clone() const { return CloneWithFlags(this); }

void KeyValueColor::WriteBinary(dr_buffer_t* buffer) const {
    const float values[4] = {red, green, blue, alpha};
    WriteFloats(buffer, values, 4);
}

void KeyValueColor::ReadBinary(dr_buffer_t* buffer) {
    float values[4];
    if (!ReadFloats(buffer, values, 4)) return;
    red = values[0];
    green = values[1];
    blue = values[2];
    alpha = values[3];
}

// --- QUATERNION ---

KeyValueQuaternion::KeyValueQuaternion(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_QUATERNION), w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}

String KeyValueQuaternion::ToString() const {
    return String::Format("%g,%g,%g,%g", static_cast<double>(w), static_cast<double>(x), static_cast<double>(y),
                          static_cast<double>(z));
}

void KeyValueQuaternion::FromString(const char* text) {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (text && *text) {
        StringTokenizer tokenizer(text, ",");
        for (int i = 0; i < 4; i++) {
            const char* token = tokenizer.GetNextToken();
            if (!token) break;
            values[i] = static_cast<float>(atof(token));
        }
    }
    w = values[0];
    x = values[1];
    y = values[2];
    z = values[3];
}

void KeyValueQuaternion::CopyValue(const KeyValue* other) {
    const KeyValueQuaternion* source = static_cast<const KeyValueQuaternion*>(other);
    w = source->w;
    x = source->x;
    y = source->y;
    z = source->z;
}

KeyValue* KeyValueQuaternion::Clone() const { return CloneWithFlags(this); }

void KeyValueQuaternion::WriteBinary(dr_buffer_t* buffer) const {
    const float values[4] = {w, x, y, z};
    WriteFloats(buffer, values, 4);
}

void KeyValueQuaternion::ReadBinary(dr_buffer_t* buffer) {
    float values[4];
    if (!ReadFloats(buffer, values, 4)) return;
    w = values[0];
    x = values[1];
    y = values[2];
    z = values[3];
}

// --- TRANSFORM ---

namespace {

void SetIdentity(float* matrix) {
    for (int i = 0; i < 16; i++) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

KeyValueTransform::KeyValueTransform(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_TRANSFORM), relative(0) {
    SetIdentity(matrix);
}

String KeyValueTransform::ToString() const {
    String result("");
    for (int i = 0; i < 16; i++) result.AppendFormat("%g,", static_cast<double>(matrix[i]));
    result.AppendFormat("%d", relative ? 1 : 0);
    return result;
}

void KeyValueTransform::FromString(const char* text) {
    if (!text || !*text) {
        SetIdentity(matrix);
        return;
    }
    CommaFields(text, matrix, 16, 0.0f);
    bool empty;
    const char* start = FindCommaField(text, 16, &empty);
    char field[kFlagFieldBufferSize];
    relative = start && !empty && CopyField(start, field, kFlagFieldBufferSize) && IsTrueText(field) ? 1 : 0;
}

void KeyValueTransform::CopyValue(const KeyValue* other) {
    memcpy(matrix, static_cast<const KeyValueTransform*>(other)->matrix, sizeof(matrix));
}

KeyValue* KeyValueTransform::Clone() const {
    KeyValueTransform* copy = CloneWithFlags(this);
    copy->relative = relative;
    return copy;
}

void KeyValueTransform::WriteBinary(dr_buffer_t* buffer) const {
    WriteFloats(buffer, matrix, 16);
    KeyValueWriteUInt8(buffer, relative ? 1 : 0);
}

void KeyValueTransform::ReadBinary(dr_buffer_t* buffer) {
    float values[16];
    if (!ReadFloats(buffer, values, 16)) return;
    uint8_t flag;
    if (!KeyValueReadUInt8(buffer, &flag)) return;
    memcpy(matrix, values, sizeof(matrix));
    relative = flag & 1;
}

// --- STRING, FILE, STAGE, SCRIPT ---

KeyValueString::KeyValueString(const char* key_name, const char* initial_text)
    : KeyValueString(key_name, KEY_VALUE_TYPE_STRING, initial_text) {}

KeyValueString::KeyValueString(const char* key_name, KeyValueType value_type, const char* initial_text)
    : KeyValue(key_name, value_type), text(initial_text) {}

String KeyValueString::ToString() const { return text.text ? text : String(""); }

void KeyValueString::FromString(const char* new_text) { text = new_text; }

void KeyValueString::CopyValue(const KeyValue* other) { text = static_cast<const KeyValueString*>(other)->text; }

KeyValue* KeyValueString::Clone() const { return CloneTextWithFlags(this); }

KeyValueFile::KeyValueFile(const char* key_name, const char* initial_text)
    : KeyValueString(key_name, KEY_VALUE_TYPE_FILE, initial_text) {}

const char* KeyValueFile::GetFileFilter() const { return "*.*"; }

KeyValue* KeyValueFile::Clone() const { return CloneTextWithFlags(this); }

KeyValueStage::KeyValueStage(const char* key_name, const char* initial_text)
    : KeyValueString(key_name, KEY_VALUE_TYPE_STAGE, initial_text) {}

String KeyValueStage::ToString() const { return text; }

const char* KeyValueStage::GetFileFilter() const { return "*.xml"; }

const char* KeyValueStage::GetFileFolder() const { return "stages/"; }

KeyValue* KeyValueStage::Clone() const { return CloneTextWithFlags(this); }

KeyValueScript::KeyValueScript(const char* key_name, const char* initial_text)
    : KeyValueString(key_name, KEY_VALUE_TYPE_SCRIPT, initial_text) {}

void KeyValueScript::FromString(const char* new_text) { text = new_text && *new_text ? new_text : nullptr; }

void KeyValueScript::CollectLocalizedStrings() {
    if (text.text) CollectScriptStrings(text.text);
}

const char* KeyValueScript::GetFileFilter() const { return "*.nut"; }

KeyValue* KeyValueScript::Clone() const { return CloneTextWithFlags(this); }

// --- ACTOR_TYPE ---

KeyValueActorType::KeyValueActorType(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_ACTOR_TYPE), actor_type(nullptr) {}

String KeyValueActorType::ToString() const { return String(actor_type ? ActorTypeName(actor_type) : ""); }

void KeyValueActorType::FromString(const char* text) {
    actor_type = text && *text ? GetLoadedActorType(text) : nullptr;
}

void KeyValueActorType::CopyValue(const KeyValue* other) {
    actor_type = static_cast<const KeyValueActorType*>(other)->actor_type;
}

const char* KeyValueActorType::GetFileFilter() const { return "*.xml"; }

const char* KeyValueActorType::GetFileFolder() const { return "actors/"; }

KeyValue* KeyValueActorType::Clone() const { return CloneWithFlags(this); }

// --- BITMAP ---

KeyValueBitmap::KeyValueBitmap(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_BITMAP), bitmap(nullptr), bitmap_name() {}

KeyValueBitmap::~KeyValueBitmap() { ReleaseBitmap(bitmap); }

String KeyValueBitmap::ToString() const { return String(bitmap ? bitmap_name.c_str() : ""); }

void KeyValueBitmap::FromString(const char* text) {
    // The new bitmap is acquired before the old one is released, so setting the same name
    // again never lets its count reach zero in between.
    dr_bitmap_t* acquired = text && *text ? AcquireBitmap(text) : nullptr;
    ReleaseBitmap(bitmap);
    bitmap = acquired;
    bitmap_name = acquired ? text : nullptr;
}

void KeyValueBitmap::CopyValue(const KeyValue* other) {
    const KeyValueBitmap* source = static_cast<const KeyValueBitmap*>(other);
    SetBitmap(source->bitmap, source->bitmap_name.text);
}

void KeyValueBitmap::SetBitmap(dr_bitmap_t* new_bitmap, const char* new_name) {
    String kept_name(new_name);  // new_name may be this value's own name text
    AddBitmapReference(new_bitmap);
    ReleaseBitmap(bitmap);
    bitmap = new_bitmap;
    bitmap_name = new_bitmap ? kept_name.text : nullptr;
}

const char* KeyValueBitmap::GetFileFilter() const { return "*.jpg;*.png;*.bms"; }

KeyValue* KeyValueBitmap::Clone() const { return CloneWithFlags(this); }

// --- SOUND ---

KeyValueSound::KeyValueSound(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_SOUND), sound(nullptr), sound_name() {}

KeyValueSound::~KeyValueSound() { ReleaseSound(sound); }

String KeyValueSound::ToString() const { return String(sound ? sound_name.c_str() : ""); }

void KeyValueSound::FromString(const char* text) {
    dr_sound_t* acquired = text && *text ? AcquireSound(text) : nullptr;
    ReleaseSound(sound);
    sound = acquired;
    sound_name = acquired ? text : nullptr;
}

void KeyValueSound::CopyValue(const KeyValue* other) {
    const KeyValueSound* source = static_cast<const KeyValueSound*>(other);
    SetSound(source->sound, source->sound_name.text);
}

void KeyValueSound::SetSound(dr_sound_t* new_sound, const char* new_name) {
    String kept_name(new_name);
    AddSoundReference(new_sound);
    ReleaseSound(sound);
    sound = new_sound;
    sound_name = new_sound ? kept_name.text : nullptr;
}

const char* KeyValueSound::GetFileFilter() const { return "*.wav;*.ogg;*.mp3"; }

KeyValue* KeyValueSound::Clone() const { return CloneWithFlags(this); }

// --- PARTICLE_EFFECT ---

KeyValueParticleEffect::KeyValueParticleEffect(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_PARTICLE_EFFECT), effect(nullptr) {}

String KeyValueParticleEffect::ToString() const { return effect ? String(ParticleEffectName(effect)) : String(); }

void KeyValueParticleEffect::FromString(const char* text) {
    effect = text && *text ? GetParticleEffect(text) : nullptr;
}

void KeyValueParticleEffect::CopyValue(const KeyValue* other) {
    effect = static_cast<const KeyValueParticleEffect*>(other)->effect;
}

const char* KeyValueParticleEffect::GetFileFilter() const { return "*.xml"; }

const char* KeyValueParticleEffect::GetFileFolder() const { return "effects/"; }

KeyValue* KeyValueParticleEffect::Clone() const { return CloneWithFlags(this); }

// --- MODEL ---

KeyValueModel::KeyValueModel(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_MODEL), model(nullptr) {}

String KeyValueModel::ToString() const { return String(model ? ModelName(model) : ""); }

void KeyValueModel::FromString(const char* text) {
    model = nullptr;
    if (!text || !*text) return;
    model = FindOrAddModel(text);
    if (model && ModelReferenceCount(model) == 0) AddModelReference(model);
}

void KeyValueModel::CopyValue(const KeyValue* other) { model = static_cast<const KeyValueModel*>(other)->model; }

const char* KeyValueModel::GetFileFilter() const { return "*.model"; }

const char* KeyValueModel::GetFileFolder() const { return "models/"; }

KeyValue* KeyValueModel::Clone() const { return CloneWithFlags(this); }

// --- STAGE_OBJECT_REFERENCE ---

KeyValueStageObjectReference::KeyValueStageObjectReference(const char* key_name, dr_stage_object_t* object)
    : KeyValue(key_name, KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) {
    handle.Set(object);
}

String KeyValueStageObjectReference::ToString() const {
    dr_stage_object_t* object = handle.Get();
    return object ? String::Format("%u", StageObjectPUID(object)) : String();
}

void KeyValueStageObjectReference::FromString(const char* text) {
    handle.puid = text ? static_cast<uint32_t>(strtol(text, nullptr, 10)) : 0;
    handle.ResolvePUID(GetActiveStage());
}

void KeyValueStageObjectReference::CopyValue(const KeyValue* other) {
    handle.Set(static_cast<const KeyValueStageObjectReference*>(other)->handle.Get());
}

KeyValue* KeyValueStageObjectReference::Clone() const {
    KeyValueStageObjectReference* copy = new KeyValueStageObjectReference(name.text, handle.Get());
    copy->flags = flags;
    return copy;
}

void KeyValueStageObjectReference::WriteBinary(dr_buffer_t* buffer) const {
    dr_stage_object_t* object = handle.Get();
    KeyValueWriteUInt32(buffer, object ? StageObjectPUID(object) : 0);
}

void KeyValueStageObjectReference::ReadBinary(dr_buffer_t* buffer) {
    uint32_t word;
    if (ReadWord(buffer, &word)) handle.puid = word;
}

dr_stage_object_t* KeyValueStageObjectReference::GetStageObject() const { return handle.Get(); }

void KeyValueStageObjectReference::SetStageObject(dr_stage_object_t* object) { handle.Set(object); }

// --- COMMAND_WORD ---

KeyValueCommandWord::KeyValueCommandWord(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_COMMAND_WORD), command(new Command()) {}

KeyValueCommandWord::KeyValueCommandWord(const char* key_name, const Command* source)
    : KeyValueCommandWord(key_name) {
    if (source) SetCommand(source);
}

KeyValueCommandWord::~KeyValueCommandWord() { delete command; }

String KeyValueCommandWord::ToString() const { return command->ToString(); }

void KeyValueCommandWord::FromString(const char* text) { command->SetFromString(text); }

void KeyValueCommandWord::CopyValue(const KeyValue* other) {
    SetCommand(static_cast<const KeyValueCommandWord*>(other)->command);
}

KeyValue* KeyValueCommandWord::Clone() const {
    KeyValueCommandWord* copy = new KeyValueCommandWord(name.text, command);
    copy->flags = flags;
    return copy;
}

void KeyValueCommandWord::SetCommand(const Command* source) {
    if (!source || source == command) return;
    // Every value as it is; the parameters without their NO_REPLICATION ones.
    Command copy(*source);
    copy.parameters->Clear();
    copy.parameters->MergeFrom(source->parameters);
    *command = copy;
}

// --- TAGS ---

KeyValueTags::KeyValueTags(const char* key_name) : KeyValue(key_name, KEY_VALUE_TYPE_TAGS) {}

String KeyValueTags::ToString() const { return tags.ToString(); }

void KeyValueTags::FromString(const char* text) {
    tags.Clear();
    tags.AddTags(text);
}

void KeyValueTags::CopyValue(const KeyValue* other) { tags = static_cast<const KeyValueTags*>(other)->tags; }

KeyValue* KeyValueTags::Clone() const { return CloneWithFlags(this); }

// --- KEY_VALUE_STORE ---

KeyValueKeyValueStore::KeyValueKeyValueStore(const char* key_name, KeyValueStore* source, bool clone)
    : KeyValue(key_name, KEY_VALUE_TYPE_KEY_VALUE_STORE), store(nullptr) {
    if (source) {
        store = clone ? source->Clone() : source;
    } else {
        store = new KeyValueStore();
    }
}

KeyValueKeyValueStore::~KeyValueKeyValueStore() {
    store->Clear();
    delete store;
}

void KeyValueKeyValueStore::CollectLocalizedStrings() { store->CollectLocalizedStrings(); }

String KeyValueKeyValueStore::ToString() const { return store->ToCompactString(); }

void KeyValueKeyValueStore::FromString(const char* text) {
    store->Clear();
    store->FromCompactString(text);
}

void KeyValueKeyValueStore::CopyValue(const KeyValue* other) {
    const KeyValueKeyValueStore* source = static_cast<const KeyValueKeyValueStore*>(other);
    if (source == this) return;
    store->Clear();
    store->MergeFrom(source->store);
}

KeyValue* KeyValueKeyValueStore::Clone() const {
    KeyValueKeyValueStore* copy = new KeyValueKeyValueStore(name.text, store, true);
    copy->flags = flags;
    return copy;
}

// --- BINARY_DATA ---

KeyValueBinaryData::KeyValueBinaryData(const char* key_name)
    : KeyValue(key_name, KEY_VALUE_TYPE_BINARY_DATA), data{} {}

KeyValueBinaryData::~KeyValueBinaryData() { FreeBytes(&data); }

String KeyValueBinaryData::ToString() const {
    if (data.length <= 0 || !data.data) return String("");
    size_t size = static_cast<size_t>(data.length) * 2 + 1;
    char* hex = static_cast<char*>(malloc(size));
    if (!hex) return String("");
    static const char kDigits[] = "0123456789abcdef";
    for (int32_t i = 0; i < data.length; i++) {
        hex[2 * i] = kDigits[data.data[i] >> 4];
        hex[2 * i + 1] = kDigits[data.data[i] & 15];
    }
    hex[size - 1] = '\0';
    String result(hex);
    free(hex);
    return result;
}

void KeyValueBinaryData::FromString(const char* text) {
    size_t digits = text ? strlen(text) : 0;
    size_t count = digits / 2;
    if (count > static_cast<size_t>(INT32_MAX) || !ReserveBytes(&data, static_cast<int32_t>(count))) {
        data.length = 0;
        data.read_position = 0;
        return;
    }
    for (size_t i = 0; i < count; i++) {
        data.data[i] = static_cast<uint8_t>(16 * HexDigitValue(text[2 * i]) + HexDigitValue(text[2 * i + 1]));
    }
    data.length = static_cast<int32_t>(count);
    data.read_position = 0;
}

void KeyValueBinaryData::CopyValue(const KeyValue* other) {
    const KeyValueBinaryData* source = static_cast<const KeyValueBinaryData*>(other);
    if (source == this) return;
    SetData(source->data.data, source->data.length);
}

void KeyValueBinaryData::SetData(const void* bytes, int32_t count) {
    FreeBytes(&data);
    if (count <= 0 || !bytes) return;
    data.data = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
    if (!data.data) return;
    memcpy(data.data, bytes, static_cast<size_t>(count));
    data.length = count;
    data.capacity = count;
}

KeyValue* KeyValueBinaryData::Clone() const { return CloneWithFlags(this); }
