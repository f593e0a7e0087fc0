#include "game/levelgen/wall_tile_assembler.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_random.h"
#include "game/levelgen/wall_tile_assemblers.h"

const char* const kWallTilePatternsVersion = "2";

namespace {

const float kPi = 3.14159265358979f;
const char* const kDefaultPatternsFile = "tilesets/patterns.xml";
// The ground cells are this many stage units wide.
const int32_t kGroundCellSize = 60;

// Where each position of a rotated copy takes its character from, for +90, +180 and +270 degrees.
const int kRotations[3][kWallPatternChars] = {
    {6, 3, 0, 7, 4, 1, 8, 5, 2, 9, 12, 10, 13, 11},
    {8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 13, 12, 11, 10},
    {2, 5, 8, 1, 4, 7, 0, 3, 6, 9, 11, 13, 10, 12},
};

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// The tags text holds the word on its own (words end at blanks, commas and semicolons).
bool HasTagWord(const char* tags, const char* word) {
    if (!tags) return false;
    const size_t length = strlen(word);
    const char* separators = " \t\r\n,;";
    for (const char* p = tags; *p;) {
        p += strspn(p, separators);
        const size_t span = strcspn(p, separators);
        if (span == length && strncmp(p, word, length) == 0) return true;
        p += span;
    }
    return false;
}

// The "DATA" text without blanks, tabs and line breaks, and without one trailing comma.
String CleanData(const char* data) {
    String clean;
    for (const char* p = data ? data : ""; *p; p++) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') clean.AppendFormat("%c", *p);
    }
    if (clean.Length() > 0 && clean.c_str()[clean.Length() - 1] == ',') clean = clean.Substring(0, clean.Length() - 1);
    return clean;
}

// The first character of each comma-separated piece; an empty piece gives NUL.
Array<char> FirstCharacters(const String& text) {
    Array<char> firsts;
    const char* p = text.c_str();
    while (true) {
        firsts.Add(*p == ',' ? '\0' : *p);
        const char* comma = strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    return firsts;
}

void LoadOutputs(DMDatabase* database, const char* array_id, Array<ActorType*>* outputs) {
    const DMArray* array = database ? database->FindArray(array_id) : nullptr;
    for (int n = 0; array && n < array->GetNodeCount(); n++) {
        const char* output = array->GetNodeAt(n)->GetValue("output");
        if (!output) continue;
        if (ActorType* type = ActorType::GetLoadedActorType(output)) outputs->Add(type);
    }
}

}  // namespace

WallTileAssembler::WallTileAssembler(const char* tileset_id) : id(tileset_id ? tileset_id : "") {}

WallTileAssembler::~WallTileAssembler() { ClearPatterns(); }

void WallTileAssembler::ClearPatterns() {
    for (WallTilePattern* pattern : patterns) delete pattern;
    patterns.Clear();
}

void WallTileAssembler::Load() {
    DataManager& data = DataManager::GetProgramInstance();
    if (database) database->Reload();
    database = data.GetDatabase(String::Format("tilesets/tileset-%s.xml", id.c_str()).c_str());
    if (database && IsDeveloperMode()) database->Reload();
    ClearPatterns();
    destroyed_caps.Clear();
    output_names_.Clear();
    if (!database) return;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        for (int n = 0; n < array->GetNodeCount(); n++) {
            if (const char* output = array->GetNodeAt(n)->GetValue("output")) output_names_.Add(String(output));
        }
    }
    const char* patterns_name = database->GetNodeValue("INFO", "patterns", "value");
    DMDatabase* patterns_file = data.GetDatabase(patterns_name ? patterns_name : kDefaultPatternsFile);
    if (patterns_file && IsDeveloperMode()) patterns_file->Reload();
    const char* version = patterns_file ? patterns_file->GetNodeValue("INFO", "version", "value") : nullptr;
    if (!version || strcmp(version, kWallTilePatternsVersion) != 0) {
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1,
                         "Tileset '%s' version ('INFO' array node 'version') does not match expected "
                         "WallTileAssember version '%s'. Not loading patterns.",
                         database->GetFileName(), kWallTilePatternsVersion);
        }
        return;
    }
    const DMArray* kernels = patterns_file->FindArray("KERNELS");
    if (!kernels) return;
    if (const DMArray* caps = database->FindArray("WALL_DESTROYED_CAP")) {
        for (int n = 0; n < caps->GetNodeCount() && !CobaltfernFramework::IsQuitRequested(); n++) {
            const char* output = caps->GetNodeAt(n)->GetValue("output");
            ActorType* type = output ? ActorType::GetLoadedActorType(output) : nullptr;
            if (!type) continue;
            destroyed_caps.Add(type);
            GetWallTileAssemblerRegistry().AddCapType(type);
        }
    }
    const char* category_text = database->GetNodeValue("INFO", "category", "value");
    category = category_text ? category_text : "";
    const char* size_text = database->GetNodeValue("INFO", "tile_size", "value");
    tile_size = size_text ? std::atoi(size_text) : 60;
    for (int n = 0; n < kernels->GetNodeCount() && !CobaltfernFramework::IsQuitRequested(); n++) {
        const DMNode* kernel = kernels->GetNodeAt(n);
        const char* tile_id = kernel->GetValue("tile_id");
        if (tile_id && database->FindArray(tile_id)) AddPattern(kernel, patterns_file->GetFileName());
    }
}

void WallTileAssembler::AddPattern(const DMNode* kernel, const char* patterns_file) {
    const String data = CleanData(kernel->GetValue("DATA"));
    WallTilePattern* pattern = new WallTilePattern();
    const char* tile_id = kernel->GetValue("tile_id");
    pattern->tile_id = tile_id ? tile_id : "";
    const char* angle = kernel->GetValue("angle");
    pattern->angle = static_cast<float>(angle ? std::atof(angle) : 0.0) * kPi / 180.0f;
    LoadOutputs(database, pattern->tile_id.c_str(), &pattern->outputs);

    const Array<char> firsts = FirstCharacters(data);
    if (firsts.Count() != 13 && dr && dr->DR_Popup) {
        dr->DR_Popup(1, "Tileset '%s' pattern '%s' has invalid amount of characters (%d). Should have 3x3 + 2x2.",
                     patterns_file, pattern->tile_id.c_str(), firsts.Count());
    }
    // A position without its piece never matches (NUL); an empty ground piece matches anything.
    for (int i = 0; i < 9; i++) pattern->chars[i] = i < firsts.Count() ? firsts[i] : '\0';
    pattern->chars[9] = '\0';
    for (int i = 0; i < 4; i++) {
        const int piece = 9 + i;
        char c = '\0';
        if (piece < firsts.Count()) c = firsts[piece] ? firsts[piece] : any_char;
        pattern->chars[kWallPatternFloorStart + i] = c;
    }

    if (IsDeveloperMode() && dr && dr->DR_Popup) {
        for (int i = 0; i < 9; i++) {
            const char c = pattern->chars[i];
            if (c != wall_char && c != empty_char && c != any_char) {
                dr->DR_Popup(1, "Tileset '%s' wall pattern '%s' uses invalid character '%c'.", patterns_file,
                             pattern->tile_id.c_str(), c);
            }
        }
        for (int i = kWallPatternFloorStart; i < kWallPatternChars; i++) {
            const char c = pattern->chars[i];
            if (c != floor_char && c != second_floor_char && c != empty_char && c != any_char) {
                dr->DR_Popup(1, "Tileset '%s' floor pattern '%s' uses invalid character '%c'.", patterns_file,
                             pattern->tile_id.c_str(), c);
            }
        }
    }

    patterns.Add(pattern);
    if (HasTagWord(kernel->GetValue("tags"), "NO_ROTATIONS")) return;
    for (int r = 0; r < 3; r++) {
        WallTilePattern* copy = new WallTilePattern();
        copy->tile_id = pattern->tile_id;
        copy->angle = pattern->angle + static_cast<float>(r + 1) * kPi * 0.5f;
        for (ActorType* output : pattern->outputs) copy->outputs.Add(output);
        for (int i = 0; i < kWallPatternChars; i++) copy->chars[i] = pattern->chars[kRotations[r][i]];
        patterns.Add(copy);
    }
}

void WallTileAssembler::BuildSignature(Stage* stage, int32_t cell_x, int32_t cell_y, float z,
                                       char signature[kWallPatternChars]) const {
    const float size = static_cast<float>(tile_size);
    for (int i = 0; i < 9; i++) {
        const int32_t x = cell_x + i % 3 - 1, y = cell_y + i / 3 - 1;
        const bool wall = FindWallTileActorAtCell(stage, size, x, y, z, category.c_str()) != nullptr;
        signature[i] = wall ? wall_char : empty_char;
    }
    signature[9] = '\0';
    const int32_t k = tile_size / kGroundCellSize;
    const int32_t ground[4][2] = {{k * cell_x - 1, k * cell_y - 1},
                                  {k * cell_x, k * cell_y - 1},
                                  {k * cell_x - 1, k * cell_y},
                                  {k * cell_x, k * cell_y}};
    for (int i = 0; i < 4; i++) {
        const int32_t x = ground[i][0], y = ground[i][1];
        const bool outside = tile_size == kGroundCellSize && stage && stage->IsCellOutsideStage(x, y);
        const StageCell* cell = stage && !outside ? stage->GetCell(x, y) : nullptr;
        char c = empty_char;
        if (cell && cell->tile_type) {
            c = cell->tile_type->forced_tile_pattern_marker ? cell->tile_type->forced_tile_pattern_marker : floor_char;
        }
        signature[kWallPatternFloorStart + i] = c;
    }
}

bool WallTileAssembler::Matches(const WallTilePattern* pattern, const char signature[kWallPatternChars]) const {
    for (int i = 0; i < kWallPatternChars; i++) {
        if (i == 9) continue;
        const char p = pattern->chars[i], s = signature[i];
        if (p != any_char && p != s && s != any_char) return false;
    }
    return true;
}

ActorType* WallTileAssembler::FindTileOutput(Stage* stage, int32_t cell_x, int32_t cell_y, float z,
                                             float* angle) const {
    char signature[kWallPatternChars];
    BuildSignature(stage, cell_x, cell_y, z, signature);
    if (angle) *angle = 0.0f;
    for (const WallTilePattern* pattern : patterns) {
        if (!Matches(pattern, signature)) continue;
        if (angle) *angle = pattern->angle;
        if (pattern->outputs.Count() == 0) return nullptr;
        const int64_t sum = static_cast<int64_t>(cell_x) + cell_y;
        return pattern->outputs[static_cast<int>((sum < 0 ? -sum : sum) % pattern->outputs.Count())];
    }
    return nullptr;
}

bool WallTileAssembler::HoldsActorType(const ActorType* type) const {
    if (!type) return false;
    for (const String& name : output_names_) {
        if (strcmp(name.c_str(), type->GetFileName()) == 0) return true;
    }
    return false;
}

ActorType* WallTileAssembler::GetDefaultOutput() const {
    if (patterns.Count() == 0 || patterns[0]->outputs.Count() == 0) return nullptr;
    return patterns[0]->outputs[0];
}

ActorType* WallTileAssembler::GetRandomDestroyedCap() const {
    if (destroyed_caps.Count() == 0) return nullptr;
    // From the level's scatter stream: caps are also made while the level is built (a culled
    // wall), on the loading thread, where the shared rand() would differ from run to run.
    return destroyed_caps[LevelGenRandomIndex(&LevelGenerator::Get().scatter, 0, destroyed_caps.Count())];
}
