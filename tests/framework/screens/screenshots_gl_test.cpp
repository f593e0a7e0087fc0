// Screenshots and screens rendered into bitmaps on the real renderer of a headless context:
// numbered files, opaque PNG pictures, the sizes listed in the developer database with the
// developer-only components hidden, and a render into a caller's target that leaves the
// visible stack, the virtual screen and the modes as they were.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace screenshots_gl_test {

using test_support::MessageKind;

const int kWindowWidth = 64, kWindowHeight = 48;

// What the engine's services answer, as each test sets it.
bool g_developer = true;
std::set<std::string> g_features;
std::set<int> g_keys_down;
void (*g_real_copy)(dr_bitmap_t*) = nullptr;

bool DeveloperMode() { return g_developer; }
bool FeatureExists(const char* name) { return name && g_features.count(name) > 0; }
int KeyState(int key) { return g_keys_down.count(key) ? 1 : 0; }

// The read-back as a renderer that keeps the target's alpha would give it: a faint alpha
// everywhere, so only the screenshot code can make the picture opaque.
void CopyWithFaintAlpha(dr_bitmap_t* bitmap) {
    g_real_copy(bitmap);
    if (!bitmap->pixels) return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(bitmap->pixels);
    for (int i = 0; i < bitmap->pixel_width * bitmap->pixel_height; i++) bytes[4 * i + 3] = 0x40;
}

struct Saved {
    std::string path;
    int quality;
    int width, height;
    std::vector<unsigned char> rgba;  // rows from the top
    bool developer_comp_visible;
};
std::vector<Saved> g_saved;
UIComp* g_developer_comp = nullptr;

// Records what would be written and makes the file exist, as a real save does.
bool RecordSave(dr_bitmap_t* bitmap, const char* path, int quality) {
    Saved saved{path, quality, bitmap->pixel_width, bitmap->pixel_height, {}, false};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(bitmap->pixels);
    if (bytes) saved.rgba.assign(bytes, bytes + 4 * bitmap->pixel_width * bitmap->pixel_height);
    saved.developer_comp_visible = g_developer_comp && g_developer_comp->IsVisible();
    g_saved.push_back(saved);
    test_support::MemoryFiles().files[path] = "picture";
    return true;
}

// A screen that paints a part of the virtual screen (left fraction of its width) in one colour
// and counts its enters and leaves.
class PaintScreen : public Screen {
public:
    PaintScreen(const char* screen_name, float r, float g, float b, float fraction = 1.0f)
        : red(r), green(g), blue(b), width_fraction(fraction) {
        SetName(screen_name);
        preloaded = true;
    }
    void OnDraw() override {
        const ScreenManager& manager = ScreenManager::Instance();
        const float alpha = 1.0f;
        const float x = manager.offset_x, y = manager.offset_y;
        const float w = manager.virtual_width * width_fraction, h = static_cast<float>(manager.virtual_height);
        dr->graphics->DR_Graphics_SetAlpha(&alpha);
        dr->graphics->DR_Graphics_SetColor(&red, &green, &blue);
        dr->graphics->DR_Graphics_DrawRect(&x, &y, &w, &h);
        const float white = 1.0f;
        dr->graphics->DR_Graphics_SetColor(&white, &white, &white);
        drawn_widths.push_back(manager.virtual_width);
    }
    void OnEnter() override { enters++; }
    void OnLeave() override { leaves++; }
    void OnUpdate(float) override { updated_while_rendering.push_back(ScreenManager::Instance().IsRenderingToBitmap()); }

    float red, green, blue, width_fraction;
    std::vector<int> drawn_widths;
    std::vector<bool> updated_while_rendering;  // the render-to-bitmap flags at each update
    int enters = 0, leaves = 0;
};

std::vector<int> PixelAt(const std::vector<unsigned char>& rgba, int width, int x, int y) {
    const unsigned char* p = &rgba[4 * (y * width + x)];
    return {p[0], p[1], p[2], p[3]};
}

class ScreenshotsTest : public test_support::RendererStartTest<kWindowWidth, kWindowHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        g_developer = true;
        g_features.clear();
        g_keys_down.clear();
        g_saved.clear();
        g_developer_comp = nullptr;
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode)
            .Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists)
            .Set(&dr_api_t::DR_GetKeyStatei, KeyState);
        test_support::ResetMemoryFiles();
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        graphics_ = engine_.Patch(&dr_api_t::graphics);
        g_real_copy = graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels;
        graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels = CopyWithFaintAlpha;
        graphics_->DR_Graphics_SaveBitmap = RecordSave;
        program_.parameters.width = kWindowWidth;
        program_.parameters.height = kWindowHeight;
        program_.parameters.developer_mode = 1;
        DRI_Program = &program_;
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWindowWidth, kWindowHeight);
        manager.skip_next_time_step = false;
        manager.clear_all_once = false;
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Reset();
        manager.overlay_stack.Reset();
        manager.edit_mode = manager.resize_mode = false;
        // The draw's own targets go with the bitmap handles below.
        manager.render_target_color = manager.render_target_depth = nullptr;
        manager.SetVirtualScreenSize(800, 600);
        DataManager::GetProgramInstance().UnloadDatabaseByName("res://developer.xml");
        DRI_Program = nullptr;
        RendererStartTest::TearDown();
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++)
            if (dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i)) DR_Graphics_RemoveBitmapHandle(bitmap);
    }

    static void DeveloperDatabase(const std::string& arrays) {
        test_support::MemoryFiles().files["res://developer.xml"] =
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n" + arrays + "</root>\n";
    }

    static dr_event_t KeyDownEvent(int key) {
        dr_event_t event = {};
        event.key.type = 8;
        event.key.key = key;
        return event;
    }

    dr_program_t program_ = {};
};

TEST_F(ScreenshotsTest, ScreenshotsOfOneSizeTakeTheNextFreeNumbers) {
    ScreenManager& manager = ScreenManager::Instance();
    PaintScreen green("Green", 0, 1, 0);
    manager.PushScreen(&green);

    manager.SaveScreenshot(40, 30);
    manager.SaveScreenshot(40, 30);

    ASSERT_EQ(2u, g_saved.size());
    EXPECT_EQ("user://screenshot-001-40x30.jpg", g_saved[0].path);
    EXPECT_EQ("user://screenshot-002-40x30.jpg", g_saved[1].path);
    EXPECT_EQ(100, g_saved[0].quality);
    // The stack was laid out and drawn at the screenshot's size, into the picture.
    EXPECT_EQ(40, g_saved[0].width);
    EXPECT_EQ(30, g_saved[0].height);
    EXPECT_EQ(40, green.drawn_widths.at(0));
    EXPECT_EQ((std::vector<int>{0, 255, 0}), std::vector<int>(g_saved[0].rgba.begin() + 4 * (15 * 40 + 39),
                                                                g_saved[0].rgba.begin() + 4 * (15 * 40 + 39) + 3));
    // The window's virtual screen is back, centred, and the long frame is not counted.
    EXPECT_EQ(kWindowWidth, manager.virtual_width);
    EXPECT_EQ(kWindowHeight, manager.virtual_height);
    EXPECT_TRUE(manager.centring);
    EXPECT_TRUE(manager.skip_next_time_step);
    EXPECT_EQ(0, green.leaves);
    // Screens updated for the picture see the flag; it is down again afterwards.
    ASSERT_FALSE(green.updated_while_rendering.empty());
    EXPECT_TRUE(green.updated_while_rendering.back());
    EXPECT_FALSE(manager.IsRenderingToBitmap());
}

TEST_F(ScreenshotsTest, SplashScreenshotsAreOpaquePictures) {
    g_features.insert("GRAB_SPLASH");
    PaintScreen green("Green", 0, 1, 0);
    ScreenManager::Instance().PushScreen(&green);

    ScreenManager::Instance().SaveScreenshot(20, 10);

    ASSERT_EQ(1u, g_saved.size());
    EXPECT_EQ("user://screenshot-001-20x10.png", g_saved[0].path);
    ASSERT_EQ(20u * 10u * 4u, g_saved[0].rgba.size());
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) ASSERT_EQ((std::vector<int>{0, 255, 0, 255}), PixelAt(g_saved[0].rgba, 20, x, y));
}

TEST_F(ScreenshotsTest, TheScreenshotKeySavesEveryListedSize) {
    DeveloperDatabase(
        "<array id=\"SCREENSHOTS\">\n <node width=\"24\" height=\"16\" />\n <node width=\"24\" />\n"
        " <node width=\"32\" height=\"20\" />\n</array>\n");
    ScreenManager& manager = ScreenManager::Instance();
    PaintScreen green("Green", 0, 1, 0);
    green.ui_set = new UISet("ui/green.xml");
    green.ui_set->screen = &green;
    UIComp* developer_only = new UICompRectangle;
    developer_only->required_features = "DEVELOPER_MODE";
    green.ui_set->AddComponent(developer_only);
    g_developer_comp = developer_only;
    manager.PushScreen(&green);

    struct Case {
        const char* what;
        int key;
        bool alt, edit_mode, developer;
        size_t saves;
    } cases[] = {
        {"key 124", 124, false, false, true, 2},
        {"Alt+S", 83, true, false, true, 2},
        {"S alone", 83, false, false, true, 0},
        {"key 124 in edit mode", 124, false, true, true, 0},
        {"key 124 outside developer mode", 124, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_saved.clear();
        test_support::ClearMessages();
        test_support::MemoryFiles().files.erase("user://screenshot-001-24x16.jpg");
        test_support::MemoryFiles().files.erase("user://screenshot-001-32x20.jpg");
        if (c.alt) g_keys_down = {18};
        manager.edit_mode = c.edit_mode;
        g_developer = c.developer;
        dr_event_t event = KeyDownEvent(c.key);
        manager.HandleEvent(&event);
        manager.edit_mode = false;
        g_developer = true;
        g_keys_down.clear();

        ASSERT_EQ(c.saves, g_saved.size());
        if (c.saves == 0) continue;
        EXPECT_EQ("user://screenshot-001-24x16.jpg", g_saved[0].path);
        EXPECT_EQ("user://screenshot-001-32x20.jpg", g_saved[1].path);
        EXPECT_EQ(1, test_support::CountMessages(MessageKind::kDebugPrint, 0, "Invalid size 24x0."));
        // Hidden while the pictures were taken, shown again afterwards.
        EXPECT_FALSE(g_saved[0].developer_comp_visible);
        EXPECT_FALSE(g_saved[1].developer_comp_visible);
        EXPECT_TRUE(developer_only->IsVisible());
    }
}

TEST_F(ScreenshotsTest, WithoutListedSizesThePopupTellsHowToListThem) {
    DeveloperDatabase("<array id=\"PARAMETERS\">\n <node id=\"DEVELOPER\" />\n</array>\n");
    dr_event_t event = KeyDownEvent(124);
    ScreenManager::Instance().HandleDeveloperKeys(&event);

    EXPECT_TRUE(g_saved.empty());
    EXPECT_EQ((std::vector<std::string>{"Screenshot sizes can be defined in developer.xml array as follows:\n\n"
                                        "<array id=\"SCREENSHOTS\">\n <node width=\"1024\" height=\"768\" />\n"
                                        " <node width=\"960\" height=\"640\" />\n</array>"}),
              test_support::Texts(MessageKind::kPopup, 0));
}

TEST_F(ScreenshotsTest, TextCommandsRunAsScriptOutsideEditMode) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.Initialize());
    for (const bool edit_mode : {true, false}) {
        SCOPED_TRACE(edit_mode ? "edit mode" : "outside edit mode");
        ScreenManager::Instance().edit_mode = edit_mode;
        dr_event_t event = {};
        event.console_command.type = 7;
        event.console_command.command = "function ShotsTextCommandRan() {}";
        ScreenManager::Instance().HandleDeveloperKeys(&event);
        EXPECT_EQ(!edit_mode, scripts.HasFunction(scripts.GetMainVM(), "ShotsTextCommandRan"));
    }
    scripts.Shutdown();
}

TEST_F(ScreenshotsTest, RenderingScreensLeavesTheVisibleStackAsItWas) {
    ScreenManager& manager = ScreenManager::Instance();
    PaintScreen red("Red", 1, 0, 0);
    PaintScreen blue("BlueHalf", 0, 0, 1, 0.5f);
    manager.PushScreen(&red);
    Screen* const* stack_storage = manager.screen_stack.Items();
    const int stack_capacity = manager.screen_stack.Capacity();
    manager.edit_mode = true;
    manager.resize_mode = true;
    const dr_bitmap_params_t params = {7, 1, 1, 32, 24, 1, 1};
    dr_bitmap_t* target = graphics_->DR_Graphics_CreateBitmap("RT_SHOTS_TEST", &params);
    ASSERT_NE(nullptr, target);

    Array<Screen*> listed;
    listed.Add(&red);
    listed.Add(&blue);
    manager.RenderScreensToBitmap(listed, target);

    // The target shows both screens, laid out at its own size: blue over the left half.
    g_real_copy(target);
    ASSERT_NE(nullptr, target->pixels);
    std::vector<unsigned char> rgba(reinterpret_cast<unsigned char*>(target->pixels),
                                    reinterpret_cast<unsigned char*>(target->pixels) + 32 * 24 * 4);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), PixelAt(rgba, 32, 4, 12));
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), PixelAt(rgba, 32, 28, 12));
    EXPECT_EQ(32, blue.drawn_widths.at(0));
    ASSERT_FALSE(blue.updated_while_rendering.empty());
    EXPECT_TRUE(blue.updated_while_rendering.back());
    EXPECT_FALSE(manager.IsRenderingToBitmap());

    // The visible stack is the same array; the screen already stacked stays, the other left.
    EXPECT_EQ(stack_storage, manager.screen_stack.Items());
    EXPECT_EQ(stack_capacity, manager.screen_stack.Capacity());
    ASSERT_EQ(1, manager.screen_stack.Count());
    EXPECT_EQ(&red, manager.screen_stack[0]);
    EXPECT_TRUE(red.active);
    EXPECT_FALSE(red.leaving);
    EXPECT_EQ(0, red.leaves);
    EXPECT_EQ(1, blue.enters);
    EXPECT_EQ(1, blue.leaves);
    EXPECT_FALSE(blue.active);

    EXPECT_EQ(kWindowWidth, manager.virtual_width);
    EXPECT_EQ(kWindowHeight, manager.virtual_height);
    EXPECT_TRUE(manager.edit_mode);
    EXPECT_TRUE(manager.resize_mode);
    EXPECT_EQ(1, program_.parameters.developer_mode);
    EXPECT_FALSE(manager.force_render_target);
    EXPECT_TRUE(manager.clear_all_once);
    EXPECT_TRUE(manager.skip_next_time_step);
}

}  // namespace screenshots_gl_test
