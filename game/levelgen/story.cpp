// Stories and story elements: tag expansion, features and composition of the final text.
#include "game/levelgen/story.h"

#include <cstring>
#include <string>

#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "framework/screens/localization_manager.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story_generator.h"
#include "game/levelgen/story_util.h"

namespace {

constexpr size_t kMaxNameLength = 1022;  // longest place-type name or gender variant kept

const char* const kGenderMarkers[] = {"female", "male", "neutral"};

}  // namespace

Array<int32_t> ParseTipTypeNames(const char* names) {
    Array<int32_t> types;
    if (!names) return types;
    const char* start = names;
    for (;;) {
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        const std::string name(start, length < kMaxNameLength ? length : kMaxNameLength);
        types.Add(GetTipTypeByName(name.c_str()));
        if (!comma) break;
        start = comma + 1;
    }
    return types;
}

StoryElement::StoryElement(const char* element_text) : text(element_text ? element_text : "") {}

StoryElement::StoryElement(const char* source_name, const char* template_text)
    : text(template_text ? template_text : ""), source(source_name ? source_name : "") {}

StoryElement::StoryElement(const char* source_name, const char* template_text, Quest* owner,
                           const KeyValueStore* values)
    : text(template_text ? template_text : ""), quest(owner), source(source_name ? source_name : "") {
    if (values) key_values.MergeFrom(values);
}

StoryElement::~StoryElement() {
    for (StoryElement* child : children) delete child;
}

StoryElement* StoryElement::GetRoot() {
    StoryElement* root = this;
    while (root->parent) root = root->parent;
    return root;
}

const StoryElement* StoryElement::GetRoot() const {
    const StoryElement* root = this;
    while (root->parent) root = root->parent;
    return root;
}

void StoryElement::AddChild(StoryElement* child) {
    if (child) children.Add(child);
}

void StoryElement::AddForcedFeatures(const char* names) {
    for (int32_t type : ParseTipTypeNames(names)) forced_features.Add(type);
}

void StoryElement::AddAdditionalFeatures(const char* names) {
    for (int32_t type : ParseTipTypeNames(names)) additional_features.Add(type);
}

void StoryElement::Expand(int depth, StoryElement* parent_element) {
    if (parent_element) parent = parent_element;
    const char* template_text = text.c_str();
    const bool has_braces = strchr(template_text, '{') || strchr(template_text, '}');
    if (!has_braces) return;
    const Array<String> tokens = StoryGenerator::GetTokens(template_text);
    if (tokens.Count() == 1) {
        const std::string token = tokens[0].c_str();
        if (token.size() < 2 || token.front() != '{' || token.back() != '}') {
            // One word or space run with characters around it that no token takes.
            text = token.c_str();
            return;
        }
        const std::string tag_name = token.substr(1, token.size() - 2);
        if (!tag_name.empty() && tag_name[0] == '#') {
            text = "#";
            capital_mark = true;
            return;
        }
        String resolved;
        if (depth >= kMaxStoryDepth) {
            SERVICE_LOG(1, "Story tag {%s} nests deeper than %d levels; left unfilled", tag_name.c_str(),
                        kMaxStoryDepth);
            resolved = String::Format("!%s!", tag_name.c_str());
        } else {
            resolved = ResolveTag(tag_name.c_str());
        }
        StoryElement* child = new StoryElement(resolved.c_str());
        AddChild(child);
        child->Expand(depth + 1, this);
        return;
    }
    if (tokens.Count() == 0) {
        text = "";  // nothing in the text is a token
        return;
    }
    for (const String& token : tokens) {
        StoryElement* child = new StoryElement(token.c_str());
        AddChild(child);
        child->Expand(depth + 1, this);
    }
}

String StoryElement::ResolveTag(const char* tag_name) {
    StoryElement* root = GetRoot();
    if (!tag_name) tag_name = "";
    if (root->key_values.FindKeyValueString(tag_name)) return String(root->key_values.GetKeyValueString(tag_name, ""));
    StoryUtil& util = StoryUtil::Get();
    const DMNode* entry = util.PickEntry(tag_name, root->source.c_str(), root->quest, -1);
    if (!entry) return String::Format("!%s!", tag_name);

    std::string chosen = entry->GetId() ? entry->GetId() : "";
    const DMArray* array = entry->owner;
    const char* localize = array ? array->GetAttribute("localize") : nullptr;
    if (localize && strstr(localize, "id")) chosen = LocalizationManager::Localize(chosen.c_str()).c_str();
    for (const char* gender : kGenderMarkers) {
        const std::string marker = std::string("{") + gender + "}";
        if (chosen.compare(0, marker.size(), marker) != 0) continue;
        if (!root->key_values.FindKeyValue("gender")) {
            root->key_values.CreateKeyValue("gender", KEY_VALUE_TYPE_STRING, gender);
        }
        for (size_t at = chosen.find(marker); at != std::string::npos; at = chosen.find(marker, at)) {
            chosen.erase(at, marker.size());
        }
        break;
    }
    if (!root->key_values.FindKeyValue(tag_name)) {
        root->key_values.CreateKeyValue(tag_name, KEY_VALUE_TYPE_STRING, chosen.c_str());
    }
    StoryUtil::CopyEntryValues(entry, &root->key_values);
    StoryUtil::AddEntryFeatures(entry, root);
    return String(chosen.c_str());
}

namespace {

// What composition keeps between calls.
String g_last_piece;
int g_piece_count = 0;

// The piece's variant for the gender: "male^female^neutral".
std::string NarrowByGender(const std::string& piece, const char* gender) {
    if (piece.find('^') == std::string::npos) return piece;
    const size_t first = piece.find('^');
    const size_t second = piece.find('^', first + 1);
    std::string variant;
    if (!gender || strcmp(gender, "male") == 0) {
        variant = piece.substr(0, first);
    } else if (strcmp(gender, "female") == 0) {
        variant = piece.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    } else if (strcmp(gender, "neutral") == 0) {
        if (second != std::string::npos) {
            const size_t third = piece.find('^', second + 1);
            variant = piece.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
        }
    } else {
        return piece;
    }
    return variant.size() > kMaxNameLength ? std::string() : variant;
}

}  // namespace

void StoryElement::ComposeText(const StoryElement* element, String* output) {
    if (!element || !output) return;
    if (output->IsEmpty()) g_piece_count = 0;
    if (element->children.Count() > 0) {
        for (const StoryElement* child : element->children) ComposeText(child, output);
        return;
    }
    if (element->text.IsEmpty()) return;
    const StoryElement* root = element->GetRoot();
    const char* gender = root->key_values.GetKeyValueString("gender", nullptr);
    String piece(NarrowByGender(element->text.c_str(), gender).c_str());

    const char* last = g_last_piece.c_str();
    if (strcmp(last, ".") == 0 || g_piece_count == 0) {
        StoryUtil::CapitalizeFirst(&piece);
    } else if (root->is_title && strcmp(last, " ") == 0) {
        StoryUtil::CapitalizeFirst(&piece);
    } else if (strcmp(last, "#") == 0) {
        if (output->Length() > 0 && output->c_str()[output->Length() - 1] == '#') {
            *output = output->Substring(0, output->Length() - 1);
        }
        if (!piece.IsEmpty()) CapitalizeLetterForLanguage(piece.text, 0);
    }
    output->AppendFormat("%s", piece.c_str());
    g_last_piece = piece;
    g_piece_count++;
}

Story::~Story() {
    for (StoryElement* element : elements) delete element;
}

StoryElement* Story::GetElement(const char* name) const {
    for (StoryElement* element : elements) {
        if (name && strcmp(element->name.c_str(), name) == 0) return element;
    }
    SERVICE_LOG(1, "No story element with id %s", name ? name : "(null)");
    return nullptr;
}

Array<int32_t> Story::GetFeatures() const {
    Array<int32_t> features;
    for (const StoryElement* element : elements) {
        for (int32_t type : element->additional_features) features.Add(type);
        for (int32_t type : element->forced_features) features.Add(type);
    }
    return features;
}

KeyValueStore* Story::GetMergedKeyValues() const {
    KeyValueStore* merged = new KeyValueStore();
    for (const StoryElement* element : elements) merged->MergeFrom(&element->key_values);
    return merged;
}

Story* GenerateQuestStory(Quest* quest) { return StoryGenerator::GenerateStory(quest); }
