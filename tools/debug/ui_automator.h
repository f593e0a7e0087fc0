// The UI automator: plays a fixed script of UI steps against the running program as a tester
// would. Each step waits until a given screen is on top, then clicks a named component,
// presses a key or runs a script line, and goes on to the next step. It runs only with the
// product feature UI_AUTOMATOR and only the script the game ships, "res://ui-automator.xml";
// while it runs it shows what it did last as a tooltip where it acted.
//
// Script: the nodes of the database's first array are the steps, in order. Keys (all optional):
//   "top_screen"           the step waits until the screen of this name is on top
//   "skip_if_top_screen"   when the top screen has another name the step is skipped at once
//   "action_click_comp"    clicks the top screen's component of this name
//   "action_key_press"     presses and releases the key of this name (key down, key up 0.2 s
//                          later, both through the engine's event queue)
//   "action_key_down"      presses the key of this name and keeps it held (a key down only),
//                          as a player holding a movement key does
//   "action_key_up"        releases the key of this name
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

class UIAutomator : public ScreenDriver {
public:
    // The script's one place: the game's own content, never the user's directory or another
    // search path.
    static constexpr const char* kScriptPath = "res://ui-automator.xml";
    // Seconds a step waits once its screen conditions hold, and between two posted key events.
    static constexpr float kStepWait = 0.5f;
    static constexpr float kEventInterval = 0.2f;

    // The one global instance.
    static UIAutomator& Instance();

    UIAutomator() = default;
    ~UIAutomator() override = default;

    // Starts from the first step: enabled with the product feature UI_AUTOMATOR, the script
    // loaded when the feature is on and the file exists. Installs the automator into the
    // screen manager, which then runs it every frame.
    void Init();
    // Uninstalls the automator from the screen manager and forgets the script and the key
    // events not posted yet.
    void Shutdown();

    bool IsEnabled() const override { return enabled; }
    // One frame of the step machine (dt in seconds, already capped by the screen manager).
    void Update(float dt) override;
    // Leaves the current step: to the goto target when it names one, else to the next node.
    void NextNode();
    // The tooltip of the last action at its marker, or a red cross at the marker before the
    // first action. Nothing while disabled.
    void Draw() override;

    // ---- State. ----
    Array<dr_event_t> pending_events;  // key events waiting to be posted, first one next
    float event_timer = 0.0f;          // seconds until the next pending event is posted
    bool enabled = false;
    DMDatabase* script = nullptr;      // owned by the program's data manager
    int array_index = -1;              // the script's array in use (0 once running)
    int node_index = 0;                // the current step
    float wait_timer = 0.0f;           // seconds the step has waited with its conditions held
    String last_action;
    float marker_x = -1000.0f, marker_y = -1000.0f;  // window point of the last action

private:
    DMArray* CurrentArray() const;
    DMNode* CurrentNode() const;
    void MarkUICentre();
};
