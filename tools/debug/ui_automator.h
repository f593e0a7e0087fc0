// The UI automator: plays a fixed script of UI steps against the running program as a tester
// would. Each step waits until a given screen is on top, then clicks a named component,
// presses a key or a controller button, walks the player somewhere or runs a script line, and
// goes on to the next step. It runs only with the product feature UI_AUTOMATOR and only the
// script the game ships, "res://ui-automator.xml"; while it runs it shows what it did last as
// a tooltip where it acted.
//
// Script: the nodes of the database's first array are the steps, in order. Keys (all optional):
//   "top_screen"           the step waits until the screen of this name is on top
//   "skip_if_top_screen"   when the top screen has another name the step is skipped at once
//   "stage_object"         the step also waits until the active stage holds an object of this
//                          id or an actor with this tag (the hub's "world_map_table" tells the
//                          hub from a level, a level's "EXIT" a level from the hub)
//   "action_click_comp"    clicks the top screen's component of this name
//   "action_key_press"     presses and releases the key of this name (key down, key up 0.2 s
//                          later, both through the engine's event queue)
//   "action_key_down"      presses the key of this name and keeps it held (a key down only),
//                          as a player holding a movement key does
//   "action_key_up"        releases the key of this name
//   "action_pad_press"     presses and releases a button of the virtual controller (SDL's
//                          names: "a", "b", "x", "y", "back", "start", "leftshoulder",
//                          "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"); the
//                          controller is plugged in on the first controller step
//   "action_pad_down", "action_pad_up"  holds or releases such a button
//   "action_pad_stick"     "x,y": the virtual controller's left stick (each -1 .. 1) stays so
//   "action_walk_to"       walks the first player to the stage object of this id, or else to
//                          the nearest actor with this tag ("EXIT"), by holding W, A, S and D
//                          (or with "walk_with"="stick" the controller's left stick) toward
//                          where the next point of its route is drawn on the screen; the step
//                          ends within "walk_reach" units (default 40) of the target, when the
//                          top screen changes or after "walk_time" seconds (default 90)
//   "action_screenshot"    the frame as drawn now, without the automator's tooltip, saved as
//                          the next numbered screenshot in the user folder (a PNG with the
//                          product feature GRAB_SPLASH)
//   "action_run_script"    runs the text in the main script machine
//   "action_goto_node_id"  continues with the node of this id instead of the next one; an id no
//                          node has starts the script again from its first node
// Every step acts 0.5 s after its screen conditions hold; a "delay" value changes nothing.
#pragma once

#include "engine/core/array.h"
#include "engine/core/dr_event.h"
#include "engine/core/string.h"
#include "framework/screens/screen_manager.h"

class DMDatabase;
class DMArray;
class DMNode;
class Screen;

class UIAutomator : public ScreenDriver {
public:
    // The script's one place: the game's own content, never the user's directory or another
    // search path.
    static constexpr const char* kScriptPath = "res://ui-automator.xml";
    // Seconds a step waits once its screen conditions hold, and between two posted key events.
    static constexpr float kStepWait = 0.5f;
    static constexpr float kEventInterval = 0.2f;
    // A walk's defaults: the distance (stage units) that counts as arrived and the seconds
    // after which it gives up.
    static constexpr float kWalkReach = 40.0f;
    static constexpr float kWalkTime = 90.0f;

    // The one global instance.
    static UIAutomator& Instance();

    UIAutomator() = default;
    ~UIAutomator() override = default;

    // Starts from the first step: enabled with the product feature UI_AUTOMATOR, the script
    // loaded when the feature is on and the file exists. Installs the automator into the
    // screen manager, which then runs it every frame.
    void Init();
    // Uninstalls the automator from the screen manager, lets go of held keys, unplugs the
    // virtual controller and forgets the script and the input not posted yet.
    void Shutdown();

    bool IsEnabled() const override { return enabled; }
    // One frame of the step machine (dt in seconds, already capped by the screen manager).
    void Update(float dt) override;
    // Leaves the current step: to the goto target when it names one, else to the next node.
    void NextNode();
    // The tooltip of the last action at its marker, or a red cross at the marker before the
    // first action. Nothing while disabled or while a screenshot is drawn.
    void Draw() override;

    // One input waiting to be posted: an engine event, or a virtual controller button.
    struct PendingInput {
        dr_event_t event;
        int pad_button = -1;  // SDL's controller button, -1 for the event
        bool down = false;
    };

    // A walk in progress.
    struct Walk {
        bool active = false;
        bool with_stick = false;
        String target;
        String screen;         // the top screen the walk started on
        float reach = kWalkReach;
        float time_left = kWalkTime;
        float replan_timer = 0.0f;
        float stuck_timer = 0.0f;   // seconds since the walker last moved a little
        float sidestep_timer = 0.0f;
        float last_x = 0.0f, last_y = 0.0f;
        float waypoint[2] = {0.0f, 0.0f};
        bool has_waypoint = false;
        int held_keys = 0;     // bits: 1 W, 2 A, 4 S, 8 D
    };

    // ---- State. ----
    Array<PendingInput> pending;  // input waiting to be posted, first one next
    float event_timer = 0.0f;     // seconds until the next pending input is posted
    bool enabled = false;
    DMDatabase* script = nullptr;  // owned by the program's data manager
    int array_index = -1;          // the script's array in use (0 once running)
    int node_index = 0;            // the current step
    float wait_timer = 0.0f;       // seconds the step has waited with its conditions held
    String last_action;
    float marker_x = -1000.0f, marker_y = -1000.0f;  // window point of the last action
    Walk walk;
    bool busy = false;        // a screenshot is being drawn (it updates the screens once)
    int screenshots = 0;      // screenshots taken
    int pad_device = -1;      // SDL's device index of the virtual controller, -1 unplugged
    void* pad = nullptr;      // its SDL joystick

private:
    DMArray* CurrentArray() const;
    DMNode* CurrentNode() const;
    void MarkUICentre();
    void QueueKey(int32_t type, const char* key_name);
    void QueuePadButton(const char* button_name, bool press, bool down);
    bool AttachPad();
    void DetachPad();
    void SetPadStick(float x, float y);
    void StartWalk(const DMNode* node, const Screen* top);
    void UpdateWalk(float dt);
    void SteerWalk(float screen_dx, float screen_dy);
    void EndWalk(const char* outcome, float distance);
    void TakeScreenshot();
};
