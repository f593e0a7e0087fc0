#include "tools/debug/crash_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "framework/stage/stage.h"
#include "tests/engine/data/file_system_test_support.h"

namespace {

// A crash file with clean_exit and the given attribute lines.
std::string CrashFileText(const std::string& clean_exit, const std::string& attributes = "") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"CRASH_INFO\">\n <node\n";
    if (!clean_exit.empty()) text += "  clean_exit=\"" + clean_exit + "\"\n";
    return text + attributes + " />\n</array>\n</root>";
}

// The real file system on fresh directories, with a program descriptor of version "1.2.3".
class CrashInfoTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        saved_program_ = DRI_Program;
        program_ = dr_program_t();
        snprintf(program_.version, sizeof(program_.version), "1.2.3");
        DRI_Program = &program_;
        fs_test::MakeDirectories(user);
        record_.Activate();
    }
    void TearDown() override {
        CrashInfo::SetFileWriterForTesting(nullptr);
        DRI_Program = saved_program_;
        fs_test::FileSystemTest::TearDown();
    }

    std::string CrashPath() const { return user + "/crash-info.xml"; }
    std::string Saved() const { return fs_test::ReadNative(CrashPath()); }
    void Leave(const std::string& text) { fs_test::WriteNative(CrashPath(), text); }

    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
    CrashInfo record_;
};

TEST_F(CrashInfoTest, TheCleanExitWritesTheExactLayout) {
    record_.tracking = true;
    record_.screen = "Background.MainMenu";
    record_.stage = "stages/hub.stage";
    record_.context = "playing";
    record_.player_pos[0] = 12.4f;
    record_.player_pos[1] = -3.6f;
    record_.last_gen_seed = -42;
    record_.last_gen_layout = "proc";
    record_.last_gen_biome = "forest";
    record_.perks = "a,b";
    record_.items = "sword,fire;shield";
    record_.stack_trace = "at main /src\r\nnext";
    record_.MarkCleanExit();
    EXPECT_EQ(Saved(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"CRASH_INFO\">\n <node\n"
              "  clean_exit=\"1\"\n  screen=\"Background.MainMenu\"\n  player_pos=\"12,-4,0\"\n"
              "  stage=\"stages/hub.stage\"\n  context=\"playing\"\n  version=\"1.2.3\"\n  last_gen_seed=\"-42\"\n"
              "  last_gen_layout=\"proc\"\n  last_gen_biome=\"forest\"\n  perks=\"a,b\"\n"
              "  items=\"sword,fire;shield\"\n  stack_trace=\"at%20main%20%2Fsrc%0Anext\"\n />\n</array>\n</root>");
    EXPECT_FALSE(record_.tracking);
    // Nothing is saved after the clean exit.
    record_.SetContext("later");
    record_.Update();
    EXPECT_NE(std::string::npos, Saved().find("context=\"playing\""));
}

TEST_F(CrashInfoTest, TheStartUpCheckShowsOnlyAnUncleanExit) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        bool developer;
        bool crashed;
    } cases[] = {
        {"no file", nullptr, false, false},
        {"no node", "<root><array id=\"CRASH_INFO\"></array></root>", false, false},
        {"not XML", "\x01\x02 garbage", false, false},
        {"clean 1", "1", false, false},
        {"clean true", "true", false, false},
        {"clean TRUE", "TRUE", false, false},
        {"no clean_exit", "", false, false},
        {"clean 0", "0", false, true},
        {"other text", "yes", false, true},
        {"developer mode", "0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(CrashPath().c_str());
        if (c.file) Leave(c.file[0] == '<' || c.file[0] == '\x01' ? c.file : CrashFileText(c.file));
        program_.parameters.developer_mode = c.developer ? 1 : 0;
        CrashInfo record;
        EXPECT_FALSE(record.CheckPreviousSession()) << "not enabled";
        record.Activate();
        EXPECT_EQ(c.crashed, record.CheckPreviousSession());
        EXPECT_EQ(!c.crashed, record.tracking);
        // Tracking: the check does nothing more.
        if (record.tracking) {
            EXPECT_FALSE(record.CheckPreviousSession());
        }
    }
}

TEST_F(CrashInfoTest, TheCheckKeepsWhatTheCrashedRunRecorded) {
    const std::string long_part(3000, '7');
    struct Case {
        const char* attributes;
        float x, y, z;
        int seed;
        const char* stage;
        const char* version;
    } cases[] = {
        {"  player_pos=\"1,2,3\"\n  last_gen_seed=\"77\"\n  stage=\"s\"\n  version=\"0.9\"\n", 1, 2, 3, 77, "s", "0.9"},
        {"  player_pos=\"5.5,-6\"\n", 5.5f, -6, 0, 0, "UNKNOWN", "1.2.3"},
        {"  player_pos=\"1,2,3,4\"\n  last_gen_seed=\"x\"\n", 1, 2, 3, 0, "UNKNOWN", "1.2.3"},
        {"  player_pos=\",,\"\n  last_gen_seed=\"99999999999\"\n", 0, 0, 0, INT32_MAX, "UNKNOWN", "1.2.3"},
        {"", 0, 0, 0, 0, "UNKNOWN", "1.2.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Leave(CrashFileText("0", c.attributes));
        CrashInfo record;
        record.Activate();
        ASSERT_TRUE(record.CheckPreviousSession());
        EXPECT_EQ(c.x, record.player_pos[0]);
        EXPECT_EQ(c.y, record.player_pos[1]);
        EXPECT_EQ(c.z, record.player_pos[2]);
        EXPECT_EQ(c.seed, record.last_gen_seed);
        EXPECT_STREQ(c.stage, record.stage.c_str());
        EXPECT_STREQ(c.version, record.crash_version.c_str());
    }
    // A part longer than 2047 characters reads as 0; the others are kept.
    Leave(CrashFileText("0", "  player_pos=\"" + long_part + ",8,9\"\n"));
    CrashInfo record;
    record.Activate();
    ASSERT_TRUE(record.CheckPreviousSession());
    EXPECT_EQ(0.0f, record.player_pos[0]);
    EXPECT_EQ(8.0f, record.player_pos[1]);
    EXPECT_EQ(9.0f, record.player_pos[2]);
}

TEST_F(CrashInfoTest, ValuesWithMarkupCharactersComeBackAsWritten) {
    const char* const tricky = "a\"b&c<d>e\\f\ng'h ![CDATA[x]]>";
    CrashInfo writer;
    writer.screen = tricky;
    writer.stage = tricky;
    writer.perks = tricky;
    writer.items = tricky;
    writer.last_gen_layout = tricky;
    writer.last_gen_biome = "&quot;";
    writer.clean_exit = false;
    Leave(writer.ToXml().c_str());
    ASSERT_TRUE(record_.CheckPreviousSession());
    for (const String* value : {&record_.screen, &record_.stage, &record_.perks, &record_.items, &record_.last_gen_layout}) {
        EXPECT_STREQ(tricky, value->c_str());
    }
    EXPECT_STREQ("&quot;", record_.last_gen_biome.c_str());
}

// A player whose position, perks and items the test sets.
class FakeGame : public CrashInfoSource {
public:
    int GetPlayerCount() const override { return static_cast<int>(players.size()); }
    bool GetPlayer(int index, CrashInfoPlayer* player) const override {
        if (index < 0 || index >= GetPlayerCount() || !present[index]) return false;
        *player = players[index];
        return true;
    }
    String GetStageName() const override { return stage; }
    std::vector<CrashInfoPlayer> players;
    std::vector<bool> present;
    String stage;
};

CrashInfoItem Item(const char* type, std::vector<const char*> affixes) {
    CrashInfoItem item;
    item.type_id = type;
    for (const char* affix : affixes) item.affix_ids.Add(String(affix));
    return item;
}

// Without a source of its own the record names the active stage's file, "NULL" without one.
TEST_F(CrashInfoTest, DefaultSourceNamesTheActiveStage) {
    Stage stage;
    stage.filename.Assign("stages/room.xml");
    struct Case {
        Stage* active;
        const char* expected;
    } cases[] = {{&stage, "stages/room.xml"}, {nullptr, "NULL"}};
    for (const Case& c : cases) {
        Stage::SetActive(c.active);
        record_.Refresh(true);
        EXPECT_STREQ(c.expected, record_.stage.c_str());
    }
    Stage::SetActive(nullptr);
}

TEST_F(CrashInfoTest, RefreshNoticesMeaningfulChangesOnly) {
    FakeGame game;
    game.players.resize(3);
    game.present = {true, false, true};
    game.stage = "stages/a.stage";
    record_.SetSource(&game);
    record_.Refresh(true);
    EXPECT_STREQ("stages/a.stage", record_.stage.c_str());
    record_.dirty = false;

    struct Case {
        const char* name;
        float x;
        bool dirty;
    } moves[] = {{"599 units", 599, false}, {"601 units", 601, true}};
    for (const Case& c : moves) {
        SCOPED_TRACE(c.name);
        game.players[0].position[0] = c.x;
        record_.player_pos[0] = 0.0f;
        record_.dirty = false;
        record_.Refresh(false);
        EXPECT_EQ(c.dirty, record_.dirty);
        EXPECT_EQ(c.dirty ? c.x : 0.0f, record_.player_pos[0]);
    }

    game.players[0].perk_ids.Add(String("a"));
    game.players[0].perk_ids.Add(String("b"));
    game.players[1].perk_ids.Add(String("skipped"));
    game.players[2].perk_ids.Add(String("c"));
    game.players[2].perk_ids.Add(String(""));
    game.players[2].perk_ids.Add(String("d"));
    game.players[0].items.Add(Item("sword", {"fire", "ice"}));
    game.players[2].items.Add(Item("shield", {}));
    record_.dirty = false;
    record_.Refresh(false);
    EXPECT_STREQ("a,b,c,d", record_.perks.c_str());
    EXPECT_STREQ("sword,fire,ice;shield", record_.items.c_str());
    EXPECT_TRUE(record_.dirty);

    // A perk swapped for another keeps the count: not a change. A stage without name is "NULL".
    game.players[0].perk_ids[0] = "z";
    game.stage = "";
    record_.dirty = false;
    record_.Refresh(false);
    EXPECT_STREQ("z,b,c,d", record_.perks.c_str());
    EXPECT_STREQ("NULL", record_.stage.c_str());
    record_.dirty = false;
    record_.Refresh(false);
    EXPECT_FALSE(record_.dirty);
}

TEST_F(CrashInfoTest, ContextAndGenerationChangeOnlyWhileTracking) {
    record_.SetContext("ignored");
    EXPECT_FALSE(record_.dirty);
    record_.tracking = true;
    record_.SetContext("playing");
    EXPECT_TRUE(record_.dirty);
    record_.dirty = false;
    record_.SetContext("playing");
    EXPECT_FALSE(record_.dirty);
    struct Case {
        CrashInfoGeneration generation;
        const char* layout;
    } cases[] = {
        {{7, 1, "cave", "forest"}, "proc"},
        {{8, 0, "cave", "forest"}, "cave"},
        {{9, 0, nullptr, "swamp"}, "unknown"},
    };
    for (const Case& c : cases) {
        record_.SetLastGeneration(c.generation);
        EXPECT_EQ(c.generation.seed, record_.last_gen_seed);
        EXPECT_STREQ(c.layout, record_.last_gen_layout.c_str());
        EXPECT_STREQ(c.generation.biome, record_.last_gen_biome.c_str());
    }
}

// A level's generation on the stage-loading thread sets the context while the main thread's
// frames go on saving the record: the context set there is taken up by a main-thread Update,
// the last one set wins, and the saved file names it.
struct ContextSetter {
    CrashInfo* record;
    std::atomic<bool> done{false};
    static void Run(void* data) {
        ContextSetter* setter = static_cast<ContextSetter*>(data);
        for (int i = 0; i < 200; i++) setter->record->SetContext(String::Format("generating %d", i).c_str());
        setter->done = true;
    }
};

TEST_F(CrashInfoTest, AContextSetOnTheLoadingThreadIsSavedByTheMainThread) {
    record_.tracking = true;
    record_.SetContext("playing");
    ContextSetter setter{&record_};
    ASSERT_NE(0, DR_Threading_CreateThread("Loader", ContextSetter::Run, &setter, 0));
    while (!setter.done) record_.Update();
    record_.Update();
    EXPECT_STREQ("generating 199", record_.context.c_str());
    record_.MarkCleanExit();
    EXPECT_NE(std::string::npos, Saved().find("context=\"generating 199\"")) << Saved();
}

// Writes seen by the test writer: overlaps counted, the texts kept in order.
struct WriteLog {
    std::atomic<int> active{0};
    std::atomic<int> overlaps{0};
    std::mutex lock;
    std::vector<std::string> texts;
};
WriteLog* g_writes = nullptr;

bool RecordingWriter(const char*, const char* text, size_t length) {
    if (g_writes->active.fetch_add(1) != 0) g_writes->overlaps++;
    {
        std::lock_guard<std::mutex> hold(g_writes->lock);
        g_writes->texts.emplace_back(text, length);
    }
    usleep(50);
    g_writes->active.fetch_sub(1);
    return true;
}

TEST_F(CrashInfoTest, QuickChangesNeverOverlapAndTheCleanExitComesLast) {
    WriteLog writes;
    g_writes = &writes;
    CrashInfo::SetFileWriterForTesting(RecordingWriter);
    record_.tracking = true;
    for (int i = 0; i < 1000; i++) {
        record_.SetContext(String::Format("change %d", i).c_str());
        record_.Update();
    }
    // The writer thread may not have run yet on a busy machine, and the clean exit drops the
    // texts still waiting: let it write once, so a change's write comes before the exit's.
    for (int waited = 0; waited < 5000; waited++) {
        {
            std::lock_guard<std::mutex> hold(writes.lock);
            if (!writes.texts.empty()) break;
        }
        usleep(1000);
    }
    record_.MarkCleanExit();
    record_.SetContext("after");
    record_.Update();
    std::lock_guard<std::mutex> hold(writes.lock);
    EXPECT_EQ(0, writes.overlaps.load());
    ASSERT_GE(writes.texts.size(), 2u);
    EXPECT_NE(std::string::npos, writes.texts.back().find("clean_exit=\"1\""));
    EXPECT_NE(std::string::npos, writes.texts.back().find("context=\"change 999\""));
    for (size_t i = 0; i + 1 < writes.texts.size(); i++) {
        EXPECT_NE(std::string::npos, writes.texts[i].find("clean_exit=\"0\"")) << i;
    }
    g_writes = nullptr;
}

// A writer killed mid-write leaves its partial temporary beside the file: the file itself
// still holds the previous text, which reads as before, and the next save replaces it.
TEST_F(CrashInfoTest, APartialWriteLeavesThePreviousFileReadable) {
    Leave(CrashFileText("0", "  screen=\"Before.Kill\"\n"));
    const std::string partial = CrashPath() + ".tmp-999999999-0";
    fs_test::WriteNative(partial, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"CRASH_INFO\">\n <node\n"
                                  "  clean_exit=\"1\"\n  scr");
    ASSERT_TRUE(record_.CheckPreviousSession());
    EXPECT_STREQ("Before.Kill", record_.screen.c_str());

    CrashInfo::OnExitButton("EXIT", &record_);
    ASSERT_TRUE(record_.tracking);
    record_.MarkCleanExit();
    EXPECT_NE(std::string::npos, Saved().find("  clean_exit=\"1\"\n  screen=\"Before.Kill\"\n")) << Saved();
    EXPECT_FALSE(fs_test::Exists(partial));
}

}  // namespace
