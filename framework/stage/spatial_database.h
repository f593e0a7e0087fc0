// The per-stage spatial index of stage objects as the stage and its objects query it: the query
// record, its extra accept test and the index's operations. The physics provides the index
// (framework/physics/spatial/spatial_database.h) and the stage holds it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class Stage;
class StageObject;
struct Frustum;

// Bit (1 << type id) of a layer mask selects a stage-object type.
const uint32_t kSpatialLayerLight = 1u << 1;
const uint32_t kSpatialLayerActor = 1u << 3;

// Extra accept test of a query.
class SpatialQueryFilter {
public:
    virtual ~SpatialQueryFilter() = default;
    virtual bool Accept(StageObject* object) = 0;
};

// One query, filled by the caller. Every query but QueryFrustum sets count to 0 first and
// never writes more than capacity items; QueryFrustum appends to lists (eight arrays by type
// id) and has no capacity.
struct SpatialQuery {
    uint32_t layers = 0;
    SpatialQueryFilter* filter = nullptr;
    StageObject** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    Array<StageObject*>* lists = nullptr;
    // The caller takes the objects in any order (it asks only whether one of them does
    // something): the ones found are not put in order when they all fit in items.
    bool any_order = false;
};

// What an object's spatial link points at.
class SpatialDatabaseLink {
public:
    virtual ~SpatialDatabaseLink() = default;
    // The object's bounds or list order were rewritten (it may not have moved through the
    // index): the index files it where they now put it and takes them into any copy it keeps.
    virtual void OnObjectChanged(StageObject* object) { (void)object; }
};

class SpatialDatabase {
public:
    virtual void Initialize(Stage* stage) = 0;
    virtual void Free() = 0;
    virtual bool IsValid() = 0;
    virtual void Add(StageObject* object) = 0;
    virtual void Update(StageObject* object) = 0;
    virtual void Remove(StageObject* object) = 0;
    virtual void QuerySphere(SpatialQuery* query, const vec3_t& centre, const float& radius) = 0;
    // The box is centre +/- size / 2.
    virtual void QueryBox(SpatialQuery* query, const vec3_t& centre, const vec3_t& size) = 0;
    virtual void QueryFrustum(SpatialQuery* query, const Frustum& frustum) = 0;
    virtual void QuerySweptSegment(SpatialQuery* query, const vec3_t& from, const vec3_t& to, const float& radius) = 0;
    virtual ~SpatialDatabase() = default;
};
