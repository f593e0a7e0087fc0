// Actor types: the shared, reference-counted description of one kind of actor, read from one
// database file whose name is the type's key. The global type list with its lock, the lookup
// by name, loading in the foreground or as a background task, and release of a type's assets.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/stage/objects/actor_attributes.h"
#include "framework/actors/actor_type_file.h"
#include "framework/physics/collider_model.h"
#include "framework/services/task_queue.h"

class ActorAI;
class ActorInteraction;
class ActorAnimation;
class ActorType;
class DecalType;
class DMArray;
class DMDatabase;
class Model;
class ActorRenderer;
class StageObjectRenderable;

// One prop definition of a type.
class ActorTypeProp {
public:
    String id;
    bool enabled = true;
    String mount_bone_id;
    ActorType* actor_type = nullptr;  // the prop's own type; not owned
    String handle_bone_id;
    float mount_scale = 1.0f;
    float mount_offset[3] = {0.0f, 0.0f, 0.0f};
    float mount_rotation[3] = {0.0f, 0.0f, 0.0f};  // radians about x, y, z
    dr_matrix4_t mount_transform = {};

    // mount transform = T x S x Rx x Ry x Rz from the offset, scale and angles.
    void ComputeMountTransform();
};

// Shadow methods.
enum { ACTOR_SHADOW_NONE = 0, ACTOR_SHADOW_COOKIE = 1, ACTOR_SHADOW_WRAP_ON_SURFACE = 2 };

// Load states. There is no 3.
enum : uint32_t {
    ACTOR_TYPE_NOT_LOADED = 0,
    ACTOR_TYPE_QUEUED = 1,
    ACTOR_TYPE_PROCESSING = 2,
    ACTOR_TYPE_LOADED = 4,
};

class ActorType : public dr_actor_type_t {
public:
    explicit ActorType(const char* name);
    // Frees the data; asset references are released only by ReleaseActorType.
    ~ActorType();
    ActorType(const ActorType&) = delete;
    ActorType& operator=(const ActorType&) = delete;

    // ---- The list (any thread unless said otherwise). ----
    // The type of that file name, created (unread) when not listed. In developer mode a name
    // not listed is first renamed through ACTOR_TYPE_MAPPINGS of "cobaltfern.xml".
    static ActorType* GetActorType(const char* name);
    // The listed type of that name, or null; no renames, nothing created.
    static ActorType* FindActorType(const char* name);
    // The first animation definition with that id; null for a null id or none.
    ActorAnimation* FindAnimation(const char* id) const;
    // GetActorType, its data read when never read. No reference is taken.
    static ActorType* GetLoadedActorType(const char* name);
    // GetActorType and one reference.
    static ActorType* LoadActorType(const char* name);
    // GetActorType; the first call per type takes one reference that is kept until shutdown.
    static ActorType* LoadActorTypeOnce(const char* name);
    // GetActorType; a type not loaded nor queued gets a load task on the framework's queue.
    // Takes no reference: the task takes it when it runs. The queuer's release on the main
    // thread drops a task still waiting instead of a reference.
    static ActorType* QueueLoadActorType(const char* name);
    // Drops one reference; the last one releases the assets. Nothing at count 0.
    static void ReleaseActorType(ActorType* type);
    // Takes the type out of the list (main thread, no lock); false when not listed. With
    // destroy the type is released once and deleted.
    static bool RemoveFromList(ActorType* type, bool destroy);
    // Shutdown: releases every referenced type once, then deletes every type.
    static void ReleaseAllActorTypes();
    // Developer tool: registers the localisable texts of every file under "actors/".
    static void CollectLocalizedStrings();
    // The list's lock, created at framework start-up and destroyed after the types.
    static void CreateListLock();
    static void DestroyListLock();
    // Read without the lock (main thread only).
    static int GetActorTypeCount();
    static ActorType* GetActorTypeAt(int index);

    // Waits on the main thread while a background load runs, then counts a reference; the
    // first one reads the type with its assets, and a reference taken on any thread while
    // another thread reads them returns once they are read.
    void AddReference();
    // Reads the file in the given mode; a missing or empty file gives the fallback type.
    void LoadAssets(bool with_assets);
    // Copies another type's content (an editor making a type from a template).
    void CopyFrom(const ActorType* source);
    // A type an editor built in memory: its data count as read and its assets as loaded, and
    // it holds one reference, as if that reference had read its file.
    void MarkBuiltInMemory();
    // The display name derived from the file name ("actors/giant-rat_boss.xml": Giant Rat Boss).
    String GetDefaultDisplayName() const;
    // The shadow offset, radius and bounds from the shadow settings and bitmap.
    void ComputeShadowBounds();

    // ---- The actor-type file. ----
    // Reads an ANIMATIONS array into the list: definitions of a listed id are updated by the
    // attributes the node has, new ids appended.
    static void ReadAnimations(ActorType* type, Array<ActorAnimation*>* list, const DMArray* array, bool with_assets);
    // Unloads any database under the type's file name and fills a new registered one; the
    // caller saves or serialises it and then unloads it.
    DMDatabase* BuildDatabase();
    // Writes the type to its file (found through the search paths, else under "res://data/"; in
    // the development environment a content file is written where the search paths find it, a
    // new one in the first search path that has its folder). False when nothing was written.
    bool SaveActorType();
    // Whether the type's file can be read and its bytes differ in length or content from the
    // XML text saving would write now; false when the file cannot be read (a type never saved
    // included: callers that must not lose such a type's edits check the file themselves).
    // A file in another form than the writer's (written by hand, by an older writer) counts
    // as unchanged while the type would still save as it did when it was read from that file.
    bool HasUnsavedChanges();
    // The same question under its older name.
    bool IsModified() { return HasUnsavedChanges(); }
    // Deletes the animation definitions with their references.
    void DeleteAnimations();

    int32_t GetReferenceCount() const { return reference_count.load(std::memory_order_acquire); }
    uint32_t GetLoadState() const { return load_state.load(std::memory_order_acquire); }
    bool IsDataLoaded() const { return data_loaded.load(std::memory_order_acquire); }
    const char* GetFileName() const { return file_name.c_str(); }

    Tags tags;
    ActorAttributes attributes;
    int32_t shadow_method = ACTOR_SHADOW_COOKIE;
    dr_bitmap_t* shadow_bitmap = nullptr;
    float shadow_angle = 0.0f;
    float shadow_scale = 1.0f;
    float shadow_offset_x = 0.0f, shadow_offset_y = 0.0f;
    float shadow_alpha = 1.0f;
    bool shadow_drawn_for_each_bone = false;
    String shadow_bone_id;
    bool cast_shadows = true, receive_shadows = true, has_reflection = false, allow_instancing = false,
         allow_static_caching = true;
    float visual_bounds_size_multiplier = 1.0f;
    float render_scale = 1.0f;
    float render_offset[3] = {0.0f, 0.0f, 0.0f};
    dr_bitmap_t* initial_bitmap_a = nullptr;
    dr_bitmap_t* initial_bitmap_b = nullptr;
    int32_t blend_mode = 1;
    Model* model = nullptr;
    // The registries' renderables and renderer; not owned.
    Array<StageObjectRenderable*> renderables;
    dr_bitmap_t* trail_bitmap = nullptr;
    Array<ActorTypeProp*> props;  // owned
    // The ground decal's type: resolved from ground_decal_type_name on the main thread when an
    // actor of the type first makes its ground decal (types may be read on loading threads).
    DecalType* ground_decal_type = nullptr;
    float ground_decal_angle = 0.0f;
    float ground_decal_scale = 1.0f;
    float ground_decal_offset_x = 0.0f, ground_decal_offset_y = 0.0f;
    float ground_decal_alpha = 1.0f;
    float shadow_offset[3] = {0.0f, 0.0f, 0.0f};
    float shadow_radius = 0.0f;
    float shadow_bounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ColliderModel collider;  // NULL type until read
    // The animation definitions, owned; read with the type, copied with it, deleted with it.
    Array<ActorAnimation*> animations;
    // The type's interaction definitions, owned; actors take copies that share their script
    // machines.
    Array<ActorInteraction*> interactions;
    // Forgets nothing in stages (no actor holds a type being read): frees the definitions.
    void DeleteInteractions();
    // The names the file gave, kept so that a bitmap that did not load is still saved.
    String shadow_bitmap_name, initial_bitmap_a_name, initial_bitmap_b_name, trail_bitmap_name;
    String ground_decal_type_name;
    KeyValueStore custom_key_values;
    bool copy_key_values_to_actor_on_allocate = false;
    String file_name;
    int32_t index = -1;
    String display_name;
    ActorRenderer* renderer = nullptr;
    ActorAI* ai = nullptr;  // the type's own copy; owned
    String animation_templates;
    String embedded_ai_script;
    bool held = false;  // under the list lock
    bool name_is_localized = false;

    // What the reader stand-in counts: reads in each mode (tests and the developer log).
    std::atomic<int32_t> data_only_reads{0};
    std::atomic<int32_t> asset_reads{0};

private:
    friend class CobaltfernTaskLoadActorType;
    // Reads a loaded database into the type in the given mode (the actor-type file reader).
    void ReadDatabase(DMDatabase* database, bool with_assets);
    // Counts a reference under the lock (with once, only when the type is not held yet, and
    // marks it held); the first one reads the assets, any other waits for that read.
    void CountReferenceAndLoad(bool once = false);
    // Sleeps 1 ms at a time while another thread reads the assets, unless that thread waits,
    // directly or through others, for a read this thread is doing (props naming each other).
    void WaitForAssetRead();
    // Main thread only: sleeps 1 ms at a time while a background load runs.
    void WaitWhileProcessing() const;
    // The fallback of a missing or empty file.
    void BecomeFallbackType();
    // Remembers the file's bytes and the text saving would write, right after a read in the
    // development environment (where types are edited), for HasUnsavedChanges.
    void RememberReadForm();
    // The file's bytes, read back; false when it cannot be read.
    bool ReadOwnFile(std::string* bytes) const;
    // The XML text saving would write now; false when it cannot be built.
    bool SavedText(std::string* text);

    std::atomic<int32_t> reference_count{0};
    std::atomic<bool> data_loaded{false};
    std::atomic<uint32_t> load_state{ACTOR_TYPE_NOT_LOADED};
    // Under the list lock: the thread reading the assets for the first reference (none when
    // no read runs), and the load tasks of this type waiting in the queue.
    std::thread::id asset_reader_;
    int32_t queued_tasks_ = 0;
    // RememberReadForm's file bytes and text (empty until a read remembered them).
    std::string read_file_;
    std::string read_text_;
};

// Loads one actor type on the task queue's worker; named after the type's file name.
class CobaltfernTaskLoadActorType : public CobaltfernTask {
public:
    explicit CobaltfernTaskLoadActorType(ActorType* actor_type);
    void Prepare() override;
    void Run() override;
    void Finish(float dt) override;

    ActorType* type;  // not owned
};
