// The game manager: a small registry of game implementations (game modes) and the active one.
// The program's only implementation is "Stage", which runs the main stage.
#pragma once

struct dr_event_t;
struct dr_mutex_t;
class UIComp;

// One game mode. The operations are asked of the active implementation.
class GameImplementation {
public:
    virtual ~GameImplementation() = default;
    virtual const char* GetName() = 0;
    virtual void Load() {}
    virtual void Unload() {}
    // Loads the level at path; true when it loaded.
    virtual bool InitLevel(const char* path) { (void)path; return false; }
    virtual bool IsRunning() { return false; }
    virtual void Update(float dt) { (void)dt; }
    virtual void DrawBackground() {}
    virtual void DrawStage() {}
    virtual void DrawForeground() {}
    // True when the event was handled.
    virtual bool HandleEvent(dr_event_t* event) { (void)event; return false; }
    virtual bool HandleClick(UIComp* component) { (void)component; return false; }
    virtual void OnSuspend() {}
    virtual int GetState() { return 0; }
};

class GameManager {
public:
    static const int kMaxImplementations = 32;

    static GameManager& Instance();

    // Creates the save lock "GM_SAVEGAME" (once); Shutdown destroys it and forgets the active
    // implementation.
    void Initialize();
    void Shutdown();

    // Appends an implementation (not owned). Ignored without a message when 32 are
    // registered; one already registered is logged and appended again.
    static void Register(GameImplementation* implementation);
    // "!DEFAULT" (any case) selects the first registered implementation, any other name the
    // first with that exact name. The found one becomes active and is loaded once; true.
    // With no match (or a null name) none is active; false.
    bool SetActiveGame(const char* name);
    // Unloads a registered, loaded implementation.
    void Unload(GameImplementation* implementation);
    GameImplementation* GetActiveGame() const { return active; }
    // With an active implementation: the active timeline's name and, under it, the event and
    // the game's name go into the current profile ("!SAVE_STATE", "!TIMELINES").
    void SaveState(const char* event_name);

    static int GetImplementationCount();
    static GameImplementation* GetImplementation(int index);
    bool IsLoaded(int index) const;

    dr_mutex_t* save_lock = nullptr;

private:
    GameManager() = default;
    GameImplementation* active = nullptr;
    bool loaded[kMaxImplementations] = {};
};

// The program's game implementation "Stage", which runs the main stage.
GameImplementation* GetGameStage();
