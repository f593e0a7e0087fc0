// The image-painting creator steps: the image walk and the seven painting kinds.
#include "game/levelgen/stage_creator/stage_creator_image_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "game/levelgen/wall_tile_assemblers.h"

namespace {

const float kCellSize = 60.0f;
const float kNoGround = 10000.0f;
const int kChunkLimit = 16;

StageCreatorColor ColorFromRGBA(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

uint32_t AlphaOf(StageCreatorColor color) { return color >> 24; }
uint32_t RedOf(StageCreatorColor color) { return (color >> 16) & 0xffu; }

// A colour component 0..1 as 0..255, rounded so that a byte read from hex text comes back as
// that byte.
uint32_t ComponentByte(float component) {
    const long value = std::lround(component * 255.0f);
    return static_cast<uint32_t>(std::min(255L, std::max(0L, value)));
}

int IntegerParameter(const StageCreatorOperation& operation, const char* key, int fallback) {
    const char* text = operation.GetParameter(key);
    return text ? atoi(text) : fallback;
}

// The comma-separated items of a table value, each trimmed of surrounding spaces.
std::vector<std::string> SplitItems(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* at = text ? text : "";; at++) {
        if (*at == ',' || *at == '\0') {
            const size_t first = item.find_first_not_of(" \t");
            const size_t last = item.find_last_not_of(" \t");
            items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
            item.clear();
            if (*at == '\0') break;
        } else {
            item += *at;
        }
    }
    return items;
}

// "name=value": false without an '='.
bool SplitNameValue(const std::string& item, std::string* name, std::string* value) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos) return false;
    *name = item.substr(0, equals);
    *value = item.substr(equals + 1);
    return true;
}

// The file name without its folder and without the extension ending it.
std::string BaseName(const char* path, const char* extension) {
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t length = strlen(extension);
    if (name.size() >= length && name.compare(name.size() - length, length, extension) == 0) {
        name.erase(name.size() - length);
    }
    return name;
}

// One leading and one trailing double quote, then one leading and one trailing single quote.
std::string StripQuotes(std::string text) {
    for (char quote : {'"', '\''}) {
        if (!text.empty() && text.front() == quote) text.erase(0, 1);
        if (!text.empty() && text.back() == quote) text.pop_back();
    }
    return text;
}

// The folder of the database holding the node, with its trailing "/"; empty without one.
std::string ScriptFolder(const DMNode* node) {
    if (!node || !node->owner) return std::string();
    const std::string name = node->owner->GetDatabaseName();
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

void MarkWhollyModified(StageChunk* chunk) {
    if (chunk) chunk->MarkDirty(CHUNK_DIRTY_ALL);
}

vec3_t CellCorner(int32_t cell_x, int32_t cell_y) {
    return vec3_t{static_cast<float>(cell_x) * kCellSize, static_cast<float>(cell_y) * kCellSize, 0.0f};
}

}  // namespace

// ---- The image walk. ----

StageCreatorColor StageCreatorOperationImageBased::SourceImage::PixelAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(bitmap->pixels + static_cast<size_t>(y) * width + x);
    return ColorFromRGBA(bytes[0], bytes[1], bytes[2], bytes[3]);
}

StageCreatorColor StageCreatorOperationImageBased::SourceImage::PixelForCell(int32_t cell_x, int32_t cell_y) const {
    return PixelAt(static_cast<int32_t>(static_cast<float>(cell_x) / scale),
                   static_cast<int32_t>(static_cast<float>(cell_y) / scale));
}

std::map<StageCreatorColor, String> StageCreatorOperationImageBased::ReadColorParameters() const {
    std::map<StageCreatorColor, String> table;
    if (!parameters) return table;
    for (int i = 0; i < parameters->GetValueCount(); i++) {
        const char* key = parameters->GetKeyAt(i);
        if (!key || strncmp(key, "color_", 6) != 0) continue;
        color_t color = {0.0f, 0.0f, 0.0f, 1.0f};
        ParseColorHex(&color, key + 6);
        const StageCreatorColor entry = ColorFromRGBA(ComponentByte(color.r), ComponentByte(color.g),
                                                      ComponentByte(color.b), ComponentByte(color.a));
        const char* value = parameters->GetValueAt(i);
        table.emplace(entry, String(value ? value : ""));
    }
    return table;
}

bool StageCreatorOperationImageBased::OpenSourceImage(SourceImage* image) {
    SetProgress(0.0f);
    const char* source = GetParameter("source_image");
    if (!source || !stage || !dr || !dr->graphics) return false;
    // The image sits beside the creator script; a script without a folder names it as it is.
    const std::string path = ScriptFolder(parameters) + source;
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(path.c_str(), 2);
    if (!bitmap) return false;
    image->bitmap = bitmap;
    image->width = bitmap->pixel_width;
    image->height = bitmap->pixel_height;
    if (!bitmap->pixels || image->width <= 0 || image->height <= 0) {
        ReleaseSourceImage(image);
        return false;
    }
    const char* multiplier = GetParameter("source_image_scale_multiplier");
    image->scale = multiplier ? static_cast<float>(atof(multiplier)) : static_cast<float>(stage->width / image->width);
    // An increment below 1 would never leave its cell: it counts as 1.
    pixel_x_increment = std::max(1, IntegerParameter(*this, "pixel_x_increment", 1));
    pixel_y_increment = std::max(1, IntegerParameter(*this, "pixel_y_increment", 1));
    if (!(image->scale > 0.0f) || static_cast<int32_t>(image->scale * image->width) < stage->width ||
        static_cast<int32_t>(image->scale * image->height) < stage->height) {
        if (dr->DR_Log) {
            dr->DR_Log(1, "Image '%s' pixel size should match stage size (%dx%d).", source, stage->width,
                       stage->height);
        }
        Cancel();
        ReleaseSourceImage(image);
        return false;
    }
    // A walk starts from no loaded area: chunks may have been freed since the last run.
    last_loaded_around = nullptr;
    return true;
}

void StageCreatorOperationImageBased::ReleaseSourceImage(SourceImage* image) {
    if (image->bitmap && dr && dr->graphics) dr->graphics->DR_Graphics_ReleaseBitmap(image->bitmap);
    image->bitmap = nullptr;
}

void StageCreatorOperationImageBased::WalkChunks(const SourceImage& image, const StageCreatorColor* only_color,
                                                 int pass_index, int pass_count) {
    const double cell_count = static_cast<double>(stage->width) * stage->height;
    // Cells of the chunks done so far; rows skipped by the increment count as passed.
    double passed = 0.0;
    for (int32_t index = 0; index < stage->GetChunkCount() && !IsCancelled(); index++) {
        StageChunk* chunk = stage->GetChunk(index);
        if (!chunk) continue;
        const int32_t last_y = std::min(chunk->first_cell_y + chunk->height, stage->height);
        const int32_t last_x = std::min(chunk->first_cell_x + chunk->width, stage->width);
        const double row_cells = std::max(0, last_x - chunk->first_cell_x);
        for (int32_t y = chunk->first_cell_y; y < last_y && !IsCancelled(); y += pixel_y_increment) {
            for (int32_t x = chunk->first_cell_x; x < last_x; x += pixel_x_increment) {
                const StageCreatorColor color = image.PixelForCell(x, y);
                if (AlphaOf(color) == 0 || (only_color && color != *only_color)) continue;
                LoadChunksAroundCell(chunk->first_cell_x, chunk->first_cell_y);
                ApplyPixel(chunk, x, y, color);
            }
            const double rows = std::min(y + pixel_y_increment, last_y) - chunk->first_cell_y;
            SetProgress(static_cast<float>(((passed + rows * row_cells) / cell_count + pass_index) / pass_count));
        }
        passed += std::max(0, last_y - chunk->first_cell_y) * row_cells;
        chunk->Save();
    }
}

void StageCreatorOperationImageBased::Run() {
    SourceImage image;
    if (!OpenSourceImage(&image)) return;
    WalkChunks(image, nullptr, 0, 1);
    ReleaseSourceImage(&image);
}

void StageCreatorOperationImageBased::LoadChunksAroundCell(int32_t cell_x, int32_t cell_y) {
    if (!stage || cell_x < 0 || cell_y < 0 || cell_x >= stage->width || cell_y >= stage->height) return;
    if (stage->chunk_width <= 0 || stage->chunk_height <= 0) return;
    StageChunk* centre = stage->GetChunk(cell_x / stage->chunk_width, cell_y / stage->chunk_height);
    if (!centre || centre == last_loaded_around) return;
    last_loaded_around = centre;
    stage->SaveModifiedChunks();
    auto mark_around = [&]() {
        for (int j = -1; j <= 1; j++) {
            for (int i = -1; i <= 1; i++) {
                const int32_t x = cell_x + i * stage->chunk_width, y = cell_y + j * stage->chunk_height;
                if (x < 0 || y < 0 || x >= stage->width || y >= stage->height) continue;
                stage->MarkChunkToBeLoaded(stage->GetChunk(x / stage->chunk_width, y / stage->chunk_height), 0.0f);
            }
        }
    };
    mark_around();
    if (stage->loaded_chunks.Count() > kChunkLimit) {
        stage->FreeChunksBeyondLimit(kChunkLimit);
        // Chunks loaded in the same millisecond keep no order among themselves, so the cut may
        // have freed one of the nine: asking again queues it to be loaded back.
        mark_around();
    }
    stage->LoadQueuedChunksNow(100.0f);
}

// ---- "GROUND_TILES". ----

void StageCreatorOperationGroundTiles::Prepare() {
    tiles.clear();
    for (const auto& entry : ReadColorParameters()) {
        tiles[entry.first] = GroundTileType::GetByName(entry.second.c_str());
    }
}

String StageCreatorOperationGroundTiles::GetDescription() {
    std::string text;
    for (const auto& entry : tiles) {
        if (!text.empty()) text += " ";
        text += entry.second ? entry.second->id.c_str() : "";
    }
    return String(text.c_str());
}

void StageCreatorOperationGroundTiles::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                                  StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    const auto found = tiles.find(color);
    if (found == tiles.end() || !found->second) {
        if (dr->DR_Log) dr->DR_Log(1, "Invalid pixel (%d, %d) in ground tile image.", cell_x, cell_y);
        return;
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    stage->SetGroundTile(cell_x, cell_y, found->second, 0.0f, 1.0f, white);
    MarkWhollyModified(chunk);
}

// ---- "WALL_TILES". ----

String StageCreatorOperationWallTiles::GetDescription() {
    std::string text;
    for (const auto& entry : tilesets) text += (text.empty() ? "" : " ") + std::string(entry.second.c_str());
    return String(text.c_str());
}

void StageCreatorOperationWallTiles::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                                StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    const auto found = tilesets.find(color);
    if (found == tilesets.end()) return;
    vec3_t position = {(static_cast<float>(cell_x) + 0.5f) * kCellSize, (static_cast<float>(cell_y) + 0.5f) * kCellSize,
                       0.0f};
    position.z = stage->GetTerrainHeightAtPosition(position, kNoGround);
    SetWallTileFromTileset(stage, position.x, position.y, position.z, found->second.c_str());
    MarkWhollyModified(chunk);
}

// ---- "HEIGHT" and "HEIGHT_LEVELS". ----

void StageCreatorOperationHeight::Prepare() {
    if (const char* offset = GetParameter("z_offset")) z_offset = static_cast<float>(atof(offset));
    if (const char* multiplier = GetParameter("z_multiplier")) z_multiplier = static_cast<float>(atof(multiplier));
}

String StageCreatorOperationHeight::GetDescription() {
    return String::Format("offset=%.2f multiplier=%.2f", z_offset, z_multiplier);
}

void StageCreatorOperationHeight::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                             StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    stage->SetGroundTileZ(cell_x, cell_y, z_offset + z_multiplier * static_cast<float>(RedOf(color)));
    // A height change alone does not mark the chunk for saving; without this the walk's save
    // after the chunk would drop the new heights.
    MarkWhollyModified(chunk);
}

void StageCreatorOperationHeightLevels::Run() {
    SourceImage image;
    if (!OpenSourceImage(&image)) return;
    std::set<StageCreatorColor> distinct;
    for (int32_t y = 0; y < image.height; y++) {
        for (int32_t x = 0; x < image.width; x++) {
            const StageCreatorColor color = image.PixelAt(x, y);
            if (AlphaOf(color) != 0) distinct.insert(color);
        }
    }
    levels.assign(distinct.begin(), distinct.end());
    if (dr->DR_DebugPrint) {
        dr->DR_DebugPrint("%s: %d height levels", GetParameter("source_image"), static_cast<int>(levels.size()));
    }
    const int count = static_cast<int>(levels.size());
    for (int i = 0; i < count && !IsCancelled(); i++) WalkChunks(image, &levels[i], i, count);
    ReleaseSourceImage(&image);
}

String StageCreatorOperationHeightLevels::GetDescription() {
    return String::Format("offset=%.2f multiplier=%.2f levels=%d ", z_offset, z_multiplier,
                          static_cast<int>(levels.size()));
}

// ---- "SCRIPT_BRUSH". ----

namespace {

// "key.TYPE.name=value" into the brush's key values, made with the named type when missing.
void SetBrushKeyValue(EditorScriptBrush* brush, const std::string& item) {
    std::string key, value;
    if (!SplitNameValue(item, &key, &value)) return;
    const size_t dot = key.find('.', 4);
    if (dot == std::string::npos) return;
    const std::string type = key.substr(4, dot - 4), name = key.substr(dot + 1);
    value = StripQuotes(value);
    if (KeyValue* existing = brush->key_values.FindKeyValue(name.c_str())) {
        existing->FromString(value.c_str());
        return;
    }
    brush->key_values.CreateKeyValue(name.c_str(), KeyValue::GetTypeFromName(type.c_str()), value.c_str());
}

}  // namespace

void StageCreatorOperationScriptBrush::Prepare() {
    Finish();
    for (const auto& entry : ReadColorParameters()) {
        const std::vector<std::string> items = SplitItems(entry.second.c_str());
        // An empty script name ends the reading of the table.
        if (items[0].empty()) break;
        if (brushes.count(entry.first)) continue;
        EditorScriptBrush* brush = new EditorScriptBrush();
        brushes[entry.first] = brush;
        // A path the script path check refuses (with its popup) keeps its name but gets no VM.
        if (CheckScriptPath(items[0].c_str(), "EditorScriptBrush")) {
            brush->Load(items[0].c_str());
        } else {
            brush->script_path = items[0].c_str();
        }
        std::string name, number;
        brush->SetRadius(items.size() > 1 && SplitNameValue(items[1], &name, &number)
                             ? static_cast<float>(atof(number.c_str()))
                             : 0.0f);
        for (size_t i = 2; i < items.size() && i <= 9; i++) {
            if (items[i].empty()) break;
            if (items[i].compare(0, 4, "key.") == 0) SetBrushKeyValue(brush, items[i]);
        }
    }
}

void StageCreatorOperationScriptBrush::Finish() {
    // A brush destroys the VM it owns.
    for (auto& entry : brushes) delete entry.second;
    brushes.clear();
}

String StageCreatorOperationScriptBrush::GetDescription() {
    std::string text;
    for (const auto& entry : brushes) text += BaseName(entry.second->script_path.c_str(), ".nut") + " ";
    return String(text.c_str());
}

void StageCreatorOperationScriptBrush::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                                  StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    const auto found = brushes.find(color);
    if (found == brushes.end()) return;
    const vec3_t position = CellCorner(cell_x, cell_y);
    found->second->SendPointerDown(position, EditorScriptBrush::kButtonLeft);
    found->second->SendPointerUp(position, EditorScriptBrush::kButtonLeft);
    MarkWhollyModified(chunk);
}

// ---- "ACTORS". ----

void StageCreatorOperationActors::Prepare() {
    actors.clear();
    for (const auto& parameter : ReadColorParameters()) {
        const std::vector<std::string> items = SplitItems(parameter.second.c_str());
        Entry entry;
        entry.type = items[0].empty() ? nullptr : ActorType::LoadActorTypeOnce(items[0].c_str());
        for (size_t i = 1; i < items.size(); i++) {
            std::string name, value;
            if (!SplitNameValue(items[i], &name, &value) || name != "angle") continue;
            entry.random_angle = value == "*";
            entry.angle = entry.random_angle ? 0.0f : static_cast<float>(atof(value.c_str()) * M_PI / 180.0);
        }
        actors[parameter.first] = entry;
    }
}

String StageCreatorOperationActors::GetDescription() {
    std::string text;
    for (const auto& entry : actors) {
        text += BaseName(entry.second.type ? entry.second.type->GetFileName() : "", ".xml") + " ";
    }
    return String(text.c_str());
}

void StageCreatorOperationActors::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                             StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    const auto found = actors.find(color);
    if (found == actors.end()) return;
    vec3_t position = CellCorner(cell_x, cell_y);
    position.z = stage->GetGroundZAtPosition(position, kNoGround);
    const float angle = found->second.random_angle ? static_cast<float>(GameplayRand()) / 2147483647.0f * 6.2831855f
                                                   : found->second.angle;
    SOActor* actor = stage->CreateActor(found->second.type, position, angle);
    if (!actor) return;
    actor->SetGlobal(false, true);
    stage->SetStageObjectPosition(actor, position);
    MarkWhollyModified(chunk);
}

// ---- "MARKERS". ----

void StageCreatorOperationMarkers::Prepare() {
    markers.clear();
    for (const auto& parameter : ReadColorParameters()) {
        const std::vector<std::string> items = SplitItems(parameter.second.c_str());
        Entry entry;
        for (size_t i = 1; i < items.size(); i++) {
            std::string name, value;
            if (!SplitNameValue(items[i], &name, &value)) continue;
            if (name == "id") entry.id = value.c_str();
            if (name == "radius") entry.radius = static_cast<float>(atof(value.c_str()));
        }
        markers[parameter.first] = entry;
    }
}

String StageCreatorOperationMarkers::GetDescription() {
    std::string text;
    for (const auto& entry : markers) text += std::string(entry.second.id.c_str()) + " ";
    return String(text.c_str());
}

void StageCreatorOperationMarkers::ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y,
                                              StageCreatorColor color) {
    if (AlphaOf(color) != 255) return;
    const auto found = markers.find(color);
    if (found == markers.end()) return;
    vec3_t position = CellCorner(cell_x, cell_y);
    position.z = stage->GetGroundZAtPosition(position, kNoGround);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_MARKER;
    info.position[0] = position.x;
    info.position[1] = position.y;
    info.position[2] = position.z;
    SOMarker* marker = static_cast<SOMarker*>(stage->CreateStageObject(info));
    if (!marker) return;
    // The stage's standard marker collider: a cylinder of radius 20 and height 10.
    marker->collider.kind = MarkerCollider::kCylinder;
    marker->collider.height = 10.0f;
    marker->SetColliderRadius(20.0f);
    stage->FinishStageObjectCreation(marker, true);
    if (!marker->serial) return;
    marker->SetId(found->second.id.c_str());
    marker->SetGlobal(true, true);
    stage->SetStageObjectPosition(marker, position);
    MarkWhollyModified(chunk);
}

StageCreatorOperation* CreateStageCreatorOperationGroundTiles() { return new StageCreatorOperationGroundTiles(); }
StageCreatorOperation* CreateStageCreatorOperationWallTiles() { return new StageCreatorOperationWallTiles(); }
StageCreatorOperation* CreateStageCreatorOperationHeight() { return new StageCreatorOperationHeight(); }
StageCreatorOperation* CreateStageCreatorOperationHeightLevels() { return new StageCreatorOperationHeightLevels(); }
StageCreatorOperation* CreateStageCreatorOperationScriptBrush() { return new StageCreatorOperationScriptBrush(); }
StageCreatorOperation* CreateStageCreatorOperationActors() { return new StageCreatorOperationActors(); }
StageCreatorOperation* CreateStageCreatorOperationMarkers() { return new StageCreatorOperationMarkers(); }
