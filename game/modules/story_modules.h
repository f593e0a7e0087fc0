// The game's two story modules: the story utility (seeded, filtered picks of text-source
// entries) and the story generator (quest stories, single texts, the text sources' strings for
// translators). Level generation does the work, because quests ask for their stories there;
// these modules are the game core's handles on it.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_generator.h"
#include "game/levelgen/story_util.h"
#include "game/modules/gloomkin_module.h"

class DMArray;
class DMNode;

// Overrides no hook; all its state is level generation's StoryUtil.
class GloomkinModuleStoryUtil : public GloomkinModule {
public:
    void SetSeed(int32_t seed) { StoryUtil::Get().SetSeed(seed); }
    DMArray* GetEntryArray(const char* array_id, const char* file) { return StoryUtil::GetEntryArray(array_id, file); }
    Array<DMNode*> GetEligibleEntries(const char* file, const char* array_id, const Quest* quest) {
        return StoryUtil::GetEligibleEntries(file, array_id, quest);
    }
    DMNode* PickFilteredEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed) {
        return StoryUtil::Get().PickFilteredEntry(array_id, file, quest, seed);
    }
    DMNode* PickEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed) {
        return StoryUtil::Get().PickEntry(array_id, file, quest, seed);
    }
    void CopyEntryValues(const DMNode* entry, KeyValueStore* store) { StoryUtil::CopyEntryValues(entry, store); }
    void AddEntryFeatures(const DMNode* entry, StoryElement* element) { StoryUtil::AddEntryFeatures(entry, element); }
    static void CapitalizeFirst(String* text) { StoryUtil::CapitalizeFirst(text); }
};

// Registers the story sources' texts when the string table is gathered.
class GloomkinModuleStoryGenV2 : public GloomkinModule {
public:
    // The text sources whose strings the string table gets, in this order.
    static constexpr const char* kTextSources[] = {"quest_stories.xml", "boss_stories.xml", "character_names.xml"};

    void OnGatherLocalizationStrings() override {
        for (const char* file : kTextSources) LocalizeTextSource(file);
    }

    Story* GenerateStory(Quest* quest) { return StoryGenerator::GenerateStory(quest); }
    // One expanded text, e.g. a name from "character_names.xml", array "GENERATED_NAME", key
    // "name"; the caller composes it with StoryElement::ComposeText and deletes it.
    StoryElement* GenerateText(int32_t seed, const char* file, const char* array_id, const char* key) {
        return StoryGenerator::GenerateText(seed, file, array_id, key);
    }
    void LocalizeTextSource(const char* file) { StoryGenerator::LocalizeTextSource(file); }
    bool IsLocalizedValue(const DMNode* node, const char* key) { return StoryGenerator::IsLocalizedValue(node, key); }
    int32_t CountTokens(const char* text) { return StoryGenerator::CountTokens(text); }
    String GetToken(const char* text, int32_t index) { return StoryGenerator::GetToken(text, index); }
};
