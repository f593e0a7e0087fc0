// What the level generation tests share: the actor stage of the framework's tests with the
// biome folder's files in memory (a listing of the folder the file system answers from them),
// the game settings read from a file of the test, and a teardown that empties the biome
// database and resets the level generator.
#pragma once

#include <cstring>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "framework/services/game_settings.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/project_resources.h"

namespace levelgen_test {

// The in-memory files directly inside the folder (no sub-folders), in name order.
inline dr_string_list_t* ListMemoryFolder(const char* path, const char*, bool) {
    Array<String> found;
    std::string prefix = path ? path : "";
    if (prefix.empty() || prefix.back() != '/') prefix += "/";
    for (const auto& entry : ui_test::UIServices::Files()) {
        const std::string& name = entry.first;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find('/', prefix.size()) != std::string::npos) continue;
        found.Add(String(name.c_str()));
    }
    return DRI_MakeStringList(found);
}

// The project's layouts (res/stages/biomes/(biome)/layouts).
inline constexpr const char* kProjectLayouts[] = {
    "stages/biomes/dungeon/layouts/30x24-hall.xml",   "stages/biomes/dungeon/layouts/40x40-boss.xml",
    "stages/biomes/dungeon/layouts/46x30-simple.xml", "stages/biomes/sewers/layouts/32x32-challenge.xml",
    "stages/biomes/sewers/layouts/36x28-pipes.xml",   "stages/biomes/palace/layouts/44x30-court.xml",
    "stages/biomes/palace/layouts/48x36-throne.xml",
};

inline const char*& CompletedQuests() {
    static const char* text = "";
    return text;
}

inline const char* AnswerCompletedQuests() { return CompletedQuests(); }

class LevelGenTest : public actor_test::ActorStageTest {
protected:
    static constexpr const char* kFolder = "stages/biomes";

    void SetUp() override {
        ActorStageTest::SetUp();
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = ListMemoryFolder;
        for (const char* bitmap : {"minimap/fog-white.png", "minimap/hint_arrow.png", "minimap/exclamation.png"}) {
            actor_test::Bitmaps().bitmaps[bitmap].width = 8;
        }
        Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>");
        CompletedQuests() = "";
        BiomeDatabase::completed_quests = AnswerCompletedQuests;
    }

    void TearDown() override {
        BiomeDatabase::Clear();
        BiomeDatabase::completed_quests = nullptr;
        LevelGenerator::Get().ResetInstructions();
        LevelGenerator::Get().hard_level_chest_placed = false;
        // The generator's one-time set-up registers the leveling table's database.
        DataManager::GetProgramInstance().UnloadDatabaseByName("enemy-leveling.xml");
        // An empty settings array leaves the settings unread, as before the test.
        Settings("");
        GameSettings::Instance().DeleteCache();
        ActorStageTest::TearDown();
    }

    // The game settings read from a file holding these nodes.
    void Settings(const std::string& nodes) {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>");
        GameSettings::Instance().Load(nullptr);
    }

    // The project's biome file of that id into the in-memory folder.
    void ProjectBiome(const std::string& id) {
        const std::string name = std::string(kFolder) + "/" + id + ".xml";
        ui_test::UIServices::Files()[name] = ProjectResource(name.c_str());
        ASSERT_FALSE(ui_test::UIServices::Files()[name].empty()) << name;
    }

    // A biome file of the test's own: the key values as node attributes, the status value.
    void OwnBiome(const std::string& id, const std::string& key_values, const std::string& status = "") {
        File(std::string(kFolder) + "/" + id + ".xml",
             "<root><array id=\"data\"><node id=\"status\" value=\"" + status + "\"/>"
             "<node id=\"key_values\" " + key_values + "/></array></root>");
    }

    // The project's biome files, its layouts and, with cache, its layout cache file (at the
    // path the program reads it from) into memory.
    void ProjectContent(bool cache) {
        for (const char* id : {"dungeon", "sewers", "palace", "crypts"}) ProjectBiome(id);
        for (const char* layout : kProjectLayouts) {
            ui_test::UIServices::Files()[layout] = ProjectResource(layout);
            ASSERT_FALSE(ui_test::UIServices::Files()[layout].empty()) << layout;
        }
        if (cache) ui_test::UIServices::Files()[LayoutCache::kCacheFile] = ProjectResource("layoutcache.xml");
        BiomeDatabase::Load();
    }

    static std::string Ids(const Array<Biome*>& biomes) {
        std::string ids;
        for (int i = 0; i < biomes.Count(); i++) ids += (i ? " " : "") + std::string(biomes[i]->id.c_str());
        return ids;
    }

    static std::string DatabaseIds() {
        std::string ids;
        for (int i = 0; i < BiomeDatabase::GetBiomeCount(); i++) {
            ids += (i ? " " : "") + std::string(BiomeDatabase::GetBiomeAt(i)->id.c_str());
        }
        return ids;
    }
};

}  // namespace levelgen_test
