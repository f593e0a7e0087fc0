// A quest's story: its texts (title, descriptions, ...) as trees of story elements, written from
// the templates of a text-source database with their tags filled from its lists.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class Quest;

class StoryElement {
public:
    StoryElement(const char* source, const char* text);
    // Also takes the quest and merges the given key values (none: null) into its own.
    StoryElement(const char* source, const char* text, Quest* quest, const KeyValueStore* values);
    ~StoryElement();
    StoryElement(const StoryElement&) = delete;
    StoryElement& operator=(const StoryElement&) = delete;

    // Appends the element's final text to the output.
    static void ComposeText(const StoryElement* element, String* output);

    String name;                       // the element's id in its story; empty for inner nodes
    String text;                       // the template or piece of text
    Array<StoryElement*> children;     // owned
    Quest* quest = nullptr;
    KeyValueStore key_values;          // on a root: the choices made so far
    StoryElement* parent = nullptr;
    String source;                     // the text-source database the tags are filled from
    bool is_title = false;
    Array<int32_t> forced_features;    // TipType values levels of the quest must get
    Array<int32_t> additional_features;  // TipType values the quest may add
};

class Story {
public:
    Story() = default;
    ~Story();
    Story(const Story&) = delete;
    Story& operator=(const Story&) = delete;

    // The first element of that name; null with the warning "No story element with id %s".
    StoryElement* GetElement(const char* name) const;
    // For each element in order: its additional features, then its forced features.
    Array<int32_t> GetFeatures() const;
    // Every element's key values merged in order (a later value wins); the caller deletes it.
    KeyValueStore* GetMergedKeyValues() const;

    Array<StoryElement*> elements;     // owned, in the order of the story entry's values
};

// The story of a quest from its stories source and seed; the caller owns it.
Story* GenerateQuestStory(Quest* quest);
