// The automatic player for unattended test runs: it drives the program through simulated
// touches and keys handed to the screen manager, clicking its way through the menus.
#pragma once

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "framework/screens/screen_manager.h"

struct dr_event_t;
class DMArray;
class DMDatabase;
class Screen;

// One automatic player. The base class only navigates menus ("Generic"); the game's player
// derives from it to play levels.
class AIPlayer {
public:
    AIPlayer() = default;
    virtual ~AIPlayer();
    AIPlayer(const AIPlayer&) = delete;
    AIPlayer& operator=(const AIPlayer&) = delete;

    // ---- Hooks for subclasses, with the base behaviour. ----
    virtual const char* GetName() const { return "Generic"; }
    virtual void OnStart() {}
    virtual void OnStop() {}
    virtual bool IsInGame() { return false; }
    virtual bool HasScreenOverride() { return false; }
    virtual float GetTapFrequency() { return 1.0f; }
    // The name of the component to click on the screen; empty lets the configuration choose.
    virtual String ChooseComponent(Screen* screen) {
        (void)screen;
        return String("Ok");
    }
    // The in-game tap point; clearing allow skips the tap.
    virtual void ChooseTapPosition(bool* allow, float* x, float* y) {
        (void)allow;
        *x = 0.0f;
        *y = 0.0f;
    }
    // True when the subclass acted this frame (no random tap follows).
    virtual bool UpdateGame(float dt) {
        (void)dt;
        return false;
    }
    virtual void OnUpdate(float dt) { (void)dt; }
    virtual void UpdateScreenOverride(Screen* screen, float dt) { (void)screen, (void)dt; }
    // The game started play on a newly loaded stage (possibly on the stage loader's thread):
    // a player that keeps per-level state sets it up afresh.
    virtual void OnLevelStart() {}

    // One frame: pending key releases, the running drag, then a menu action every click
    // interval or an in-game tap.
    void Update(float dt);

    // ---- Simulated input, handed to ScreenManager::HandleEvent at once. ----
    void PointerDown(float x, float y);
    void PointerUp(float x, float y);
    // A drag from one point to another over duration seconds (one second for 0 or less); with
    // keep_pointer the pointer is neither pressed at the start nor released at the end.
    void StartDrag(bool keep_pointer, float from_x, float from_y, float to_x, float to_y, float duration);
    void KeyDown(int key);
    void KeyUp(int key);
    // Presses the key now; the release follows at the start of the next update.
    bool KeyTap(int key);

    // ---- State. ----
    float tap_timer = 0.0f;             // seconds since the last action
    float drag_progress = 0.0f;         // 0..1 along the running drag
    float tap_threshold = 0.55f;        // in-game tap when tap timer x tap frequency exceeds it
    float click_interval = 3.0f;        // seconds between menu actions
    float game_time = 0.0f;             // seconds in game since the last menu action
    float tap_position[2] = {400.0f, 300.0f};
    bool drag_keeps_pointer = false;
    bool drag_active = false;
    float drag_speed = 1.0f;            // progress per second
    float drag_start[2] = {0.0f, 0.0f};
    float drag_end[2] = {0.0f, 0.0f};
    Array<dr_event_t*> pending_key_releases;  // owned key-down records waiting for their key-up

private:
    // The click or key press on a settled top screen.
    void RunMenuAction(Screen* screen);
};

// The profiles as the game keeps them, installed by the game's program; the tool cannot reach
// them itself. An empty slot answers false or does nothing.
struct AIPlayerProfileHooks {
    // The current profile has the node "is_ai_player_profile" in its array "AI_PLAYER".
    bool (*is_current_profile_marked)() = nullptr;
    bool (*has_profile_in_slot)(int slot) = nullptr;
    // Makes the slot's profile current; false for an empty slot.
    bool (*select_profile)(int slot) = nullptr;
    // Creates, selects and saves a new profile only when the slot is empty.
    void (*create_profile_in_slot)(int slot) = nullptr;
    void (*save_profiles)() = nullptr;
};

// The holder of the registered automatic players (also called AIPlayerHost). One global
// instance; as the screen manager's automatic-player driver it runs the active player each
// frame, sees input for the developer toggle and draws the pointer marker.
class AIPlayerManager : public ScreenDriver {
public:
    static AIPlayerManager& Instance();

    // Reads AUTO_TESTING_MODE and, when that is on, the configuration; installs the manager as
    // the screen manager's automatic player.
    void Init();
    // With AUTO_TESTING_MODE: makes the profile marked for the automatic player current (the
    // first marked one of slots 0 to 3, else a new one in slot 3 when that slot is empty, else
    // the last selected stays), starts the active player and saves the profiles.
    void StartOnProfile();
    void SetProfileHooks(const AIPlayerProfileHooks& hooks) { profile_hooks = hooks; }
    // The manager owns the player from now on.
    void Register(AIPlayer* player);
    AIPlayer* FindByName(const char* name) const;
    // Deletes every player and leaves the screen manager.
    void Clear();
    void SetEnabled(bool on);
    // A value of the configuration for the screen: the first "navigation" node of the screen
    // whose key is present and whose probability draw passes, else the first "forward"
    // component the screen has whose draw passes; null when nothing does.
    const char* ChooseFromConfig(Screen* screen, const char* key);

    // ---- ScreenDriver. ----
    bool IsEnabled() const override { return enabled; }
    void Update(float dt) override;
    void Draw() override;
    // The developer toggle; true when the event switched the player.
    bool HandleEvent(dr_event_t* event) override;

    // ---- State. ----
    Array<AIPlayer*> players;           // owned
    bool enabled = false;
    // "navigation" and "forward" of the configuration, or null; taken from the database again
    // at each use, since a reload of a changed file replaces its arrays.
    DMArray* navigation = nullptr;
    DMArray* forward = nullptr;
    AIPlayer* active = nullptr;         // one of players, chosen on the first enabled update
    // The configuration's probability draws; a player that repeats its runs seeds it.
    MersenneTwister draws;

private:
    AIPlayerManager() = default;
    // Opens "res://ai-player.xml", the game's own content, once; nothing when it is missing.
    void LoadConfiguration();
    // navigation and forward from the open configuration.
    void RefreshConfigurationArrays();
    // The active player, else the first registered one made active; null without players.
    AIPlayer* ActivePlayer();
    void LogState() const;
    bool configuration_loaded = false;
    DMDatabase* configuration = nullptr;  // owned by the program's DataManager
    AIPlayerProfileHooks profile_hooks;
};
