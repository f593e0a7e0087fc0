// Copying a camera's flights: the path queue and the flight in progress, each path held through
// a copy of its own, so the copy and the original can be freed in any order.
#include "engine/data/key_value_path.h"
#include "framework/stage/objects/so_camera.h"

namespace {

KeyValuePath* ClonePath(const KeyValuePath* path) {
    return path ? static_cast<KeyValuePath*>(path->Clone()) : nullptr;
}

// Node stores point into the flight's own path copy: node i reads node i's store there.
void RelinkNodeStores(CameraAnimation* animation) {
    const int path_nodes = animation->path ? animation->path->path.nodes.Count() : 0;
    for (int i = 0; i < animation->nodes.Count(); i++) {
        animation->nodes[i].store = i < path_nodes ? animation->path->path.nodes[i].values : nullptr;
    }
}

// The flight of another camera with a path copy of its own.
void CopyFlight(CameraAnimation* to, const CameraAnimation& from) {
    const uint32_t clears = to->clear_count;
    to->Clear();
    to->clear_count = clears;
    to->running = from.running;
    to->position = from.position;
    to->speed = from.speed;
    to->camera = from.camera;
    to->relative_to = from.relative_to;
    to->current_node = from.current_node;
    to->path = ClonePath(from.path);
    to->nodes.Assign(from.nodes);
    RelinkNodeStores(to);
    to->samples.Assign(from.samples);
    to->spans.Assign(from.spans);
    to->length = from.length;
    to->sample_spacing = from.sample_spacing;
    to->looping = from.looping;
    to->pause_time = from.pause_time;
    to->in_callbacks = false;
}

}  // namespace

void SOCamera::CopyAnimationQueueFrom(const SOCamera* other) {
    if (!other || other == this) return;
    ClearQueue();
    if (animation_queue.Capacity() < other->animation_queue.Count()) {
        animation_queue.SetCapacity(other->animation_queue.Count());
    }
    for (const CameraAnimationQueueEntry& source : other->animation_queue) {
        CameraAnimationQueueEntry entry;
        entry.path = ClonePath(source.path);
        entry.relative_to = source.relative_to;
        animation_queue.Add(entry);
    }
    stage_camera_after_queue = other->stage_camera_after_queue;
    queue_looping = other->queue_looping;
    queue_index = other->queue_index;
}

void SOCamera::CopyCompleteFrom(const SOCamera* other) {
    if (!other || other == this) return;
    // The stage-object part merges key values: start from an empty store for an exact copy.
    key_values.Clear();
    CopyFrom(other);
    // A camera kept aside is no part of the stage's object tree.
    if (parent) SetParent(nullptr, false);
    CopyFlight(&animation, other->animation);
    CopyAnimationQueueFrom(other);
}
