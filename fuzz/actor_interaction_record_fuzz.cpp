// Fuzz target for the binary record of an actor interaction, which stage containers carry for
// each actor's own interactions: any bytes are read without reading past them, the record
// written from what was read reads back to the same id, trigger and texts. The first byte
// chooses the byte order (bit 0 set: byte-swapped numbers); the record follows it.
// Seeds: records of versions 4 and 1 in fuzz/actor_interaction_record_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "fuzz/quiet_services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    RegisterCommandWord("null", "");
    RegisterCommandWord("remote_activate", "");
    RegisterCommandWord("flash", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // The record lies in storage of exactly its size, so any read past it is caught.
    const size_t record_size = size - 1;
    uint8_t* record = static_cast<uint8_t*>(malloc(record_size ? record_size : 1));
    if (!record) return 0;
    if (record_size) memcpy(record, data + 1, record_size);
    dr_buffer_t view{};
    view.data = record;
    view.length = static_cast<int32_t>(record_size);
    view.capacity = view.length;
    view.byte_swap = data[0] & 1;
    view.fixed_storage = 1;

    ActorInteraction* first = ActorInteraction::CreateFromBinary(&view);
    if (view.read_position < 0 || view.read_position > view.length) abort();

    dr_buffer_t* written = DR_CreateBuffer(64);
    if (written) {
        written->length = 0;
        written->read_position = 0;
        written->byte_swap = view.byte_swap;
        if (first->WriteBinary(written)) {
            ActorInteraction* second = ActorInteraction::CreateFromBinary(written);
            if (strcmp(second->id.c_str() ? second->id.c_str() : "", first->id.c_str() ? first->id.c_str() : "") != 0 ||
                second->trigger != static_cast<uint8_t>(first->trigger) ||
                strcmp(second->text.c_str() ? second->text.c_str() : "", first->text.c_str() ? first->text.c_str() : "") != 0) {
                abort();
            }
            delete second;
        }
        DR_ReleaseBuffer(written);
    }
    delete first;
    free(record);
    return 0;
}
