// Drawing without replacement and keeping a bag's cycle in the current profile.
#include "engine/data/shuffle_bag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data/profile.h"
#include "engine/data/data_manager.h"

namespace {

// Keys of a saved entry node. "id" would rename the node, hence "entry_id".
const char kKeyCount[] = "num";
const char kKeyName[] = "name";
const char kKeyId[] = "entry_id";
const char kKeyValue[] = "value";

// The longest entry name the older node-id form gives back.
const int kMaxOldFormName = 1022;

String SavedArrayName(const String& bag_name) { return String::Format("lootbag_%s", bag_name.c_str()); }

// The older form: "<name>_<id>_<value>" in the node id; a missing part gives id -1 or
// value 0, and a name longer than kMaxOldFormName comes back empty.
ShuffleBagEntry ParseOldFormNodeId(const char* node_id) {
    ShuffleBagEntry entry;
    if (!node_id) return entry;
    const char* first = strchr(node_id, '_');
    const size_t name_length = first ? static_cast<size_t>(first - node_id) : strlen(node_id);
    if (name_length <= static_cast<size_t>(kMaxOldFormName)) {
        char name[kMaxOldFormName + 1];
        memcpy(name, node_id, name_length);
        name[name_length] = '\0';
        entry.name = name;
    }
    if (!first) return entry;
    entry.id = atoi(first + 1);
    const char* second = strchr(first + 1, '_');
    if (second) entry.value = static_cast<float>(atof(second + 1));
    return entry;
}

}  // namespace

bool operator==(const ShuffleBagEntry& a, const ShuffleBagEntry& b) {
    return a.id == b.id && a.value == b.value && strcmp(a.name.c_str(), b.name.c_str()) == 0;
}

ShuffleBag::ShuffleBag() { generator.Seed(0); }

void ShuffleBag::Add(int copies, const ShuffleBagEntry& entry) {
    for (int i = 0; i < copies; i++) all.Add(entry);
    for (int i = 0; i < copies; i++) remaining.Add(entry);
}

void ShuffleBag::Refill() { remaining = all; }

ShuffleBagEntry ShuffleBag::Draw() {
    if (all.Count() == 0) return ShuffleBagEntry();
    if (remaining.Count() == 0) Refill();
    int index = 0;
    if (remaining.Count() > 1) index = static_cast<int>(generator.Next() % static_cast<uint32_t>(remaining.Count()));
    ShuffleBagEntry entry = remaining[index];
    remaining.RemoveAt(index);
    return entry;
}

void ShuffleBag::SaveState() {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;

    // Distinct entries in order of first appearance, with their counts.
    Array<int> first_index;
    Array<int> counts;
    for (int i = 0; i < remaining.Count(); i++) {
        int group = 0;
        while (group < first_index.Count() && !(remaining[first_index[group]] == remaining[i])) group++;
        if (group == first_index.Count()) {
            first_index.Add(i);
            counts.Add(1);
        } else {
            counts[group]++;
        }
    }

    const String array_name = SavedArrayName(name);
    profile->RemoveArray(array_name.c_str());
    char node_id[32];
    char text[64];
    for (int group = 0; group < first_index.Count(); group++) {
        const ShuffleBagEntry& entry = remaining[first_index[group]];
        // One node per distinct entry, so entries that print alike never share a node.
        snprintf(node_id, sizeof(node_id), "%d", group);
        profile->SetValue(array_name.c_str(), node_id, kKeyName, entry.name.c_str());
        snprintf(text, sizeof(text), "%d", entry.id);
        profile->SetValue(array_name.c_str(), node_id, kKeyId, text);
        snprintf(text, sizeof(text), "%.9g", entry.value);  // exact for every float
        profile->SetValue(array_name.c_str(), node_id, kKeyValue, text);
        snprintf(text, sizeof(text), "%d", counts[group]);
        profile->SetValue(array_name.c_str(), node_id, kKeyCount, text);
    }
}

namespace {

// The most entries a restored cycle takes beyond the size of the whole bag.
constexpr int kMaxRestoredEntries = 4096;

}  // namespace

void ShuffleBag::LoadState() {
    Profile* profile = Profile::GetCurrent();
    const String array_name = SavedArrayName(name);
    DMArray* saved = profile ? profile->CopyArray(array_name.c_str()) : nullptr;
    if (!saved) {
        Refill();
        return;
    }
    remaining.Clear();
    for (int i = 0; i < saved->GetNodeCount(); i++) {
        const DMNode* node = saved->GetNodeAt(i);
        const char* count = node->GetValue(kKeyCount);
        if (!count) continue;
        ShuffleBagEntry entry;
        const char* entry_name = node->GetValue(kKeyName);
        if (entry_name) {
            entry.name = entry_name;
            const char* id = node->GetValue(kKeyId);
            const char* value = node->GetValue(kKeyValue);
            if (id) entry.id = atoi(id);
            if (value) entry.value = static_cast<float>(atof(value));
        } else {
            entry = ParseOldFormNodeId(node->GetId());
        }
        // A saved cycle is at most a whole bag; the limit leaves room for a bag whose file
        // changed since, and stops a damaged or edited count (up to the largest integer) from
        // filling memory.
        const int limit = all.Count() > kMaxRestoredEntries ? all.Count() : kMaxRestoredEntries;
        const int copies = atoi(count);
        for (int c = 0; c < copies && remaining.Count() < limit; c++) remaining.Add(entry);
    }
    delete saved;
}
