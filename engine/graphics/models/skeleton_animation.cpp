#include "engine/graphics/models/skeleton_animation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/clamped_int.h"
#include "engine/core/clock.h"
#include "engine/core/file_text.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/graphics/models/segment_bytes.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/graphics/models/skeleton.h"

namespace {

const int kContainerVersion = 1;
const char* const kUncompressed = "UNCOMPRESSED";
const char* const kCompressedDelta = "COMPRESSED_DELTA";
const int kKeyBytes = 32;

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : DR_GetTime(); }

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

// The text after the last '.' that follows the last '/'; "" without one.
const char* Extension(const char* name) {
    const char* slash = strrchr(name, '/');
    const char* dot = strrchr(slash ? slash : name, '.');
    return dot ? dot + 1 : "";
}

// "ADDITIVE" as a whole token; separators are the given characters.
bool HasToken(const char* text, const char* token, const char* separators) {
    if (!text) return false;
    const size_t length = strlen(token);
    for (const char* p = strstr(text, token); p; p = strstr(p + 1, token)) {
        const bool starts = p == text || strchr(separators, p[-1]);
        const bool ends = p[length] == 0 || strchr(separators, p[length]);
        if (starts && ends) return true;
    }
    return false;
}

void KeyValues(const SkeletonAnimationKey& key, float* values) {
    values[0] = key.position[0], values[1] = key.position[1], values[2] = key.position[2];
    values[3] = key.rotation[0], values[4] = key.rotation[1], values[5] = key.rotation[2], values[6] = key.rotation[3];
    values[7] = key.scale;
}

void SetKeyValues(SkeletonAnimationKey* key, const float* values) {
    key->position[0] = values[0], key->position[1] = values[1], key->position[2] = values[2];
    key->rotation[0] = values[3], key->rotation[1] = values[4], key->rotation[2] = values[5], key->rotation[3] = values[6];
    key->scale = values[7];
}

void AppendKey(std::vector<uint8_t>* out, const SkeletonAnimationKey& key) {
    float values[8];
    KeyValues(key, values);
    for (float value : values) AppendFloat(out, value);
}

// A segment reader that also reads animation keys.
struct Reader : SegmentReader {
    explicit Reader(const BinaryContainerSegment* segment) : SegmentReader(segment) {}
    SkeletonAnimationKey Key(int32_t bone_index) {
        float values[8];
        for (float& value : values) value = Float();
        SkeletonAnimationKey key;
        key.bone_index = bone_index;
        SetKeyValues(&key, values);
        return key;
    }
};

// One key node: a missing attribute keeps the previous node's value.
void ReadKeyNode(const DMNode* node, float* values) {
    static const char* const kNames[8] = {"px", "py", "pz", "qw", "qx", "qy", "qz", "s"};
    for (int v = 0; v < 8; v++) {
        if (const char* text = node->GetValue(kNames[v])) values[v] = (float)atof(text);
    }
}

void ReadKeyArray(const DMArray* array, Array<SkeletonAnimationKey>* keys) {
    float values[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    for (int n = 0; n < array->GetNodeCount(); n++) {
        ReadKeyNode(array->GetNodeAt(n), values);
        SkeletonAnimationKey key;
        key.bone_index = n;
        SetKeyValues(&key, values);
        keys->Add(key);
    }
}

void WriteKeyArray(dr_file_t* file, const Array<SkeletonAnimationKey>& keys) {
    static const char* const kFormats[8] = {" px=\"%.6f\"", " py=\"%.6f\"", " pz=\"%.6f\"", " qw=\"%.6f\"",
                                            " qx=\"%.6f\"", " qy=\"%.6f\"", " qz=\"%.6f\"", " s=\"%.6f\""};
    float previous[8] = {};
    for (int k = 0; k < keys.Count(); k++) {
        float values[8];
        KeyValues(keys[k], values);
        FilePrintf(file, "  <node bone_index=\"%d\"", k);
        for (int v = 0; v < 8; v++) {
            if (k == 0 || std::fabs((double)values[v] - (double)previous[v]) >= 0.000001) FilePrintf(file, kFormats[v], values[v]);
        }
        FilePrintf(file, " />\n");
        memcpy(previous, values, sizeof(values));
    }
}

}  // namespace

SkeletonAnimationKey SkeletonAnimationKey::Identity(int32_t bone_index) {
    SkeletonAnimationKey key;
    key.bone_index = bone_index;
    return key;
}

namespace {

float QuaternionDot(const float* p, const float* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3]; }

SkeletonKeyArc ArcOfDot(float d) {
    SkeletonKeyArc arc;
    arc.dot = d;
    const float a = std::fabs(d);
    // At a dot product of 1 (and above, clamped) the angle and its sine are 0 and the blend is
    // linear: the arc functions are not needed for it.
    arc.angle = 0.0f;
    arc.sine = 0.0f;
    if (!(a >= 1.0f)) {
        arc.angle = std::acos(a);
        arc.sine = std::sin(arc.angle);
    }
    return arc;
}

bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

void SlerpAlong(float* out, const float* p, const float* q, float t, float d, float theta, float s) {
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    float wp, wq;
    if (s > 1e-6f) {
        wp = std::sin((1.0f - t) * theta) / s;
        wq = std::sin(t * theta) / s;
    } else {
        wp = 1.0f - t;
        wq = t;
    }
    wq *= sign;
    for (int i = 0; i < 4; i++) out[i] = p[i] * wp + q[i] * wq;
}

}  // namespace

SkeletonKeyArc QuaternionArc(const float* p, const float* q) { return ArcOfDot(QuaternionDot(p, q)); }

void QuaternionSlerp(float* out, const float* p, const float* q, float t) {
    const float d = QuaternionDot(p, q);
    const SkeletonKeyArc arc = ArcOfDot(d);
    SlerpAlong(out, p, q, t, d, arc.angle, arc.sine);
}

void QuaternionSlerp(float* out, const float* p, const float* q, float t, const SkeletonKeyArc* kept) {
    const float d = QuaternionDot(p, q);
    if (kept && SameBits(kept->dot, d)) {
        SlerpAlong(out, p, q, t, d, kept->angle, kept->sine);
        return;
    }
    const SkeletonKeyArc arc = ArcOfDot(d);
    SlerpAlong(out, p, q, t, d, arc.angle, arc.sine);
}

void QuaternionMultiply(float* out, const float* a, const float* b) {
    float r[4];
    r[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    r[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    r[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    r[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
    memcpy(out, r, sizeof(r));
}

SkeletonAnimationKey SkeletonAnimationKey::Interpolate(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b,
                                                       float t) {
    return Interpolate(a, b, t, nullptr);
}

SkeletonAnimationKey SkeletonAnimationKey::Interpolate(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b,
                                                       float t, const SkeletonKeyArc* arc) {
    SkeletonAnimationKey key;
    for (int i = 0; i < 3; i++) key.position[i] = a.position[i] * (1.0f - t) + b.position[i] * t;
    key.scale = a.scale * (1.0f - t) + b.scale * t;
    QuaternionSlerp(key.rotation, a.rotation, b.rotation, t, arc);
    return key;
}

void SkeletonAnimation::KeepArcs() {
    const int n = frames.Count();
    for (int f = 0; f < n; f++) {
        const Array<SkeletonAnimationKey>& keys = frames[f]->keys;
        const Array<SkeletonAnimationKey>& next = frames[(f + 1) % n]->keys;
        Array<SkeletonKeyArc>& arcs = frames[f]->arcs_to_next;
        arcs.Clear();
        const int count = keys.Count() < next.Count() ? keys.Count() : next.Count();
        for (int j = 0; j < count; j++) arcs.Add(QuaternionArc(keys[j].rotation, next[j].rotation));
    }
}

SkeletonAnimation::~SkeletonAnimation() {
    ClearFrames();
    delete bound_skeleton;
}

void SkeletonAnimation::ClearFrames() {
    for (SkeletonAnimationFrame* frame : frames) delete frame;
    frames.Reset();
}

SkeletonAnimation* SkeletonAnimation::CreatePlaceholder(const char* name) {
    SkeletonAnimation* animation = new SkeletonAnimation;
    animation->file_name = name ? name : "";
    animation->animation_name = "PLACEHOLDER";
    return animation;
}

SkeletonAnimation* SkeletonAnimation::Free(SkeletonAnimation* animation) {
    delete animation;
    return nullptr;
}

SkeletonAnimation* SkeletonAnimation::LoadFromFile(const char* name) {
    SkeletonAnimation* animation = new SkeletonAnimation;
    if (!name) return animation;
    animation->file_name = name;
    const char* extension = Extension(name);
    if (strcmp(extension, "xml") == 0) {
        DataManager& manager = DataManager::GetProgramInstance();
        DMDatabase* database = manager.GetDatabase(name);
        if (database) {
            animation->LoadFromDatabase(database);
            if (DeveloperMode()) manager.UnloadDatabase(database);
        }
    } else if (strcmp(extension, "anim") == 0) {
        animation->LoadFromContainer(name);
    } else {
        SERVICE_POPUP(1, "Unknown animation format in file '%s'.", name);
    }
    if (strstr(name, "-additive.") && !animation->additive) {
        animation->MakeAdditive();
        if (DeveloperMode()) {
            String path = FindFileInSearchPaths(name);
            if (!path.IsEmpty()) animation->SaveToFile(path.c_str());
        }
    }
    animation->KeepArcs();
    return animation;
}

bool SkeletonAnimation::SaveToFile(const char* name) {
    const char* extension = Extension(name ? name : "");
    if (strcmp(extension, "xml") == 0) return SaveToFileAsXml(name);
    if (strcmp(extension, "anim") == 0) return SaveToFileAsContainer(name, kCompressedDelta);
    SERVICE_POPUP(1, "Unknown animation save format '%s'.", name ? name : "");
    return false;
}

bool SkeletonAnimation::IsValid() const {
    if (frames.Count() < 1 || bone_names.Count() < 1 || skeleton.IsEmpty() || animation_name.IsEmpty()) return false;
    for (const SkeletonAnimationFrame* frame : frames) {
        if (frame->keys.Count() != bone_names.Count()) return false;
    }
    return true;
}

void SkeletonAnimation::MakeAdditive() {
    if (frames.Count() == 0) return;
    reference_frame.Assign(frames[0]->keys);
    for (SkeletonAnimationFrame* frame : frames) {
        for (int j = 0; j < frame->keys.Count() && j < reference_frame.Count(); j++) {
            SkeletonAnimationKey& key = frame->keys[j];
            const SkeletonAnimationKey& r = reference_frame[j];
            for (int i = 0; i < 3; i++) key.position[i] -= r.position[i];
            key.scale /= r.scale;
            const float conjugate[4] = {r.rotation[0], -r.rotation[1], -r.rotation[2], -r.rotation[3]};
            QuaternionMultiply(key.rotation, conjugate, key.rotation);
        }
    }
    additive = true;
}

void SkeletonAnimation::BindToSkeleton(const Skeleton* target) {
    if (!target || target->bones.Count() == 0 || bone_names.Count() == 0) return;
    Array<int32_t> indices;
    for (const String& bone_name : bone_names) indices.Add(target->FindBoneIndex(bone_name.c_str()));
    auto bind = [&](Array<SkeletonAnimationKey>& keys) {
        for (int j = 0; j < keys.Count(); j++) keys[j].bone_index = j < indices.Count() ? indices[j] : -1;
    };
    for (SkeletonAnimationFrame* frame : frames) bind(frame->keys);
    bind(reference_frame);
    Skeleton* copy = target->Clone();
    delete bound_skeleton;
    bound_skeleton = copy;
}

bool SkeletonAnimation::IsCompatibleWith(const Skeleton* target) const {
    if (!target || !bound_skeleton) return false;
    return bound_skeleton->name_hash == target->name_hash && bound_skeleton->bones.Count() == target->bones.Count();
}

void SkeletonAnimation::MapTime(int wrap_mode, float time, int* a, int* b, float* fraction) const {
    const int n = frames.Count() > 0 ? frames.Count() : 1;
    const float f = frames_per_second;
    if (wrap_mode == kLoop) {
        float t = time;
        if (t < 0.0f) {
            // A negative time wraps from the end, like the same time one length later.
            t = std::fmod(t, length);
            if (t < 0.0f) t += length;
        }
        int frame = ClampToInt((double)f * t) % n;
        if (frame < 0) frame += n;
        *a = frame;
        *b = (frame + 1) % n;
        *fraction = std::fmod(t, length) * f - (float)frame;
        return;
    }
    int frame = ClampToInt((double)f * time);
    if (frame < 0) frame = 0;
    if (frame > n - 1) frame = n - 1;
    *a = frame;
    *b = frame + 1 > n - 1 ? n - 1 : frame + 1;
    float t = time < 0.0f ? 0.0f : time > length ? length : time;
    *fraction = t * f - (float)frame;
}

SkeletonAnimationKey SkeletonAnimation::SampleRootKey(int wrap_mode, float time) const {
    if (frames.Count() == 0 || frames[0]->keys.Count() == 0) return SkeletonAnimationKey::Identity(-1);
    int a, b;
    float u;
    MapTime(wrap_mode, time, &a, &b, &u);
    if (frames[a]->keys.Count() == 0 || frames[b]->keys.Count() == 0) return SkeletonAnimationKey::Identity(-1);
    return SkeletonAnimationKey::Interpolate(frames[a]->keys[0], frames[b]->keys[0], u);
}

const char* SkeletonAnimation::GetWrapModeName(int wrap_mode) { return wrap_mode == kLoop ? "LOOP" : "PLAY_ONCE"; }

int SkeletonAnimation::ParseWrapMode(const char* text) {
    if (text && strcmp(text, "LOOP") == 0) return kLoop;
    if (text && strcmp(text, "PLAY_ONCE") == 0) return kPlayOnce;
    SERVICE_POPUP(1, "Unknown wrap mode '%s'.", text ? text : "");
    return kPlayOnce;
}

// ---- XML form

void SkeletonAnimation::LoadFromDatabase(const DMDatabase* database) {
    if (!database) return;
    const DMArray* info = database->FindArray("INFO");
    if (!info) {
        SERVICE_POPUP(1, "SkeletonAnimation::LoadFromDatabase array INFO not found.");
        return;
    }
    const char* value = info->GetNodeValue("animation_name", "value");
    animation_name = value ? value : "";
    value = info->GetNodeValue("frames_per_second", "value");
    frames_per_second = value ? (float)atof(value) : 30.0f;
    value = info->GetNodeValue("skeleton", "value");
    skeleton = value ? value : "";
    if (HasToken(info->GetNodeValue("tags", "value"), "ADDITIVE", " ,;")) additive = true;

    const DMArray* bones = database->FindArray("BONES");
    if (!bones) {
        SERVICE_POPUP(1, "SkeletonAnimation::LoadFromDatabase array BONES not found.");
        return;
    }
    for (int n = 0; n < bones->GetNodeCount(); n++) {
        const char* id = bones->GetNodeAt(n)->GetId();
        bone_names.Add(String(id ? id : ""));
    }
    int frame_arrays = 0;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const char* id = database->GetArrayAt(a)->GetId();
        if (id && strncmp(id, "FRAME_", 6) == 0) frame_arrays++;
    }
    length = (float)frame_arrays / frames_per_second;
    if (const DMArray* reference = database->FindArray("REFERENCE_FRAME")) {
        reference_frame.Reset();
        ReadKeyArray(reference, &reference_frame);
    }
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        const char* id = array->GetId();
        if (!id || strncmp(id, "FRAME_", 6) != 0 || array->GetNodeCount() == 0) continue;
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        ReadKeyArray(array, &frame->keys);
        // Every frame holds one key per bone name: extra nodes are dropped, missing ones
        // are identity keys.
        while (frame->keys.Count() > bone_names.Count()) frame->keys.RemoveAt(frame->keys.Count() - 1);
        while (frame->keys.Count() < bone_names.Count()) frame->keys.Add(SkeletonAnimationKey::Identity(frame->keys.Count()));
        frames.Add(frame);
    }
}

bool SkeletonAnimation::SaveToFileAsXml(const char* name) {
    dr_file_t* file = dr && dr->fs && dr->fs->DR_FileSystem_OpenFile ? dr->fs->DR_FileSystem_OpenFile(name, "w")
                                                                     : DR_FileSystem_OpenFile(name, "w");
    if (!file) return false;
    FilePrintf(file, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n");
    FilePrintf(file, "<root>\n");
    FilePrintf(file, "\n");
    FilePrintf(file, " <array id=\"%s\">\n", "INFO");
    FilePrintf(file, "  <node id=\"format\" version=\"%s\" />\n", "0.1.0");
    FilePrintf(file, "  <node id=\"animation_name\" value=\"%s\" />\n", animation_name.c_str());
    FilePrintf(file, "  <node id=\"frames_per_second\" value=\"%g\" />\n", frames_per_second);
    if (!skeleton.IsEmpty()) FilePrintf(file, "  <node id=\"skeleton\" value=\"%s\" />\n", skeleton.c_str());
    if (additive) FilePrintf(file, "  <node id=\"tags\" value=\"%s\" />\n", "ADDITIVE");
    FilePrintf(file, " </array>\n\n");
    FilePrintf(file, " <array id=\"%s\">\n", "BONES");
    for (const String& bone_name : bone_names) FilePrintf(file, "  <node id=\"%s\" />\n", bone_name.c_str());
    FilePrintf(file, " </array>\n\n");
    if (additive) {
        FilePrintf(file, " <array id=\"REFERENCE_FRAME\">\n");
        WriteKeyArray(file, reference_frame);
        FilePrintf(file, " </array>\n\n");
    }
    for (int i = 0; i < frames.Count(); i++) {
        FilePrintf(file, " <array id=\"FRAME_%d\">\n", i);
        WriteKeyArray(file, frames[i]->keys);
        FilePrintf(file, " </array>\n\n");
    }
    FilePrintf(file, "</root>\n\n");
    if (dr && dr->fs && dr->fs->DR_FileSystem_CloseFile) dr->fs->DR_FileSystem_CloseFile(file);
    else DR_FileSystem_CloseFile(file);
    return true;
}

// ---- ".anim" form

bool SkeletonAnimation::SaveToFileAsContainer(const char* name, const char* method) {
    const bool delta = method && strcmp(method, kCompressedDelta) == 0;
    if (!delta && !(method && strcmp(method, kUncompressed) == 0)) {
        SERVICE_POPUP(1, "SaveToFileAsContainer: animation '%s' compression method '%s' is not valid: not saving to file.",
                      name ? name : "", method ? method : "");
        return false;
    }
    if (!IsValid()) {
        SERVICE_POPUP(1, "Animation '%s' is not valid: not saving to file.", name ? name : "");
        return false;
    }
    const char* slash = name ? strrchr(name, '/') : nullptr;
    String directory = slash ? String(name).Substring(0, (int)(slash - name)) : String("");
    if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(directory.c_str());
    else DR_FileSystem_CreateDirectory(directory.c_str());

    BinaryContainer container;
    std::vector<uint8_t> bytes;
    AppendText(&bytes, "version");
    AppendInt(&bytes, kContainerVersion);
    AppendText(&bytes, "animation_name");
    AppendText(&bytes, animation_name.c_str());
    AppendText(&bytes, "frames_per_second");
    AppendInt(&bytes, ClampToInt(std::round(frames_per_second)));
    AppendText(&bytes, "skeleton");
    AppendText(&bytes, skeleton.c_str());
    AppendText(&bytes, "tags");
    AppendText(&bytes, additive ? "ADDITIVE" : "");
    container.AddSegment("INFO", bytes.data(), (int32_t)bytes.size(), true);

    bytes.clear();
    AppendInt(&bytes, bone_names.Count());
    for (const String& bone_name : bone_names) AppendText(&bytes, bone_name.c_str());
    container.AddSegment("BONES", bytes.data(), (int32_t)bytes.size(), true);

    if (additive) {
        bytes.clear();
        for (const SkeletonAnimationKey& key : reference_frame) AppendKey(&bytes, key);
        container.AddSegment("REFERENCE_FRAME", bytes.data(), (int32_t)bytes.size(), true);
    }

    bytes.clear();
    AppendText(&bytes, "compression_method");
    AppendText(&bytes, delta ? kCompressedDelta : kUncompressed);
    AppendInt(&bytes, frames.Count());
    for (int f = 0; f < frames.Count(); f++) {
        AppendInt(&bytes, f);
        const SkeletonAnimationKey identity;
        float running[8];
        KeyValues(identity, running);
        for (int k = 0; k < frames[f]->keys.Count(); k++) {
            const SkeletonAnimationKey& key = frames[f]->keys[k];
            if (!delta) {
                AppendKey(&bytes, key);
                continue;
            }
            float values[8];
            KeyValues(key, values);
            uint8_t flags = 0;
            for (int v = 0; v < 8; v++) {
                if (k == 0 || std::fabs(values[v] - running[v]) > 0.0001f) flags |= (uint8_t)(1u << v);
            }
            bytes.push_back(flags);
            for (int v = 0; v < 8; v++) {
                if (!(flags & (1u << v))) continue;
                AppendFloat(&bytes, values[v]);
                running[v] = values[v];
            }
        }
    }
    container.AddSegment("FRAMES", bytes.data(), (int32_t)bytes.size(), true);
    return container.SaveToFile(name, false);
}

bool SkeletonAnimation::LoadFromContainer(const char* name) {
    const uint32_t start = Now();
    BinaryContainer container;
    if (!name || !container.LoadFromFile(name)) {
        SERVICE_POPUP(1, "Animation file '%s' not found.", name ? name : "");
        return false;
    }
    const BinaryContainerSegment* info_segment = container.FindSegment("INFO");
    const BinaryContainerSegment* bones_segment = container.FindSegment("BONES");
    const BinaryContainerSegment* frames_segment = container.FindSegment("FRAMES");
    if (!info_segment || !bones_segment || !frames_segment || info_segment->data_size <= 0) return false;

    Reader info(info_segment);
    if (strcmp(info.Text().c_str(), "version") != 0 || info.failed) return false;
    const int32_t version = info.Int();
    if (version != kContainerVersion) {
        SERVICE_POPUP(1, "Unexpected anim container version number (%d instead of expected %d) in '%s'.", version,
                      kContainerVersion, name);
        return false;
    }
    info.Text();
    animation_name = info.Text();
    info.Text();
    uint32_t fps = (uint32_t)info.Int();
    info.Text();
    skeleton = info.Text();
    String tags;
    if (!info.failed && info.Remaining() >= 5) {
        info.Text();
        tags = info.Text();
    }
    if (info.failed) {
        SERVICE_POPUP(1, "Animation '%s' segment '%s' is shorter than its contents. Not loading.", name, "INFO");
        return false;
    }
    frames_per_second = (float)fps;
    if (HasToken(tags.c_str(), "ADDITIVE", ",")) additive = true;

    Reader bones(bones_segment);
    const int32_t bone_count = bones.Int();
    // Every name takes at least its NUL, so a count beyond the bytes left is refused at once.
    if (bones.failed || bone_count < 0 || bone_count > bones.Remaining()) {
        SERVICE_POPUP(1, "Animation '%s' segment '%s' is shorter than its contents. Not loading.", name, "BONES");
        return false;
    }
    Array<String> names;
    for (int i = 0; i < bone_count && !bones.failed; i++) names.Add(bones.Text());
    if (bones.failed) {
        SERVICE_POPUP(1, "Animation '%s' segment '%s' is shorter than its contents. Not loading.", name, "BONES");
        return false;
    }
    for (const String& bone_name : names) bone_names.Add(bone_name);

    if (const BinaryContainerSegment* reference_segment = container.FindSegment("REFERENCE_FRAME")) {
        Reader reference(reference_segment);
        if ((int64_t)reference.Remaining() < (int64_t)bone_names.Count() * kKeyBytes) {
            SERVICE_POPUP(1, "Animation '%s' segment '%s' is shorter than its contents. Not loading.", name,
                          "REFERENCE_FRAME");
            return false;
        }
        reference_frame.Reset();
        for (int i = 0; i < bone_names.Count(); i++) reference_frame.Add(reference.Key(i));
    }

    Reader reader(frames_segment);
    if (strcmp(reader.Text().c_str(), "compression_method") != 0 || reader.failed) {
        SERVICE_POPUP(1, "Expecting string 'compression_method' in animation container '%s'.", name);
        return false;
    }
    String method = reader.Text();
    const bool delta = strcmp(method.c_str(), kCompressedDelta) == 0;
    if (reader.failed || (!delta && strcmp(method.c_str(), kUncompressed) != 0)) {
        SERVICE_POPUP(1, "Unexpected anim container compression_method in '%s'.", name);
        return false;
    }
    const int32_t frame_count = reader.Int();
    // The smallest frame is its number and one byte (or one record) per key.
    const int64_t smallest_frame = 4 + (int64_t)bone_names.Count() * (delta ? 1 : kKeyBytes);
    if (reader.failed || frame_count < 0 || (int64_t)frame_count * smallest_frame > reader.Remaining()) {
        SERVICE_POPUP(1, "Animation '%s' frames are corrupted. Not loading.", name);
        return false;
    }
    frames.SetCapacity(frame_count);
    for (int f = 0; f < frame_count; f++) {
        const int32_t number = reader.Int();
        if (reader.failed || number != f) {
            SERVICE_POPUP(1, "Animation '%s' frames are corrupted. Not loading.", name);
            ClearFrames();
            return false;
        }
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        frame->keys.SetCapacity(bone_names.Count());
        float running[8] = {0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < bone_names.Count() && !reader.failed; k++) {
            if (!delta) {
                frame->keys.Add(reader.Key(k));
                continue;
            }
            const uint8_t flags = reader.Byte();
            for (int v = 0; v < 8; v++) {
                if (flags & (1u << v)) running[v] = reader.Float();
            }
            SkeletonAnimationKey key;
            key.bone_index = k;
            SetKeyValues(&key, running);
            frame->keys.Add(key);
        }
        if (reader.failed) {
            delete frame;
            SERVICE_POPUP(1, "Animation '%s' frames are corrupted. Not loading.", name);
            ClearFrames();
            return false;
        }
        frames.Add(frame);
    }
    length = (float)frames.Count() / frames_per_second;
    SERVICE_DEBUG("Loading animation '%s' took %d msecs.", name, (int)(Now() - start));
    return true;
}
