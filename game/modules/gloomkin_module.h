// The game's modules: one object per concern (statistics, world generation, the minimap, loot,
// tutorials, achievements ...), all derived from GloomkinModule. The game core creates each
// once, keeps them in one list and hands every game event to each in list order through one of
// the hooks below. A module overrides only the hooks it needs; every other hook does nothing.
#pragma once

#include <stdint.h>

class ActorInteractionInstance;
class KeyValueStore;
class Quest;
class Screen;
class SOActor;
class SOCamera;
class Stage;
class UIComp;
struct DamageInfo;
// An interaction is one running actor interaction, with its owner and activator.
using Interaction = ActorInteractionInstance;

// The hooks, in the order they keep in the interface. All run on the main thread except
// OnStageLoaded and OnGameStart, which run inside the stage-loading task (on the loader thread
// unless loading is single-threaded).
class GloomkinModule {
public:
    virtual ~GloomkinModule() = default;

    // A new profile has been created and written; it is the current one while the hooks run,
    // so a module stores its initial values into it.
    virtual void OnProfileCreated() {}
    // A profile has become the current one: its values.
    virtual void OnProfileSelected(KeyValueStore* profile) { (void)profile; }
    // The developer function that builds the localisation string table runs; a module adds
    // the texts only it knows.
    virtual void OnGatherLocalizationStrings() {}
    // Play starts on the loaded stage, before its objects get their own start-of-game calls.
    virtual void OnGameStart(Stage* stage) { (void)stage; }
    // The stage screen's UI set has been (re)loaded: modules find the components they draw into.
    virtual void OnStageScreenUILoaded(Screen* screen) { (void)screen; }
    // A stage file has been loaded into the stage; called before OnGameStart.
    virtual void OnStageLoaded(Stage* stage) { (void)stage; }
    // After the stage was advanced in a frame (not while it is suspended).
    virtual void OnStageUpdated(Stage* stage, float dt) { (void)stage, (void)dt; }
    // From the stage's own update, each frame the stage advances.
    virtual void OnStageUpdate(Stage* stage, float dt) { (void)stage, (void)dt; }
    // An actor has just been killed; its death animation starts.
    virtual void OnActorKilled(SOActor* actor) { (void)actor; }
    // A killed actor's death animation has ended.
    virtual void OnActorDeathFinished(SOActor* actor) { (void)actor; }
    // Once, at the end of the framework's start-up.
    virtual void OnInit() {}
    // Two places kept in the order; never called.
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    // The stage is about to be drawn through the camera.
    virtual void OnStageDraw(Stage* stage, SOCamera* camera) { (void)stage, (void)camera; }
    // An actor runs its start-of-game handling.
    virtual void OnActorGameStart(SOActor* actor) { (void)actor; }
    // The stage screen is being left; the stage is freed right after.
    virtual void OnStageLeave(Screen* screen, Stage* stage) { (void)screen, (void)stage; }
    // A command word has been issued to the game: its id, by address.
    virtual void OnCommandWord(uint16_t* command_word) { (void)command_word; }
    // A component the game draws itself is being drawn; the game core answers the framework
    // with the last module's result.
    virtual bool OnDrawComponent(UIComp* comp) {
        (void)comp;
        return false;
    }
    // The stage's drawing asks for the view to be set up.
    virtual void OnStageViewSetup(Screen* screen, Stage* stage, SOCamera* camera) {
        (void)screen, (void)stage, (void)camera;
    }
    // Every frame the stage screen updates with a loaded stage, before the stage advances.
    virtual void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) { (void)stage, (void)screen, (void)dt; }
    // The game is shutting down.
    virtual void OnShutdown() {}
    // An actor's placement handling has run.
    virtual void OnActorPlaced(SOActor* actor) { (void)actor; }
    // An actor interaction has just been carried out.
    virtual void OnInteractionDone(Interaction* interaction) { (void)interaction; }
    // Every program frame, before the framework updates: the frame's seconds by address, so a
    // module may change the delta the framework then uses.
    virtual void OnFrame(float* dt) { (void)dt; }
    // The stage screen's UI set has been started.
    virtual void OnStageScreenUIStarted() {}
    // The players have left the level through an exit; the flag is always 0.
    virtual void OnLevelExit(Stage* stage, int32_t flag, int32_t exit_index) {
        (void)stage, (void)flag, (void)exit_index;
    }
    // Every player is dead.
    virtual void OnQuestFailed() {}
    // A quest has become the running quest.
    virtual void OnQuestStarted(Quest* quest) { (void)quest; }
    // One hit has been dealt: a copy of its record, owned by the caller for the call.
    virtual void OnDamage(DamageInfo* damage) { (void)damage; }
    // The running quest's last level has been left through an exit.
    virtual void OnQuestCompleted(Quest* quest, int32_t exit_index) { (void)quest, (void)exit_index; }
    // The screen manager runs a screen's enter procedure / takes a screen off its stack.
    virtual void OnScreenEnter(Screen* screen) { (void)screen; }
    virtual void OnScreenLeave(Screen* screen) { (void)screen; }
};
