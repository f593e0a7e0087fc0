// The physics' spatial index of stage objects. SpatialDatabaseImplementation keeps moving
// objects in two uniform grids (120-unit tiles and one stage-sized tile) and static ones
// (markers, decals, static actors) in a bounding-volume tree per type; lights are never
// stored and are found by walking the stage's light list. Both ways of answering a query give
// the same objects in the same order (by type, then as the stage lists them): a query takes the
// stage's type lists where they are shorter than the grid tiles it covers, and light-only
// queries always do. Frustum queries walk the lists on stages of at most 499 objects.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "framework/stage/spatial_database.h"

class Stage;
class StageObject;
struct Frustum;

class SpatialDatabaseImplementation : public SpatialDatabase {
public:
    // A tile or a page: the objects it lists (its storage never shrinks).
    class LinkImplementation : public SpatialDatabaseLink {
    public:
        // Bounds rewritten in place are taken as a move: the object is filed anew where they
        // now put it, so that no query misses it.
        void OnObjectChanged(StageObject* object) override;

        Array<StageObject*> objects;
        int32_t kind = 0;  // 0 tile, 1 page
        SpatialDatabaseImplementation* database = nullptr;  // the index the link belongs to
    };

    class TiledDatabase {
    public:
        // A tile's copy of what a query tests of an object filed there, kept beside the others
        // so that a query reads the tile's entries in a row rather than each object's record.
        // It is kept in two rows of half a cache line an object: a box query tests the boxes,
        // a sphere query the spheres, and each reads the other row only for the objects reached.
        struct BoxEntry {
            float box[6];  // as the object's bounds[4..9]: min x y z, max x y z
            StageObject* object;
        };
        struct SphereEntry {
            float sphere[4];  // as the object's bounds[0..3]: centre, radius
            uint64_t list_order;
            int32_t type;
            float reach;  // how far the object takes space from its filing point
        };

        // What a query reads of a tile, kept in a row per grid apart from the tiles, so that the
        // tiles round a query box are passed over without reading their records.
        struct Head {
            const BoxEntry* boxes = nullptr;
            const SphereEntry* spheres = nullptr;
            int32_t count = 0;  // the tile's objects
            // The largest reach of the objects filed in the tile (set afresh by the first object
            // into an empty tile, and found again among those left when the largest leaves or
            // shrinks): a query skips an inner tile whose objects cannot reach its box.
            float max_reach = 0.0f;
            // Where the tile's objects can reach in x and y, as min x, -max x, min y, -max y (so
            // that one comparison of each part with the query box's max x, -min x, max y, -min y
            // tells a box wholly outside it, where nothing is found): an inner tile's square
            // widened by its reach and a unit's margin for rounding; everywhere for a tile whose
            // objects may lie anywhere (a border tile, a wrapped grid's, a reach not a number);
            // nowhere for an empty tile. Kept up with the count and the reach.
            float reach_square[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // The same for the entries' boxes, as a box test reads them: the smallest min x and y
            // and the largest max x and y of the boxes (the maxima negated); everywhere while a
            // part of them is not a number, nowhere for an empty tile. Kept up with the entries.
            float box_square[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        };

        class Tile : public LinkImplementation {
        public:
            // Entries i are those of objects[i]; every change to the list, to an object's bounds
            // or to its place in its type list is made to all three, and the head follows them.
            Array<BoxEntry> boxes;
            Array<SphereEntry> spheres;
            Head* head = nullptr;
            TiledDatabase* grid = nullptr;
            float min_z = 0.0f;
            float max_z = 0.0f;
            float square[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the tile's own: min x, max x, min y, max y
            bool inner = false;  // not on the border of a grid storing all its tiles
            int32_t reach_bucket = -1;  // where the grid counts the tile by its reach (-1 nowhere)
        };

        // The buckets the non-empty inner tiles are counted in by their reach rounded up to a
        // whole unit; the last counts those whose reach is larger or not a number.
        static const int32_t kReachBuckets = 122;

        TiledDatabase(int32_t tile_size, int32_t width, int32_t height);
        ~TiledDatabase();
        TiledDatabase(const TiledDatabase&) = delete;
        TiledDatabase& operator=(const TiledDatabase&) = delete;

        // Grids wider or taller than 200 tiles wrap and share tiles.
        Tile* GetTile(int32_t column, int32_t row) const {
            return &tiles[(row % stored_rows) * stored_columns + (column % stored_columns)];
        }
        const Head* GetHead(int32_t column, int32_t row) const {
            return &heads[(row % stored_rows) * stored_columns + (column % stored_columns)];
        }
        // The tile under the object's filing point (the centre of its box widened to hold its
        // sphere), clamped into the grid.
        Tile* TileFor(const StageObject* object) const;
        // The tile under a filing point, clamped into the grid.
        Tile* TileAt(const float* point) const;

        // The reach no object filed in a non-empty inner tile exceeds; -1 when none is filed
        // there, and past the buckets when one's reach is too large or not a number.
        int32_t ReachBound() const { return reach_top; }
        // Counts the tile in the bucket of its reach as it now is, and the grid's reach bound
        // follows.
        void CountReach(Tile* tile, int32_t bucket);

        int32_t tile_size;
        int32_t columns, rows;
        int32_t stored_columns, stored_rows;
        bool whole;  // all its tiles stored, none shared by wrapping
        Tile* tiles;
        Head* heads;  // heads[i] is that of tiles[i]
        // The layers of the objects filed in the grid: a bit (1 << type) for each type with an
        // object here (every bit while an object of a type outside 0..31 is).
        uint32_t layer_mask = 0;
        int32_t type_counts[33] = {};  // objects by type; the last, those of a type outside 0..31
        int32_t reach_tiles[kReachBuckets] = {};  // the tiles counted in each bucket
        int32_t reach_top = -1;  // the highest bucket counting a tile, -1 when none does
    };

    class TreeDatabase {
    public:
        class Page : public LinkImplementation {
        public:
            float box[6] = {0, 0, 0, 0, 0, 0};
            Page* parent = nullptr;
            Array<Page*> children;
            int32_t depth = 0;
            int32_t count = 0;  // objects in the subtree
        };

        TreeDatabase(int32_t width, int32_t height);
        ~TreeDatabase();
        TreeDatabase(const TreeDatabase&) = delete;
        TreeDatabase& operator=(const TreeDatabase&) = delete;

        void Insert(StageObject* object);
        void Update(StageObject* object);
        void Remove(StageObject* object);
        // The page the object goes to; with insert, pages are created and counts raised.
        Page* Descend(StageObject* object, bool insert);

        Page* roots[8];
        int32_t object_count = 0;

    private:
        void AddToPage(Page* page, StageObject* object);
        void Split(Page* page);
    };

    SpatialDatabaseImplementation() = default;
    ~SpatialDatabaseImplementation() override;

    void Initialize(Stage* stage) override;
    void Free() override;
    bool IsValid() override { return true; }
    void Add(StageObject* object) override;
    void Update(StageObject* object) override;
    void Remove(StageObject* object) override;
    void QuerySphere(SpatialQuery* query, const vec3_t& centre, const float& radius) override;
    void QueryBox(SpatialQuery* query, const vec3_t& centre, const vec3_t& size) override;
    void QueryFrustum(SpatialQuery* query, const Frustum& frustum) override;
    void QuerySweptSegment(SpatialQuery* query, const vec3_t& from, const vec3_t& to, const float& radius) override;

    // The grid for an object of this bounding radius.
    TiledDatabase* GridFor(float radius) const { return radius < 120.0f ? fine_grid : coarse_grid; }

    TiledDatabase* fine_grid = nullptr;
    TiledDatabase* coarse_grid = nullptr;
    Stage* stage = nullptr;
    int32_t tiled_count = 0;
    TreeDatabase* tree = nullptr;
    // Its address is the link of every light.
    SpatialDatabaseLink sentinel;

    // Whether a query of these layers over this box walks the stage's type lists (lights only,
    // or fewer objects listed than grid tiles in range) rather than the structures.
    bool WalksTypeLists(Stage* source, uint32_t layers, const float* box) const;

    // The grid tiles a query box covers in a grid (its tiles and the ring round them), each once.
    struct TileRange {
        int c0, c1, r0, r1;
        int Count() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
    };

private:
    // WalksTypeLists, also giving the fine grid's range it weighed when it does not walk them.
    bool WalksTypeLists(Stage* source, uint32_t layers, const float* box, TileRange* fine_range) const;
    // sphere: the bounding spheres reach the query's (centre, radius); else the boxes overlap.
    // fine_range is the fine grid's range of the box.
    void QueryStructured(SpatialQuery* query, const float* box, const vec3_t& centre, float radius, bool sphere,
                         const TileRange& fine_range);
};

// The stage whose type lists the brute-force passes read: the active stage, else the one
// the database was built for.
Stage* SpatialStage(Stage* own);
// The objects over the stage's seven type lists.
int SpatialObjectTotal(const Stage* stage);
// Brute-force passes shared by both databases.
void SpatialBruteForce(Stage* stage, SpatialQuery* query, const float* box, const vec3_t& centre, float radius,
                       bool sphere);
void SpatialFrustumBruteForce(Stage* stage, SpatialQuery* query, const Frustum& frustum, int type);
// Strict overlap on all three axes: a shared face is no overlap.
bool SpatialBoxesOverlap(const float* a, const float* b);
// The grid cell of a coordinate in cells of the size, moved by the offset and clamped into
// 0..count-1 before the conversion, so that positions far outside the stage (or not a number)
// land on the border cell instead of overflowing the integer.
int SpatialGridCell(float coordinate, float size, int offset, int count);
