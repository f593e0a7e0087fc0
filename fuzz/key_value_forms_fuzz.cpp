// Fuzz target for the key-value store readers: any bytes given as the binary form or as
// compact text must be read without reading past them, and what was read must write and
// read back without a fault.
//
// The first byte picks the reader: bit 0 set reads the rest as compact text, otherwise as
// the binary form (bit 1: byte-swapped). The engine's log stays quiet.
// Seeds: small binary and compact texts in fuzz/key_value_forms_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/key_value_store.h"
#include "engine/data/key_value_store_forms.h"




namespace {

int QuietPopup(int, const char* format, ...) { return format ? 1 : 0; }

dr_api_t* QuietServices() {
    static dr_api_t services = [] {
        dr_api_t table{};
        table.DR_Popup = QuietPopup;
        table.DR_Log = QuietPopup;
        return table;
    }();
    return &services;
}

// Writes the store both ways and reads each form back into a fresh store.
void WriteAndReadBack(const KeyValueStore& store, bool swap) {
    String compact = store.ToCompactString();
    KeyValueStore from_text;
    from_text.FromCompactString(compact.c_str());

    dr_buffer_t* buffer = DR_CreateBuffer(0);
    if (!buffer) return;
    buffer->length = 0;
    buffer->read_position = 0;
    buffer->byte_swap = swap ? 1 : 0;
    store.WriteBinary(buffer);
    KeyValueStore from_binary;
    from_binary.ReadBinary(buffer);
    if (buffer->read_position > buffer->length) abort();
    DR_ReleaseBuffer(buffer);
}

}  // namespace

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = QuietServices();
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    const uint8_t* body = data + 1;
    const size_t body_size = size - 1;
    KeyValueStore store;

    if (mode & 1) {
        char* text = static_cast<char*>(malloc(body_size + 1));
        if (!text) return 0;
        if (body_size) memcpy(text, body, body_size);
        text[body_size] = '\0';
        store.FromCompactString(text);
        free(text);
    } else {
        // An exactly sized copy, so that any read past the input is caught.
        dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(body_size));
        if (!buffer) return 0;
        if (body_size) memcpy(buffer->data, body, body_size);
        buffer->length = static_cast<int32_t>(body_size);
        buffer->read_position = 0;
        buffer->byte_swap = (mode & 2) ? 1 : 0;
        store.ReadBinary(buffer);
        if (buffer->read_position > buffer->length) abort();
        DR_ReleaseBuffer(buffer);
    }
    WriteAndReadBack(store, (mode & 2) != 0);
    return 0;
}
