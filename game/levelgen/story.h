// A quest's story: its texts (title, descriptions, ...) as trees of story elements, written from
// the templates of a text-source database with their tags filled from its lists.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class Quest;

// Tag expansion stops this deep in the element tree: a tag met there composes as "!name!".
// Without it a tag whose chosen text names the tag itself would expand without end.
constexpr int kMaxStoryDepth = 16;

class StoryElement {
public:
    // An element with the text: no name, children, parent or features.
    explicit StoryElement(const char* text);
    StoryElement(const char* source, const char* text);
    // Also takes the quest and merges the given key values (none: null) into its own.
    StoryElement(const char* source, const char* text, Quest* quest, const KeyValueStore* values);
    ~StoryElement();
    StoryElement(const StoryElement&) = delete;
    StoryElement& operator=(const StoryElement&) = delete;

    // Fills every tag of the text (also called Build). A text of one tag token gets one child
    // holding the tag's resolved text, or becomes the capital mark "#" for a tag "{#...}"; a
    // text of several tokens gets one child per token; every child is expanded in turn.
    void Expand(int depth = 0, StoryElement* parent_element = nullptr);
    // The text of a tag (also called ResolveVariable): the story's earlier choice, else an entry
    // picked from the array of that name in the root's source, whose values and features the
    // root takes; "!name!" when there is none.
    String ResolveTag(const char* tag_name);
    void AddChild(StoryElement* child);
    // Append the place type (GetTipTypeByName) of every comma-separated name (also called
    // SetForcedFeatures and SetAdditionalFeatures).
    void AddForcedFeatures(const char* names);
    void AddAdditionalFeatures(const char* names);
    Array<int32_t> GetForcedFeatures() const { return forced_features; }
    Array<int32_t> GetAdditionalFeatures() const { return additional_features; }
    // The element at the top of this element's tree.
    StoryElement* GetRoot();
    const StoryElement* GetRoot() const;

    // Appends the element's final text to the output: gender variants narrowed by the story's
    // "gender", capitals at the start, after a "." piece, after "{#}" and, in titles, on every
    // word. The last piece and the piece count persist between calls (process-wide); an empty
    // output starts the count again.
    static void ComposeText(const StoryElement* element, String* output);

    String name;                       // the element's id in its story; empty for inner nodes
    String text;                       // the template or piece of text
    Array<StoryElement*> children;     // owned
    Quest* quest = nullptr;
    KeyValueStore key_values;          // on a root: the choices made so far
    StoryElement* parent = nullptr;
    String source;                     // the text-source database the tags are filled from
    bool is_title = false;
    bool capital_mark = false;         // the piece "#": the next piece starts with a capital
    Array<int32_t> forced_features;    // TipType values levels of the quest must get
    Array<int32_t> additional_features;  // TipType values the quest may add
};

// The place types of a comma-separated list of names, in order; the count is one more than the
// number of commas (an empty or unknown name gives 0). Names longer than 1022 characters are cut.
Array<int32_t> ParseTipTypeNames(const char* names);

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
