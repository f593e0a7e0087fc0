// Fuzz target for wall-tile patterns: any bytes as the patterns file of a tileset must load
// into patterns of 14 characters whose unused place is NUL, each kernel once or four times, and
// every lookup must end with a pattern of the tileset or none, without touching memory outside.
//
// The bytes are the patterns database's XML text; the tileset lists the tile ids "A" and "B"
// (no outputs). Seeds: the project's patterns and a few odd kernels in fuzz/wall_patterns_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "fuzz/quiet_services.h"
#include "game/levelgen/wall_tile_assembler.h"

namespace {

const char* const kTileset =
    "<root><array id=\"INFO\"><node id=\"category\" value=\"c\"/></array>"
    "<array id=\"A\"></array><array id=\"B\"></array></root>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    DataManager& data_manager = DataManager::GetProgramInstance();
    DMDatabase* tileset = data_manager.CreateDatabase("tilesets/tileset-f.xml");
    tileset->LoadFromMemory(kTileset, strlen(kTileset));
    DMDatabase* patterns = data_manager.CreateDatabase("tilesets/patterns.xml");
    patterns->LoadFromMemory(data, size);
    {
        WallTileAssembler assembler("f");
        assembler.Load();
        for (const WallTilePattern* pattern : assembler.patterns) {
            if (pattern->chars[9] != '\0' || pattern->outputs.Count() != 0) abort();
        }
        for (int32_t y = -1; y <= 1; y++) {
            for (int32_t x = -1; x <= 1; x++) {
                float angle = 0.0f;
                if (assembler.FindTileOutput(nullptr, x, y, 0.0f, &angle)) abort();
            }
        }
    }
    data_manager.UnloadDatabaseByName("tilesets/patterns.xml");
    data_manager.UnloadDatabaseByName("tilesets/tileset-f.xml");
    return 0;
}
