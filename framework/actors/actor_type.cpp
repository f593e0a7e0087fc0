#include "framework/actors/actor_type.h"
#include "framework/actors/actor_interaction.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/destruction_hook.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/actors/actor_renderer.h"
#include "framework/actors/actor_stage_files.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/factories.h"
#include "framework/services/framework_services.h"

namespace {

// The types in creation order, owned. Guarded by the list lock, except the count and index
// reads of the script layer (main thread).
Array<ActorType*>& TypeList() {
    static Array<ActorType*> list;
    return list;
}

// Lock order: the actor-type cache's lock, then this one, then the task queue's lock. The
// framework makes it on its loading thread while the main thread already counts the types.
std::atomic<dr_mutex_t*> g_list_lock{nullptr};

// The stage files read and write the types and actors through the actors' implementation,
// registered before any type exists.
[[maybe_unused]] const bool kStageFileActorsRegistered = (RegisterActorStageFiles(), true);

// How many renames of ACTOR_TYPE_MAPPINGS one lookup follows before it takes the name reached.
const int kMaxMappingRenames = 32;

class ListLock {
public:
    ListLock() { Lock(); }
    ~ListLock() { Unlock(); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    void Lock() {
        if (locked_) return;
        mutex_ = g_list_lock.load();
        if (mutex_) dr->threading->DR_Threading_LockMutex(mutex_);
        locked_ = true;
    }
    // The mutex that was locked is the one unlocked, even when the lock was made in between.
    void Unlock() {
        if (locked_ && mutex_) dr->threading->DR_Threading_UnlockMutex(mutex_);
        mutex_ = nullptr;
        locked_ = false;
    }

private:
    bool locked_ = false;
    dr_mutex_t* mutex_ = nullptr;
};

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// A thread waiting for another thread's read of a type's assets (under the list lock).
struct AssetWait {
    std::thread::id thread;
    const ActorType* type;
};

std::vector<AssetWait>& AssetWaits() {
    static std::vector<AssetWait> waits;
    return waits;
}

// How many threads one check follows through the waits before it gives up looking.
const int kMaxWaitChain = 64;

bool IsMainThread() { return dr && dr->threading && dr->threading->DR_Threading_IsMainThread(); }

// The first listed type of that name (under the list lock).
ActorType* FindListed(const char* name) {
    Array<ActorType*>& list = TypeList();
    for (int i = 0; i < list.Count(); i++) {
        if (strcmp(list[i]->file_name.c_str(), name) == 0) return list[i];
    }
    return nullptr;
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

// A copy of the first registered AI of that name (no popup); a fresh "Null" AI when the
// registry does not have it.
ActorAI* CopyOfRegisteredAI(const char* name) {
    for (int i = 0; i < ActorAI::GetActorAICount(); i++) {
        ActorAI* prototype = ActorAI::GetActorAIAt(i);
        if (strcmp(prototype->GetName(), name) == 0) return prototype->Clone();
    }
    return new ActorAINull();
}

// The registered renderer of that name, or null.
ActorRenderer* FindRenderer(const char* name) { return GetActorRendererRegistry().Find(name); }

void MultiplyInto(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[row * 4 + k] * b[k * 4 + column];
            r[row * 4 + column] = sum;
        }
    }
    memcpy(out, r, sizeof r);
}

void Identity(float m[16]) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

}  // namespace

// ---- Props. ----

void ActorTypeProp::ComputeMountTransform() {
    float m[16], step[16];
    Identity(m);
    m[3] = mount_offset[0];
    m[7] = mount_offset[1];
    m[11] = mount_offset[2];
    Identity(step);
    step[0] = step[5] = step[10] = mount_scale;
    MultiplyInto(m, m, step);
    const float cx = cosf(mount_rotation[0]), sx = sinf(mount_rotation[0]);
    const float cy = cosf(mount_rotation[1]), sy = sinf(mount_rotation[1]);
    const float cz = cosf(mount_rotation[2]), sz = sinf(mount_rotation[2]);
    const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MultiplyInto(m, m, rx);
    MultiplyInto(m, m, ry);
    MultiplyInto(m, m, rz);
    memcpy(mount_transform.m, m, sizeof m);
}

// ---- The type. ----

ActorType::ActorType(const char* name) : file_name(name ? name : "") {}

ActorType::~ActorType() {
    // The scripts' handles of the type go stale.
    NotifyDataObjectDestroyed(this);
    if (ai) {
        ai->ReleaseResources();
        delete ai;
    }
    for (int i = 0; i < props.Count(); i++) delete props[i];
    DeleteAnimations();
    DeleteInteractions();
}

void ActorType::DeleteInteractions() {
    for (int i = 0; i < interactions.Count(); i++) delete interactions[i];
    interactions.Clear();
}

ActorAnimation* ActorType::FindAnimation(const char* id) const { return ActorAnimationList::Find(animations, id); }

void ActorType::CreateListLock() {
    if (!g_list_lock.load()) g_list_lock.store(dr->threading->DR_Threading_CreateMutex(nullptr));
}

void ActorType::DestroyListLock() {
    if (dr_mutex_t* mutex = g_list_lock.exchange(nullptr)) dr->threading->DR_Threading_DestroyMutex(mutex);
}

// Loading threads add types while the main thread counts and walks them: both read under the
// list lock (which is recursive, so a walk under the lock may call them too).
int ActorType::GetActorTypeCount() {
    ListLock hold;
    return TypeList().Count();
}

ActorType* ActorType::GetActorTypeAt(int index) {
    ListLock hold;
    Array<ActorType*>& list = TypeList();
    return index >= 0 && index < list.Count() ? list[index] : nullptr;
}

ActorType* ActorType::GetActorType(const char* name) {
    std::string current = name ? name : "";
    std::string seen_names = "\n" + current + "\n";
    ListLock hold;
    for (int renames = 0;; renames++) {
        if (ActorType* found = FindListed(current.c_str())) return found;
        if (!IsDeveloperMode()) break;
        const char* to = DataManager::GetProgramInstance().GetNodeValue("cobaltfern.xml", "ACTOR_TYPE_MAPPINGS",
                                                                         current.c_str(), "to");
        if (!to) break;
        // A chain that comes back to a name, or never ends, would loop for ever: it stops at
        // the name reached so far.
        if (seen_names.find("\n" + std::string(to) + "\n") != std::string::npos || renames >= kMaxMappingRenames) {
            if (dr->DR_Log) {
                dr->DR_Log(1, "ACTOR_TYPE_MAPPINGS maps '%s' in a cycle or too long a chain; using '%s'.", name ? name : "",
                           current.c_str());
            }
            break;
        }
        current = to;
        seen_names += current + "\n";
        // The data manager's lock is not kept inside the list lock longer than the lookup.
        hold.Unlock();
        hold.Lock();
    }
    ActorType* type = new ActorType(current.c_str());
    type->index = TypeList().Count();
    TypeList().Add(type);
    return type;
}

ActorType* ActorType::FindActorType(const char* name) {
    if (!name) return nullptr;
    ListLock hold;
    return FindListed(name);
}

ActorType* ActorType::GetLoadedActorType(const char* name) {
    ActorType* type = GetActorType(name);
    // A data-only read while a worker reads the same type would write the same fields at
    // once: the main thread waits for that load first.
    type->WaitWhileProcessing();
    if (!type->IsDataLoaded()) type->LoadAssets(false);
    return type;
}

ActorType* ActorType::LoadActorType(const char* name) {
    ActorType* type = GetActorType(name);
    type->AddReference();
    return type;
}

ActorType* ActorType::LoadActorTypeOnce(const char* name) {
    ActorType* type = GetActorType(name);
    type->WaitWhileProcessing();
    type->CountReferenceAndLoad(true);
    return type;
}

ActorType* ActorType::QueueLoadActorType(const char* name) {
    ActorType* type = GetActorType(name);
    ListLock hold;
    if (type->load_state.load(std::memory_order_acquire) == ACTOR_TYPE_NOT_LOADED) {
        type->load_state.store(ACTOR_TYPE_QUEUED, std::memory_order_release);
        type->queued_tasks_++;
        FrameworkServices::Instance().task_queue.AddTask(new CobaltfernTaskLoadActorType(type));
    }
    return type;
}

void ActorType::WaitWhileProcessing() const {
    if (!IsMainThread()) return;
    while (load_state.load(std::memory_order_acquire) == ACTOR_TYPE_PROCESSING) dr->threading->DR_Threading_Sleep(1);
}

void ActorType::AddReference() {
    WaitWhileProcessing();
    CountReferenceAndLoad();
}

void ActorType::CountReferenceAndLoad(bool once) {
    bool first = false;
    {
        ListLock hold;
        if (!once || !held) {
            held = held || once;
            first = reference_count.fetch_add(1, std::memory_order_acq_rel) < 1;
            if (first) asset_reader_ = std::this_thread::get_id();
        }
    }
    if (!first) {
        WaitForAssetRead();
        return;
    }
    LoadAssets(true);
    ListLock hold;
    asset_reader_ = std::thread::id();
}

void ActorType::WaitForAssetRead() {
    const std::thread::id self = std::this_thread::get_id();
    ListLock hold;
    while (asset_reader_ != std::thread::id()) {
        // The reader, the type it waits for, that type's reader, and so on: reaching this
        // thread means the reader cannot end before this thread goes on.
        std::thread::id reader = asset_reader_;
        for (int step = 0; step < kMaxWaitChain && reader != std::thread::id(); step++) {
            if (reader == self) return;
            const ActorType* awaited = nullptr;
            for (const AssetWait& wait : AssetWaits()) {
                if (wait.thread == reader) awaited = wait.type;
            }
            reader = awaited ? awaited->asset_reader_ : std::thread::id();
        }
        AssetWaits().push_back(AssetWait{self, this});
        hold.Unlock();
        dr->threading->DR_Threading_Sleep(1);
        hold.Lock();
        std::vector<AssetWait>& waits = AssetWaits();
        for (size_t i = 0; i < waits.size(); i++) {
            if (waits[i].thread != self) continue;
            waits.erase(waits.begin() + static_cast<long>(i));
            break;
        }
    }
}

void ActorType::ReleaseActorType(ActorType* type) {
    if (!type) return;
    if (IsMainThread()) {
        bool task_dropped = false;
        {
            // A load task still waiting had not taken its reference yet: the queuer's release
            // drops it, whether or not someone else loaded the type meanwhile.
            CobaltfernTaskQueue& queue = FrameworkServices::Instance().task_queue;
            ListLock hold;
            if (type->queued_tasks_ > 0 && queue.RemoveTask(type->file_name.c_str())) {
                type->queued_tasks_--;
                if (type->queued_tasks_ == 0 && type->GetLoadState() == ACTOR_TYPE_QUEUED)
                    type->load_state.store(ACTOR_TYPE_NOT_LOADED, std::memory_order_release);
                task_dropped = true;
            }
        }
        if (task_dropped) return;
        type->WaitWhileProcessing();
    }
    {
        ListLock hold;
        if (type->reference_count.load(std::memory_order_acquire) == 0) return;
        if (type->reference_count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    }
    ModelManager::ReleaseModel(type->model);
    ReleaseBitmap(type->shadow_bitmap);
    ReleaseBitmap(type->initial_bitmap_a);
    ReleaseBitmap(type->initial_bitmap_b);
    ReleaseBitmap(type->trail_bitmap);
    // The definitions drop their model and bitmap references; their clips and script machines
    // go with the type itself.
    for (int i = 0; i < type->animations.Count(); i++) type->animations[i]->ReleaseAssets();
    // The interactions' script machines go with the assets; a new load compiles them again.
    for (int i = 0; i < type->interactions.Count(); i++) type->interactions[i]->ReleaseScriptVM();
    type->load_state.store(ACTOR_TYPE_NOT_LOADED, std::memory_order_release);
}

void ActorType::LoadAssets(bool with_assets) {
    data_loaded.store(true, std::memory_order_release);
    if (with_assets && dr->DR_DebugPrint) dr->DR_DebugPrint("Loading actor type %s assets..", file_name.c_str());
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.GetDatabase(file_name.c_str());
    if (database && database->GetArrayCount() > 0) {
        ReadDatabase(database, with_assets);
        // Developer mode reads the file again next time, so that edits show.
        if (IsDeveloperMode()) data.UnloadDatabase(database);
        if (dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
            RememberReadForm();
        }
        if (with_assets) load_state.store(ACTOR_TYPE_LOADED, std::memory_order_release);
        return;
    }
    FrameworkServices::Instance().PrintWarning("Actor type '%s' file not found or invalid.", file_name.c_str());
    BecomeFallbackType();
    if (database) data.UnloadDatabase(database);
    load_state.store(ACTOR_TYPE_LOADED, std::memory_order_release);
}

void ActorType::BecomeFallbackType() {
    if (ai) {
        ai->ReleaseResources();
        delete ai;
    }
    ai = CopyOfRegisteredAI("Null");
    // The renderer "Missing"; null when nothing registered it.
    renderer = FindRenderer("Missing");
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    collider.Destroy();
    collider.Initialize();
    collider.SetCylinder(origin, 30.0f, 60.0f);
    attributes.actor_flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID;
}

String ActorType::GetDefaultDisplayName() const {
    const char* slash = strrchr(file_name.c_str(), '/');
    std::string name = slash ? slash + 1 : file_name.c_str();
    for (size_t at; (at = name.find(".xml")) != std::string::npos;) name.erase(at, 4);
    for (char& c : name) {
        if (c == '-' || c == '_') c = ' ';
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n')) {
        name.pop_back();
    }
    if (name.empty()) return String("Unnamed");
    for (size_t i = 0; i < name.size(); i++) {
        if ((i == 0 || name[i - 1] == ' ') && name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    return String(name.c_str());
}

void ActorType::ComputeShadowBounds() {
    shadow_offset[0] = shadow_offset_x;
    shadow_offset[1] = shadow_offset_y;
    shadow_offset[2] = 0.0f;
    if (!shadow_bitmap) {
        shadow_radius = 0.0f;
        for (float& b : shadow_bounds) b = 0.0f;
        return;
    }
    const float width = static_cast<float>(shadow_bitmap->width);
    const float height = static_cast<float>(shadow_bitmap->height);
    const float c = cosf(shadow_angle), s = sinf(shadow_angle);
    // M = T x S x R: the upper 3x3 is S x R, the translation the offset.
    const float m[3][3] = {{shadow_scale * c, -shadow_scale * s, 0.0f}, {shadow_scale * s, shadow_scale * c, 0.0f}, {0, 0, 1}};
    const float half[3] = {width / 2.0f, height / 2.0f, 0.5f};
    const float center[3] = {shadow_offset_x, shadow_offset_y, 0.0f};
    for (int row = 0; row < 3; row++) {
        float extent = 0.0f;
        for (int k = 0; k < 3; k++) extent += fabsf(m[row][k]) * half[k];
        shadow_bounds[row] = center[row] - extent;
        shadow_bounds[row + 3] = center[row] + extent;
    }
    shadow_radius = shadow_scale * 0.5f * sqrtf(width * width + height * height);
}

void ActorType::CopyFrom(const ActorType* source) {
    if (!source || source == this) return;
    attributes.CopyFrom(source->attributes);
    animation_templates = source->animation_templates;
    DeleteInteractions();
    for (int i = 0; i < source->interactions.Count(); i++) {
        ActorInteraction* copy = new ActorInteraction(*source->interactions[i]);
        copy->actor_type = this;
        interactions.Add(copy);
    }
    display_name = source->display_name;
    name_is_localized = source->name_is_localized;
    renderer = source->renderer;
    shadow_method = source->shadow_method;
    shadow_bitmap = source->shadow_bitmap;
    shadow_angle = source->shadow_angle;
    shadow_scale = source->shadow_scale;
    shadow_offset_x = source->shadow_offset_x;
    shadow_offset_y = source->shadow_offset_y;
    shadow_alpha = source->shadow_alpha;
    shadow_drawn_for_each_bone = source->shadow_drawn_for_each_bone;
    shadow_bone_id = source->shadow_bone_id;
    cast_shadows = source->cast_shadows;
    receive_shadows = source->receive_shadows;
    has_reflection = source->has_reflection;
    allow_instancing = source->allow_instancing;
    allow_static_caching = source->allow_static_caching;
    visual_bounds_size_multiplier = source->visual_bounds_size_multiplier;
    render_scale = source->render_scale;
    memcpy(render_offset, source->render_offset, sizeof render_offset);
    initial_bitmap_a = source->initial_bitmap_a;
    initial_bitmap_b = source->initial_bitmap_b;
    blend_mode = source->blend_mode;
    model = source->model;
    renderables = source->renderables;
    trail_bitmap = source->trail_bitmap;
    shadow_bitmap_name = source->shadow_bitmap_name;
    initial_bitmap_a_name = source->initial_bitmap_a_name;
    initial_bitmap_b_name = source->initial_bitmap_b_name;
    trail_bitmap_name = source->trail_bitmap_name;
    ground_decal_type_name = source->ground_decal_type_name;
    ground_decal_type = source->ground_decal_type;
    ground_decal_angle = source->ground_decal_angle;
    ground_decal_scale = source->ground_decal_scale;
    ground_decal_offset_x = source->ground_decal_offset_x;
    ground_decal_offset_y = source->ground_decal_offset_y;
    ground_decal_alpha = source->ground_decal_alpha;
    memcpy(shadow_offset, source->shadow_offset, sizeof shadow_offset);
    shadow_radius = source->shadow_radius;
    memcpy(shadow_bounds, source->shadow_bounds, sizeof shadow_bounds);
    tags = source->tags;
    copy_key_values_to_actor_on_allocate = source->copy_key_values_to_actor_on_allocate;
    for (int i = 0; i < source->props.Count(); i++) {
        ActorTypeProp* prop = new ActorTypeProp(*source->props[i]);
        props.Add(prop);
    }
    for (int i = 0; i < source->animations.Count(); i++) animations.Add(source->animations[i]->Clone(model));
    if (source->ai) {
        if (ai) {
            ai->ReleaseResources();
            delete ai;
        }
        ai = source->ai->Clone();
    }
    collider.CopyConstruct(source->collider);
}

void ActorType::MarkBuiltInMemory() {
    ListLock hold;
    data_loaded.store(true, std::memory_order_release);
    load_state.store(ACTOR_TYPE_LOADED, std::memory_order_release);
    reference_count.store(1, std::memory_order_release);
}

bool ActorType::RemoveFromList(ActorType* type, bool destroy) {
    Array<ActorType*>& list = TypeList();
    for (int i = 0; i < list.Count(); i++) {
        if (list[i] != type) continue;
        list.RemoveAt(i);
        if (destroy) {
            ReleaseActorType(type);
            delete type;
        }
        return true;
    }
    return false;
}

void ActorType::ReleaseAllActorTypes() {
    Array<ActorType*>& list = TypeList();
    for (int i = 0; i < list.Count(); i++) {
        if (list[i]->GetReferenceCount() > 0) ReleaseActorType(list[i]);
    }
    ListLock hold;
    for (int i = 0; i < list.Count(); i++) delete list[i];
    list.Clear();
}

void ActorType::CollectLocalizedStrings() {
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.AddNewStringsBlankLine();
    localization.AddNewStringsComment("Actor Types");
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("actors/", "*.xml", true);
    if (!files) return;
    int n = 0;
    for (int i = 0; i < files->count; i++) {
        if (!strstr(files->items[i], "/animation-sets/")) n++;
    }
    int position = 0;
    for (int i = 0; i < files->count; i++) {
        const char* name = files->items[i];
        if (strstr(name, "/animation-sets/")) continue;
        position++;
        ActorType* type = GetLoadedActorType(name);
        if (dr->DR_DebugPrint) dr->DR_DebugPrint("Processing (%d/%d): '%s'", position, n, name);
        const bool keep = type->renderer && type->GetLoadState() == ACTOR_TYPE_LOADED;
        if (!keep) type->AddReference();
        if (type->name_is_localized) LocalizationManager::Localize(type->display_name.c_str());
        type->custom_key_values.CollectLocalizedStrings();
        for (int k = 0; k < type->interactions.Count(); k++) type->interactions[k]->CollectLocalizationStrings();
        if (!keep) ReleaseActorType(type);
    }
    dr->DR_ReleaseStringList(files);
}

// ---- The background load task. ----

CobaltfernTaskLoadActorType::CobaltfernTaskLoadActorType(ActorType* actor_type)
    : CobaltfernTask(actor_type->GetFileName()), type(actor_type) {}

void CobaltfernTaskLoadActorType::Prepare() {
    if (dr->DR_DebugPrint) dr->DR_DebugPrint("Preparing actor type %s..", type->GetFileName());
    ListLock hold;
    // Off the queue: a release no longer finds it.
    if (type->queued_tasks_ > 0) type->queued_tasks_--;
    if (type->load_state.load(std::memory_order_acquire) > ACTOR_TYPE_QUEUED) {
        if (dr->DR_DebugPrint) dr->DR_DebugPrint("%s", "Actor type already loaded.");
    } else {
        type->load_state.store(ACTOR_TYPE_PROCESSING, std::memory_order_release);
    }
}

void CobaltfernTaskLoadActorType::Run() {
    // This task is the load the main thread would wait for: no wait here.
    type->CountReferenceAndLoad();
    if (dr->DR_DebugPrint) dr->DR_DebugPrint("Processed actor type %s..", type->GetFileName());
}

void CobaltfernTaskLoadActorType::Finish(float dt) {
    (void)dt;
    if (dr->DR_DebugPrint) dr->DR_DebugPrint("Finalizing actor type %s..", type->GetFileName());
}
