// Fuzz target for the XML reader: any bytes given as memory text must open or fail cleanly
// and read to an end without touching memory outside the text and the token buffer.
//
// The engine's log stays quiet while it runs.
// Good seeds are small databases (comments, CDATA, escapes, a byte order mark) and a few
// large ones that reach the token and attribute limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/data/scrambled_text.h"
#include "engine/data/xml_reader.h"



namespace {

// Reads every block and touches every text it points at, so a pointer past the text or
// the token buffer shows up under AddressSanitizer.
void ReadToEnd(XmlReader& reader) {
    size_t sum = 0;
    while (XmlBlock* block = reader.ReadNextBlock()) {
        if (block->name) sum += strlen(block->name);
        if (block->count < 0 || block->count > XML_READER_GAME_ATTRIBUTE_SLOTS) abort();
        for (int i = 0; i < block->count; i++) {
            if (!block->keys[i] || !block->values[i]) abort();
            if (strlen(block->values[i]) != block->value_lengths[i]) abort();
            sum += strlen(block->keys[i]) + block->value_lengths[i];
        }
    }
    if (!reader.IsAtEnd() && reader.IsValid()) abort();  // a null block means the end or an error
    if (reader.GetEncoding()) sum += strlen(reader.GetEncoding());
    (void)sum;
}

void ReadMemory(XmlReaderKind kind, const void* data, size_t size) {
    XmlReader reader(kind);
    if (reader.OpenMemory(data, size)) ReadToEnd(reader);
}

}  // namespace

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadMemory(XML_READER_GAME, data, size);
    ReadMemory(XML_READER_ENGINE, data, size);

    // The same bytes scrambled: the reader's unscrambling must give them back exactly.
    if (size <= UINT32_MAX - DR_SCRAMBLED_HEADER_SIZE) {
        uint8_t* image = ScrambleDatabaseText(data, static_cast<uint32_t>(size));
        if (image) {
            const size_t image_size = size + DR_SCRAMBLED_HEADER_SIZE;
            uint32_t plain_length = 0;
            char* plain = UnscrambleDatabaseText(image, image_size, &plain_length);
            if (!plain || plain_length != size || (size && memcmp(plain, data, size) != 0)) abort();
            free(plain);
            ReadMemory(XML_READER_GAME, image, image_size);
            free(image);
        }
    }

    // And packed into the engine's compressed block, which the game's reader unpacks.
    if (size > 0 && size < (1u << 20)) {
        dr_buffer_t* packed = DR_Compress(data, static_cast<uint32_t>(size));
        if (packed) {
            ReadMemory(XML_READER_GAME, packed->data, static_cast<size_t>(packed->capacity));
            DR_ReleaseBuffer(packed);
        }
    }
    return 0;
}
