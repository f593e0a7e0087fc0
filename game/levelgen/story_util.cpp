// Story text selection.
#include "game/levelgen/story_util.h"

#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"

StoryUtil& StoryUtil::Get() {
    static StoryUtil util;
    return util;
}

DMArray* StoryUtil::GetEntryArray(const char* array_id, const char* file) {
    if (!array_id || !file) return nullptr;
    return DataManager::GetProgramInstance().GetArray(file, array_id);
}

namespace {

bool IsEligible(const DMNode* node, const Quest* quest, bool has_exclusive) {
    const char* exclusive = node->GetValue("exclusive_for_feature");
    if (!quest) return !has_exclusive || !exclusive;
    if (const char* biome = node->GetValue("required_biome")) {
        if (!quest->biome || strcmp(quest->biome->id.c_str(), biome) != 0) return false;
    }
    if (const char* difficulty = node->GetValue("required_difficulty")) {
        if (quest->GetBaseDifficulty() < atoi(difficulty)) return false;
    }
    if (has_exclusive) {
        const bool quest_has_feature = !quest->forced_feature.IsEmpty();
        if (!exclusive && quest_has_feature) return false;
        if (exclusive && (!quest_has_feature || strcmp(exclusive, quest->forced_feature.c_str()) != 0)) return false;
    }
    return true;
}

}  // namespace

Array<DMNode*> StoryUtil::GetEligibleEntries(const char* file, const char* array_id, const Quest* quest) {
    Array<DMNode*> eligible;
    const DMArray* array = GetEntryArray(array_id, file);
    if (!array) return eligible;
    if (array->GetNodeCount() == 1) {
        eligible.Add(array->GetNodeAt(0));
        return eligible;
    }
    bool has_exclusive = false;
    for (int i = 0; i < array->GetNodeCount() && !has_exclusive; i++) {
        has_exclusive = array->GetNodeAt(i)->GetValue("exclusive_for_feature") != nullptr;
    }
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        if (IsEligible(node, quest, has_exclusive)) eligible.Add(node);
    }
    return eligible;
}

DMNode* StoryUtil::PickAmong(const Array<DMNode*>& candidates, const char* array_id, int32_t seed) {
    const uint32_t s = static_cast<uint32_t>(seed == -1 ? base_seed : seed);
    pick_generator.Seed(s + DMHashName(array_id));
    if (candidates.Count() == 1) return candidates[0];
    const uint32_t r = pick_generator.Next();
    return candidates[static_cast<int>(r % static_cast<uint32_t>(candidates.Count()))];
}

DMNode* StoryUtil::PickFilteredEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed) {
    const Array<DMNode*> eligible = GetEligibleEntries(file, array_id, quest);
    if (eligible.Count() == 0) return nullptr;
    return PickAmong(eligible, array_id, seed);
}

DMNode* StoryUtil::PickEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed) {
    if (quest) return PickFilteredEntry(array_id, file, quest, seed);
    const DMArray* array = GetEntryArray(array_id, file);
    if (!array || array->GetNodeCount() == 0) return nullptr;
    Array<DMNode*> all;
    for (int i = 0; i < array->GetNodeCount(); i++) all.Add(array->GetNodeAt(i));
    return PickAmong(all, array_id, seed);
}

void StoryUtil::CopyEntryValues(const DMNode* entry, KeyValueStore* store) {
    if (!entry || !store) return;
    for (int i = 0; i < entry->GetValueCount(); i++) {
        const char* key = entry->GetKeyAt(i);
        if (!key || store->FindKeyValue(key)) continue;
        const char* value = entry->GetValueAt(i);
        store->CreateKeyValue(key, KEY_VALUE_TYPE_STRING, value ? value : "");
    }
}

void StoryUtil::AddEntryFeatures(const DMNode* entry, StoryElement* element) {
    if (!entry || !element) return;
    for (int i = 0; i < entry->GetValueCount(); i++) {
        const char* key = entry->GetKeyAt(i);
        if (!key) continue;
        if (strcmp(key, "additional_features") == 0) element->AddAdditionalFeatures(entry->GetValueAt(i));
        if (strcmp(key, "forced_features") == 0) element->AddForcedFeatures(entry->GetValueAt(i));
    }
}

void StoryUtil::CapitalizeFirst(String* text) {
    if (!text || text->IsEmpty()) return;
    const char first = text->c_str()[0];
    if (first < 'a' || first > 'z') return;
    String result;
    result.AppendFormat("%c%s", first - 'a' + 'A', text->c_str() + 1);
    *text = result;
}
