#include "framework/physics/spatial/spatial_database.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/physics/spatial/actor_flags.h"
#include "framework/stage/objects/frustum.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

const int kTreeStackSize = 1000;
const int kLeafCapacity = 8;
const int kMaxSplitDepth = 11;
const int kMaxChildren = 8;

const float* BoxOf(const StageObject* object) { return object->bounds + 4; }
vec3_t CentreOf(const StageObject* object) { return vec3_t{object->bounds[0], object->bounds[1], object->bounds[2]}; }
float RadiusOf(const StageObject* object) { return object->bounds[3]; }

// Whether a part of an object's bounds is not a number: all ten are asked at once, as nearly
// every one asked is a number.
bool AnyBoundNotANumber(const float* bounds) {
#if defined(__SSE2__)
    const __m128 first = _mm_loadu_ps(bounds), second = _mm_loadu_ps(bounds + 4);
    const __m128 last = _mm_setr_ps(bounds[8], bounds[9], 0.0f, 0.0f);
    const __m128 unordered =
        _mm_or_ps(_mm_or_ps(_mm_cmpunord_ps(first, first), _mm_cmpunord_ps(second, second)), _mm_cmpunord_ps(last, last));
    return _mm_movemask_ps(unordered) != 0;
#else
    bool any = false;
    for (int i = 0; i < 10; i++) any |= std::isnan(bounds[i]);
    return any;
#endif
}

// The space an object takes on each axis: its box widened to hold its sphere, the radius taken
// by its size whatever its sign.
void GridExtentOf(const StageObject* object, float* extent) {
    const float* b = object->bounds;
    const float radius = std::fabs(b[3]);
    for (int axis = 0; axis < 3; axis++) {
        extent[axis] = std::min(b[4 + axis], b[axis] - radius);
        extent[axis + 3] = std::max(b[7 + axis], b[axis] + radius);
    }
}

// Where the grids file an object: the point is the centre of the space it takes, which its
// box may pull far from its sphere's centre (a unit's drawn beam), and the reach how far it
// takes space from there along any axis. The grids choose by the reach, so that a query looking
// one tile round the tiles it covers reaches every part of an object. Bounds with a part not a
// number are filed at the sphere's centre, with its radius for reach or further where the box
// pokes out of the sphere.
struct Filing {
    float point[3];
    float reach;
};

Filing FilingOf(const StageObject* object) {
    Filing filing;
    if (AnyBoundNotANumber(object->bounds)) {
        const float* box = BoxOf(object);
        filing.reach = RadiusOf(object);
        for (int axis = 0; axis < 3; axis++) {
            filing.point[axis] = object->bounds[axis];
            filing.reach = std::max(filing.reach, std::max(object->bounds[axis] - box[axis],
                                                           box[axis + 3] - object->bounds[axis]));
        }
        return filing;
    }
    float extent[6];
    GridExtentOf(object, extent);
    filing.reach = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float point = (extent[axis] + extent[axis + 3]) * 0.5f;
        filing.point[axis] = point;
        filing.reach = std::max(filing.reach, std::max(point - extent[axis], extent[axis + 3] - point));
    }
    return filing;
}

// Overlap or a shared face: the looser test that prunes the tree.
bool BoxesTouch(const float* a, const float* b) {
    for (int axis = 0; axis < 3; axis++) {
        if (a[axis + 3] < b[axis] || a[axis] > b[axis + 3]) return false;
    }
    return true;
}

// An object a structured query found, with the brute-force passes' order as its key: by type,
// then by place in the stage's type list, then (for equal places) by the order it was found.
struct FoundObject {
    int32_t type;
    uint32_t index;
    uint64_t list_order;
    StageObject* object;
};

inline bool FoundBefore(const FoundObject& a, const FoundObject& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.list_order != b.list_order) return a.list_order < b.list_order;
    return a.index < b.index;
}

// FoundBefore without the place found: for a sort that keeps the order of equals.
inline bool ListedBefore(const FoundObject& a, const FoundObject& b) {
    return a.type != b.type ? a.type < b.type : a.list_order < b.list_order;
}

// The geometric test both query paths make on an object's bounds (or a tile's copy of them):
// the bounding spheres reach (touching counts), or the boxes overlap.
// sphere_bounds: centre and radius; box_bounds: min and max.
inline bool SphereReached(const float* sphere_bounds, const vec3_t& centre, float radius) {
    const float dx = centre.x - sphere_bounds[0], dy = centre.y - sphere_bounds[1], dz = centre.z - sphere_bounds[2];
    const float reach = radius + sphere_bounds[3];
    return !(dx * dx + dy * dy + dz * dz > reach * reach);
}

inline bool BoxReached(const float* box_bounds, const float* box) {
    // SpatialBoxesOverlap's test with every comparison made, so that one branch takes its
    // answer: most boxes tried miss on one axis or another, past prediction.
    const float* a = box_bounds;
    return !(a[3] <= box[0]) & !(a[0] >= box[3]) & !(a[4] <= box[1]) & !(a[1] >= box[4]) & !(a[5] <= box[2]) &
           !(a[2] >= box[5]);
}

// BoxReached against one query box, made for many boxes: the axes are compared at once where
// the machine can, with the same comparisons (a part not a number reaches as it does there).
class BoxTest {
public:
    explicit BoxTest(const float* box)
#if defined(__SSE2__)
        : low(_mm_setr_ps(box[0], box[1], box[2], 0.0f)), high(_mm_setr_ps(box[3], box[4], box[5], 0.0f)) {
    }
#else
        : query(box) {
    }
#endif
    // entry: six floats (min x y z, max x y z) and at least four bytes after them.
    bool Reached(const float* entry) const {
#if defined(__SSE2__)
        const __m128 entry_low = _mm_loadu_ps(entry);       // min x y z, max x
        const __m128 entry_high = _mm_loadu_ps(entry + 3);  // max x y z, the bytes after
        const __m128 reached = _mm_and_ps(_mm_cmpnle_ps(entry_high, low), _mm_cmpnge_ps(entry_low, high));
        return (_mm_movemask_ps(reached) & 7) == 7;
#else
        return BoxReached(entry, query);
#endif
    }

private:
#if defined(__SSE2__)
    __m128 low, high;
#else
    const float* query;
#endif
};

// Whether a tile's square (its reach or its boxes', as min x, -max x, min y, -max y) misses a
// query box in x or y: its min past the box's max, or its max short of the box's min (the
// negated max past the negated min), on any side at once where the machine can.
class ReachSquareTest {
public:
    explicit ReachSquareTest(const float* box)
#if defined(__SSE2__)
        : query(_mm_setr_ps(box[3], -box[0], box[4], -box[1])) {
    }
#else
        : query{box[3], -box[0], box[4], -box[1]} {
    }
#endif
    bool Misses(const float* square) const {
#if defined(__SSE2__)
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(square), query)) != 0;
#else
        return (square[0] > query[0]) | (square[1] > query[1]) | (square[2] > query[2]) | (square[3] > query[3]);
#endif
    }

private:
#if defined(__SSE2__)
    __m128 query;
#else
    float query[4];
#endif
};

inline bool Reached(const float* bounds, const float* box, const vec3_t& centre, float radius, bool sphere) {
    return sphere ? SphereReached(bounds, centre, radius) : BoxReached(bounds + 4, box);
}

// The box the tree files an object by: its box widened to hold its bounding sphere, which may
// poke out of the box, so that a sphere query pruning pages by their boxes still reaches it.
void ExtentOf(const StageObject* object, float* extent) {
    const float* box = BoxOf(object);
    const float radius = RadiusOf(object);
    for (int axis = 0; axis < 3; axis++) {
        const float centre = object->bounds[axis];
        extent[axis] = std::min(box[axis], centre - radius);
        extent[axis + 3] = std::max(box[axis + 3], centre + radius);
    }
}

float Volume(const float* box) { return (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]); }

bool Contains(const float* outer, const float* inner) {
    for (int axis = 0; axis < 3; axis++) {
        if (inner[axis] < outer[axis] || inner[axis + 3] > outer[axis + 3]) return false;
    }
    return true;
}

void Enlarge(float* box, const float* other) {
    for (int axis = 0; axis < 3; axis++) {
        box[axis] = std::min(box[axis], other[axis]);
        box[axis + 3] = std::max(box[axis + 3], other[axis + 3]);
    }
}

// How much the page's box grows to take the object's box.
float Growth(const float* page_box, const float* object_box) {
    float joined[6] = {page_box[0], page_box[1], page_box[2], page_box[3], page_box[4], page_box[5]};
    Enlarge(joined, object_box);
    return Volume(joined) - Volume(object_box) - Volume(page_box);
}

float SquaredDistance(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool UsesTree(const StageObject* object) {
    return object->type == SO_TYPE_MARKER || object->type == SO_TYPE_DECAL ||
           (object->type == SO_TYPE_ACTOR && (GetActorFlags(object) & ActorFlags::STATIC) != 0);
}

// Searched from the end: a whole stage is freed newest first, and a tile lists its objects in
// the order they came, so the one going is found at once.
void RemoveSwapping(Array<StageObject*>& list, StageObject* object) {
    for (int i = list.Count() - 1; i >= 0; i--) {
        if (list[i] == object) {
            list[i] = list[list.Count() - 1];
            list.RemoveAt(list.Count() - 1);
            return;
        }
    }
}

using TiledBoxEntry = SpatialDatabaseImplementation::TiledDatabase::BoxEntry;
using TiledSphereEntry = SpatialDatabaseImplementation::TiledDatabase::SphereEntry;
using TiledTile = SpatialDatabaseImplementation::TiledDatabase::Tile;

void CopyIntoEntry(TiledTile* tile, int i, const StageObject* object) {
    std::copy(object->bounds + 4, object->bounds + 10, tile->boxes[i].box);
    TiledSphereEntry& sphere = tile->spheres[i];
    std::copy(object->bounds, object->bounds + 4, sphere.sphere);
    sphere.list_order = object->list_order;
}

// Whether the tile's entries i hold the object's bounds and list order as they are.
bool EntryCurrent(const TiledTile* tile, int i, const StageObject* object) {
    const TiledSphereEntry& sphere = tile->spheres[i];
    return memcmp(sphere.sphere, object->bounds, sizeof sphere.sphere) == 0 &&
           memcmp(tile->boxes[i].box, object->bounds + 4, sizeof tile->boxes[i].box) == 0 &&
           sphere.list_order == object->list_order;
}

using TiledHead = SpatialDatabaseImplementation::TiledDatabase::Head;
const float kInfinity = std::numeric_limits<float>::infinity();

// The head's reach square and the grid's count of the tile by its reach, after the tile's count
// or largest reach changed.
void NoteHeadChanged(TiledTile* tile) {
    TiledHead* head = tile->head;
    // Kept as min x, -max x, min y, -max y (see the head).
    float* square = head->reach_square;
    int32_t bucket = -1;
    if (head->count == 0) {
        square[0] = square[1] = square[2] = square[3] = kInfinity;
    } else if (!tile->inner || !(head->max_reach >= 0.0f)) {
        square[0] = square[1] = square[2] = square[3] = -kInfinity;
        if (tile->inner) bucket = SpatialDatabaseImplementation::TiledDatabase::kReachBuckets - 1;
    } else {
        const float margin = head->max_reach + 1.0f;
        square[0] = tile->square[0] - margin;
        square[1] = -(tile->square[1] + margin);
        square[2] = tile->square[2] - margin;
        square[3] = -(tile->square[3] + margin);
        // The reach rounded up to a whole unit (it is not negative, so the conversion rounds it
        // down); a reach past the buckets counts in the last.
        const int32_t last = SpatialDatabaseImplementation::TiledDatabase::kReachBuckets - 1;
        const float reach = head->max_reach;
        if (reach <= static_cast<float>(last - 1)) {
            const int32_t whole = static_cast<int32_t>(reach);
            bucket = static_cast<float>(whole) < reach ? whole + 1 : whole;
        } else {
            bucket = last;
        }
    }
    if (bucket != tile->reach_bucket) tile->grid->CountReach(tile, bucket);
}

// The head's box square found again among the tile's entries, after one of their boxes or the
// entries themselves changed.
void RefindBoxSquare(TiledTile* tile) {
    float* square = tile->head->box_square;
    const int count = tile->boxes.Count();
    if (count == 0) {
        square[0] = square[1] = square[2] = square[3] = kInfinity;
        return;
    }
    float min_x, max_x, min_y, max_y;
    bool not_a_number;
#if defined(__SSE2__)
    // Each entry's min x y and max x y in the low lanes of two loads, as the box test reads them.
    __m128 low = _mm_set1_ps(kInfinity), high = _mm_set1_ps(-kInfinity), unordered = _mm_setzero_ps();
    for (int i = 0; i < count; i++) {
        const float* box = tile->boxes[i].box;
        const __m128 mins = _mm_loadu_ps(box);      // min x y z, max x
        const __m128 maxs = _mm_loadu_ps(box + 3);  // max x y z, the bytes after
        low = _mm_min_ps(low, mins);
        high = _mm_max_ps(high, maxs);
        unordered = _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(mins, mins), _mm_cmpunord_ps(maxs, maxs)));
    }
    float lows[4], highs[4];
    _mm_storeu_ps(lows, low);
    _mm_storeu_ps(highs, high);
    min_x = lows[0], min_y = lows[1], max_x = highs[0], max_y = highs[1];
    not_a_number = (_mm_movemask_ps(unordered) & 3) != 0;
#else
    min_x = min_y = kInfinity;
    max_x = max_y = -kInfinity;
    not_a_number = false;
    for (int i = 0; i < count; i++) {
        const float* box = tile->boxes[i].box;
        not_a_number |= std::isnan(box[0]) | std::isnan(box[1]) | std::isnan(box[3]) | std::isnan(box[4]);
        min_x = std::min(min_x, box[0]);
        max_x = std::max(max_x, box[3]);
        min_y = std::min(min_y, box[1]);
        max_y = std::max(max_y, box[4]);
    }
#endif
    if (not_a_number) {
        square[0] = square[1] = square[2] = square[3] = -kInfinity;
        return;
    }
    square[0] = min_x;
    square[1] = -max_x;
    square[2] = min_y;
    square[3] = -max_y;
}

// Tiles of up to this many entries find their box square again when an entry leaves or changes
// in place; a larger one (a stage's scenery crowded in one tile, filled and emptied an object at
// a time as a stage loads and is freed) only widens it, as finding it again for each of its
// entries would cost their count squared. A wider square only lets the tile be visited more
// often: every query still tests each entry's own box.
const int kBoxSquareRefindLimit = 32;

// The square widened to take in the box (its parts in the entry's order); a part that is not a
// number turns the tile's skipping off, as finding the square again would.
void WidenBoxSquare(TiledTile* tile, const float* box) {
    float* square = tile->head->box_square;
    if (std::isnan(box[0]) || std::isnan(box[1]) || std::isnan(box[3]) || std::isnan(box[4])) {
        square[0] = square[1] = square[2] = square[3] = -kInfinity;
        return;
    }
    square[0] = std::min(square[0], box[0]);
    square[1] = std::min(square[1], -box[3]);
    square[2] = std::min(square[2], box[1]);
    square[3] = std::min(square[3], -box[4]);
}

// The square after an entry left or changed in place: found again for a small tile or an empty
// one, kept (no narrower than the entries' boxes) for a large one; a changed entry's box is
// taken in.
void KeepBoxSquare(TiledTile* tile, const float* changed_box) {
    if (tile->boxes.Count() <= kBoxSquareRefindLimit) {
        RefindBoxSquare(tile);
    } else if (changed_box) {
        WidenBoxSquare(tile, changed_box);
    }
}

void SyncHead(TiledTile* tile) {
    tile->head->boxes = tile->boxes.Items();
    tile->head->spheres = tile->spheres.Items();
    tile->head->count = tile->objects.Count();
    NoteHeadChanged(tile);
}

// The grid's count of its objects of the type, and its layers with it.
void CountType(SpatialDatabaseImplementation::TiledDatabase* grid, int32_t type, int32_t change) {
    const int32_t slot = type >= 0 && type < 32 ? type : 32;
    grid->type_counts[slot] += change;
    const int32_t count = grid->type_counts[slot];
    if (count != 0 && count != change) return;
    uint32_t mask = 0;
    for (int32_t t = 0; t < 32; t++) {
        if (grid->type_counts[t] > 0) mask |= 1u << t;
    }
    grid->layer_mask = grid->type_counts[32] > 0 ? ~0u : mask;
}

// The tile's largest reach, found again among its entries; a reach not a number stops the
// queries from skipping the tile.
void RefindMaxReach(TiledTile* tile) {
    float largest = tile->spheres[0].reach;
    for (int i = 1; i < tile->spheres.Count() && !std::isnan(largest); i++) {
        const float reach = tile->spheres[i].reach;
        largest = std::isnan(reach) ? reach : std::max(largest, reach);
    }
    tile->head->max_reach = largest;
    NoteHeadChanged(tile);
}

// The tile's largest reach after entries i's reach changed from before: widened at once, found
// again when the largest shrank.
void FollowReach(TiledTile* tile, int i, float before) {
    const float reach = tile->spheres[i].reach;
    if (reach >= tile->head->max_reach || std::isnan(reach)) {
        // The largest staying as large (the object that has it moving) leaves the head as it is.
        const bool same = reach == tile->head->max_reach;
        tile->head->max_reach = reach;
        if (!same) NoteHeadChanged(tile);
    } else if (!(before < tile->head->max_reach)) {
        RefindMaxReach(tile);
    }
}

void AddToTile(TiledTile* tile, StageObject* object, float reach) {
    TiledBoxEntry box;
    box.object = object;
    TiledSphereEntry sphere;
    sphere.type = object->type;
    sphere.reach = reach;
    object->spatial_slot = tile->objects.Count();
    tile->objects.Add(object);
    tile->boxes.Add(box);
    tile->spheres.Add(sphere);
    CopyIntoEntry(tile, tile->objects.Count() - 1, object);
    CountType(tile->grid, sphere.type, 1);
    WidenBoxSquare(tile, tile->boxes[tile->boxes.Count() - 1].box);
    SyncHead(tile);
}

// The object's place in the tile's list: the slot it keeps, checked, or (a slot that does not
// hold it) found by a walk from the end; -1 when the tile does not hold it.
int SlotInTile(const TiledTile* tile, const StageObject* object) {
    const Array<StageObject*>& list = tile->objects;
    const int slot = object->spatial_slot;
    if (slot >= 0 && slot < list.Count() && list[slot] == object) return slot;
    int index = list.Count() - 1;
    while (index >= 0 && list[index] != object) index--;
    return index;
}

// RemoveSwapping on the tile's list, its entries kept beside it (the entry moved into the gap
// is told its new slot).
void RemoveFromTile(TiledTile* tile, StageObject* object) {
    const int i = SlotInTile(tile, object);
    if (i < 0) return;
    Array<StageObject*>& list = tile->objects;
    const int last = list.Count() - 1;
    list[i] = list[last];
    list[i]->spatial_slot = i;
    list.RemoveAt(last);
    object->spatial_slot = -1;
    tile->boxes[i] = tile->boxes[last];
    tile->boxes.RemoveAt(last);
    CountType(tile->grid, tile->spheres[i].type, -1);
    const float reach = tile->spheres[i].reach;
    tile->spheres[i] = tile->spheres[last];
    tile->spheres.RemoveAt(last);
    KeepBoxSquare(tile, nullptr);
    SyncHead(tile);
    // The tile's largest reach may have left with it (an empty tile takes the next object's
    // afresh).
    if (last > 0 && !(reach < tile->head->max_reach)) RefindMaxReach(tile);
}

void WidenZRange(SpatialDatabaseImplementation::TiledDatabase::Tile* tile, const StageObject* object, float reach) {
    const float* box = BoxOf(object);
    if (tile->objects.Count() == 1) {
        tile->min_z = box[2];
        tile->max_z = box[5];
        tile->head->max_reach = reach;
    } else {
        tile->min_z = std::min(tile->min_z, box[2]);
        tile->max_z = std::max(tile->max_z, box[5]);
        tile->head->max_reach = std::max(tile->head->max_reach, reach);
    }
    NoteHeadChanged(tile);
}

void DeletePage(SpatialDatabaseImplementation::TreeDatabase::Page* page) {
    for (auto* child : page->children) DeletePage(child);
    delete page;
}

// A query's first and last column (or row) of a grid storing stored of them: a grid wider than
// it stores wraps, so a longer range is cut to stored cells, each tile visited once. True when
// it was cut.
bool LimitToStored(int first, int* last, int stored) {
    if (*last - first + 1 <= stored) return false;
    *last = first + stored - 1;
    return true;
}

}  // namespace

// The cell rounded down and offset is compared with the border cells by comparing the quotient
// with them less the offset (a whole number bounds a quotient as it bounds its floor), and a
// quotient between them is not negative, so the conversion rounds it down.
int SpatialGridCell(float coordinate, float size, int offset, int count) {
    const float quotient = coordinate / size;
    if (!(quotient >= static_cast<float>(1 - offset))) return 0;
    if (quotient >= static_cast<float>(count - 1 - offset)) return count - 1;
    return static_cast<int>(quotient) + offset;
}

bool SpatialBoxesOverlap(const float* a, const float* b) {
    for (int axis = 0; axis < 3; axis++) {
        if (a[axis + 3] <= b[axis] || a[axis] >= b[axis + 3]) return false;
    }
    return true;
}

Stage* SpatialStage(Stage* own) {
    Stage* active = Stage::GetActive();
    return active ? active : own;
}

int SpatialObjectTotal(const Stage* stage) {
    if (!stage) return 0;
    int total = 0;
    for (int type = 1; type <= kStageObjectTypeCount; type++) total += stage->type_lists[type].Count();
    return total;
}

void SpatialBruteForce(Stage* stage, SpatialQuery* query, const float* box, const vec3_t& centre, float radius,
                       bool sphere) {
    query->count = 0;
    if (!stage || query->capacity <= 0) return;
    for (int type = 0; type < 8; type++) {
        if ((query->layers & (1u << type)) == 0) continue;
        for (StageObject* object : stage->type_lists[type]) {
            if (!object->spatial_link) continue;
            // The cheap geometric test first: the filters only read the object, so asking them
            // only about objects in reach keeps the result and its order.
            if (!Reached(object->bounds, box, centre, radius, sphere)) continue;
            if (query->filter && !query->filter->Accept(object)) continue;
            query->items[query->count++] = object;
            if (query->count >= query->capacity) return;
        }
    }
}

void SpatialFrustumBruteForce(Stage* stage, SpatialQuery* query, const Frustum& frustum, int type) {
    if (!stage || !query->lists) return;
    for (StageObject* object : stage->type_lists[type]) {
        if (!object->spatial_link || !object->HasFlag(SO_FLAG_ACTIVE)) continue;
        if (query->filter && !query->filter->Accept(object)) continue;
        const int classified = frustum.ClassifyBox(BoxOf(object));
        if (classified == 0) continue;
        if (classified == 2 && !frustum.IntersectsSphere(CentreOf(object), RadiusOf(object))) continue;
        query->lists[type].Add(object);
    }
}

// ---- Tiled grids. ----

SpatialDatabaseImplementation::TiledDatabase::TiledDatabase(int32_t size, int32_t width, int32_t height)
    : tile_size(std::max(size, 1)) {
    columns = std::max(width / tile_size, 1);
    rows = std::max(height / tile_size, 1);
    stored_columns = std::min(columns, 200);
    stored_rows = std::min(rows, 200);
    whole = stored_columns == columns && stored_rows == rows;
    tiles = new Tile[stored_columns * stored_rows];
    heads = new Head[stored_columns * stored_rows];
    const float edge = static_cast<float>(tile_size);
    for (int i = 0; i < stored_columns * stored_rows; i++) {
        tiles[i].head = &heads[i];
        tiles[i].grid = this;
        const int column = i % stored_columns, row = i / stored_columns;
        tiles[i].square[0] = static_cast<float>(column) * edge;
        tiles[i].square[1] = static_cast<float>(column + 1) * edge;
        tiles[i].square[2] = static_cast<float>(row) * edge;
        tiles[i].square[3] = static_cast<float>(row + 1) * edge;
        tiles[i].inner = whole && column > 0 && column < columns - 1 && row > 0 && row < rows - 1;
        tiles[i].kind = 0;
        tiles[i].objects.SetCapacity(4);
        tiles[i].boxes.SetCapacity(4);
        tiles[i].spheres.SetCapacity(4);
        RefindBoxSquare(&tiles[i]);
        SyncHead(&tiles[i]);
    }
}

void SpatialDatabaseImplementation::TiledDatabase::CountReach(Tile* tile, int32_t bucket) {
    if (tile->reach_bucket >= 0) reach_tiles[tile->reach_bucket]--;
    tile->reach_bucket = bucket;
    if (bucket >= 0) reach_tiles[bucket]++;
    if (bucket > reach_top) reach_top = bucket;
    while (reach_top >= 0 && reach_tiles[reach_top] == 0) reach_top--;
}

void SpatialDatabaseImplementation::LinkImplementation::OnObjectChanged(StageObject* object) {
    if (database) database->Update(object);
}

SpatialDatabaseImplementation::TiledDatabase::~TiledDatabase() {
    delete[] tiles;
    delete[] heads;
}

SpatialDatabaseImplementation::TiledDatabase::Tile* SpatialDatabaseImplementation::TiledDatabase::TileFor(
    const StageObject* object) const {
    return TileAt(FilingOf(object).point);
}

SpatialDatabaseImplementation::TiledDatabase::Tile* SpatialDatabaseImplementation::TiledDatabase::TileAt(
    const float* point) const {
    const int column = SpatialGridCell(point[0], static_cast<float>(tile_size), 0, columns);
    const int row = SpatialGridCell(point[1], static_cast<float>(tile_size), 0, rows);
    return GetTile(column, row);
}

// ---- Tree. ----

SpatialDatabaseImplementation::TreeDatabase::TreeDatabase(int32_t width, int32_t height) {
    for (Page*& root : roots) {
        root = new Page();
        root->kind = 1;
        const float box[6] = {0, 0, -1, static_cast<float>(width), static_cast<float>(height), 1};
        std::copy(box, box + 6, root->box);
    }
}

SpatialDatabaseImplementation::TreeDatabase::~TreeDatabase() {
    for (Page* root : roots) DeletePage(root);
}

SpatialDatabaseImplementation::TreeDatabase::Page* SpatialDatabaseImplementation::TreeDatabase::Descend(
    StageObject* object, bool insert) {
    float object_box[6];
    ExtentOf(object, object_box);
    Page* page = roots[object->type & 7];
    while (page->children.Count() > 0) {
        Page* taken = nullptr;
        for (Page* child : page->children) {
            if (child && Contains(child->box, object_box) && (!taken || child->count < taken->count)) taken = child;
        }
        float growth = FLT_MAX;
        if (!taken) {
            for (Page* child : page->children) {
                if (!child) continue;
                const float g = Growth(child->box, object_box);
                if (g < growth) {
                    growth = g;
                    taken = child;
                }
            }
        }
        if (insert && page->children.Count() < kMaxChildren && (Volume(object_box) < growth || !taken)) {
            Page* fresh = new Page();
            fresh->kind = 1;
            fresh->database = page->database;
            fresh->depth = page->depth + 1;
            fresh->parent = page;
            page->children.Add(fresh);
            taken = fresh;
        }
        if (!taken) break;
        if (insert) page->count++;
        page = taken;
    }
    return page;
}

void SpatialDatabaseImplementation::TreeDatabase::AddToPage(Page* page, StageObject* object) {
    page->objects.Add(object);
    page->count++;
    object->spatial_link = page;
    float object_box[6];
    ExtentOf(object, object_box);
    if (page->objects.Count() == 1) {
        std::copy(object_box, object_box + 6, page->box);
    } else if (!Contains(page->box, object_box)) {
        Enlarge(page->box, object_box);
    }
    for (Page* up = page->parent; up; up = up->parent) Enlarge(up->box, object_box);
}

void SpatialDatabaseImplementation::TreeDatabase::Insert(StageObject* object) {
    Page* page = Descend(object, true);
    AddToPage(page, object);
    object_count++;
    if (page->objects.Count() > kLeafCapacity && page->depth <= kMaxSplitDepth) Split(page);
}

void SpatialDatabaseImplementation::TreeDatabase::Split(Page* page) {
    Page* halves[2];
    for (Page*& half : halves) {
        half = new Page();
        half->kind = 1;
        half->database = page->database;
        half->depth = page->depth + 1;
        half->parent = page;
    }
    Array<StageObject*>& list = page->objects;
    int seed_a = 0, seed_b = 1;
    float farthest = -1.0f;
    for (int i = 0; i < list.Count(); i++) {
        const float* pi = list[i]->transform.stage_position;
        for (int j = i + 1; j < list.Count(); j++) {
            const float* pj = list[j]->transform.stage_position;
            const float d = SquaredDistance(vec3_t{pi[0], pi[1], pi[2]}, vec3_t{pj[0], pj[1], pj[2]});
            if (d > farthest) {
                farthest = d;
                seed_a = i;
                seed_b = j;
            }
        }
    }
    StageObject* first = list[seed_a];
    StageObject* second = list[seed_b];
    // The page's own count already holds these objects; the halves count their own.
    page->children.Add(halves[0]);
    page->children.Add(halves[1]);
    AddToPage(halves[0], first);
    AddToPage(halves[1], second);
    list[seed_b] = list[list.Count() - 1];
    list.RemoveAt(list.Count() - 1);
    list[seed_a] = list[list.Count() - 1];
    list.RemoveAt(list.Count() - 1);
    for (StageObject* object : list) {
        float extent[6];
        ExtentOf(object, extent);
        const float growth_a = Growth(halves[0]->box, extent);
        const float growth_b = Growth(halves[1]->box, extent);
        AddToPage(growth_a < growth_b ? halves[0] : halves[1], object);
    }
    list.Clear();
}

void SpatialDatabaseImplementation::TreeDatabase::Update(StageObject* object) {
    Page* current = static_cast<Page*>(object->spatial_link);
    Page* target = Descend(object, false);
    if (target == current) {
        float object_box[6];
        ExtentOf(object, object_box);
        if (!(current->objects.Count() >= 2 && Contains(current->box, object_box))) {
            if (current->objects.Count() == 1) {
                std::copy(object_box, object_box + 6, current->box);
            } else {
                Enlarge(current->box, object_box);
            }
        }
        for (Page* up = current->parent; up; up = up->parent) Enlarge(up->box, object_box);
        return;
    }
    Remove(object);
    Insert(object);
}

void SpatialDatabaseImplementation::TreeDatabase::Remove(StageObject* object) {
    Page* page = static_cast<Page*>(object->spatial_link);
    RemoveSwapping(page->objects, object);
    object->spatial_link = nullptr;
    while (page) {
        Page* parent = page->parent;
        page->count--;
        if (page->count <= 0 && parent && parent->depth != 0) {
            for (int i = 0; i < parent->children.Count(); i++) {
                if (parent->children[i] == page) {
                    parent->children[i] = parent->children[parent->children.Count() - 1];
                    parent->children.RemoveAt(parent->children.Count() - 1);
                    break;
                }
            }
            DeletePage(page);
        }
        page = parent;
    }
    object_count--;
}

// ---- The database. ----

SpatialDatabaseImplementation::~SpatialDatabaseImplementation() { Free(); }

void SpatialDatabaseImplementation::Initialize(Stage* new_stage) {
    Free();
    stage = new_stage;
    const int32_t width = stage ? stage->width_units : 0;
    const int32_t height = stage ? stage->height_units : 0;
    fine_grid = new TiledDatabase(120, width, height);
    coarse_grid = new TiledDatabase(std::max(width, height), width, height);
    tree = new TreeDatabase(width, height);
    for (TiledDatabase* grid : {fine_grid, coarse_grid}) {
        for (int i = 0; i < grid->stored_columns * grid->stored_rows; i++) grid->tiles[i].database = this;
    }
    for (TreeDatabase::Page* root : tree->roots) root->database = this;
    tiled_count = 0;
}

void SpatialDatabaseImplementation::Free() {
    delete fine_grid;
    delete coarse_grid;
    delete tree;
    fine_grid = coarse_grid = nullptr;
    tree = nullptr;
    tiled_count = 0;
}

void SpatialDatabaseImplementation::Add(StageObject* object) {
    if (!object || !tree) return;
    if (object->type == SO_TYPE_LIGHT) {
        object->spatial_link = &sentinel;
    } else if (UsesTree(object)) {
        tree->Insert(object);
    } else {
        const Filing filing = FilingOf(object);
        TiledDatabase::Tile* tile = GridFor(filing.reach)->TileAt(filing.point);
        AddToTile(tile, object, filing.reach);
        object->spatial_link = tile;
        tiled_count++;
        WidenZRange(tile, object, filing.reach);
    }
    NoteStageObjectSpatialLink(object);
}

void SpatialDatabaseImplementation::Update(StageObject* object) {
    if (!object || !tree) return;
    if (object->type == SO_TYPE_LIGHT) {
        object->spatial_link = &sentinel;
        return;
    }
    if (!object->spatial_link || object->spatial_link == &sentinel) return;
    auto* link = static_cast<LinkImplementation*>(object->spatial_link);
    if (link->kind == 1) {
        tree->Update(object);
        return;
    }
    auto* current = static_cast<TiledDatabase::Tile*>(link);
    // Filed with the bounds and list order it has (the note of a bounds writer and the mover's
    // own update both come): it stays as it is.
    const int index = SlotInTile(current, object);
    if (index >= 0 && EntryCurrent(current, index, object)) return;
    const Filing filing = FilingOf(object);
    TiledDatabase::Tile* target = GridFor(filing.reach)->TileAt(filing.point);
    if (target == current) {
        // Its bounds may have changed where it is: the tile's reach and copy keep up.
        if (index >= 0) {
            CopyIntoEntry(current, index, object);
            KeepBoxSquare(current, current->boxes[index].box);
            const float before = current->spheres[index].reach;
            current->spheres[index].reach = filing.reach;
            FollowReach(current, index, before);
        } else {
            current->head->max_reach = std::max(current->head->max_reach, filing.reach);
            NoteHeadChanged(current);
        }
        return;
    }
    RemoveFromTile(current, object);
    AddToTile(target, object, filing.reach);
    object->spatial_link = target;
    WidenZRange(target, object, filing.reach);
}

void SpatialDatabaseImplementation::Remove(StageObject* object) {
    if (!object) return;
    if (object->type == SO_TYPE_LIGHT || object->spatial_link == &sentinel || !object->spatial_link || !tree) {
        object->spatial_link = nullptr;
        NoteStageObjectSpatialLink(object);
        return;
    }
    auto* link = static_cast<LinkImplementation*>(object->spatial_link);
    if (link->kind == 1) {
        tree->Remove(object);
        NoteStageObjectSpatialLink(object);
        return;
    }
    auto* tile = static_cast<TiledDatabase::Tile*>(link);
    RemoveFromTile(tile, object);
    object->spatial_link = nullptr;
    NoteStageObjectSpatialLink(object);
    tiled_count--;
    // The tile's z-range is left as wide as it was (the next object into an empty tile sets it
    // afresh): it only prunes the frustum's tiles, whose objects are each tested by their own
    // boxes, and shrinking it would read every object left in the tile.
}

namespace {

using TileRange = SpatialDatabaseImplementation::TileRange;
using TiledGrid = SpatialDatabaseImplementation::TiledDatabase;

// The range cut to the tiles whose objects the grid's reach bound lets reach the box: each tile
// left out is empty or an inner tile whose own reach test skips it (and so its box square, as
// its boxes lie within its reach). Only a range inside the grid's border is cut (border tiles
// are never skipped by their reach), and none while a tile's reach is unbounded.
void NarrowToReach(const TiledGrid* grid, const float* box, TileRange* range) {
    const int32_t bound = grid->ReachBound();
    if (bound >= TiledGrid::kReachBuckets - 1) return;
    if (range->c0 <= 0 || range->c1 >= grid->columns - 1 || range->r0 <= 0 || range->r1 >= grid->rows - 1) return;
    // A tile's test widens its square by its reach and a unit; a unit more covers the rounding
    // of the cells' edges here.
    const float margin = static_cast<float>(bound) + 2.0f;
    const float size = static_cast<float>(grid->tile_size);
    // The cell of a coordinate, clamped into lo..hi before the conversion (lo is at least 1, so
    // a cell inside is positive and the conversion rounds it down); a coordinate not a number
    // cuts nothing.
    auto first = [&](float edge, int lo, int hi) {
        const float cell = (edge - margin) / size;
        if (!(cell > static_cast<float>(lo))) return lo;
        return cell < static_cast<float>(hi) ? static_cast<int>(cell) : hi;
    };
    auto last = [&](float edge, int lo, int hi) {
        const float cell = (edge + margin) / size;
        if (!(cell < static_cast<float>(hi))) return hi;
        return cell > static_cast<float>(lo) ? static_cast<int>(cell) : lo;
    };
    const TileRange wide = *range;
    range->c0 = first(box[0], wide.c0, wide.c1);
    range->c1 = last(box[3], wide.c0, wide.c1);
    range->r0 = first(box[1], wide.r0, wide.r1);
    range->r1 = last(box[4], wide.r0, wide.r1);
}

// What a structured query asks: its box, the sphere of a sphere query, its layers and filter.
struct QueryShape {
    const float* box;
    vec3_t centre;
    float radius;
    bool sphere;
    uint32_t layers;
    SpatialQueryFilter* filter;
};

// The objects a structured query found, with their keys, in a row the thread's queries reuse.
// Room is made before each list or tile is visited, so that taking an object is a plain store.
class Gathering {
public:
    Gathering() : row(Row()), found(row.data()), room(row.size()) {}
    void MakeRoom(size_t more) {
        if (room < count + more) Grow(more);
    }
    void Take(StageObject* object, int32_t type, uint64_t list_order) {
        found[count] = FoundObject{type, static_cast<uint32_t>(count), list_order, object};
        count++;
    }

private:
    static std::vector<FoundObject>& Row() {
        thread_local std::vector<FoundObject> gathered;
        return gathered;
    }
    // Out of the queries' way: the row soon holds what they find.
    [[gnu::noinline]] void Grow(size_t more) {
        row.resize(std::max(count + more, 2 * row.size()));
        found = row.data();
        room = row.size();
    }

    std::vector<FoundObject>& row;

public:
    FoundObject* found;
    size_t count = 0;

private:
    size_t room;
};

// The objects of a list (a tree page's, the lights) the query takes, each tested by its own
// bounds: most objects round a small box miss it, and their bounds lie apart from their type in
// the object, so the type is read only for those reached. Out of the grids' way, as most
// queries find few of them or none.
[[gnu::noinline]] void GatherListed(const Array<StageObject*>& objects, const QueryShape& shape, Gathering* gathering) {
    gathering->MakeRoom(static_cast<size_t>(objects.Count()));
    for (StageObject* object : objects) {
        if (!Reached(object->bounds, shape.box, shape.centre, shape.radius, shape.sphere)) continue;
        if ((shape.layers & (1u << object->type)) == 0) continue;
        if (shape.filter && !shape.filter->Accept(object)) continue;
        gathering->Take(object, object->type, object->list_order);
    }
}

// The objects of a type's tree the query takes, from its root.
[[gnu::noinline]] void GatherPages(const SpatialDatabaseImplementation::TreeDatabase::Page* root,
                                   const QueryShape& shape, Gathering* gathering) {
    using Page = SpatialDatabaseImplementation::TreeDatabase::Page;
    const Page* stack[kTreeStackSize];
    int depth = 0;
    // Pages are filed by the extent of their objects' boxes and spheres, so a page whose box
    // does not even touch the query box holds nothing either test reaches.
    auto push_children = [&](const Page* page) {
        for (const Page* child : page->children) {
            if (child->count > 0 && BoxesTouch(child->box, shape.box) && depth < kTreeStackSize) {
                stack[depth++] = child;
            }
        }
    };
    if (root->children.Count() > 0) {
        push_children(root);
    } else if (root->count > 0) {
        stack[depth++] = root;
    }
    while (depth > 0) {
        const Page* page = stack[--depth];
        GatherListed(page->objects, shape, gathering);
        push_children(page);
    }
}

// The found objects of a query that found many, in order.
[[gnu::noinline]] void SortFound(FoundObject* found, size_t count) { std::sort(found, found + count, FoundBefore); }

TileRange RangeOf(const SpatialDatabaseImplementation::TiledDatabase* grid, const float* box) {
    // A grid of one tile (the coarse one) covers every box with it.
    if (grid->columns == 1 && grid->rows == 1) return TileRange{0, 0, 0, 0};
    const float size = static_cast<float>(grid->tile_size);
    TileRange range;
    range.c0 = SpatialGridCell(box[0], size, -1, grid->columns);
    range.c1 = SpatialGridCell(box[3], size, 1, grid->columns);
    range.r0 = SpatialGridCell(box[1], size, -1, grid->rows);
    range.r1 = SpatialGridCell(box[4], size, 1, grid->rows);
    LimitToStored(range.c0, &range.c1, grid->stored_columns);
    LimitToStored(range.r0, &range.r1, grid->stored_rows);
    return range;
}

}  // namespace

bool SpatialDatabaseImplementation::WalksTypeLists(Stage* source, uint32_t layers, const float* box) const {
    TileRange fine_range;
    return WalksTypeLists(source, layers, box, &fine_range);
}

bool SpatialDatabaseImplementation::WalksTypeLists(Stage* source, uint32_t layers, const float* box,
                                                   TileRange* fine_range) const {
    if (layers == kSpatialLayerLight || !tree || !source) return true;
    // Both paths give the same answer; the one with less to visit is taken. The grids' cost is
    // the tiles in range; the lists' cost is the objects of the layers asked for.
    int listed = 0;
    for (uint32_t types = layers & 0xffu; types != 0; types &= types - 1) {
        listed += source->type_lists[__builtin_ctz(types)].Count();
    }
    *fine_range = RangeOf(fine_grid, box);
    return listed <= fine_range->Count();
}

void SpatialDatabaseImplementation::QueryStructured(SpatialQuery* query, const float* box, const vec3_t& centre,
                                                    float radius, bool sphere, const TileRange& fine_range) {
    query->count = 0;
    if (!tree || query->capacity <= 0) return;
    // Every object reached is gathered with its key (read once), then put in the brute-force
    // passes' order and cut to the capacity, so that both paths answer alike. What the loops
    // read of the query is held apart from it, so that the filter's calls do not make them read
    // it again.
    const QueryShape shape{box, centre, radius, sphere, query->layers, query->filter};
    const uint32_t layers = shape.layers;
    SpatialQueryFilter* const filter = shape.filter;
    Gathering gathering;
    // A tile's entries hold the bounds, type and key of its objects in rows: the row of the
    // test's bounds is read for every object, the other only for the objects reached, and only
    // those reached and of the layers asked for are read, by the filter. The loop is made once
    // per test, so the kind of test is not asked again for every object.
    const BoxTest box_test(box);
    auto visit_entries_with = [&](const TiledDatabase::Head* head, auto by_sphere) {
        const int32_t count = head->count;
        const TiledDatabase::BoxEntry* boxes = head->boxes;
        const TiledDatabase::SphereEntry* spheres = head->spheres;
        gathering.MakeRoom(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; i++) {
            if (by_sphere.value ? !SphereReached(spheres[i].sphere, centre, radius)
                                : !box_test.Reached(boxes[i].box)) {
                continue;
            }
            const TiledDatabase::SphereEntry& entry = spheres[i];
            if ((layers & (1u << entry.type)) == 0) continue;
            StageObject* object = boxes[i].object;
            if (filter && !filter->Accept(object)) continue;
            gathering.Take(object, entry.type, entry.list_order);
        }
    };
    auto visit_entries = [&](const TiledDatabase::Head* head) {
        if (sphere) visit_entries_with(head, std::true_type());
        else visit_entries_with(head, std::false_type());
    };
    const ReachSquareTest square_test(box);
    // A box test passes over a tile its entries' boxes miss; a sphere test over one its objects
    // cannot reach.
    const bool by_boxes = !sphere;
    for (TiledDatabase* grid : {fine_grid, coarse_grid}) {
        // A grid holding no object of the layers asked for has nothing to give.
        if ((layers & grid->layer_mask) == 0) continue;
        TileRange range = grid == fine_grid ? fine_range : RangeOf(grid, box);
        if (grid->whole) NarrowToReach(grid, box, &range);
        for (int r = range.r0; r <= range.r1; r++) {
            // A grid storing all its tiles is indexed directly (the range lies inside it); a
            // wrapped one through its wrapping.
            const TiledDatabase::Head* row = grid->whole ? &grid->heads[r * grid->stored_columns] : nullptr;
            for (int c = range.c0; c <= range.c1; c++) {
                const TiledDatabase::Head* head = row ? &row[c] : grid->GetHead(c, r);
                // An inner tile of an unwrapped grid holds only objects whose filing points lie
                // in it (the border tiles also take those clamped in from outside, and a wrapped
                // grid's tiles are shared, so those are always visited), and each reaches at
                // most the tile's reach from its point: a tile whose reach square misses the box
                // (or that is empty) holds nothing the query finds; nor, for a box test, does one
                // whose entries' boxes all miss it.
                if (square_test.Misses(by_boxes ? head->box_square : head->reach_square)) continue;
                visit_entries(head);
            }
        }
    }
    // The types asked for, in order.
    for (uint32_t types = layers & 0xffu; types != 0; types &= types - 1) {
        const TreeDatabase::Page* root = tree->roots[__builtin_ctz(types)];
        if (root->children.Count() > 0 || root->count > 0) GatherPages(root, shape, &gathering);
    }
    Stage* source = SpatialStage(stage);
    if ((layers & kSpatialLayerLight) && source) GatherListed(source->type_lists[SO_TYPE_LIGHT], shape, &gathering);
    // The keys are unique (the place found breaks ties), so either sort gives the stable order.
    FoundObject* found = gathering.found;
    const size_t found_count = gathering.count;
    if (query->any_order && found_count <= static_cast<size_t>(query->capacity)) {
        // Left in the order found.
    } else if (found_count <= 32) {
        // Mostly a handful: sorted in place, without the introsort's set-up. The sort moves an
        // object only past those after it in order, so those of equal type and list place keep
        // the order they were found in without their places being compared.
        for (size_t i = 1; i < found_count; i++) {
            const FoundObject key = found[i];
            size_t j = i;
            for (; j > 0 && ListedBefore(key, found[j - 1]); j--) found[j] = found[j - 1];
            found[j] = key;
        }
    } else {
        SortFound(found, found_count);
    }
    const int count = std::min(static_cast<int>(found_count), static_cast<int>(query->capacity));
    for (int i = 0; i < count; i++) query->items[i] = found[static_cast<size_t>(i)].object;
    query->count = count;
}

void SpatialDatabaseImplementation::QuerySphere(SpatialQuery* query, const vec3_t& centre, const float& radius) {
    const float box[6] = {centre.x - radius, centre.y - radius, centre.z - radius,
                          centre.x + radius, centre.y + radius, centre.z + radius};
    Stage* source = SpatialStage(stage);
    TileRange fine_range;
    if (WalksTypeLists(source, query->layers, box, &fine_range)) {
        SpatialBruteForce(source, query, box, centre, radius, true);
    } else {
        QueryStructured(query, box, centre, radius, true, fine_range);
    }
}

void SpatialDatabaseImplementation::QueryBox(SpatialQuery* query, const vec3_t& centre, const vec3_t& size) {
    const float box[6] = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2,
                          centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
    Stage* source = SpatialStage(stage);
    TileRange fine_range;
    if (WalksTypeLists(source, query->layers, box, &fine_range)) {
        SpatialBruteForce(source, query, box, centre, 0.0f, false);
    } else {
        QueryStructured(query, box, centre, 0.0f, false, fine_range);
    }
}

void SpatialDatabaseImplementation::QuerySweptSegment(SpatialQuery* query, const vec3_t& from, const vec3_t& to,
                                                      const float& radius) {
    const vec3_t middle{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2};
    const float half[3] = {std::fabs(to.x - from.x) / 2 + radius, std::fabs(to.y - from.y) / 2 + radius,
                           std::fabs(to.z - from.z) / 2 + radius};
    const float box[6] = {middle.x - half[0], middle.y - half[1], middle.z - half[2],
                          middle.x + half[0], middle.y + half[1], middle.z + half[2]};
    Stage* source = SpatialStage(stage);
    TileRange fine_range;
    if (WalksTypeLists(source, query->layers, box, &fine_range)) {
        SpatialBruteForce(source, query, box, middle, 0.0f, false);
    } else {
        QueryStructured(query, box, middle, 0.0f, false, fine_range);
    }
}

void SpatialDatabaseImplementation::QueryFrustum(SpatialQuery* query, const Frustum& frustum) {
    Stage* source = SpatialStage(stage);
    if (!query->lists) return;
    if (query->layers == kSpatialLayerLight) {
        SpatialFrustumBruteForce(source, query, frustum, SO_TYPE_LIGHT);
        return;
    }
    if (SpatialObjectTotal(source) < 500 || !tree) {
        for (int type = 0; type < 8; type++) {
            if (query->layers & (1u << type)) SpatialFrustumBruteForce(source, query, frustum, type);
        }
        return;
    }
    auto take = [&](StageObject* object) {
        if (!object->HasFlag(SO_FLAG_ACTIVE)) return;
        if ((query->layers & (1u << object->type)) == 0) return;
        if (query->filter && !query->filter->Accept(object)) return;
        if (frustum.IntersectsBox(BoxOf(object))) query->lists[object->type].Add(object);
    };
    for (TiledDatabase* grid : {fine_grid, coarse_grid}) {
        const float size = static_cast<float>(grid->tile_size);
        const int c0 = SpatialGridCell(frustum.bounds_min[0], size, 0, grid->columns);
        const int c1 = SpatialGridCell(frustum.bounds_max[0], size, 0, grid->columns);
        const int r0 = SpatialGridCell(frustum.bounds_min[1], size, 0, grid->rows);
        const int r1 = SpatialGridCell(frustum.bounds_max[1], size, 0, grid->rows);
        int last_column = c1, last_row = r1;
        // A cut range visits a tile once for all its columns (rows): its test box spans them all.
        const bool columns_cut = LimitToStored(c0, &last_column, grid->stored_columns);
        const bool rows_cut = LimitToStored(r0, &last_row, grid->stored_rows);
        for (int r = r0; r <= last_row; r++) {
            for (int c = c0; c <= last_column; c++) {
                TiledDatabase::Tile* tile = grid->GetTile(c, r);
                if (tile->objects.Count() == 0) continue;
                // Objects reach into the neighbouring tiles: the test box spans them.
                const int west = columns_cut ? c0 : c, east = columns_cut ? c1 : c;
                const int south = rows_cut ? r0 : r, north = rows_cut ? r1 : r;
                const float test[6] = {static_cast<float>((west - 1) * size), static_cast<float>((south - 1) * size),
                                       tile->min_z, static_cast<float>((east + 2) * size),
                                       static_cast<float>((north + 2) * size), tile->max_z};
                if (!frustum.IntersectsBox(test)) continue;
                for (StageObject* object : tile->objects) take(object);
            }
        }
    }
    TreeDatabase::Page* stack[kTreeStackSize];
    for (int type = 0; type < 8; type++) {
        if ((query->layers & (1u << type)) == 0) continue;
        int depth = 0;
        auto push_children = [&](TreeDatabase::Page* page) {
            for (TreeDatabase::Page* child : page->children) {
                if (child->count > 0 && frustum.IntersectsBox(child->box) && depth < kTreeStackSize) {
                    stack[depth++] = child;
                }
            }
        };
        TreeDatabase::Page* root = tree->roots[type];
        if (root->children.Count() > 0) {
            push_children(root);
        } else if (root->count > 0) {
            stack[depth++] = root;
        }
        while (depth > 0) {
            TreeDatabase::Page* page = stack[--depth];
            for (StageObject* object : page->objects) take(object);
            push_children(page);
        }
    }
    if (query->layers & kSpatialLayerLight) SpatialFrustumBruteForce(source, query, frustum, SO_TYPE_LIGHT);
}
