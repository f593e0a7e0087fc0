// Value access on a profile's database, its binary values and the process-wide current profile.
#include "engine/data/profile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"

namespace {

Profile* current_profile = nullptr;

const char* const kStatsArray = "STATS";
const char* const kInfoArray = "!INFO";
const size_t kMaxQueryPartLength = 126;
const size_t kMaxSegmentFirstPart = 1022;

int64_t Nanoseconds() { return dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : DR_GetTimeNanoseconds(); }

int64_t EpochSeconds() {
    return dr && dr->DR_GetTimeSecondsElapsedSinceEpoch ? dr->DR_GetTimeSecondsElapsedSinceEpoch()
                                                        : DR_GetTimeSecondsElapsedSinceEpoch();
}

// A buffer record over bytes: copied, or the caller's malloc storage taken over. No bytes for a
// size of 0 or less.
dr_buffer_t* MakeBuffer(void* bytes, int32_t size, bool take_ownership) {
    if (size <= 0 || !bytes) {
        if (take_ownership) free(bytes);
        return nullptr;
    }
    if (take_ownership) {
        auto* buffer = static_cast<dr_buffer_t*>(calloc(1, sizeof(dr_buffer_t)));
        if (!buffer) {
            free(bytes);
            return nullptr;
        }
        buffer->data = static_cast<uint8_t*>(bytes);
        buffer->length = buffer->capacity = size;
        return buffer;
    }
    dr_buffer_t* buffer = DR_CreateBuffer(size);
    if (!buffer || !buffer->data) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    memcpy(buffer->data, bytes, static_cast<size_t>(size));
    buffer->length = size;
    buffer->read_position = 0;
    return buffer;
}

}  // namespace

Profile* Profile::GetCurrent() { return current_profile; }

void Profile::SetCurrent(Profile* profile) { current_profile = profile; }

Profile::~Profile() {
    ClearBinaryValues();
    if (current_profile == this) current_profile = nullptr;
}

const char* Profile::GetValue(const char* array_id, const char* node_id, const char* key) const {
    if (!database || !array_id || !node_id || !key) return nullptr;
    return database->GetNodeValue(array_id, node_id, key);
}

void Profile::SetValue(const char* array_id, const char* node_id, const char* key, const char* value) {
    if (!database || !array_id || !node_id || !key) return;
    if (!value) {
        RemoveValue(array_id, node_id, key);
        return;
    }
    const char* stored = database->GetNodeValue(array_id, node_id, key);
    if (stored && strcmp(stored, value) == 0) return;
    database->SetNodeValue(array_id, node_id, key, value);
    modified = true;
}

void Profile::SetValueFormat(const char* array_id, const char* node_id, const char* key, const char* format, ...) {
    if (!format) {
        SetValue(array_id, node_id, key, nullptr);
        return;
    }
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    SetValue(array_id, node_id, key, text);
}

int Profile::RemoveValue(const char* array_id, const char* node_id, const char* key) {
    if (!database || !array_id || !node_id || !key) return 0;
    DMNode* node = database->FindNode(array_id, node_id);
    if (!node || !node->RemoveValue(key)) return 0;
    modified = true;
    return 1;
}

int Profile::RemoveArray(const char* array_id) {
    if (!database || !array_id) return 0;
    if (!database->RemoveArray(array_id)) return 0;
    modified = true;
    return 1;
}

bool Profile::HasNode(const char* array_id, const char* node_id) const {
    return database && array_id && node_id && database->FindNode(array_id, node_id);
}

int Profile::GetNodeCount(const char* array_id) const {
    return database && array_id ? database->GetNodeCount(array_id) : 0;
}

const char* Profile::GetNodeIdAt(const char* array_id, int index) const {
    const DMArray* array = database && array_id ? database->FindArray(array_id) : nullptr;
    const DMNode* node = array ? array->GetNodeAt(index) : nullptr;
    return node ? node->GetId() : nullptr;
}

const char* Profile::GetValueAt(const char* array_id, int index, const char* key) const {
    if (!database || !array_id || !key) return nullptr;
    return database->GetNodeValueAt(array_id, index, key);
}

int Profile::GetNumberOfValuesInArrayNode(const char* array_id, const char* node_id) const {
    const DMNode* node = database && array_id && node_id ? database->FindNode(array_id, node_id) : nullptr;
    return node ? node->GetValueCount() : 0;
}

DMArray* Profile::CopyArray(const char* array_id) const {
    if (!database || !array_id) return nullptr;
    const DMArray* array = database->FindArray(array_id);
    return array ? array->Clone() : nullptr;
}

void Profile::SetArrayAttribute(const char* array_id, const char* attribute, const char* value) {
    if (!database || !array_id || !attribute) return;
    DMArray* array = database->FindArray(array_id);
    if (!array) array = database->AddArray(array_id);
    if (!array) return;
    array->SetAttribute(attribute, value);
    modified = true;
}

void Profile::ReplaceArray(const char* array_id, const DMArray* replacement) {
    if (!database || !array_id) return;
    if (!replacement) {
        RemoveArray(array_id);
        return;
    }
    DMArray* copy = replacement->Clone();
    if (!copy) return;
    database->RemoveArray(array_id);
    database->AppendArray(copy);
    modified = true;
}

bool Profile::IsAcknowledged(const char* array_id, const char* node_id) const {
    const char* ack = GetValue(array_id, node_id, "ack");
    return ack && ack[0] == '1';
}

void Profile::SetAcknowledged(const char* array_id, const char* node_id, bool flag) {
    if (!database || !array_id || !node_id) return;
    if (!flag) {
        RemoveValue(array_id, node_id, "ack");
        return;
    }
    database->SetNodeValue(array_id, node_id, "ack", "1");
    modified = true;
}

void Profile::SetTagged(const char* array_id, const char* node_id) { SetValue(array_id, node_id, "tag", "1"); }

int32_t Profile::GetStat(const char* name) const {
    const char* text = GetValue(kStatsArray, name, "int");
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
}

int32_t Profile::AddToStat(const char* name, int32_t amount) {
    const int32_t value =
        static_cast<int32_t>(static_cast<uint32_t>(GetStat(name)) + static_cast<uint32_t>(amount));
    if (amount != 0) SetValueFormat(kStatsArray, name, "int", "%d", value);
    return value;
}

void Profile::SetStat(const char* name, int32_t value) { SetValueFormat(kStatsArray, name, "int", "%d", value); }

int32_t Profile::GetTimeCreated() const {
    const char* text = GetValue(kInfoArray, "time_created", "value");
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
}

const char* Profile::QueryValue(const char* text) const {
    if (!text || text[0] != '$') return nullptr;
    // Four parts: up to the first '.', between the first and second, between the second and
    // third, and after the third up to a fourth '.' or the end.
    char parts[4][kMaxQueryPartLength + 1];
    const char* start = text;
    for (int i = 0; i < 4; i++) {
        const char* dot = strchr(start, '.');
        if (!dot && i < 3) {
            SERVICE_POPUP(1, "Profile::QueryValue: '%s' is not properly formatted ($profile.cat.node.value)", text);
            return nullptr;
        }
        const size_t length = dot ? static_cast<size_t>(dot - start) : strlen(start);
        if (length > kMaxQueryPartLength) {
            SERVICE_POPUP(1, "Profile::QueryValue: '%s' is not properly formatted ($profile.cat.node.value)", text);
            return nullptr;
        }
        memcpy(parts[i], start, length);
        parts[i][length] = '\0';
        if (dot) start = dot + 1;
    }
    if (strcmp(parts[0], "$profile") != 0) {
        SERVICE_POPUP(1, "Profile::QueryValue: first part ('%s') of '%s' is not '$profile'.", parts[0], text);
        return nullptr;
    }
    return GetValue(parts[1], parts[2], parts[3]);
}

uint32_t Profile::NewRandomUid() {
    srand(static_cast<unsigned>(Nanoseconds() + EpochSeconds()));
    return static_cast<uint32_t>(rand());
}

uint32_t Profile::SetDatabase(DMDatabase* db, const BinaryContainer* container, bool is_modified) {
    if (container)
        SetBinaryValuesFromContainer(container);
    else
        ClearBinaryValues();
    database = db;
    const char* active = GetValue(kInfoArray, "time_active", "value");
    time_active = active ? static_cast<uint32_t>(strtoul(active, nullptr, 10)) : 0;
    uid = NewRandomUid();
    const char* stored_uid = GetValue(kInfoArray, "uid", "value");
    if (stored_uid) uid = static_cast<uint32_t>(strtol(stored_uid, nullptr, 10));
    modified = is_modified;
    return uid;
}

ProfileBinaryValue* Profile::AddBinaryValueEntry(const char* array_id, const char* node_id, const char* key) {
    auto* entry = new ProfileBinaryValue;
    entry->array_id = array_id ? array_id : "";
    entry->node_id = node_id ? node_id : "";
    entry->key = key ? key : "";
    binary_values.Add(entry);
    return entry;
}

const ProfileBinaryValue* Profile::GetBinaryValue(const char* array_id, const char* node_id, const char* key) const {
    if (!array_id || !node_id || !key) return nullptr;
    for (const ProfileBinaryValue* entry : binary_values) {
        if (strcmp(entry->array_id.c_str(), array_id) == 0 && strcmp(entry->node_id.c_str(), node_id) == 0 &&
            strcmp(entry->key.c_str(), key) == 0) {
            return entry;
        }
    }
    return nullptr;
}

void Profile::SetBinaryValue(const char* array_id, const char* node_id, const char* key, void* bytes, int32_t size,
                             bool take_ownership) {
    auto* entry = const_cast<ProfileBinaryValue*>(GetBinaryValue(array_id, node_id, key));
    if (!entry) entry = AddBinaryValueEntry(array_id, node_id, key);
    DR_ReleaseBuffer(entry->buffer);
    entry->buffer = MakeBuffer(bytes, size, take_ownership);
    modified = true;
}

void Profile::ClearBinaryValues() {
    for (ProfileBinaryValue* entry : binary_values) {
        DR_ReleaseBuffer(entry->buffer);
        delete entry;
    }
    binary_values.Clear();
}

void Profile::SetBinaryValuesFromContainer(const BinaryContainer* container) {
    ClearBinaryValues();
    if (!container) return;
    for (int i = 0; i < container->GetSegmentCount(); i++) {
        const BinaryContainerSegment* segment = container->GetSegmentAt(i);
        if (!segment) continue;
        // "array&node&key"; missing parts are empty.
        const char* name = segment->name.c_str();
        const char* first_end = strchr(name, '&');
        const size_t first_length = first_end ? static_cast<size_t>(first_end - name) : strlen(name);
        String array_id = String(name).Substring(0, static_cast<int>(first_length < kMaxSegmentFirstPart
                                                                          ? first_length
                                                                          : kMaxSegmentFirstPart));
        String node_id;
        String key;
        if (first_end) {
            const char* second = first_end + 1;
            const char* second_end = strchr(second, '&');
            node_id = String(second).Substring(0, second_end ? static_cast<int>(second_end - second) : -1);
            if (second_end) key = second_end + 1;
        }
        ProfileBinaryValue* entry = AddBinaryValueEntry(array_id.c_str(), node_id.c_str(), key.c_str());
        entry->buffer = MakeBuffer(segment->data, segment->data_size, false);
    }
}

void Profile::AddBinaryValuesToContainer(BinaryContainer* container) const {
    if (!container) return;
    for (const ProfileBinaryValue* entry : binary_values) {
        const String name =
            String::Format("%s&%s&%s", entry->array_id.c_str(), entry->node_id.c_str(), entry->key.c_str());
        const dr_buffer_t* buffer = entry->buffer;
        container->AddSegment(name.c_str(), buffer ? buffer->data : nullptr, buffer ? buffer->length : 0, false);
    }
}
