// The brute-force spatial database: every registered object in one list, each query a
// linear scan with exact tests. Chosen by the engine setting use_reference_spatial_database.
#pragma once

#include "framework/physics/spatial/spatial_database.h"

class SpatialDatabaseReferenceImplementation : public SpatialDatabase {
public:
    SpatialDatabaseReferenceImplementation() = default;
    ~SpatialDatabaseReferenceImplementation() override;

    // Keeps the list's storage from now on; listed objects stay.
    void Initialize(Stage* stage) override;
    void Free() override {}
    bool IsValid() override { return true; }
    void Add(StageObject* object) override;
    // Positions are read at query time.
    void Update(StageObject*) override {}
    // Clears the link even when the object is not listed.
    void Remove(StageObject* object) override;
    void QuerySphere(SpatialQuery* query, const vec3_t& centre, const float& radius) override;
    void QueryBox(SpatialQuery* query, const vec3_t& centre, const vec3_t& size) override;
    // Scans the active stage's type lists, registered or not, by bounding sphere.
    void QueryFrustum(SpatialQuery* query, const Frustum& frustum) override;
    void QuerySweptSegment(SpatialQuery* query, const vec3_t& from, const vec3_t& to, const float& radius) override;

    SpatialDatabaseLink sentinel;
    Array<StageObject*> objects;

private:
    void Scan(SpatialQuery* query, const float* box, const vec3_t& centre, float radius, bool sphere);
    Stage* stage_ = nullptr;
};
