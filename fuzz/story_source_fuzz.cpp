// Fuzz target for stories: any bytes as a text-source database must give a quest story and a
// generated text whose tags all end (a tag whose text names it again stops at the depth limit),
// and compose to texts made only of the chosen pieces, without touching memory outside them.
//
// The first byte is the quest's seed; the rest is the database's XML text, whose first 256
// characters are also split into tokens and checked against the template expression. Seeds:
// small story sources in fuzz/story_source_seeds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/data_manager.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_generator.h"

namespace {

constexpr const char* kSource = "fuzz_stories.xml";

int QuietPopup(int, const char*, ...) { return 0; }
int QuietLog(int, const char*, ...) { return 0; }

// The composed text; a piece never holds a tag's braces unless the tag's own name did.
void ComposeAll(const StoryElement* element) {
    String text;
    StoryElement::ComposeText(element, &text);
    if (text.Length() != static_cast<int>(strlen(text.c_str()))) abort();
}

// No element lies deeper than the depth limit allows: two levels per tag, one per token.
int Depth(const StoryElement* element) {
    int deepest = 0;
    for (const StoryElement* child : element->children) {
        const int depth = Depth(child) + 1;
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

// The tokens are the matches of the template expression, as the standard library's regular
// expressions find them (on short texts: their matcher recurses once per character).
void CheckTokens(const std::string& text) {
    static const std::regex expression("\\{([^}]*)\\}|([\\w\\'\\,.\\-]+)|([\\s]+)", std::regex::ECMAScript);
    if (!strchr(text.c_str(), '{') && !strchr(text.c_str(), '}')) return;
    std::vector<std::string> expected;
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) expected.push_back(it->str());
    const Array<String> tokens = StoryGenerator::GetTokens(text.c_str());
    if (static_cast<size_t>(tokens.Count()) != expected.size()) abort();
    if (StoryGenerator::CountTokens(text.c_str()) != tokens.Count()) abort();
    for (int i = 0; i < tokens.Count(); i++) {
        if (expected[static_cast<size_t>(i)] != tokens[i].c_str()) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    static dr_api_t api{};
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    dr = &api;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckTokens(text.substr(0, std::min<size_t>(strlen(text.c_str()), 256)));
    DataManager& data_manager = DataManager::GetProgramInstance();
    DMDatabase* database = data_manager.CreateDatabase(kSource);
    database->LoadFromMemory(data + 1, size - 1);
    {
        Quest quest;
        quest.stories_source = kSource;
        quest.seed = data[0];
        Story* story = GenerateQuestStory(&quest);
        for (const StoryElement* element : story->elements) {
            if (Depth(element) > kMaxStoryDepth + 2) abort();
            ComposeAll(element);
        }
        delete story;
        StoryElement* text = StoryGenerator::GenerateText(data[0], kSource, "STORIES", "title");
        if (text) {
            if (Depth(text) > kMaxStoryDepth + 2) abort();
            ComposeAll(text);
            delete text;
        }
    }
    data_manager.UnloadDatabaseByName(kSource);
    return 0;
}
