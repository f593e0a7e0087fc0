// The screen base class: the ring of screens and their names, looking screens up and making
// them on demand, preloading, screens made from UI files, typed component getters and the
// focus, player and back-source queries.
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace screen_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using test_support::MessageKind;

const char* const kTemplates = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node name=\"DefaultTextbox\" type=\"TEXTBOX\" />"
    "</array></root>";

// What a question at level 3 is answered with (5 means yes).
int g_answer = 4;
bool g_developer = false;
uint32_t g_time_ms = 0;
std::vector<uint32_t> g_times;  // times the clock gives, in order; then g_time_ms

int AnsweringPopup(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    test_support::RecordMessage(MessageKind::kPopup, level, format, args);
    va_end(args);
    return level == 3 ? g_answer : 4;
}

bool DeveloperMode() { return g_developer; }

uint32_t FakeTime() {
    if (g_times.empty()) return g_time_ms;
    const uint32_t t = g_times.front();
    g_times.erase(g_times.begin());
    return t;
}

uint32_t ReferenceHash(const std::string& text) {
    uint32_t h = 0;
    for (unsigned char c : text) h = h * 37u + c;
    return h;
}

std::vector<std::string> Lines(MessageKind kind) {
    std::vector<std::string> lines;
    for (const test_support::RecordedMessage& m : test_support::Messages(kind)) {
        lines.push_back(kind == MessageKind::kPopup ? std::to_string(m.level) + ": " + m.text : m.text);
    }
    return lines;
}

bool HasLine(MessageKind kind, const std::string& line) {
    for (const std::string& l : Lines(kind)) {
        if (l == line) return true;
    }
    return false;
}

// A screen whose preload fails or succeeds as told.
class LoadingScreen : public Screen {
public:
    explicit LoadingScreen(bool succeeds) : succeeds_(succeeds) {}
    bool OnLoad() override {
        loads++;
        return succeeds_;
    }
    int loads = 0;

private:
    bool succeeds_;
};

class ScreenTest : public testing::Test {
public:
    void SetUp() override {
        g_answer = 4;
        g_developer = false;
        g_time_ms = 0;
        g_times.clear();
        services_.Start(DeveloperMode);
        services_.engine->Set(&dr_api_t::DR_Popup, AnsweringPopup);
        services_.engine->Set(&dr_api_t::DR_GetTime, FakeTime);
        services_.StartScreenManager(kTemplates);
        // The manager outlives each test: no screen of this test is preloaded yet.
        ScreenManager::Instance().all_screens_preloaded = false;
        test_support::ClearMessages();
    }

    void TearDown() override { services_.Stop(); }

    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    // A screen named name with the UI file "ui/<name>.xml" made of the given nodes.
    std::unique_ptr<Screen> ScreenWithUI(const char* name, const std::string& nodes) {
        Files()[std::string("ui/") + name + ".xml"] =
            PROLOG "<root><array id=\"COMPONENTS\">" + nodes + "</array></root>";
        std::unique_ptr<Screen> screen(new Screen);
        screen->SetName(name);
        EXPECT_TRUE(screen->LoadUI("ui"));
        return screen;
    }

    ui_test::UIServices services_;
};

// ---- Registry and names ----

TEST_F(ScreenTest, ConstructionLinksIntoTheRingAndNamesAfterTheAddress) {
    const int before = Screen::GetScreenCount();
    Screen a;
    Screen b;
    EXPECT_EQ(Screen::GetScreenCount(), before + 2);

    char expected[64];
    snprintf(expected, sizeof(expected), "Scr%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&a)));
    EXPECT_STREQ(a.GetName(), expected);
    EXPECT_EQ(static_cast<uint32_t>(a.name_hash), ReferenceHash(expected));
    EXPECT_EQ(Screen::FindScreen(expected), &a);

    // Fresh screens count as leaving until entered; the rest of the defaults.
    EXPECT_TRUE(a.leaving);
    EXPECT_TRUE(a.modal);
    EXPECT_FALSE(a.active);
    EXPECT_EQ(a.player_mask, 0xFu);
    EXPECT_FLOAT_EQ(a.time_scale, 1.0f);
    EXPECT_FLOAT_EQ(a.enter_speed, 3.0f);
    EXPECT_FLOAT_EQ(a.leave_speed, 3.0f);

    // Every screen is reached by walking the ring from the head.
    int walked = 0;
    bool met_a = false, met_b = false;
    Screen* s = Screen::GetFirstScreen();
    do {
        met_a |= s == &a;
        met_b |= s == &b;
        walked++;
        s = s->next_screen;
    } while (s != Screen::GetFirstScreen() && walked < 1000);
    EXPECT_EQ(walked, Screen::GetScreenCount());
    EXPECT_TRUE(met_a && met_b);
}

TEST_F(ScreenTest, NamesAreFoundByHashThenExactText) {
    // "Aa" and "B<" share the 37-multiplier hash.
    ASSERT_EQ(ReferenceHash("Aa"), ReferenceHash("B<"));
    Screen first, second;
    first.SetName("Aa");
    second.SetName("B<");
    EXPECT_EQ(static_cast<uint32_t>(first.name_hash), ReferenceHash("Aa"));

    struct Row {
        const char* name;
        Screen* expected;
    } rows[] = {
        {"Aa", &first}, {"B<", &second}, {"aa", nullptr}, {"AA", nullptr}, {"A", nullptr}, {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Screen::FindScreen(row.name), row.expected) << (row.name ? row.name : "(null)");
    }

    first.SetName(nullptr);
    EXPECT_STREQ(first.GetName(), "");
    EXPECT_EQ(first.name_hash, 0);
    EXPECT_EQ(Screen::FindScreen("Aa"), nullptr);
}

TEST_F(ScreenTest, ADestroyedScreenLeavesTheRing) {
    const int before = Screen::GetScreenCount();
    Screen kept;
    kept.SetName("Kept");
    {
        Screen gone;
        gone.SetName("Gone");
        EXPECT_EQ(Screen::FindScreen("Gone"), &gone);
        EXPECT_EQ(Screen::GetScreenCount(), before + 2);
    }
    // No dangling screen is reachable by name or by walking the ring.
    EXPECT_EQ(Screen::FindScreen("Gone"), nullptr);
    EXPECT_EQ(Screen::FindScreen("Kept"), &kept);
    EXPECT_EQ(Screen::GetScreenCount(), before + 1);
}

TEST_F(ScreenTest, FindScreenNeverCreatesAScreen) {
    g_developer = true;
    g_answer = 5;
    const int before = Screen::GetScreenCount();
    EXPECT_EQ(Screen::FindScreen("NotThere"), nullptr);
    EXPECT_EQ(Screen::GetScreenCount(), before);
    EXPECT_TRUE(test_support::Messages(MessageKind::kPopup).empty());
    EXPECT_EQ(Files().count("res://data/ui/NotThere.xml"), 0u);
}

// ---- Screens made on demand ----

TEST_F(ScreenTest, GetScreenRefusesNamesThatAreNotPlainNames) {
    g_developer = true;
    g_answer = 5;
    const char* refused[] = {
        "",         "../secret", "a/../b",  "/abs",    "c:evil",  "a/b/c",  "a b",   "x\"y",
        "a/",       "a//b",      "..",      "tab\tx",  "quote'",  "a\\b",   "<tag>", "menu.xml",
    };
    const int before = Screen::GetScreenCount();
    const size_t files_before = Files().size();
    for (const char* name : refused) {
        test_support::ClearMessages();
        EXPECT_EQ(Screen::GetScreen(name), nullptr) << name;
        const std::vector<std::string> popups = Lines(MessageKind::kPopup);
        ASSERT_EQ(popups.size(), 1u) << name;
        EXPECT_EQ(popups[0], std::string("1: Screen::GetScreen ('") + name + "') -- not a valid screen name.");
    }
    EXPECT_EQ(Screen::GetScreenCount(), before);
    EXPECT_EQ(Files().size(), files_before);

    const char* accepted[] = {"Menu_2", "menus/options", "x"};
    for (const char* name : accepted) EXPECT_TRUE(Screen::IsValidScreenName(name)) << name;
}

TEST_F(ScreenTest, GetScreenAnsweredYesWritesBothFilesAndMakesTheScreen) {
    g_developer = true;
    g_answer = 5;
    Screen* screen = Screen::GetScreen("Options");
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->GetName(), "Options");
    EXPECT_TRUE(screen->created_from_ui_file);
    EXPECT_TRUE(screen->preloaded);
    EXPECT_STREQ(static_cast<ScreenTemplate*>(screen)->GetUIFile(), "ui/Options.xml");
    EXPECT_EQ(Screen::FindScreen("Options"), screen);

    const std::vector<std::string> popups = Lines(MessageKind::kPopup);
    ASSERT_GE(popups.size(), 2u);
    EXPECT_EQ(popups[0],
              "3: Screen::GetScreen ('Options') -- screen not found.\n\nCreate file:\n"
              "-'res://data/ui/Options.xml'\nand register screen?");
    EXPECT_EQ(popups[1], "3: Also create events file?\n-'res://data/ui/Options.nut'");

    EXPECT_EQ(Files()["res://data/ui/Options.xml"],
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n <array id=\"COMPONENTS\">\n"
              "  <node name = \"fader\" type = \"RECTANGLE\" inherit = \"FaderRectangle\" \n"
              "   color=\"0, 0, 0, 0.55\" />\n"
              "  <node name = \"panel\" type = \"NINEPATCH\" inherit = \"DefaultNinePatch\" \n"
              "   position.x = \"0.5\" position.y = \"0.5\" align = \"VCENTER,HCENTER\" "
              "   ninepatch.rectangle_width = \"640\" ninepatch.rectangle_height = \"400\" />\n"
              "  <node name = \"Title\" type = \"TEXTBOX\" inherit = \"DefaultTextbox\" parent = \"panel\" \n"
              "   position.x = \"0.0\" position.y = \"-0.25\" align = \"VCENTER,HCENTER\" "
              "   textbox.text = \"Screen Options generated UI.\" />\n"
              " </array>\n</root>\n");
    EXPECT_EQ(Files()["res://data/ui/Options.nut"],
              "function OnScreenMessage (key, value)\n{\n}\n\nfunction OnLoad()\n{\n}\n\n"
              "function OnEnter()\n{\n}\n\nfunction OnLeave()\n{\n}\n\nfunction OnClick(name)\n{\n}\n\n"
              "function OnUpdate(tdelta)\n{\n}\n\nfunction OnDraw()\n{\n}\n\nfunction OnKeyDown(key)\n{\n}\n\n");
    // Asking again finds the screen without a question.
    test_support::ClearMessages();
    EXPECT_EQ(Screen::GetScreen("Options"), screen);
    EXPECT_TRUE(test_support::Messages(MessageKind::kPopup).empty());
}

TEST_F(ScreenTest, GetScreenWithoutYesMakesNothing) {
    struct Row {
        bool developer;
        int answer;
    } rows[] = {{true, 4}, {false, 4}, {true, 3}};
    for (const Row& row : rows) {
        g_developer = row.developer;
        g_answer = row.answer;
        const int before = Screen::GetScreenCount();
        EXPECT_EQ(Screen::GetScreen("Credits"), nullptr);
        EXPECT_EQ(Screen::GetScreenCount(), before);
        EXPECT_EQ(Files().count("res://data/ui/Credits.xml"), 0u);
        EXPECT_EQ(Files().count("res://data/ui/Credits.nut"), 0u);
    }
}

TEST_F(ScreenTest, GetScreenWithAnExistingFileMakesTheScreenWithoutAsking) {
    Files()["res://data/ui/Shop.nut"] = "function OnLoad() {}\n";
    Files()["ui/Shop.xml"] = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"m\" type=\"MARKER\" /></array></root>";
    Screen* screen = Screen::GetScreen("Shop");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->preloaded);
    ASSERT_NE(screen->ui_set, nullptr);
    EXPECT_NE(screen->GetComp("m"), nullptr);
    for (const std::string& line : Lines(MessageKind::kPopup)) EXPECT_NE(line.substr(0, 2), "3:") << line;

    // A screen that only the search paths have ("ui/<name>.xml") is found without a question.
    test_support::ClearMessages();
    Files()["ui/Radar.xml"] = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"r\" type=\"MARKER\" /></array></root>";
    Screen* radar = Screen::GetScreen("Radar");
    ASSERT_NE(radar, nullptr);
    EXPECT_NE(radar->GetComp("r"), nullptr);
    EXPECT_TRUE(test_support::Messages(MessageKind::kPopup).empty());
}

TEST_F(ScreenTest, TheGeneratedUIFileEscapesTheNameInItsText) {
    const std::string xml = Screen::BuildGeneratedUIFile("a<b>&\"c'").c_str();
    EXPECT_NE(xml.find("textbox.text = \"Screen a&lt;b&gt;&amp;&quot;c&apos; generated UI.\" />\n"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("a<b>"), std::string::npos);
}

// ---- Preloading ----

TEST_F(ScreenTest, AFailingPreloadIsReportedAndLeavesTheScreenUnloaded) {
    LoadingScreen broken(false);
    broken.SetName("Broken");
    const int preloaded_before = Screen::GetPreloadedScreenCount();
    EXPECT_FALSE(Screen::Preload(&broken));
    EXPECT_FALSE(broken.preloaded);
    EXPECT_TRUE(HasLine(MessageKind::kPopup, "1: Preloading screen 'Broken' failed."));
    EXPECT_TRUE(HasLine(MessageKind::kDebugPrint, "..Preloading Screen 'Broken'.."));
    EXPECT_EQ(Screen::GetPreloadedScreenCount(), preloaded_before);
    EXPECT_FALSE(Screen::Preload(nullptr));

    LoadingScreen fine(true);
    EXPECT_TRUE(ScreenManager::Instance().PreloadScreen(&fine));
    EXPECT_TRUE(ScreenManager::Instance().PreloadScreen(&fine));
    EXPECT_EQ(fine.loads, 1);
    EXPECT_EQ(Screen::GetPreloadedScreenCount(), preloaded_before + 1);
}

TEST_F(ScreenTest, OnlyPreloadsLongerThanTenMillisecondsPrintTheirTime) {
    struct Row {
        uint32_t took_ms;
        bool printed;
    } rows[] = {{0, false}, {10, false}, {11, true}, {250, true}};
    for (const Row& row : rows) {
        LoadingScreen screen(true);
        screen.SetName("Timed");
        test_support::ClearMessages();
        g_times = {1000, 1000 + row.took_ms};
        const double total_before = Screen::GetTotalPreloadMilliseconds();
        ASSERT_TRUE(Screen::Preload(&screen));
        char line[96];
        snprintf(line, sizeof(line), "Preloading Screen 'Timed' took %.2f seconds.", row.took_ms / 1000.0);
        EXPECT_EQ(HasLine(MessageKind::kDebugPrint, line), row.printed) << row.took_ms;
        EXPECT_DOUBLE_EQ(Screen::GetTotalPreloadMilliseconds() - total_before, row.took_ms);
    }
}

TEST_F(ScreenTest, PreloadingOneAtATimeGoesOnUntilTheLastScreenOfTheRing) {
    // The ring is head, then the newest screens after it: head, c, b, a.
    std::vector<std::unique_ptr<LoadingScreen>> screens;
    if (!Screen::GetFirstScreen()) screens.emplace_back(new LoadingScreen(true));
    screens.emplace_back(new LoadingScreen(true));
    screens.emplace_back(new LoadingScreen(false));  // a broken screen does not hold the rest back
    screens.emplace_back(new LoadingScreen(true));
    ScreenManager& manager = ScreenManager::Instance();

    int calls = 0;
    bool done = false;
    while (!done && calls < 20) {
        done = Screen::PreloadAllScreens(true);
        calls++;
        if (!done) {
            EXPECT_FALSE(manager.all_screens_preloaded);
        }
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(manager.all_screens_preloaded);
    // One call per screen of the ring (the last one answers true).
    EXPECT_EQ(calls, Screen::GetScreenCount());
    for (const std::unique_ptr<LoadingScreen>& s : screens) EXPECT_EQ(s->loads, 1);
    EXPECT_TRUE(Screen::PreloadAllScreens(true));
    // The total counts every preload of the run; the fake clock does not move here.
    const String total = String::Format("Preloading all screens took %.2f seconds.",
                                        Screen::GetTotalPreloadMilliseconds() / 1000.0);
    EXPECT_TRUE(HasLine(MessageKind::kDebugPrint, total.c_str()));
}

TEST_F(ScreenTest, PreloadingAllAtOnceLoadsEveryScreen) {
    LoadingScreen a(true), b(true);
    EXPECT_TRUE(Screen::PreloadAllScreens(false));
    EXPECT_TRUE(a.preloaded && b.preloaded);
    EXPECT_TRUE(ScreenManager::Instance().all_screens_preloaded);
}

// ---- Screens made from UI files ----

TEST_F(ScreenTest, ScreenTemplateLoadsItsUIFileWhenPreloaded) {
    Files()["ui/menus/pause.xml"] =
        PROLOG "<root><array id=\"COMPONENTS\"><node name=\"box\" type=\"RECTANGLE\" /></array></root>";
    ScreenManager& manager = ScreenManager::Instance();
    ScreenTemplate* screen = manager.CreateScreenFromUIFile("Pause", "ui/menus/pause.xml");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(HasLine(MessageKind::kDebugPrint, "Creating Screen 'Pause' ('ui/menus/pause.xml')."));
    EXPECT_TRUE(screen->created_from_ui_file);
    EXPECT_FALSE(screen->preloaded);  // not all screens are preloaded yet
    EXPECT_EQ(screen->ui_set, nullptr);

    ASSERT_TRUE(manager.PreloadScreen(screen));
    ASSERT_NE(screen->ui_set, nullptr);
    EXPECT_STREQ(screen->ui_set->name.c_str(), "ui/menus/pause.xml");
    EXPECT_NE(screen->GetComp<UICompRectangle>("box"), nullptr);
    // The template handles every click.
    EXPECT_TRUE(screen->OnClick(nullptr));

    // A second screen of the same name is refused.
    EXPECT_EQ(manager.CreateScreenFromUIFile("Pause", "ui/other.xml"), nullptr);

    // Once all screens are preloaded a new one is preloaded at once; an empty path loads nothing
    // and still preloads.
    manager.all_screens_preloaded = true;
    ScreenTemplate* empty = manager.CreateScreenFromUIFile("Empty", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->preloaded);
    EXPECT_EQ(empty->ui_set, nullptr);

    // Unloading destroys the screens made from UI files.
    Screen plain;
    plain.SetName("Plain");
    ASSERT_TRUE(Screen::Preload(&plain));
    ASSERT_TRUE(plain.LoadUIFromFile("ui/menus/pause.xml"));
    Screen::UnloadAllScreens();
    // Unloaded screens are preloaded again when asked.
    EXPECT_FALSE(plain.preloaded);
    EXPECT_EQ(Screen::GetPreloadedScreenCount(), 0);
    EXPECT_EQ(Screen::FindScreen("Pause"), nullptr);
    EXPECT_EQ(Screen::FindScreen("Empty"), nullptr);
    EXPECT_EQ(Screen::FindScreen("Plain"), &plain);
    EXPECT_EQ(plain.ui_set, nullptr);
    EXPECT_TRUE(HasLine(MessageKind::kDebugPrint, "Unloading screen 'Plain'.."));
}

TEST_F(ScreenTest, LoadUIAddsOneSlashBetweenFolderAndName) {
    Files()["ui/Folder.xml"] = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"m\" type=\"MARKER\" /></array></root>";
    for (const char* folder : {"ui", "ui/"}) {
        Screen screen;
        screen.SetName("Folder");
        ASSERT_TRUE(screen.LoadUI(folder)) << folder;
        EXPECT_STREQ(screen.ui_set->name.c_str(), "ui/Folder.xml") << folder;
        EXPECT_NE(screen.GetComp("m"), nullptr);
    }
}

// ---- Components ----

TEST_F(ScreenTest, TypedGetterOfTheWrongTypeReportsAndGivesNull) {
    std::unique_ptr<Screen> screen =
        ScreenWithUI("Typed", "<node name=\"rect\" type=\"RECTANGLE\" /><node name=\"pic\" type=\"IMAGE\" />");
    test_support::ClearMessages();
    EXPECT_EQ(screen->GetComp<UICompImage>("rect"), nullptr);
    EXPECT_EQ(Lines(MessageKind::kPopup),
              std::vector<std::string>{"1: Screen::GetComp UICompImage : component 'rect' type is not 'Image'"});

    test_support::ClearMessages();
    EXPECT_EQ(screen->GetComp<UICompImage>("pic"), screen->GetComp("pic"));
    EXPECT_EQ(screen->GetComp<UICompImage>("missing"), nullptr);
    EXPECT_TRUE(Lines(MessageKind::kPopup).empty());

    Screen bare;
    EXPECT_EQ(bare.GetComp("rect"), nullptr);
    EXPECT_EQ(bare.GetComp<UICompRectangle>("rect"), nullptr);
}

TEST_F(ScreenTest, DefaultFocusGoesToTheHighestPriorityUsableComponent) {
    struct Row {
        const char* nodes;
        int16_t player;
        int32_t source;
        const char* expected;  // null: none
    } rows[] = {
        {"", 4, 1, nullptr},
        {"<node name=\"a\" type=\"BUTTON\" selection_priority=\"1\" />"
         "<node name=\"b\" type=\"BUTTON\" selection_priority=\"3\" />"
         "<node name=\"c\" type=\"BUTTON\" selection_priority=\"2\" />",
         4, 1, "b"},
        // Ties keep the earlier component.
        {"<node name=\"a\" type=\"BUTTON\" selection_priority=\"2\" />"
         "<node name=\"b\" type=\"BUTTON\" selection_priority=\"2\" />",
         4, 1, "a"},
        // Not interactive, not the pointer's player, not for gamepads.
        {"<node name=\"a\" type=\"BUTTON\" selection_priority=\"9\" interactive=\"0\" />"
         "<node name=\"b\" type=\"BUTTON\" selection_priority=\"8\" control_mask=\"PLAYER_2\" />"
         "<node name=\"c\" type=\"BUTTON\" selection_priority=\"1\" />",
         0, 1, "c"},
        {"<node name=\"a\" type=\"BUTTON\" selection_priority=\"9\" can_be_accessed_with_gamepads=\"0\" />"
         "<node name=\"b\" type=\"BUTTON\" selection_priority=\"1\" />",
         4, 3, "b"},
        {"<node name=\"a\" type=\"BUTTON\" selection_priority=\"9\" can_be_accessed_with_gamepads=\"0\" />"
         "<node name=\"b\" type=\"BUTTON\" selection_priority=\"1\" />",
         4, 1, "a"},
        {"<node name=\"a\" type=\"BUTTON\" interactive=\"0\" />", 4, 1, nullptr},
    };
    int i = 0;
    for (const Row& row : rows) {
        std::string name = "Focus" + std::to_string(i++);
        std::unique_ptr<Screen> screen = ScreenWithUI(name.c_str(), row.nodes);
        ScreenPointer pointer;
        pointer.player = row.player;
        pointer.source = row.source;
        UIComp* focus = screen->GetDefaultFocusComp(&pointer);
        if (row.expected) {
            ASSERT_NE(focus, nullptr) << row.nodes;
            EXPECT_STREQ(focus->name.c_str(), row.expected) << row.nodes;
        } else {
            EXPECT_EQ(focus, nullptr) << row.nodes;
        }
    }
    Screen bare;
    ScreenPointer pointer;
    EXPECT_EQ(bare.GetDefaultFocusComp(&pointer), nullptr);
}

TEST_F(ScreenTest, PlayerCountIsOneMoreThanTheHighestComponentPlayer) {
    struct Row {
        const char* nodes;
        bool navigation_off;
        int expected;
    } rows[] = {
        {"", false, 0},
        {"<node name=\"a\" type=\"MARKER\" /><node name=\"b\" type=\"MARKER\" />", false, 1},
        {"<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_2\" />"
         "<node name=\"b\" type=\"MARKER\" control_mask=\"PLAYER_1\" />",
         false, 2},
        {"<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_4\" />", false, 4},
        {"<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_4\" />", true, 0},
        // A component no player may use adds no player.
        {"<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_NONE\" />", false, 0},
        {"<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_NONE\" />"
         "<node name=\"b\" type=\"MARKER\" control_mask=\"PLAYER_3\" />",
         false, 3},
    };
    int i = 0;
    for (const Row& row : rows) {
        std::string name = "Players" + std::to_string(i++);
        std::unique_ptr<Screen> screen = ScreenWithUI(name.c_str(), row.nodes);
        screen->selector_navigation_off = row.navigation_off;
        EXPECT_EQ(screen->GetPlayerCount(), row.expected) << row.nodes;
    }
    Screen bare;
    EXPECT_EQ(bare.GetPlayerCount(), 0);
}

TEST_F(ScreenTest, AcceptsPlayerFollowsTheMaskAndTheComponents) {
    std::unique_ptr<Screen> screen = ScreenWithUI(
        "Accepting", "<node name=\"a\" type=\"MARKER\" control_mask=\"PLAYER_2\" />");
    struct Row {
        uint32_t mask;
        bool navigation_off;
        int32_t player;
        bool expected;
    } rows[] = {
        {0xF, false, 4, true},   {0x0, false, 4, true},  {0xF, false, 1, true},  {0xD, false, 1, false},
        {0xF, false, 0, false},  {0xF, true, 4, false},  {0xF, true, 1, false},  {0xF, false, 5, false},
        {0xF, false, -1, false},
    };
    for (const Row& row : rows) {
        screen->player_mask = row.mask;
        screen->selector_navigation_off = row.navigation_off;
        EXPECT_EQ(screen->AcceptsPlayer(row.player), row.expected)
            << row.mask << " " << row.navigation_off << " " << row.player;
    }
    Screen bare;
    EXPECT_FALSE(bare.AcceptsPlayer(4));
}

TEST_F(ScreenTest, PlayerInputAndBackSources) {
    Screen screen;
    struct Row {
        int32_t player;
        bool on;
        uint32_t expected_mask;
    } rows[] = {{2, false, 0xB}, {4, false, 0x0}, {0, true, 0x1}, {4, true, 0xF}, {7, false, 0xF}, {-1, false, 0xF}};
    for (const Row& row : rows) {
        screen.SetPlayerInputEnabled(row.player, row.on);
        EXPECT_EQ(screen.player_mask, row.expected_mask) << row.player << " " << row.on;
    }

    screen.back_sources[2] = false;
    struct Source {
        int index;
        bool enabled;
    } sources[] = {{1, true}, {2, false}, {6, true}, {7, false}, {-1, false}};
    for (const Source& s : sources) EXPECT_EQ(screen.IsBackSourceEnabled(s.index), s.enabled) << s.index;
}

TEST_F(ScreenTest, TimeScaleEasesFromStartToTarget) {
    Screen screen;
    screen.time_scale_start = 1.0f;
    screen.time_scale_target = 0.0f;
    screen.time_scale_progress = 0.0f;
    screen.time_scale_speed = 2.0f;
    struct Row {
        float dt;
        float expected;
    } rows[] = {{0.25f, 0.5f}, {0.125f, 0.15625f}, {1.0f, 0.0f}};
    for (const Row& row : rows) {
        screen.UpdateTimeScale(row.dt);
        EXPECT_NEAR(screen.time_scale, row.expected, 1e-6f) << row.dt;
    }
    EXPECT_FLOAT_EQ(screen.time_scale_progress, 1.0f);
}

TEST_F(ScreenTest, DeveloperComponentsAreHiddenOnlyInDeveloperMode) {
    std::unique_ptr<Screen> screen = ScreenWithUI(
        "DevComps", "<node name=\"dev\" type=\"MARKER\" required_features=\"PC,DEVELOPER_MODE\" />"
                    "<node name=\"plain\" type=\"MARKER\" />");
    UIComp* dev = screen->GetComp("dev");
    UIComp* plain = screen->GetComp("plain");
    ASSERT_TRUE(dev && plain);
    screen->SetDeveloperCompsHidden(true);
    EXPECT_TRUE(dev->visible);

    g_developer = true;
    screen->SetDeveloperCompsHidden(true);
    EXPECT_FALSE(dev->visible);
    EXPECT_TRUE(plain->visible);
    screen->SetDeveloperCompsHidden(false);
    EXPECT_TRUE(dev->visible);
}

TEST_F(ScreenTest, LocalizationsAreRefreshedOnlyOnceAllScreensArePreloaded) {
    struct CountingScreen : Screen {
        void OnUpdateLocalizations() override { refreshed++; }
        int refreshed = 0;
    };
    CountingScreen loaded, not_loaded;
    ASSERT_TRUE(Screen::Preload(&loaded));
    EXPECT_EQ(loaded.refreshed, 1);  // preloading refreshes once

    ScreenManager& manager = ScreenManager::Instance();
    manager.all_screens_preloaded = false;
    manager.RefreshAllScreenLocalizations();
    EXPECT_EQ(loaded.refreshed, 1);

    manager.all_screens_preloaded = true;
    manager.skip_next_time_step = false;
    manager.RefreshAllScreenLocalizations();
    EXPECT_EQ(loaded.refreshed, 2);
    EXPECT_TRUE(manager.skip_next_time_step);
    EXPECT_EQ(not_loaded.refreshed, 0);
}

// ---- Drawing ----

// A marker drawn after every other component.
class OnTopMarker : public UICompMarker {
public:
    bool DrawsOnTop() const override { return true; }
};

// Records the components it is told were drawn (all of them draw custom).
class DrawLogScreen : public Screen {
public:
    void OnDrawComp(UIComp* comp) override { drawn.push_back(comp->name.c_str()); }
    std::vector<std::string> drawn;
};

TEST_F(ScreenTest, DrawComponentsDrawsVisibleComponentsThenTheOnTopOnesAndResetsTheRenderer) {
    Files()["ui/Drawn.xml"] = PROLOG
        "<root><array id=\"COMPONENTS\">"
        "<node name=\"a\" type=\"MARKER\" custom_draw=\"1\" />"
        "<node name=\"hidden\" type=\"MARKER\" custom_draw=\"1\" />"
        "<node name=\"faded\" type=\"MARKER\" custom_draw=\"1\" />"
        "<node name=\"b\" type=\"MARKER\" custom_draw=\"1\" />"
        "</array></root>";
    DrawLogScreen screen;
    screen.SetName("Drawn");
    ASSERT_TRUE(screen.LoadUI("ui"));
    OnTopMarker* top = new OnTopMarker;
    top->name = "top";
    top->UpdateNameHash();
    top->custom_draw = true;
    top->screen = &screen;
    screen.ui_set->InsertComponent(top, 0);
    screen.GetComp("hidden")->SetVisible(false);
    screen.GetComp("faded")->alpha = 0.0f;

    const float half = 0.5f;
    services_.graphics->DR_Graphics_SetAlpha(&half);
    services_.graphics->DR_Graphics_SetColor(&half, &half, &half);
    services_.graphics->DR_Graphics_SetBlend(3);

    screen.OnDraw();
    EXPECT_EQ(screen.drawn, (std::vector<std::string>{"a", "b", "top"}));
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    EXPECT_FLOAT_EQ(state->color.a, 1.0f);
    EXPECT_FLOAT_EQ(state->color.r, 1.0f);
    EXPECT_FLOAT_EQ(state->color.g, 1.0f);
    EXPECT_FLOAT_EQ(state->color.b, 1.0f);
    EXPECT_EQ(state->blend, 1);

    // The designer's edit mode shows components faded out, never hidden ones.
    screen.drawn.clear();
    ScreenManager::Instance().edit_mode = true;
    screen.DrawComponents();
    ScreenManager::Instance().edit_mode = false;
    EXPECT_EQ(screen.drawn, (std::vector<std::string>{"a", "faded", "b", "top"}));

    // Nothing at all without components.
    DrawLogScreen empty;
    empty.DrawComponents();
    EXPECT_TRUE(empty.drawn.empty());
}

}  // namespace screen_test
