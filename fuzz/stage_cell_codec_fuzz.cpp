// Fuzz target for the stage cell vertex codec: stage files keep each cell's vertex data in the
// compact form (and older files in the legacy form). Any bytes must decode without a fault, a
// failed decode must leave the cell as it was, and a decoded cell must encode to bytes that
// decode again, using exactly what was written.
// Seeds: hand-written vertex data in fuzz/stage_cell_codec_seeds (the first byte chooses the
// legacy form when odd; the rest is the vertex data).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/stage/chunks/stage_cell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const bool legacy = (data[0] & 1) != 0;
    StageCell cell;
    cell.ResetToDefault(3, 4);
    const StageCell before = cell;
    StageCellReader reader;
    reader.data = data + 1;
    reader.size = size - 1;
    if (!cell.DecodeVertexInfo(&reader, legacy)) {
        if (memcmp(&before.vertices, &cell.vertices, sizeof cell.vertices) != 0 || reader.position != 0) abort();
        return 0;
    }
    if (reader.position > reader.size) abort();

    Array<uint8_t> written;
    cell.EncodeVertexInfo(&written);
    StageCell again;
    again.ResetToDefault(3, 4);
    StageCellReader back;
    back.data = written.begin();
    back.size = static_cast<size_t>(written.Count());
    if (!again.DecodeVertexInfo(&back, false) || back.position != back.size) abort();
    return 0;
}
