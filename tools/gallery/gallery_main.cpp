// The gallery: pictures of the game's content as a player sees it, drawn by the real program.
//   gloomkin_gallery [--out DIR] [--res DIR] [--jobs N] [--only NAME,...] [--actors TYPE,...] [--size WxH] [--docs DIR]
//                    [--language CODE]
// writes to DIR (default out/gallery): a generated level of each biome at a fixed seed seen from
// the game camera with four players (dungeon.png, sewers.png, palace.png, crypts.png), the hub
// (hub.png), and a contact sheet of every actor type under res/actors drawn alone on a plain lit
// stage (actors.png, each cell also in actors/<folder>_<name>.png, the bare ground in
// actors/ground.png), and every screen the program registers shown over the main menu at 1280x720
// and at 720x1280 (screens-1280x720/NAME.png, screens-720x1280/NAME.png, each folder with the
// screen check's report.txt). "--only" picks some of the pictures: dungeon, sewers, palace, crypts,
// hub, actors, screens; "--actors" names the actor types of the sheet (paths below res/) instead of all;
// "--size" gives the frames' size (default 1280x720); "--docs DIR" also writes each picture as
// DIR/gallery-NAME.jpg below 300 KB, for the README (the main menu and the world map as
// gallery-main-menu.jpg and gallery-world-map.jpg); "--language CODE" runs the game as a player
// whose system prefers that language ("fi"), so an offered translation shows on every picture. A
// level that does not come up whole is skipped with a line saying so.
//
// The program runs itself once per picture (the actor types split over a few runs) as children
// on a private copy of res/ holding the sheet's stage; each child is the game program driven
// from the main menu: it starts the quest or the hub, waits until the picture has settled, reads
// back the finished frame and ends. A checking child given "--gallery-sizes W1xH1,W2xH2,..."
// (the screen check's test) walks the screens, or checks a level's HUD and touch controls, at
// each size in turn, resizing its window between them as a player would; a walk pictures each
// screen at each size (screens-WxH/NAME.png), a level only at the first size.
#define SDL_MAIN_HANDLED
#include <GLES3/gl3.h>
#include <SDL.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define main GloomkinProgramMain
#include "game/flow/program_entry.cpp"
#undef main

#include "engine/graphics/renderer/renderer_objects.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/virtual_controls.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/world_state.h"
#include "game/screens/screen_bestiary.h"
#include "game/screens/run_results.h"
#include "platform/linux/linux_window.h"
#include "tools/common/jpeg_encode.h"
#include "tools/common/png_encode.h"
#include "tools/gallery/gallery_sheet.h"
#include "tools/gallery/quest_level_entry.h"
#include "tools/gallery/screen_check.h"

namespace {

namespace fs = std::filesystem;

// How many times longer than usual the pictures' runs may take: GLOOMKIN_TEST_TIME_SCALE, which
// the tests set on a loaded machine; 1 otherwise.
double TimeLimitScale() {
    const char* given = getenv("GLOOMKIN_TEST_TIME_SCALE");
    const double scale = given ? atof(given) : 1.0;
    return scale >= 1.0 ? std::min(scale, 8.0) : 1.0;
}

// ---- The sheet's stage. ----

// The stage every actor type is drawn on: plain flagstones under a soft ambient light and a sun,
// and the player's start far enough away to stay out of the picture. The camera's anchor (an
// invisible actor of the gallery's own type) is made where each type stands once the stage is up.
const int kSheetCellsX = 40, kSheetCellsY = 20;
const float kActorSpotX = 600.0f, kActorSpotY = 600.0f;
const char kSheetStage[] = "stages/gallery-sheet.xml";
const char kAnchorType[] = "actors/gallery-anchor.xml";
// The side of a contact sheet cell, and how far above the screen's centre it is centred (the
// actors stand up from the centre), in pixels of a 720 pixels high frame; a frame of another
// height scales both.
const int kCellSize = 320;
const int kCellRaise = 40;
int frame_height = 720;  // the height of the frames the sheet is cut from

int CellSize() { return kCellSize * frame_height / 720; }

std::string SheetStageText() {
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
         << " <node id=\"cells_width\" value=\"" << kSheetCellsX << "\" />\n"
         << " <node id=\"cells_height\" value=\"" << kSheetCellsY << "\" />\n"
         << " <node id=\"ambient_light\" r=\"0.55\" g=\"0.55\" b=\"0.58\" />\n"
         << " <node id=\"name\" value=\"Gallery sheet\" />\n <node id=\"next_puid\" value=\"10\" />\n"
         << " <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n";
    for (int y = 0; y < kSheetCellsY; y++) {
        for (int x = 0; x < kSheetCellsX; x++) text << " <node x=\"" << x << "\" y=\"" << y << "\" type=\"flagstones\" />\n";
    }
    text << "</array>\n<array id=\"LIGHT\">\n"
         << " <node id=\"sun\" puid=\"2\" x=\"" << kActorSpotX << "\" y=\"" << kActorSpotY
         << "\" z=\"-400.000\" type=\"DIRECTIONAL\" color_r=\"1.0\" color_g=\"0.95\" color_b=\"0.85\" intensity=\"0.8\" />\n"
         << "</array>\n<array id=\"MARKER\">\n"
         << " <node id=\"player_marker_0\" puid=\"3\" x=\"" << (kSheetCellsX - 4) * 60 << "\" y=\"" << kActorSpotY
         << "\" />\n</array>\n<array id=\"ACTOR\">\n</array>\n<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
         << "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";
    return text.str();
}

// The anchor: drawn by nothing, colliding with nothing, thinking nothing.
const char kAnchorTypeText[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "\t<array id=\"INFO\">\n\t\t<node id=\"version\" value=\"1\"/>\n\t\t<node id=\"name\" value=\"Gallery anchor\"/>\n\t</array>\n"
    "\t<array id=\"ATTRIBUTES\">\n\t\t<node id=\"actor_flags\" value=\"STATIC\"/>\n"
    "\t\t<node id=\"max_hit_points\" value=\"1000\"/>\n\t\t<node id=\"friend_group\" value=\"NEUTRAL\"/>\n\t</array>\n"
    "\t<array id=\"AI_PARAMETERS\" ai=\"Null\">\n\t</array>\n"
    "\t<array id=\"RENDERER_PARAMETERS\">\n\t\t<node id=\"renderer\" value=\"Null\"/>\n\t</array>\n"
    "\t<array id=\"COLLIDER\">\n\t\t<node id=\"type\" value=\"NONE\"/>\n\t</array>\n</root>\n";

// ---- The child: one run of the game program. ----

enum class ChildMode { kNone, kLevel, kHub, kActors, kScreens };

ChildMode child_mode = ChildMode::kNone;
std::string child_level;   // the level's "--start-quest" form: a stage path or "procedural:BIOME:SEED"
std::string child_output;  // the picture's file (a level), or the cells' folder (the actors)
std::vector<std::string> child_actors;
std::string child_report;  // the screen check's report ("--gallery-report"); empty: none
// The window sizes one run checks in turn ("--gallery-sizes"), the window resized between them
// as a player resizes it; empty: the window's own size only.
std::vector<std::pair<int, int>> child_sizes;
size_t size_index = 0;
int resize_update = 0;  // the update the window was last resized in; 0: not resizing
int child_players = 4;
int host_updates = 0;
int stage_up_update = 0;  // the update the "Stage" screen came up in; 0: not up
bool stage_was_up = false;
bool started = false;
bool capture_requested = false;
bool finished = false;
bool skeleton_chosen = false;
Quest gallery_quest;
void (*program_update)(float) = nullptr;
void (*program_draw)(float) = nullptr;

// The updates a level runs before its picture (the camera settles, the enemies stand), the
// updates the sheet's camera takes to reach its anchor, and the updates each actor type stands
// before its picture (its model loaded and its idle animation running).
const int kLevelSettleUpdates = 90;
const int kSheetSettleUpdates = 90;
const int kActorSettleUpdates = 24;
// The angle each actor type is placed at: its front (+x) turned towards the game camera.
const float kActorAngle = 1.5707963f;

int actor_index = -1;  // -1: the bare ground
int actor_update = 0;  // the update the current actor was made in
StageObjectHandle current_actor;

void Quit() {
    finished = true;
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return file.good() && !bytes.empty();
}

bool WritePng(const std::string& path, const gallery::Image& image) {
    if (WriteFile(path, tool_png::EncodeRgba(image.width, image.height, image.rgba.data(), tool_png::Deflate::kCompressed)))
        return true;
    dr->DR_Log(2, "Gallery: cannot write '%s'.", path.c_str());
    return false;
}

using quest_level_entry::SetQuestLevel;

void StartTheQuest() {
    gallery_quest.id = "GALLERY_QUEST";
    gallery_quest.complete_screen = "QuestComplete";
    gallery_quest.length = 2;
    gallery_quest.repeating = true;
    gallery_quest.difficulty = 1;
    char mode[16] = "", biome[64] = "";
    int seed = 0;
    if (sscanf(child_level.c_str(), "%15[a-z]:%63[a-z]:%d", mode, biome, &seed) == 3) {
        gallery_quest.biome = BiomeDatabase::GetBiome(biome);
        gallery_quest.seed = seed;
        if (!gallery_quest.biome) {
            dr->DR_Log(2, "Gallery: there is no biome '%s'.", biome);
            Quit();
            return;
        }
    } else {
        gallery_quest.forced_level = child_level.c_str();
    }
    GloomkinGame& game = GloomkinGame::Instance();
    // The pictures show the level, not the one-time tutorials a first level start brings up
    // over it (the armoured enemies' tutorial covers the players in the middle of the screen).
    if (game.tutorial_manager) {
        for (TutorialEntry* entry : game.tutorial_manager->tutorials) entry->done = true;
    }
    game.level_flow.SetQuest(&gallery_quest);
    game.level_flow.ResetLevels();
    for (int i = 0; i < 2; i++) {
        if (LevelInstructions* node = game.quest_structure->GetLevel(i)) SetQuestLevel(node, child_level);
    }
    game.players.SetCount(child_players);
    game.level_flow.StartLevel();
    for (int i = 0; i < game.modules.Count(); i++) game.modules[i]->OnQuestStarted(&gallery_quest);
    dr->DR_Log(3, "Gallery: the quest of '%s' starts with %d players.", child_level.c_str(), child_players);
}

// The file name of an actor type's cell: its path below actors/ with '_' for '/', no ".xml".
std::string CellName(const std::string& type) {
    std::string name = type.substr(strlen("actors/"));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// The sheet: the anchor becomes the camera's target; after the camera has settled, the bare
// ground, then each type alone on the anchor's spot, is pictured.
void StepTheSheet(Stage* stage) {
    const int since_up = host_updates - stage_up_update;
    if (since_up == 1) {
        ActorType* type = ActorType::LoadActorTypeOnce(kAnchorType);
        const vec3_t spot = {kActorSpotX, kActorSpotY, 0.0f};
        SOActor* anchor = type ? stage->CreateActor(type, spot, 0.0f) : nullptr;
        if (anchor) {
            GameCameraCore::Instance().camera.SetCameraTarget(anchor);
        } else {
            dr->DR_Log(2, "Gallery: the camera's anchor cannot be made.");
        }
        return;
    }
    if (actor_index < 0) {
        if (since_up == kSheetSettleUpdates) capture_requested = true;
        return;
    }
    if (host_updates == actor_update + kActorSettleUpdates) capture_requested = true;
}

void NextActor(Stage* stage) {
    if (dr_stage_object_t* actor = current_actor.Get()) stage->DeleteStageObject(static_cast<StageObject*>(actor));
    current_actor.Set(nullptr);
    actor_index++;
    for (; actor_index < static_cast<int>(child_actors.size()); actor_index++) {
        const std::string& name = child_actors[actor_index];
        ActorType* type = ActorType::LoadActorTypeOnce(name.c_str());
        const vec3_t spot = {kActorSpotX, kActorSpotY, 0.0f};
        SOActor* actor = type ? stage->CreateActor(type, spot, kActorAngle) : nullptr;
        if (actor) {
            current_actor.Set(actor);
            actor_update = host_updates;
            return;
        }
        // A type that makes no actor still gets its (empty) cell, so the sheet lists it.
        dr->DR_Log(2, "Gallery: the actor type '%s' makes no actor.", name.c_str());
        WritePng(child_output + "/" + CellName(name) + ".png", gallery::Image(CellSize(), CellSize(), 0, 0, 0));
    }
    Quit();
}

// The cell of the sheet: a square around the anchor's spot on the screen, a little above it.
gallery::Image CellOf(const gallery::Image& frame) {
    frame_height = frame.height;
    return gallery::Crop(frame, frame.width / 2, frame.height / 2 - kCellRaise * frame.height / 720, CellSize(),
                         CellSize());
}

void Report(const std::string& line);
void CheckAndPictureTheScreen(int width, int height, const gallery::Image* frame);
void CheckShownScreens(const char* walked, int width, int height);
void CheckTouchControls(int width, int height);
void ResizeToNextSize();

// The level's check at the window's size: the HUD, whatever is shown over it and the touch
// controls. With more sizes to go the window is resized (the picture is the first size's)
// and true returned; false when the run goes on to write its picture.
bool CheckTheLevel(int width, int height, const gallery::Image* frame) {
    Report("size\t" + std::to_string(width) + "x" + std::to_string(height));
    Report("shown\tStage\t1");
    CheckShownScreens(nullptr, width, height);
    CheckTouchControls(width, height);
    if (size_index + 1 < child_sizes.size()) {
        if (size_index == 0 && frame) WritePng(child_output, *frame);
        ResizeToNextSize();
        return true;
    }
    Report("end");
    if (child_sizes.size() > 1) {
        Quit();
        return true;
    }
    return false;
}

// The window takes the next size of the run's list; the engine lays everything out again.
void ResizeToNextSize() {
    size_index++;
    const std::pair<int, int> size = child_sizes[size_index];
    dr->DR_Log(3, "Gallery: the window is resized to %dx%d.", size.first, size.second);
    resize_update = host_updates;
    if (!DRI_LinuxWindow.window) return;
    if (!DRI_LinuxWindow.headless || !DRI_LinuxWindow.context ||
        !DRI_TakeLinuxHeadlessWindowOfSize(size.first, size.second)) {
        if (DRI_LinuxWindow.headless) dr->DR_Log(2, "Gallery: no new window of %dx%d: %s", size.first, size.second, SDL_GetError());
        SDL_SetWindowSize(DRI_LinuxWindow.window, size.first, size.second);
    }
}

// Whether the resized window has reached its size and the screens have been laid out at it
// for a few updates.
bool ResizeDone() {
    if (resize_update == 0) return true;
    float width = 0.0f, height = 0.0f;
    ScreenManager::GetWindowSize(&width, &height);
    const std::pair<int, int> size = child_sizes[size_index];
    const ScreenManager& manager = ScreenManager::Instance();
    const bool taken = static_cast<int>(width) == size.first && static_cast<int>(height) == size.second &&
                       manager.virtual_width + 2 * static_cast<int>(manager.offset_x) == size.first;
    if (!taken) {
        if (host_updates - resize_update > 600) {
            Report("stuck\tresize\t" + std::to_string(size.first) + "x" + std::to_string(size.second));
            Quit();
        }
        return false;
    }
    if (host_updates - resize_update < 8) return false;
    resize_update = 0;
    return true;
}

void OnCapture(const gallery::Image& frame) {
    if (child_mode == ChildMode::kScreens) {
        CheckAndPictureTheScreen(frame.width, frame.height, &frame);
        return;
    }
    // A level run with a report checks the HUD and whatever is shown over it.
    if (child_mode == ChildMode::kLevel && !child_report.empty() && CheckTheLevel(frame.width, frame.height, &frame)) {
        return;
    }
    if (child_mode != ChildMode::kActors) {
        WritePng(child_output, frame);
        dr->DR_Log(3, "Gallery: wrote '%s'.", child_output.c_str());
        Quit();
        return;
    }
    Stage* stage = Stage::GetActive();
    const std::string name = actor_index < 0 ? "ground" : CellName(child_actors[actor_index]);
    WritePng(child_output + "/" + name + ".png", CellOf(frame));
    if (stage) {
        NextActor(stage);
    } else {
        Quit();
    }
}

// ---- The screens: each registered screen shown over the main menu, checked and pictured. ----

// Screens that are not a player's: the designer's and editors' tool panels, the screens a stage
// or a loading step owns (the level's HUD is checked in a level run), and the main menu itself,
// which is checked as it first comes up.
bool IsWalkedScreen(const Screen* screen) {
    static const char* const kNotWalked[] = {
        "MainMenu", "Stage", "Loading", "LoadingStage", "LoadingReady", "Waiting", "title", "Timeline",
        "TimelineTransition", "ReportIssue", "ApplyingMods", "PublishingMod", "ControlOptionsBind",
    };
    if (!screen->preloaded || screen->disabled || !screen->ui_set || screen->preload_failed) return false;
    const char* name = screen->GetName();
    for (const char* skipped : kNotWalked) {
        if (strcmp(name, skipped) == 0) return false;
    }
    // Tool panels carry lower-case or folder names ("menus/...", "Scr..." made without a name).
    if (strncmp(name, "Scr", 3) == 0 || strchr(name, '/') || strncmp(name, "Edit", 4) == 0 ||
        strstr(name, "Editor") || strstr(name, "Designer") || strstr(name, "Picker_") || strstr(name, "Tool")) {
        return false;
    }
    return true;
}

std::vector<std::string> walked_screens;
int walk_index = -1;       // the screen being shown; -1 the main menu
int walk_phase = 0;        // 0 push, 1 wait to be shown, 2 check requested, 3 back to the menu,
                           // 4 wait for the screen it stands beside
int walk_phase_update = 0;

// Overlays the game only shows beside another screen, and that screen: each is walked over it,
// showing the stash's first item as a player who points at it (or wears it) sees it.
const char* const kShownBeside[][2] = {{"ItemInfo", "Stash"}, {"StashEquippedInfo", "Stash"}};
// The item the stash holds during the walk, so its slots and the overlays show one.
const char kStashedItemType[] = "SWORD";
UIComp* item_info_anchor = nullptr;

// The screen the walked one stands beside, or null when it is shown alone.
const char* HostOf(const std::string& walked) {
    for (const auto& pair : kShownBeside) {
        if (walked == pair[0]) return pair[1];
    }
    return nullptr;
}

// The overlay shown as the game shows it once its host is up: the item overlay at the stash's
// first slot, the worn item's panel pushed with the item.
void ShowBesideHost(const std::string& walked, Screen* host) {
    ScreenManager& manager = ScreenManager::Instance();
    GXItem* item = ItemStash::Instance().GetItemAt(0);
    Screen* screen = Screen::FindScreen(walked.c_str());
    if (!screen) return;
    if (walked == "ItemInfo") {
        UIComp* slot = host ? host->GetComp("item_0") : nullptr;
        if (!item || !slot || !ItemInfoTooltip::ShowItem(slot, &item_info_anchor, item)) {
            dr->DR_Log(2, "Gallery: the stash shows no item to point at; the item overlay is shown alone.");
            manager.PushScreen(screen);
        }
        return;
    }
    if (item) manager.SendScreenPointer(screen, "item", item);
    manager.PushScreen(screen);
}
// The bestiary as a player who has met its first enemy sees it: that page shows the enemy itself.
void MeetTheBestiarysFirstEnemy() {
    auto* bestiary = dynamic_cast<ScreenBestiary*>(Screen::FindScreen(ScreenBestiary::kName));
    auto* world = dynamic_cast<GloomkinModuleWorldState*>(GloomkinGame::Instance().world_state);
    if (!bestiary || !world || !Screen::Preload(bestiary) || bestiary->enemies.Count() == 0) {
        dr->DR_Log(2, "Gallery: the bestiary has no enemy to show as met.");
        return;
    }
    if (!world->data.encounters.Contains(bestiary->enemies[0])) world->data.encounters.Add(bestiary->enemies[0]);
}
// The message popup as the game's longest offer shows it: the camera's five modes.
void ShowThePopupMessage() {
    PopupMessageRequest request;
    request.title.Assign("Camera Mode");
    request.text.Assign("select camera mode");
    for (const char* label : {"Default Game Cam", "Static", "Follow Target", "Relative to Target", "Turning Static"}) {
        PopupMessageButton button;
        button.id.Assign(label);
        button.label.Assign(label);
        request.buttons.Add(button);
    }
    ScreenManager::Instance().ShowPopupMessage(request);
}
FILE* report_file = nullptr;

void Report(const std::string& line) {
    if (!report_file && !child_report.empty()) report_file = fopen(child_report.c_str(), "w");
    if (!report_file) return;
    fprintf(report_file, "%s\n", line.c_str());
    fflush(report_file);
}

// The problems of every drawn screen from the given one up (the screens it brought with it).
void CheckShownScreens(const char* walked, int width, int height) {
    ScreenManager& manager = ScreenManager::Instance();
    Array<Screen*> drawn;
    manager.GetDrawnScreens(&drawn);
    for (int i = 0; i < drawn.Count(); i++) {
        Screen* screen = drawn[i];
        if (!screen->active || !screen->preloaded) continue;
        // Below the walked screen only what it shows matters: the main menu is checked alone.
        if (walked && strcmp(screen->GetName(), "MainMenu") == 0 && strcmp(walked, "MainMenu") != 0) continue;
        // The walked screen covers or dims what is under it, or the screen it stands beside does.
        const char* host = walked ? HostOf(walked) : nullptr;
        const bool over_others = walked && strcmp(walked, "MainMenu") != 0 && strcmp(walked, "Background") != 0 &&
                                 strcmp(screen->GetName(), host ? host : walked) == 0;
        for (const screen_check::Problem& problem : screen_check::CheckScreen(
                 screen, static_cast<float>(width), static_cast<float>(height), over_others)) {
            Report(std::string("problem\t") + (walked ? walked : screen->GetName()) + "\t" + screen->GetName() + "/" +
                   problem.component + "\t" + problem.kind + "\t" + problem.detail);
        }
        for (const std::string& text : screen_check::LocalizedTexts(screen)) {
            // One line: a line break is written as the language files write it ("\n").
            std::string one_line;
            for (char c : text) one_line += c == '\n' ? std::string("\\n") : std::string(1, c == '\t' ? ' ' : c);
            Report(std::string("text\t") + screen->GetName() + "\t" + one_line);
        }
    }
}

// The touch scheme's controls at the window's size, against the window and the HUD drawn.
void CheckTouchControls(int width, int height) {
    ScreenManager& manager = ScreenManager::Instance();
    Array<Screen*> drawn;
    manager.GetDrawnScreens(&drawn);
    std::vector<Screen*> shown;
    for (int i = 0; i < drawn.Count(); i++) {
        if (drawn[i]->active && drawn[i]->preloaded) shown.push_back(drawn[i]);
    }
    for (const screen_check::Problem& problem :
         screen_check::CheckTouchControls(shown, static_cast<float>(width), static_cast<float>(height))) {
        Report(std::string("problem\tStage\tTouch/") + problem.component + "\t" + problem.kind + "\t" + problem.detail);
    }
}

void StartTheWalk() {
    Screen* head = Screen::GetFirstScreen();
    if (head) {
        Screen* s = head;
        do {
            if (IsWalkedScreen(s)) walked_screens.push_back(s->GetName());
            s = s->next_screen;
        } while (s != head);
    }
    std::sort(walked_screens.begin(), walked_screens.end());
    if (!child_sizes.empty()) {
        Report("size\t" + std::to_string(child_sizes[0].first) + "x" + std::to_string(child_sizes[0].second));
    }
    if (ItemStash::Instance().Count() == 0) {
        GXItem* item = ItemDatabase::Instance().CreateItem(kStashedItemType, 1, -1);
        if (item) {
            ItemStash::Instance().Add(item);
            delete item;
        } else {
            dr->DR_Log(2, "Gallery: there is no item type '%s' to stash.", kStashedItemType);
        }
    }
    Report("screens\t" + std::to_string(walked_screens.size() + 1));
    walk_index = -1;
    walk_phase = 2;
    walk_phase_update = host_updates;
    capture_requested = true;
}

// One update of the walk: push the next screen, wait until it is shown (or a while), have the
// draw check and picture it, then take every screen above the main menu off again.
void StepTheWalk() {
    ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    const int since = host_updates - walk_phase_update;
    if (walk_phase == 0) {
        if (walk_index >= static_cast<int>(walked_screens.size())) {
            if (size_index + 1 < child_sizes.size()) {
                ResizeToNextSize();
                walk_phase = 5;
                walk_phase_update = host_updates;
                return;
            }
            Report("end");
            Quit();
            return;
        }
        const std::string& name = walked_screens[walk_index];
        Report("push\t" + name);
        if (const char* host = HostOf(name)) {
            if (Screen* screen = Screen::FindScreen(host)) manager.PushScreen(screen);
            walk_phase = 4;
        } else {
            if (name == ScreenBestiary::kName) MeetTheBestiarysFirstEnemy();
            if (name == "PopupMessage") {
                ShowThePopupMessage();
            } else if (Screen* screen = Screen::FindScreen(name.c_str())) {
                manager.PushScreen(screen);
            }
            walk_phase = 1;
        }
        walk_phase_update = host_updates;
        return;
    }
    if (walk_phase == 5) {
        // At the new size the main menu is checked first, then every screen again.
        if (!ResizeDone()) return;
        const std::pair<int, int> size = child_sizes[size_index];
        Report("size\t" + std::to_string(size.first) + "x" + std::to_string(size.second));
        Report("screens\t" + std::to_string(walked_screens.size() + 1));
        walk_index = -1;
        walk_phase = 2;
        capture_requested = true;
        return;
    }
    if (walk_phase == 4) {
        Screen* host = Screen::FindScreen(HostOf(walked_screens[walk_index]));
        const bool shown = host && manager.IsScreenInStack(host) && host->transition_phase >= 1.0f;
        if ((shown && since >= 2) || since >= 150) {
            ShowBesideHost(walked_screens[walk_index], host);
            walk_phase = 1;
            walk_phase_update = host_updates;
        }
        return;
    }
    if (walk_phase == 1) {
        Screen* screen = Screen::FindScreen(walked_screens[walk_index].c_str());
        const bool shown = screen && manager.IsScreenInStack(screen) && screen->transition_phase >= 1.0f;
        if ((shown && since >= 10) || since >= 150) {
            walk_phase = 2;
            capture_requested = true;
        }
        return;
    }
    if (walk_phase == 3) {
        // Back to the main menu alone: every screen above it leaves at once.
        for (int guard = 0; guard < 16; guard++) {
            top = manager.GetScreenFromTop(0);
            if (!top || strcmp(top->GetName(), "MainMenu") == 0) break;
            manager.PopScreen(top, false);
            manager.DropFromStackNow(top);
        }
        top = manager.GetScreenFromTop(0);
        if (!top || strcmp(top->GetName(), "MainMenu") != 0) {
            if (since > 100) {
                Report("stuck\t" + walked_screens[walk_index] + "\t" + (top ? top->GetName() : "(none)"));
                Quit();
            }
            return;
        }
        if (top->transition_phase >= 1.0f) {
            walk_index++;
            walk_phase = 0;
            walk_phase_update = host_updates;
        }
    }
}

// In the draw, after the screens were laid out and drawn: the check and the picture.
// The pages of a tabbed screen shown after its first one: the tab button each is chosen with.
const char* const kPages[][2] = {{"OptionsUnified", "SetTab_Controls"}};
int page_shown = -1;  // the page of kPages being pictured; -1: the screen's first page

void CheckAndPictureTheScreen(int width, int height, const gallery::Image* frame) {
    const std::string name = walk_index < 0 ? "MainMenu" : walked_screens[walk_index];
    Screen* screen = Screen::FindScreen(name.c_str());
    const bool stacked = screen && ScreenManager::Instance().IsScreenInStack(screen);
    const std::string picture = page_shown < 0 ? name : name + "-" + (kPages[page_shown][1] + strlen("SetTab_"));
    Report(std::string(page_shown < 0 ? "shown\t" : "page\t") + picture + "\t" + (stacked ? "1" : "0"));
    CheckShownScreens(name.c_str(), width, height);
    if (frame && child_output != "-") {
        std::string folder = child_output;
        if (child_sizes.size() > 1) {
            folder += "/screens-" + std::to_string(frame->width) + "x" + std::to_string(frame->height);
            std::error_code error;
            fs::create_directories(folder, error);
        }
        WritePng(folder + "/" + picture + ".png", *frame);
    }
    // The next page of the screen, chosen as a player would with its tab button.
    for (int i = page_shown + 1; stacked && i < static_cast<int>(sizeof(kPages) / sizeof(kPages[0])); i++) {
        if (name != kPages[i][0] || !screen->GetComp(kPages[i][1])) continue;
        page_shown = i;
        screen->OnClick(screen->GetComp(kPages[i][1]));
        walk_phase = 1;
        walk_phase_update = host_updates;
        return;
    }
    page_shown = -1;
    walk_phase = 3;
    walk_phase_update = host_updates;
    if (walk_index < 0) {
        walk_index = 0;
        walk_phase = 0;
    }
}

void GalleryUpdate(float dt) {
    host_updates++;
    if (!finished) {
        Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        const bool menu_up = top && strcmp(top->GetName(), "MainMenu") == 0 && top->transition_phase >= 1.0f;
        if (menu_up && !started) {
            started = true;
            if (child_mode == ChildMode::kScreens) {
                StartTheWalk();
            } else if (child_mode == ChildMode::kHub) {
                dr->DR_Log(3, "Gallery: the players go to the hub.");
                GloomkinGame::Instance().ReturnToHub(false);
            } else {
                StartTheQuest();
            }
        }
        if (child_mode == ChildMode::kScreens && started && !capture_requested) StepTheWalk();
        // The hub first offers the skeletons to play: the first is chosen, as a player would.
        if (child_mode == ChildMode::kHub && top && strcmp(top->GetName(), "SkeletonSelect") == 0 &&
            top->transition_phase >= 1.0f && !skeleton_chosen) {
            skeleton_chosen = true;
            dr->DR_Log(3, "Gallery: the first skeleton is chosen.");
            top->OnClick(top->GetComp("select_0"));
        }
        const bool stage_up = top && strcmp(top->GetName(), "Stage") == 0 && top->transition_phase >= 1.0f;
        if (stage_up && !stage_was_up && stage_up_update == 0) stage_up_update = host_updates;
        stage_was_up = stage_up;
        // The active stage is read only once the stage screen has come up: until then the
        // loading thread may still be setting it.
        Stage* stage = stage_up_update > 0 ? Stage::GetActive() : nullptr;
        if (stage && !capture_requested) {
            if (child_mode == ChildMode::kActors) {
                StepTheSheet(stage);
            } else if (host_updates == stage_up_update + kLevelSettleUpdates) {
                capture_requested = true;
            } else if (resize_update > 0 && ResizeDone()) {
                capture_requested = true;
            }
        }
    }
    program_update(dt);
}

// Whether no pixel of this frame is ever read: a walk that pictures nothing ("--gallery-screens
// -") and a level's checks after its first size (its picture is the first size's) look at the
// layout alone.
bool PixelsUnread() {
    return (child_mode == ChildMode::kScreens && child_output == "-") ||
           (child_mode == ChildMode::kLevel && size_index > 0);
}

// The frame is read back as soon as the program has drawn it, before the engine's own overlays.
void GalleryDraw(float dt) {
    // A frame whose pixels nobody reads is laid out and drawn as ever, every draw call made, but
    // the rasteriser fills none of its pixels: the software renderer's time goes by the pixel,
    // and the checks' largest windows hold millions.
    if (PixelsUnread()) glEnable(GL_RASTERIZER_DISCARD);
    program_draw(dt);
    if (!capture_requested || finished) return;
    capture_requested = false;
    DRI_FlushPendingBatch();
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // After the first size a level is only checked: its picture is the first size's.
    if (child_mode == ChildMode::kLevel && size_index > 0) {
        float window_width = 0.0f, window_height = 0.0f;
        ScreenManager::GetWindowSize(&window_width, &window_height);
        CheckTheLevel(static_cast<int>(window_width), static_cast<int>(window_height), nullptr);
        return;
    }
    if (child_mode == ChildMode::kScreens && child_output == "-") {
        float window_width = 0.0f, window_height = 0.0f;
        ScreenManager::GetWindowSize(&window_width, &window_height);
        CheckAndPictureTheScreen(static_cast<int>(window_width), static_cast<int>(window_height), nullptr);
        return;
    }
    // A checked level's picture shows the touch controls it was checked with over the HUD.
    if (child_mode == ChildMode::kLevel && !child_report.empty()) {
        if (VirtualControls::GetControlCount() == 0) VirtualControls::LoadFile();
        float window_width = 0.0f, window_height = 0.0f;
        ScreenManager::GetWindowSize(&window_width, &window_height);
        VirtualControls::SetScaleableFactor(VirtualControls::ComputeScaleableFactor(window_width, window_height, 1.0f));
        for (int i = 0; i < VirtualControls::GetControlCount(); i++) {
            VirtualControl* control = VirtualControls::GetControl(i);
            VirtualControl::UpdateLayout(control);
            if (control && control->enabled && control->visible) VirtualControl::Draw(control, 1.0f);
        }
        DRI_FlushPendingBatch();
    }
    if (!DRI_ReadLinuxFramebuffer(&width, &height, &rgba)) {
        dr->DR_Log(2, "Gallery: the frame cannot be read back.");
        Quit();
        return;
    }
    OnCapture(gallery::FromBottomUpRgba(width, height, rgba.data()));
}

dr_program_t* GalleryProgramDescriptor() {
    dr_program_t* descriptor = GetProgramDescriptor();
    program_update = descriptor->Update;
    program_draw = descriptor->Draw;
    descriptor->Update = GalleryUpdate;
    descriptor->Draw = GalleryDraw;
    return descriptor;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

int RunChild(int argc, char** argv) {
    std::vector<char*> shell_arguments{argv[0]};
    for (int i = 1; i < argc; i++) {
        const bool own = strcmp(argv[i], "--gallery-level") == 0 || strcmp(argv[i], "--gallery-hub") == 0 ||
                         strcmp(argv[i], "--gallery-actors") == 0 || strcmp(argv[i], "--gallery-out") == 0 ||
                         strcmp(argv[i], "--gallery-players") == 0 || strcmp(argv[i], "--gallery-screens") == 0 ||
                         strcmp(argv[i], "--gallery-report") == 0 || strcmp(argv[i], "--gallery-sizes") == 0;
        if (!own) {
            shell_arguments.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "Option '%s' needs a value.\n", argv[i]);
            return 100;
        }
        const char* value = argv[++i];
        if (strcmp(argv[i - 1], "--gallery-level") == 0) {
            child_mode = ChildMode::kLevel;
            child_level = value;
        } else if (strcmp(argv[i - 1], "--gallery-hub") == 0) {
            child_mode = ChildMode::kHub;
            child_output = value;
        } else if (strcmp(argv[i - 1], "--gallery-actors") == 0) {
            child_mode = ChildMode::kActors;
            child_level = kSheetStage;
            child_players = 1;
            child_actors = SplitList(value);
        } else if (strcmp(argv[i - 1], "--gallery-players") == 0) {
            child_players = atoi(value);
        } else if (strcmp(argv[i - 1], "--gallery-screens") == 0) {
            child_mode = ChildMode::kScreens;
            child_output = value;
        } else if (strcmp(argv[i - 1], "--gallery-report") == 0) {
            child_report = value;
        } else if (strcmp(argv[i - 1], "--gallery-sizes") == 0) {
            for (const std::string& size : SplitList(value)) {
                int width = 0, height = 0;
                if (sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
                    fprintf(stderr, "'--gallery-sizes': '%s' is not a size such as 1280x720.\n", size.c_str());
                    return 100;
                }
                child_sizes.push_back({width, height});
            }
        } else {
            child_output = value;
        }
    }
    if (child_output.empty()) {
        fprintf(stderr, "A gallery run needs --gallery-out.\n");
        return 100;
    }
    shell_arguments.push_back(nullptr);
    DRI_SetLinuxProgramInfo(&kProgramInfo);
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    ScriptWatchdog::SetStartingUp(true);
    return DRI_RunLinuxShell(static_cast<int>(shell_arguments.size()) - 1, shell_arguments.data(),
                             GalleryProgramDescriptor, "Gloomkin");
}

// ---- The driver: the children, and the sheet put together. ----

struct Picture {
    std::string name;              // "dungeon", "hub", "actors-1", ...
    std::vector<std::string> arguments;
    std::string output;            // the file or folder it writes
    pid_t pid = 0;
    time_t started = 0;
    bool ok = false;
};

const char* const kBiomeLevels[][2] = {
    {"dungeon", "procedural:dungeon:7"},
    {"sewers", "procedural:sewers:7"},
    {"palace", "procedural:palace:7"},
    {"crypts", "procedural:crypts:7"},
};

// The actor types of res/actors, the test folder and the animation sets (templates, not
// types) aside, sorted by path.
std::vector<std::string> ActorTypes(const fs::path& res) {
    std::vector<std::string> types;
    std::error_code error;
    for (fs::recursive_directory_iterator it(res / "actors", error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".xml") continue;
        const std::string relative = fs::relative(it->path(), res).generic_string();
        if (relative.rfind("actors/test/", 0) == 0 || relative.rfind("actors/animation-sets/", 0) == 0) continue;
        types.push_back(relative);
    }
    std::sort(types.begin(), types.end());
    return types;
}

bool ReadPng(const fs::path& path, gallery::Image* image) {
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    *image = gallery::Image(static_cast<int>(png.width), static_cast<int>(png.height), 0, 0, 0);
    return png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr) != 0;
}

// The first line of a log that reports an error, without its line number and time; empty
// when there is none.
std::string FirstErrorLine(const fs::path& log) {
    std::ifstream file(log);
    std::string line;
    while (std::getline(file, line)) {
        const size_t at = line.find("[ERROR]");
        if (at != std::string::npos) return line.substr(at);
    }
    return std::string();
}

// The pictures for the project's documents: each written picture as a JPEG below kDocumentBytes,
// scaled down by the least whole factor (and at the quality) that gets it there.
const size_t kDocumentBytes = 290 * 1000;

void WriteDocumentPictures(const fs::path& out, const fs::path& docs) {
    fs::create_directories(docs);
    // Each picture's file below the gallery and its name in the documents.
    const char* const kPictures[][2] = {
        {"dungeon.png", "dungeon"}, {"sewers.png", "sewers"}, {"palace.png", "palace"}, {"crypts.png", "crypts"},
        {"hub.png", "hub"}, {"actors.png", "actors"}, {"screens-1280x720/MainMenu.png", "main-menu"},
        {"screens-1280x720/WorldMap.png", "world-map"},
    };
    for (const auto& entry : kPictures) {
        const char* name = entry[1];
        gallery::Image picture;
        if (!ReadPng(out / entry[0], &picture)) continue;
        std::string bytes;
        for (int factor = 1; factor <= 4 && (bytes.empty() || bytes.size() > kDocumentBytes); factor++) {
            const gallery::Image scaled = gallery::ScaleDown(picture, factor);
            for (int quality : {88, 80, 72}) {
                bytes = tool_jpeg::EncodeRgba(scaled.width, scaled.height, scaled.rgba.data(), quality);
                if (!bytes.empty() && bytes.size() <= kDocumentBytes) break;
            }
        }
        const fs::path path = docs / (std::string("gallery-") + name + ".jpg");
        if (bytes.size() <= kDocumentBytes && WriteFile(path.string(), bytes)) {
            printf("gallery: %s (%zu KB)\n", path.c_str(), bytes.size() / 1024);
        } else {
            printf("gallery: %s cannot be made small enough\n", path.c_str());
        }
    }
}

// The language the children's systems prefer ("--language"); empty: the machine's own.
std::string child_language;

pid_t Launch(const fs::path& self, const std::vector<std::string>& arguments, const fs::path& output) {
    std::vector<std::string> command = {self.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : command) argv.push_back(&text[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        if (!child_language.empty()) setenv("LANGUAGE", child_language.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int RunDriver(int argc, char** argv) {
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path out = "out/gallery";
    fs::path res = self.parent_path() / "res";
    int jobs = 3;
    std::vector<std::string> only, chosen_types;
    std::string size = "1280x720";
    fs::path docs;
    int width = 1280, height = 720;
    for (int i = 1; i < argc; i++) {
        const bool has_value = i + 1 < argc;
        if (strcmp(argv[i], "--out") == 0 && has_value) {
            out = argv[++i];
        } else if (strcmp(argv[i], "--res") == 0 && has_value) {
            res = argv[++i];
        } else if (strcmp(argv[i], "--jobs") == 0 && has_value) {
            jobs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--only") == 0 && has_value) {
            only = SplitList(argv[++i]);
        } else if (strcmp(argv[i], "--size") == 0 && has_value) {
            size = argv[++i];
            if (sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
                fprintf(stderr, "gallery: '--size %s' is not a size such as 1280x720.\n", size.c_str());
                return 2;
            }
        } else if (strcmp(argv[i], "--docs") == 0 && has_value) {
            docs = argv[++i];
        } else if (strcmp(argv[i], "--actors") == 0 && has_value) {
            chosen_types = SplitList(argv[++i]);
        } else if (strcmp(argv[i], "--language") == 0 && has_value) {
            child_language = argv[++i];
        } else {
            fprintf(stderr,
                    "usage: %s [--out DIR] [--res DIR] [--jobs N] [--only dungeon,sewers,palace,crypts,hub,actors,screens]"
                    " [--actors TYPE,...] [--size WxH] [--docs DIR] [--language CODE]\n",
                    argv[0]);
            return 2;
        }
    }
    auto wanted = [&only](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const time_t begin = time(nullptr);
    std::error_code error;
    res = fs::canonical(res, error);
    if (error || !fs::is_directory(res / "actors")) {
        fprintf(stderr, "gallery: '%s' is not a content folder (no actors/ in it).\n", res.c_str());
        return 1;
    }
    fs::create_directories(out / "actors");
    fs::create_directories(out / "logs");
    out = fs::canonical(out);

    // The private content: a copy of res/ with the sheet's stage and the anchor's type.
    char pattern[] = "/tmp/gloomkin-gallery-XXXXXX";
    if (!mkdtemp(pattern)) {
        fprintf(stderr, "gallery: cannot make a temporary folder.\n");
        return 1;
    }
    const fs::path work = pattern;
    fs::copy(res, work / "res", fs::copy_options::recursive, error);
    if (error) {
        fprintf(stderr, "gallery: cannot copy '%s': %s\n", res.c_str(), error.message().c_str());
        fs::remove_all(work, error);
        return 1;
    }
    WriteFile((work / "res" / kSheetStage).string(), SheetStageText());
    WriteFile((work / "res" / kAnchorType).string(), kAnchorTypeText);

    std::vector<Picture> pictures;
    // A level comes up within seconds; the sheet's runs picture a type a second or so.
    auto add = [&](const std::string& name, std::vector<std::string> arguments, const fs::path& output) {
        const int limit = name.rfind("actors", 0) == 0 || name.rfind("screens", 0) == 0 ? 300 : 120;
        const std::string timeout = std::to_string(static_cast<int>(std::ceil(limit * TimeLimitScale())));
        Picture picture;
        picture.name = name;
        picture.output = output.string();
        const fs::path user = work / ("user-" + name);
        picture.arguments = {"--headless", "--res", (work / "res").string(), "--user", user.string(), "--log",
                             (out / "logs" / (name + ".log")).string(), "--size", size, "--dt", "0.02",
                             "--frames", "100000", "--timeout", timeout, "--gallery-out", picture.output};
        // A later "--size" (the screens' own) wins over the frames' size.
        picture.arguments.insert(picture.arguments.end(), arguments.begin(), arguments.end());
        pictures.push_back(picture);
    };
    for (const auto& level : kBiomeLevels) {
        if (wanted(level[0])) add(level[0], {"--gallery-level", level[1]}, out / (std::string(level[0]) + ".png"));
    }
    if (wanted("hub")) add("hub", {"--gallery-hub", (out / "hub.png").string()}, out / "hub.png");
    // Every screen over the main menu, at the frames' size and at a portrait phone's; each run
    // writes the screen check's report beside its pictures.
    if (wanted("screens")) {
        for (const char* screen_size : {"1280x720", "720x1280"}) {
            const fs::path folder = out / (std::string("screens-") + screen_size);
            fs::create_directories(folder);
            add(std::string("screens-") + screen_size,
                {"--size", screen_size, "--gallery-screens", folder.string(), "--gallery-report",
                 (folder / "report.txt").string()},
                folder);
        }
    }
    std::vector<std::string> types;
    if (wanted("actors")) {
        types = chosen_types.empty() ? ActorTypes(work / "res") : chosen_types;
        types.erase(std::remove(types.begin(), types.end(), kAnchorType), types.end());
        const int runs = std::max(1, std::min(jobs, static_cast<int>(types.size())));
        for (int run = 0; run < runs; run++) {
            std::string list;
            for (size_t i = run; i < types.size(); i += runs) list += (list.empty() ? "" : ",") + types[i];
            add("actors-" + std::to_string(run + 1), {"--gallery-actors", list}, out / "actors");
        }
    }
    for (Picture& picture : pictures) {
        const fs::path picture_file = picture.output;
        if (picture_file.extension() == ".png") fs::remove(picture_file, error);
    }

    // The children, at most jobs at a time.
    size_t next = 0, running = 0, done = 0;
    while (done < pictures.size()) {
        while (running < static_cast<size_t>(jobs) && next < pictures.size()) {
            Picture& picture = pictures[next++];
            picture.started = time(nullptr);
            picture.pid = Launch(self, picture.arguments, out / "logs" / (picture.name + ".out"));
            if (picture.pid > 0) {
                running++;
            } else {
                fprintf(stderr, "gallery: cannot start the run of %s.\n", picture.name.c_str());
                done++;
            }
        }
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) break;
        for (Picture& picture : pictures) {
            if (picture.pid != ended) continue;
            running--;
            done++;
            picture.pid = 0;
            const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const bool made = fs::path(picture.output).extension() != ".png" || fs::exists(picture.output);
            picture.ok = exited && made;
            const long seconds = static_cast<long>(time(nullptr) - picture.started);
            // A level whose making reported an error is not the level: its picture is dropped.
            const std::string error_line =
                picture.ok && made && fs::path(picture.output).extension() == ".png"
                    ? FirstErrorLine(out / "logs" / (picture.name + ".log"))
                    : std::string();
            if (!error_line.empty()) {
                picture.ok = false;
                fs::remove(picture.output, error);
                printf("gallery: %s skipped: the level did not come up whole: %s\n", picture.name.c_str(),
                       error_line.c_str());
            } else if (picture.ok) {
                printf("gallery: %s done in %ld s\n", picture.name.c_str(), seconds);
            } else {
                printf("gallery: %s skipped: the run ended without its picture after %ld s (exit %d; see %s)\n",
                       picture.name.c_str(), seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                       (out / "logs" / (picture.name + ".log")).c_str());
            }
            fflush(stdout);
        }
    }

    int result = 0;
    const int cell_size = kCellSize * height / 720;
    if (!types.empty()) {
        std::vector<gallery::Cell> cells;
        for (const std::string& type : types) {
            gallery::Cell cell;
            cell.name = type.substr(strlen("actors/"), type.size() - strlen("actors/") - 4);
            if (!ReadPng(out / "actors" / (CellName(type) + ".png"), &cell.picture)) {
                printf("gallery: %s has no picture\n", type.c_str());
                cell.picture = gallery::Image(cell_size, cell_size, 0, 0, 0);
                result = 1;
            }
            cells.push_back(cell);
        }
        const gallery::Image sheet = gallery::ComposeSheet(cells, 10);
        if (WriteFile((out / "actors.png").string(),
                      tool_png::EncodeRgba(sheet.width, sheet.height, sheet.rgba.data(), tool_png::Deflate::kCompressed))) {
            printf("gallery: actors.png, %zu actor types\n", cells.size());
        } else {
            result = 1;
        }
    }
    if (!docs.empty()) WriteDocumentPictures(out, docs);
    fs::remove_all(work, error);
    printf("gallery: %s in %ld s\n", out.c_str(), static_cast<long>(time(nullptr) - begin));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--gallery-", 10) == 0) return RunChild(argc, argv);
    }
    return RunDriver(argc, argv);
}
