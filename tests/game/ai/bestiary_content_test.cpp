// The bestiary as the content gives it: every actor type the game places (the enemy folder, the
// units and traps, what the stages, prefabs, biomes, loot bags and level scripts name, and what
// those types name in turn: projectiles, minions) loads from res/ without a warning, acts through
// an AI unless it is passive by design, and names only AIs and behaviours the game registers;
// every biome meets enough enemy types and a boss; and every AI and behaviour the game registers
// for play is given to some type.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/command_words.h"
#include "engine/data/tags.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/ai_behavior.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/services/command_words.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/modules/game_input_actions.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/support/xml_text.h"

namespace bestiary_content_test {
namespace {

namespace fs = std::filesystem;

fs::path SourceRes() { return fs::path(GLOOMKIN_SOURCE_DIR) / "res"; }

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '/' || c == '-';
}

// The res/ files below a folder with the extension, as res-relative names, sorted.
std::vector<std::string> FilesBelow(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code error;
    fs::recursive_directory_iterator at(SourceRes() / folder, error), end;
    for (; !error && at != end; at.increment(error)) {
        if (at->is_regular_file() && at->path().extension() == extension) {
            names.push_back(fs::relative(at->path(), SourceRes()).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The actor type files a text names (a stage's placements, a biome's lists, a loot bag, a type's
// projectile or minion list), each once.
std::set<std::string> NamedActorTypes(const std::string& text) {
    // Each "actors/", then the shortest run of name characters (letters, digits, "_./-") that
    // is at least one long and ends in ".xml".
    std::set<std::string> names;
    const std::string content = test_support::WithoutXmlComments(text);
    const std::string prefix = "actors/";
    size_t at = content.find(prefix);
    while (at != std::string::npos) {
        const size_t first = at + prefix.size();
        size_t run_end = first;
        while (run_end < content.size() && IsNameCharacter(content[run_end])) run_end++;
        const size_t suffix = first + 1 <= run_end ? content.find(".xml", first + 1) : std::string::npos;
        if (suffix != std::string::npos && suffix + 4 <= run_end) {
            names.insert(content.substr(at, suffix + 4 - at));
            at = content.find(prefix, suffix + 4);
        } else {
            at = content.find(prefix, at + 1);
        }
    }
    return names;
}

// The stages the game never loads in play: the tests' own, and the check stage that names a
// cut-short file on purpose.
bool IsPlayedStage(const std::string& name) {
    return name.rfind("stages/ci/", 0) != 0 && name != "stages/ground-check.xml";
}

// The folders whose every type is meant to be met in a fight: the enemies (the game's enemy
// folder, "ENEMY_DIR") and the traps.
const char* const kFightingFolders[] = {"actors/enemies", "actors/traps"};

// The animation sets the types share are named like types but are not types themselves.
bool IsActorType(const std::string& name) { return name.rfind("actors/animation-sets/", 0) != 0; }

// Every actor type the game places: the fighting folders whole, what the played stages (hand-made
// stages, layouts, prefabs, the biomes' detailing and co-op boss friends), the loot bags, the items,
// the game settings, the level scripts and the game's code name, and, in turn, what those types name.
std::vector<std::string> PlacedActorTypes() {
    std::set<std::string> placed;
    for (const char* folder : kFightingFolders) {
        for (const std::string& name : FilesBelow(folder, ".xml")) placed.insert(name);
    }
    std::vector<std::string> sources = {"loot_bags.xml", "game_settings.xml"};
    for (const std::string& name : FilesBelow("items", ".xml")) sources.push_back(name);
    for (const std::string& name : FilesBelow("stages", ".xml")) {
        if (IsPlayedStage(name)) sources.push_back(name);
    }
    for (const std::string& name : FilesBelow("scripts", ".nut")) sources.push_back(name);
    std::vector<fs::path> paths;
    for (const std::string& source : sources) paths.push_back(SourceRes() / source);
    // The types the game's own code names: the player, its thrown skull, the coins, the hub's pieces.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(GLOOMKIN_SOURCE_DIR) / "game")) {
        if (entry.is_regular_file() && entry.path().extension() == ".cpp") paths.push_back(entry.path());
    }
    for (const fs::path& path : paths) {
        for (const std::string& name : NamedActorTypes(Read(path))) {
            if (IsActorType(name)) placed.insert(name);
        }
    }
    std::vector<std::string> todo(placed.begin(), placed.end());
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        for (const std::string& more : NamedActorTypes(Read(SourceRes() / name))) {
            if (IsActorType(more) && placed.insert(more).second) todo.push_back(more);
        }
    }
    return std::vector<std::string>(placed.begin(), placed.end());
}

// Types that do nothing of their own by design, so "Null" (or no AI at all) is their AI.
const struct {
    const char* prefix;
    const char* reason;
} kPassiveTypes[] = {
    {"actors/props/", "scenery: blocks, fences, crates and lights that only stand (breakables have their own AI)"},
    {"actors/interactive/", "exits, gates and altars the player uses through their interaction scripts"},
    {"actors/misc/", "the hub's furniture, used through interaction scripts and screens"},
    {"actors/test-arena/lit-block.xml", "a lit block of the test arena's scenery"},
    {"actors/tutorial/gate.xml", "the tutorial's gate, raised by its lever's script"},
    {"actors/items/prop.xml", "the look of an item lying on the floor, carried by its collectible"},
};

bool IsPassiveByDesign(const std::string& name) {
    for (const auto& passive : kPassiveTypes) {
        if (name.rfind(passive.prefix, 0) == 0) return true;
    }
    return false;
}

// The AIs and behaviours registered that no played content is meant to carry.
const struct {
    const char* name;
    const char* reason;
} kUnplacedClasses[] = {
    {"PerformanceTestRunner", "the benchmark stages' runner"},
    {"Dummy", "the practice dummy the tests hit"},
    {"DPSAnnounce", "the practice dummy's damage meter"},
    {"Scriptable", "a type whose AI is its own script, for mods"},
    {"ScriptableBehavioral", "the same with behaviours, for mods"},
    {"Bullet", "the framework's plain bullet, which the game's projectiles replace"},
    {"ObstacleAnimated", "the framework's animated obstacle, which the game's behavioural obstacle replaces"},
    {"ObstacleInvisibleWall", "the stage editor's unseen blocker (actors/props/invisible-wall.xml) for stage makers; "
                              "the game's own walls are seen and breakable"},
};

bool IsUnplacedByDesign(const std::string& name) {
    for (const auto& unplaced : kUnplacedClasses) {
        if (name == unplaced.name) return true;
    }
    return false;
}

// What an actor type file gives its AI: the AI's name, whether the AI_PARAMETERS array gives
// parameters, and each behaviour's name with whether its node gives parameters.
struct TypeText {
    bool has_ai_array = false;
    std::string ai;
    bool ai_parameters = false;
    std::vector<std::pair<std::string, bool>> behaviors;
};

// The first <array id="AI_PARAMETERS" ...> with its attributes and, unless it closes itself
// ("/>"), what it holds up to the first "</array>". False without one.
bool FindAIParameters(const std::string& text, std::string* attributes, std::string* inside) {
    const std::string open = "<array id=\"AI_PARAMETERS\"";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = text.find('>', start);
        if (end == std::string::npos) return false;
        if (end > start && text[end - 1] == '/') {
            *attributes = text.substr(start, end - 1 - start);
            inside->clear();
            return true;
        }
        const size_t close = text.find("</array>", end + 1);
        if (close == std::string::npos) continue;
        *attributes = text.substr(start, end - start);
        *inside = text.substr(end + 1, close - end - 1);
        return true;
    }
    return false;
}

// What the first <array id="AI_BEHAVIORS" ...> holds up to the first "</array>".
bool FindBehaviors(const std::string& text, std::string* inside) {
    const std::string open = "<array id=\"AI_BEHAVIORS\"";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t end = text.find('>', at + open.size());
        if (end == std::string::npos) return false;
        const size_t close = text.find("</array>", end + 1);
        if (close == std::string::npos) continue;
        *inside = text.substr(end + 1, close - end - 1);
        return true;
    }
    return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The nodes '<node id="ID" REST>' (or "/>") in the text, in order: each id with whether its
// REST gives a value ("=").
std::vector<std::pair<std::string, bool>> NodeIds(const std::string& text) {
    std::vector<std::pair<std::string, bool>> nodes;
    const std::string open = "<node", id = "id=\"";
    size_t at = text.find(open);
    while (at != std::string::npos) {
        size_t next = at + open.size();
        while (next < text.size() && IsSpace(text[next])) next++;
        const size_t quote = next > at + open.size() && text.compare(next, id.size(), id) == 0
                                 ? text.find('"', next + id.size())
                                 : std::string::npos;
        const size_t end = quote == std::string::npos ? std::string::npos : text.find('>', quote + 1);
        if (end == std::string::npos) {
            at = text.find(open, at + 1);
            continue;
        }
        const size_t rest_end = end > quote + 1 && text[end - 1] == '/' ? end - 1 : end;
        const std::string rest = text.substr(quote + 1, rest_end - quote - 1);
        const std::string node_id = text.substr(next + id.size(), quote - next - id.size());
        nodes.emplace_back(node_id, rest.find('=') != std::string::npos);
        at = text.find(open, end + 1);
    }
    return nodes;
}

TypeText ReadTypeText(const std::string& name) {
    TypeText type;
    const std::string text = test_support::WithoutXmlComments(Read(SourceRes() / name));
    std::string attributes, inside;
    if (FindAIParameters(text, &attributes, &inside)) {
        type.has_ai_array = true;
        // The first ai="..." among the attributes.
        const size_t ai = attributes.find("ai=\"");
        const size_t quote = ai == std::string::npos ? std::string::npos : attributes.find('"', ai + 4);
        if (quote != std::string::npos) type.ai = attributes.substr(ai + 4, quote - ai - 4);
        type.ai_parameters = inside.find("<node") != std::string::npos;
    }
    if (FindBehaviors(text, &inside)) type.behaviors = NodeIds(inside);
    return type;
}

// A picture key (a BITMAP custom key) is read through the engine's bitmap service, which has no
// renderer to upload it to here: its line names a picture that res/ holds.
bool IsRendererUploadOfAPicture(const std::string& line) {
    if (line.find("load bitmap") == std::string::npos) return false;
    const size_t open = line.find('\''), close = line.rfind('\'');
    return open != std::string::npos && close > open + 1 &&
           fs::exists(SourceRes() / line.substr(open + 1, close - open - 1));
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

class BestiaryContentTest : public actor_test::ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        // The whole of res/ as the program's file system gives it.
        for (const auto& entry : fs::recursive_directory_iterator(SourceRes())) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), SourceRes()).generic_string();
            ui_test::UIServices::Files()[name] = Read(entry.path());
            if (entry.path().extension() == ".xml") files_.insert(name);
            // The pictures as the renderer would hold them.
            if (entry.path().extension() == ".png" || entry.path().extension() == ".jpg") {
                actor_test::Bitmaps().bitmaps[name].width = 16;
                actor_test::Bitmaps().bitmaps[name].height = 16;
            }
        }
        FriendGroup::LoadFriendGroups();
        // What the program registers before it reads a type, the framework's and then the game
        // delegate's: animation controllers, command words, renderers, the AI classes and behaviours.
        ActorAnimationController::RegisterFrameworkControllers();
        delegate_.RegisterAnimationControllers();
        if (GetCommandWordId("footstep") == 0) RegisterFrameworkCommandWordTable();
        if (GetCommandWordId("melee_attack") == 0) RegisterGameCommandWordTable();
        if (GetCommandWordId("trap_off") == 0) delegate_.RegisterCommandWords();
        saved_buttons_ = ControllerButtons::Global();
        RegisterGameControllerButtons();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.RegisterStageObjectRenderables();
        framework.RegisterActorRenderers();
        delegate_.RegisterActorRenderers();
        framework.RegisterAIClasses();
        delegate_.RegisterAIClasses();
        test_support::ClearMessages();
    }
    void TearDown() override {
        ActorAnimationController::ClearRegistry();
        AIBehavior::ClearAIBehaviors();
        ActorTest::TearDown();
        ControllerButtons::Global() = saved_buttons_;
    }

    GloomkinCobaltfernDelegate delegate_;
    ControllerButtons saved_buttons_;
};

TEST_F(BestiaryContentTest, EveryPlacedTypeLoadsWithoutAWarningAndActsThroughKnownAIsAndBehaviours) {
    const std::vector<std::string> placed = PlacedActorTypes();
    ASSERT_GE(placed.size(), 20u) << "too few placed actor types found: is res/ there?";
    std::vector<std::string> faults;
    for (const std::string& name : placed) {
        if (!fs::exists(SourceRes() / name)) {
            faults.push_back(name + ": named but missing");
            continue;
        }
        test_support::ClearMessages();
        ClearConsole();
        ActorType* type = ActorType::LoadActorType(name.c_str());
        for (test_support::MessageKind kind : {test_support::MessageKind::kLog, test_support::MessageKind::kPopup}) {
            for (const std::string& line : test_support::Texts(kind)) {
                if (!IsRendererUploadOfAPicture(line)) faults.push_back(name + ": " + line);
            }
        }
        const TypeText text = ReadTypeText(name);
        if (!type || !type->ai) {
            faults.push_back(name + ": gives no type");
            continue;
        }
        if (!text.has_ai_array) continue;  // reported above as not valid
        if (!ActorAI::GetActorAI(text.ai.c_str())) faults.push_back(name + ": unknown AI '" + text.ai + "'");
        if (text.ai == "Null" && !IsPassiveByDesign(name)) faults.push_back(name + ": acts through no AI (\"Null\")");
        // The AIs and behaviours read their settings from the type's custom key values; their own
        // parameter stores are read by no class, so a name given there is one no class knows.
        if (text.ai_parameters) faults.push_back(name + ": AI parameters no class reads (give them as custom keys)");
        int known = 0;
        for (const auto& behavior : text.behaviors) {
            bool registered = false;
            for (int i = 0; i < AIBehavior::GetAIBehaviorCount(); i++) {
                registered = registered || behavior.first == AIBehavior::GetAIBehaviorAt(i)->GetName();
            }
            known += registered ? 1 : 0;
            if (!registered) faults.push_back(name + ": unknown behaviour '" + behavior.first + "'");
            if (behavior.second) {
                faults.push_back(name + ": behaviour '" + behavior.first +
                                 "' given parameters no behaviour reads (give them as custom keys)");
            }
        }
        EXPECT_EQ(type->attributes.behaviors.Count(), known) << name;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s) in the placed types:" << Join(faults);
}

// The biomes' ids: their definition files in the biome folder.
std::vector<std::string> BiomeIds() {
    std::vector<std::string> ids;
    for (const auto& entry : fs::directory_iterator(SourceRes() / "stages" / "biomes")) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") ids.push_back(entry.path().stem().string());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(BestiaryContentTest, EveryBiomeMeetsSixEnemyTypesAndABoss) {
    const std::vector<std::string> biomes = BiomeIds();
    ASSERT_EQ(biomes, (std::vector<std::string>{"crypts", "dungeon", "palace", "sewers"}));
    std::map<std::string, std::vector<std::string>> enemies, bosses;
    for (const std::string& name : FilesBelow("actors/enemies", ".xml")) {
        ActorType* type = ActorType::LoadActorType(name.c_str());
        ASSERT_NE(type, nullptr) << name;
        const std::string list = type->custom_key_values.GetKeyValueString("compatible_biomes", "");
        std::set<std::string> compatible;
        std::stringstream items(list);
        for (std::string item; std::getline(items, item, ',');) compatible.insert(item);
        const bool boss = type->tags.ContainsTag("BOSS");
        for (const std::string& biome : biomes) {
            if (compatible.count(biome)) (boss ? bosses : enemies)[biome].push_back(name);
        }
    }
    for (const std::string& biome : biomes) {
        SCOPED_TRACE(biome);
        EXPECT_GE(enemies[biome].size(), 6u) << testing::PrintToString(enemies[biome]);
        EXPECT_GE(bosses[biome].size(), 1u);
    }
}

TEST_F(BestiaryContentTest, EveryAIAndBehaviourTheGameRegistersForPlayIsGivenToAPlacedType) {
    std::set<std::string> used;
    for (const std::string& name : PlacedActorTypes()) {
        const TypeText text = ReadTypeText(name);
        used.insert(text.ai);
        for (const auto& behavior : text.behaviors) used.insert(behavior.first);
    }
    std::vector<std::string> unused;
    for (int i = 0; i < ActorAI::GetActorAICount(); i++) {
        const std::string name = ActorAI::GetActorAIAt(i)->GetName();
        if (!used.count(name) && !IsUnplacedByDesign(name)) unused.push_back("AI " + name);
    }
    for (int i = 0; i < AIBehavior::GetAIBehaviorCount(); i++) {
        const std::string name = AIBehavior::GetAIBehaviorAt(i)->GetName();
        if (!used.count(name) && !IsUnplacedByDesign(name)) unused.push_back("behaviour " + name);
    }
    EXPECT_TRUE(unused.empty()) << unused.size() << " registered but given to no type:" << Join(unused);
}

}  // namespace
}  // namespace bestiary_content_test
