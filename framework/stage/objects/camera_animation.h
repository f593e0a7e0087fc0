// Camera path animation: a camera flying a camera path (a PATH key value whose nodes carry the
// camera's orientation, field of view, planes, speed, easing, pauses, scripts and command words).
// The path is sampled once when a flight is built; each frame reads a few samples.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"

class KeyValuePath;
class KeyValueStore;
class SOCamera;
class StageObject;

// One node of the path as the flight sees it.
struct CameraPathNode {
    vec3_t position{};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    float fov = 60.0f;                 // degrees
    bool ease_in = false;
    bool ease_out = false;
    float speed = 100.0f;  // "playback_speed" x "speed_mul"
    float near_z = 10.0f;
    float far_z = 10000.0f;
    float start = -1.0f;  // flight position at which the node is reached; -1 until known
    KeyValueStore* store = nullptr;  // the node's store in the flight's own path copy
};

struct CameraPathSample {
    float u = 0.0f;  // flight position, 0 to 1
    vec3_t position{};
    float rotation[4] = {0, 0, 0, 0};
    float fov = 60.0f;  // degrees
    int32_t node = 0;
    int32_t run_start = -1;       // first sample of the run of samples of the same node
    int32_t next_run_start = -1;  // first sample of the next node's run, or the last sample
    float speed = 0.0f;
    float near_z = 0.0f;
    float far_z = 0.0f;
};

// The interval from one sample to the next as Evaluate reads it, derived from the samples when
// they are built: the terms of the Catmull-Rom cubics through the four samples around it (the
// value at f is (a + b f + c f^2 + d f^3) / 2) and the slerp between its two rotations.
struct CameraSampleSpan {
    vec3_t position[4]{};  // a, b, c, d
    float fov[4] = {0, 0, 0, 0};
    float speed[4] = {0, 0, 0, 0};
    float near_z[4] = {0, 0, 0, 0};
    float far_z[4] = {0, 0, 0, 0};
    float rotation_from[4] = {1, 0, 0, 0};
    float rotation_to[4] = {1, 0, 0, 0};  // the next rotation, on the shorter arc from the first
    float angle = 0.0f;
    float angle_sine = 0.0f;  // at most 1e-6: the rotations are blended linearly
    // The easing of the run of samples the sample belongs to: from its first sample's position
    // over ease_span (0: no easing) toward the next run's first sample.
    double ease_start = 0.0;
    double ease_span = 0.0;
    bool ease_out = false;  // the run's node eases out
    bool ease_in = false;   // the next run's node eases in
};

// What a flight shows at its current position.
struct CameraAnimationState {
    vec3_t position{};
    float rotation[4] = {1, 0, 0, 0};
    float fov = 0.7853982f;  // radians
    float speed = 1.0f;
    float near_z = 100.0f;
    float far_z = 2000.0f;
};

// One flight. The editors know it as the camera's path animation player: their SetPath /
// StartPathAnimation is Start, SetTime / SetPathAnimationKey is SetPosition, StopPathAnimation
// is Stop.
class CameraAnimation {
public:
    CameraAnimation() = default;
    ~CameraAnimation();
    CameraAnimation(const CameraAnimation&) = delete;
    CameraAnimation& operator=(const CameraAnimation&) = delete;

    // Builds a flight over a copy of the path, at position 0, not running (the path editor
    // starts and scrubs it itself). relative: the object the node positions are relative to.
    void Start(const KeyValuePath* source, StageObject* relative);
    // Releases the path copy and the lists; not running.
    void Stop() { Clear(); }
    void Clear();
    // Clear, and the flight's position, speed, node, pause and relative object back to their
    // first values: the animation of a camera taken again from its pool.
    void Reset();
    void SetPosition(double u);
    // Nodes and samples from the held path. False, with a console warning and the flight
    // abandoned, when a node has no key-value store.
    bool Build();
    void Advance(float dt);
    CameraAnimationState Evaluate() const;

    bool IsHoldingPath() const { return path != nullptr; }
    // Index of the sample at a flight position (looping paths wrap).
    int GetSampleIndex(double x) const;

    bool running = false;
    double position = 0.0;
    float speed = 100.0f;
    StageObjectHandle camera{};
    StageObjectHandle relative_to{};
    int32_t current_node = -1;
    KeyValuePath* path = nullptr;  // owned copy
    Array<CameraPathNode> nodes;
    Array<CameraPathSample> samples;
    // One per sample (the interval from it to the next), made with the samples; copied with
    // them. Evaluate derives the one it needs itself when their counts differ.
    Array<CameraSampleSpan> spans;
    float length = 0.0f;
    float sample_spacing = 0.0f;
    bool looping = false;
    float pause_time = -1.0f;
    // Counts Clear calls, so a flight can notice that a node's script ended it.
    uint32_t clear_count = 0;
    // Set while node scripts and command words run: the flight does not advance meanwhile.
    bool in_callbacks = false;

private:
    void BuildSamples(bool closed, int32_t spline_type, float tension);
    // The interval from sample i to the next (samples past the ends clamped, or wrapped when
    // looping).
    CameraSampleSpan MakeSpan(int i) const;
    // Runs the node's scripts and, on reaching it, sends its command words.
    void RunNodeCallbacks(int node, bool after_pause);
    bool IsGameRunning() const;
};
