// The layout cache: one record per layout of every biome, read from the cache file or built by
// scanning the biomes' layout folders, and the lookups the layout choice makes in it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "game/levelgen/layout_info.h"

class DMDatabase;
class Stage;
struct LevelInstructions;

class LayoutCache {
public:
    // The cache file as the program reads it. res:// is the content folder (res/ of the
    // project), so the file is res/layoutcache.xml.
    static const char* const kCacheFile;
    // The layout used when none matches the instructions.
    static const char* const kFallbackLayout;

    LayoutCache() = default;
    ~LayoutCache();
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    // Empties the cache, then reads the cache file when it exists and the product feature
    // SKIP_CACHES is not set, else scans the layout folder of every biome. Records of paths
    // seen before keep their address, and records that are no longer cached stay allocated
    // until the cache is destroyed: pointers held by instructions and the layout bag stay
    // valid across reloads.
    void Load();
    // Reads one layout file into a record appended at the end; a cached record of the same
    // path is taken out first.
    void AddLayoutFromFile(const char* path);
    // The records, in cache order, of the instructions' biome whose level, difficulty ranges
    // and class hold the instructions' level_number, base_difficulty and required_type. An
    // unknown biome warns "Invalid biome id %s" and finds nothing.
    Array<LayoutInfo*> FindLayouts(const LevelInstructions& instructions) const;
    // Every record whose theme_id is the id.
    Array<LayoutInfo*> FindLayoutsOfBiome(const char* biome_id) const;
    // The first record of that path, or null.
    LayoutInfo* FindLayoutByPath(const char* path) const;

    // The layout saved from the stage at path gets its node in the cache file rewritten (the
    // file is created when missing) and its record refreshed in this cache. False, with a
    // popup, when the file cannot be written (res:// is read-only to the program).
    bool UpdateEntry(const char* path, const Stage* stage, const char* cache_file = kCacheFile);
    // The node of the record in the array "LAYOUTS" of the database, in the cache file's form.
    static void WriteNode(DMDatabase* database, const LayoutInfo& info);
    // Every record as a node of the cache file's form (how a cache file is made from a scan).
    void WriteDatabase(DMDatabase* database) const;

    // "BOSS" anywhere gives BOSS; exactly "CHALLENGE" or "ENDLESS_CHALLENGE" those; else NORMAL.
    static int32_t ParseLayoutClass(const char* text);
    // "NORMAL", "BOSS", "CHALLENGE", "ENDLESS_CHALLENGE"; "NORMAL" for anything else.
    static const char* GetLayoutClassName(int32_t layout_class);
    // The third component of the path (between its second and third '/'); empty when the path
    // has fewer than three components or the component is 512 characters or longer.
    static String GetThemeIdOfPath(const char* path);

    int32_t GetCount() const { return layouts_.Count(); }
    LayoutInfo* GetAt(int32_t index) const { return index >= 0 && index < layouts_.Count() ? layouts_[index] : nullptr; }

private:
    void Clear();
    void LoadCacheFile(const char* file);
    void Scan();
    // A record for the path: one no longer cached of that path when there is one, else new.
    LayoutInfo* TakeRecord(const char* path);
    // Takes the cached record of the path out (searching from the end) into the spare ones.
    void Uncache(const char* path);

    Array<LayoutInfo*> layouts_;  // the cache, in order
    Array<LayoutInfo*> spare_;    // owned records not cached now, kept for the pointers to them
};
