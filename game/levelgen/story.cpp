// Stories and story elements.
#include "game/levelgen/story.h"

StoryElement::StoryElement(const char* source_name, const char* template_text)
    : text(template_text ? template_text : ""), source(source_name ? source_name : "") {}

StoryElement::StoryElement(const char* source_name, const char* template_text, Quest* owner, const KeyValueStore*)
    : text(template_text ? template_text : ""), quest(owner), source(source_name ? source_name : "") {}

StoryElement::~StoryElement() {
    for (StoryElement* child : children) delete child;
}

void StoryElement::ComposeText(const StoryElement* element, String* output) {
    if (element && output) output->AppendFormat("%s", element->text.c_str());
}

Story::~Story() {
    for (StoryElement* element : elements) delete element;
}

StoryElement* Story::GetElement(const char*) const { return nullptr; }

Array<int32_t> Story::GetFeatures() const { return Array<int32_t>(); }

KeyValueStore* Story::GetMergedKeyValues() const { return new KeyValueStore(); }

Story* GenerateQuestStory(Quest*) { return new Story(); }
