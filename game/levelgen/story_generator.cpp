// The story generator.
#include "game/levelgen/story_generator.h"

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_util.h"

namespace {

constexpr size_t kMaxListItemLength = 1022;

const std::regex& TokenExpression() {
    static const std::regex expression("\\{([^}]*)\\}|([\\w\\'\\,.\\-]+)|([\\s]+)", std::regex::ECMAScript);
    return expression;
}

bool HasBraces(const char* text) { return strchr(text, '{') || strchr(text, '}'); }

std::vector<std::string> Tokens(const char* text) {
    std::vector<std::string> tokens;
    const std::string whole(text);
    for (std::sregex_iterator it(whole.begin(), whole.end(), TokenExpression()), end; it != end; ++it) {
        tokens.push_back(it->str());
    }
    return tokens;
}

// The items of a comma-separated list, in order (an empty list has none).
std::vector<std::string> ListItems(const char* list) {
    std::vector<std::string> items;
    if (!list || !*list) return items;
    for (const char* start = list;;) {
        const char* comma = strchr(start, ',');
        items.emplace_back(start, comma ? static_cast<size_t>(comma - start) : strlen(start));
        if (!comma) break;
        start = comma + 1;
    }
    return items;
}

// A value that is one tag and nothing else: "{" first, "}" last and nowhere before.
bool IsSingleTag(const char* value) {
    const size_t length = strlen(value);
    return length >= 2 && value[0] == '{' && value[length - 1] == '}' && strchr(value, '}') == value + length - 1;
}

String TemplateOf(const DMNode* entry, const char* key, const char* value) {
    if (StoryGenerator::IsLocalizedValue(entry, key)) return LocalizationManager::Localize(value);
    return String(value);
}

}  // namespace

namespace StoryGenerator {

int32_t CountTokens(const char* text) {
    if (!text) return 0;
    if (!HasBraces(text)) return 1;
    return static_cast<int32_t>(Tokens(text).size());
}

String GetToken(const char* text, int32_t index) {
    if (!text) return String("");
    if (!HasBraces(text)) return String(text);
    const std::vector<std::string> tokens = Tokens(text);
    if (index < 0 || static_cast<size_t>(index) >= tokens.size()) return String("");
    return String(tokens[static_cast<size_t>(index)].c_str());
}

Array<String> GetTokens(const char* text) {
    Array<String> tokens;
    if (!text) return tokens;
    if (!HasBraces(text)) {
        tokens.Add(String(text));
        return tokens;
    }
    for (const std::string& token : Tokens(text)) tokens.Add(String(token.c_str()));
    return tokens;
}

bool IsLocalizedValue(const DMNode* node, const char* key) {
    if (!node || !key || !node->owner) return false;
    const char* value = node->GetValue(key);
    if (!value || IsSingleTag(value)) return false;
    for (const std::string& item : ListItems(node->owner->GetAttribute("localize"))) {
        if (item == key) return true;
    }
    return false;
}

Story* GenerateStory(Quest* quest) {
    Story* story = new Story();
    if (!quest) return story;
    StoryUtil& util = StoryUtil::Get();
    util.SetSeed(quest->GetSeed());
    const char* source = quest->stories_source.c_str();
    const DMNode* entry = util.PickEntry("STORIES", source, quest, quest->GetSeed());
    if (!entry) return story;
    const StoryElement* previous = nullptr;
    for (int i = 0; i < entry->GetValueCount(); i++) {
        const char* key = entry->GetKeyAt(i);
        if (!key || strcmp(key, "id") == 0) continue;
        const char* value = entry->GetValueAt(i);
        const String template_text = TemplateOf(entry, key, value ? value : "");
        StoryElement* element =
            new StoryElement(source, template_text.c_str(), quest, previous ? &previous->key_values : nullptr);
        element->Expand();
        element->name = key;
        element->is_title = strstr(key, "title") != nullptr;
        story->elements.Add(element);
        previous = element;
    }
    return story;
}

StoryElement* GenerateText(int32_t seed, const char* file, const char* array_id, const char* key) {
    StoryUtil& util = StoryUtil::Get();
    util.SetSeed(seed);
    const DMNode* entry = util.PickEntry(array_id, file, nullptr, seed);
    const char* value = entry && key ? entry->GetValue(key) : nullptr;
    if (!value) return nullptr;
    const String template_text = TemplateOf(entry, key, value);
    StoryElement* element = new StoryElement(file, template_text.c_str());
    element->Expand();
    return element;
}

void LocalizeTextSource(const char* file) {
    if (!file) return;
    LocalizationManager& manager = LocalizationManager::Instance();
    manager.AddNewStringsComment(
        String::Format("Localizing text source %s - do not localize strings inside {TAGS} tags", file).c_str());
    const DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(file);
    if (!database) return;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        const std::vector<std::string> keys = ListItems(array->GetAttribute("localize"));
        const std::vector<std::string> comments = ListItems(array->GetAttribute("comment"));
        for (size_t k = 0; k < keys.size(); k++) {
            if (keys[k].size() > kMaxListItemLength) continue;
            const bool has_comment = k < comments.size() && comments[k].size() <= kMaxListItemLength;
            for (int n = 0; n < array->GetNodeCount(); n++) {
                const DMNode* node = array->GetNodeAt(n);
                if (!IsLocalizedValue(node, keys[k].c_str())) continue;
                if (has_comment) manager.AddNewStringsComment(comments[k].c_str());
                LocalizationManager::Localize(node->GetValue(keys[k].c_str()));
            }
        }
    }
}

}  // namespace StoryGenerator
