// The manifest tables of binary stage containers: building them from a stage or chunk, their
// segment form, and the objects created from their PUID lists.
#include "framework/stage/forms/stage_manifest.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/data/binary_container.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/forms/stage_byte_reader.h"
#include "framework/stage/forms/stage_file_actors.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"

namespace {

const char* const kActorTypes = "ACTOR_TYPES";
const char* const kDecalTypes = "DECAL_TYPES";
const char* const kGroundTileTypes = "GROUND_TILE_TYPES";
const char* const kSoundScapes = "SOUND_SOURCE_SOUNDS";
const char* const kPUIDs = "STAGE_OBJECT_PUIDS";

template <typename T>
uint16_t IndexIn(const Array<T*>& table, const T* item) {
    if (!item) return 0xFFFF;
    for (int i = 0; i < table.Count() && i < 0xFFFF; i++) {
        if (table[i] == item) return static_cast<uint16_t>(i);
    }
    return 0xFFFF;
}

template <typename T>
bool Contains(const Array<T*>& table, const T* item) {
    for (T* each : table) {
        if (each == item) return true;
    }
    return false;
}

bool AppendBytes(dr_buffer_t* buffer, const void* bytes, int32_t size) {
    if (buffer->length + size > buffer->capacity) {
        int32_t capacity = buffer->capacity > 0 ? buffer->capacity : 64;
        while (capacity < buffer->length + size) capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(capacity)));
        if (!grown) return false;
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, bytes, static_cast<size_t>(size));
    buffer->length += size;
    return true;
}

bool AppendName(dr_buffer_t* buffer, const char* text) {
    if (!text) text = "";
    return AppendBytes(buffer, text, static_cast<int32_t>(strlen(text)) + 1);
}

bool AppendUInt16(dr_buffer_t* buffer, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return AppendBytes(buffer, bytes, 2);
}

bool AppendInt32(dr_buffer_t* buffer, uint32_t value) {
    uint8_t bytes[4];
    DRI_WriteLittleEndian32(bytes, value);
    return AppendBytes(buffer, bytes, 4);
}

// A table's names, each read within the data; false when the count promises more names than
// bytes are left or a name runs past the end.
bool ReadNames(StageByteReader* reader, Array<String>* names) {
    uint16_t count = 0;
    if (!reader->ReadUInt16(&count) || !reader->CanHold(count, 1)) return false;
    for (int i = 0; i < count; i++) {
        String name;
        if (!reader->ReadString(&name)) return false;
        names->Add(name);
    }
    return true;
}

bool CountsInChunk(const StageObject* object, const StageChunk* chunk) {
    return !chunk || (object->chunk_index == chunk->index && !object->IsGlobal());
}

}  // namespace

StageManifest::StageManifest() = default;

StageManifest::~StageManifest() { Clear(); }

void StageManifest::Clear() {
    for (int type = 0; type < 8; type++) puids[type].Clear();
    StageFileActors& actors = GetStageFileActors();
    for (ActorType* type : actor_types) {
        if (type) actors.ReleaseType(type);
    }
    for (SoundScape* scape : sound_scapes) {
        if (scape) scape->ReleaseSounds();
    }
    actor_types.Clear();
    decal_types.Clear();
    ground_tile_types.Clear();
    sound_scapes.Clear();
    present = false;
}

namespace {

void BuildTables(StageManifest* manifest, Stage* stage, StageChunk* chunk) {
    manifest->Clear();
    manifest->present = true;
    if (!stage) return;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        const int count = stage->GetNumStageObjectsOfType(type);
        for (int i = 0; i < count; i++) {
            StageObject* object = stage->GetStageObjectOfType(type, i);
            if (!object || !object->IsSaved() || !CountsInChunk(object, chunk)) continue;
            StageManifestEntry entry;
            entry.object = object;
            entry.puid = object->puid;
            manifest->puids[type].Add(entry);
        }
    }
    // Actor types and decal types in registry order, each once.
    StageFileActors& actors = GetStageFileActors();
    const int actor_type_count = actors.GetTypeCount();
    for (int t = 0; t < actor_type_count; t++) {
        ActorType* candidate = actors.GetTypeAt(t);
        for (const StageManifestEntry& entry : manifest->puids[SO_TYPE_ACTOR]) {
            if (actors.GetActorType(entry.object) == candidate) {
                actors.AddTypeReference(candidate);
                manifest->actor_types.Add(candidate);
                break;
            }
        }
    }
    const int decal_type_count = DecalType::GetCount();
    for (int t = 0; t < decal_type_count; t++) {
        DecalType* candidate = DecalType::GetAt(t);
        for (const StageManifestEntry& entry : manifest->puids[SO_TYPE_DECAL]) {
            if (static_cast<SODecal*>(entry.object)->decal_type == candidate) {
                manifest->decal_types.Add(candidate);
                break;
            }
        }
    }
    // Ground tile types of the cells, in registry order.
    Array<GroundTileType*> used;
    for (int32_t c = 0; c < stage->GetChunkCount(); c++) {
        StageChunk* each = stage->GetChunk(c);
        if (!each || !each->cells || (chunk && each != chunk)) continue;
        for (int32_t i = 0; i < each->width * each->height; i++) {
            GroundTileType* tile = each->cells[i].tile_type;
            if (tile && !Contains(used, tile)) used.Add(tile);
        }
    }
    const int tile_count = GroundTileType::GetCount();
    for (int t = 0; t < tile_count; t++) {
        GroundTileType* candidate = GroundTileType::GetByIndex(t);
        if (Contains(used, candidate)) manifest->ground_tile_types.Add(candidate);
    }
    // Sound scapes in order of first use.
    for (const StageManifestEntry& entry : manifest->puids[SO_TYPE_SOUND_SOURCE]) {
        SoundScape* scape = static_cast<SOSoundSource*>(entry.object)->sound_scape;
        if (scape && !Contains(manifest->sound_scapes, scape)) {
            scape->LoadSounds();
            manifest->sound_scapes.Add(scape);
        }
    }
}

}  // namespace

void StageManifest::BuildFromStage(Stage* stage) { BuildTables(this, stage, nullptr); }

void StageManifest::BuildFromChunk(StageChunk* chunk) { BuildTables(this, chunk ? chunk->stage : nullptr, chunk); }

dr_buffer_t* StageManifest::Write() const {
    if (actor_types.Count() > 0xFFFF || decal_types.Count() > 0xFFFF || ground_tile_types.Count() > 0xFFFF ||
        sound_scapes.Count() > 0xFFFF) {
        return nullptr;
    }
    dr_buffer_t* buffer = DR_CreateBuffer(8192);
    if (!buffer) return nullptr;
    if (!buffer->data) {
        DR_ReleaseBuffer(buffer);
        buffer = DR_CreateBuffer(24);
        if (!buffer || !buffer->data) {
            DR_ReleaseBuffer(buffer);
            return nullptr;
        }
    }
    buffer->length = 0;
    buffer->read_position = 0;
    bool ok = AppendName(buffer, kActorTypes) && AppendUInt16(buffer, static_cast<uint16_t>(actor_types.Count()));
    for (int i = 0; ok && i < actor_types.Count(); i++) {
        ok = AppendName(buffer, actor_types[i] ? GetStageFileActors().GetTypeName(actor_types[i]) : nullptr);
    }
    ok = ok && AppendName(buffer, kDecalTypes) && AppendUInt16(buffer, static_cast<uint16_t>(decal_types.Count()));
    for (int i = 0; ok && i < decal_types.Count(); i++) {
        ok = AppendName(buffer, decal_types[i] ? decal_types[i]->id.c_str() : nullptr);
    }
    ok = ok && AppendName(buffer, kGroundTileTypes) &&
         AppendUInt16(buffer, static_cast<uint16_t>(ground_tile_types.Count()));
    for (int i = 0; ok && i < ground_tile_types.Count(); i++) {
        ok = AppendName(buffer, ground_tile_types[i] ? ground_tile_types[i]->id.c_str() : nullptr);
    }
    ok = ok && AppendName(buffer, kSoundScapes) && AppendUInt16(buffer, static_cast<uint16_t>(sound_scapes.Count()));
    for (int i = 0; ok && i < sound_scapes.Count(); i++) {
        ok = AppendName(buffer, sound_scapes[i] ? sound_scapes[i]->name.c_str() : nullptr);
    }
    ok = ok && AppendName(buffer, kPUIDs);
    for (int32_t type = 1; ok && type <= kStageObjectTypeCount; type++) {
        if (puids[type].Count() == 0) continue;
        const uint8_t type_byte = static_cast<uint8_t>(type);
        ok = AppendBytes(buffer, &type_byte, 1) && AppendInt32(buffer, static_cast<uint32_t>(puids[type].Count()));
        for (int i = 0; ok && i < puids[type].Count(); i++) ok = AppendInt32(buffer, puids[type][i].puid);
    }
    const uint8_t end = 0;
    ok = ok && AppendBytes(buffer, &end, 1);
    if (!ok) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

bool StageManifest::Read(StageByteReader* reader) {
    Clear();
    present = true;
    if (!reader) return false;
    for (;;) {
        if (reader->AtEnd()) return true;
        String table;
        if (!reader->ReadString(&table)) return false;
        if (table.IsEmpty()) return true;
        const char* name = table.c_str();
        if (strcmp(name, kPUIDs) == 0) {
            for (;;) {
                uint8_t type = 0;
                if (!reader->ReadUInt8(&type)) return false;
                if (type == 0) break;
                int32_t count = 0;
                // A type outside 1..7 has no list, and a count must fit the bytes left.
                if (type > kStageObjectTypeCount || !reader->ReadInt32(&count) || !reader->CanHold(count, 4)) {
                    return false;
                }
                Array<StageManifestEntry>& list = puids[type];
                list.Clear();
                list.SetCapacity(count);
                for (int32_t i = 0; i < count; i++) {
                    StageManifestEntry entry;
                    reader->ReadUInt32(&entry.puid);
                    list.Add(entry);
                }
            }
            continue;
        }
        const bool known = strcmp(name, kActorTypes) == 0 || strcmp(name, kDecalTypes) == 0 ||
                           strcmp(name, kGroundTileTypes) == 0 || strcmp(name, kSoundScapes) == 0;
        if (!known) return false;
        Array<String> names;
        if (!ReadNames(reader, &names)) return false;
        for (const String& each : names) {
            if (strcmp(name, kActorTypes) == 0) {
                actor_types.Add(GetStageFileActors().LoadType(each.c_str()));
            } else if (strcmp(name, kDecalTypes) == 0) {
                decal_types.Add(DecalType::GetTypeById(each.c_str()));
            } else if (strcmp(name, kGroundTileTypes) == 0) {
                ground_tile_types.Add(GroundTileType::GetByName(each.c_str()));
            } else {
                SoundScape* scape = SoundScape::Get(each.c_str());
                if (scape) scape->LoadSounds();
                sound_scapes.Add(scape);
            }
        }
    }
}

void StageManifest::CreateObjects(Stage* stage) {
    if (!stage) return;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (StageManifestEntry& entry : puids[type]) {
            StageObjectCreateInfo info;
            info.type = type;
            info.puid = entry.puid;
            info.unplaced = true;
            entry.object = stage->CreateStageObject(info);
        }
    }
}

StageObject* StageManifest::FindCreatedObject(uint32_t puid) const {
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (const StageManifestEntry& entry : puids[type]) {
            if (entry.puid == puid) return entry.object;
        }
    }
    return nullptr;
}

int StageManifest::CountPUIDs() const {
    int total = 0;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) total += puids[type].Count();
    return total;
}

uint16_t StageManifest::IndexOfActorType(const ActorType* type) const { return IndexIn(actor_types, type); }
uint16_t StageManifest::IndexOfDecalType(const DecalType* type) const { return IndexIn(decal_types, type); }
uint16_t StageManifest::IndexOfGroundTileType(const GroundTileType* type) const {
    return IndexIn(ground_tile_types, type);
}
uint16_t StageManifest::IndexOfSoundScape(const SoundScape* scape) const { return IndexIn(sound_scapes, scape); }
