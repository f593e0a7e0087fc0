// The story generator: a quest's story from the "STORIES" entry its seed picks, each text
// expanded from the previous one's choices; single texts such as generated names; the token
// rule that splits templates; and the registration of text sources with the string table.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMNode;
class Quest;
class Story;
class StoryElement;

namespace StoryGenerator {

// The story of the quest (the caller owns it); empty when no "STORIES" entry is eligible.
Story* GenerateStory(Quest* quest);
// One expanded text: the value of the key in the entry the seed picks from the array of the
// file; the caller composes and deletes it. Null when there is no such entry or value.
StoryElement* GenerateText(int32_t seed, const char* file, const char* array_id, const char* key);
// Enters the localizable texts of a text source in the string table, with their comments.
void LocalizeTextSource(const char* file);
// The key is a whole item of the node's array's "localize" list and the node's value for it is
// not a single tag.
bool IsLocalizedValue(const DMNode* node, const char* key);
// Templates split into a tag in braces, a run of word characters, apostrophes, commas, periods
// and hyphens, or a run of white space; other characters belong to no token. A text without
// braces is one token, itself (also called CountTextParts and GetTextPart).
int32_t CountTokens(const char* text);
// The whole i-th token (braces included); empty past the last.
String GetToken(const char* text, int32_t index);
// Every token in order: CountTokens of them, GetToken of each.
Array<String> GetTokens(const char* text);

}  // namespace StoryGenerator
