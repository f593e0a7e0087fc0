#include "engine/data/key_value_path.h"

#include "engine/data/destruction_hook.h"
#include "engine/data/key_value_store.h"

KeyValuePath::KeyValuePath(const char* key_name, const PathData* source) : KeyValue(key_name, KEY_VALUE_TYPE_PATH) {
    if (source) path.CopyFrom(*source);
}

KeyValuePath::~KeyValuePath() { NotifyDataObjectDestroyed(this); }

void KeyValuePath::CollectLocalizedStrings() {
    for (PathNode& node : path.nodes) {
        if (node.values) node.values->CollectLocalizedStrings();
    }
}

String KeyValuePath::ToString() const { return path.ToString(); }

void KeyValuePath::FromString(const char* text) { path.FromString(text); }

void KeyValuePath::CopyValue(const KeyValue* other) {
    if (!other || other == this || other->GetType() != KEY_VALUE_TYPE_PATH) return;
    path.CopyFrom(static_cast<const KeyValuePath*>(other)->path);
}

KeyValue* KeyValuePath::Clone() const {
    KeyValuePath* copy = new KeyValuePath(name.text, &path);
    copy->flags = flags;
    return copy;
}

void KeyValuePath::WriteBinary(dr_buffer_t* buffer) const { path.WriteBinary(buffer); }

void KeyValuePath::ReadBinary(dr_buffer_t* buffer) { path.ReadBinary(buffer); }

void KeyValuePath::Transform(const float* matrix) { path.Transform(matrix); }
