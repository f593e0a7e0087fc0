// The one-time tutorial pop-ups of "tutorials.xml": triggered by their events, queued while
// their requirements hold, shown when the game allows and remembered in the profile ("TUTOS").
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/gloomkin_module.h"

class ActorType;
class GloomkinGame;
struct StatusEffectType;

// One tutorial, a node of the database's array "t" (named by the node's name).
struct TutorialEntry {
    String name;
    String custom_screen;  // pushed instead of the tutorial screen when set
    String title;          // localisation source texts for the tutorial screen
    String text;
    String requirements;   // keywords that must all hold when it is triggered
    bool allow_outside_game = false;  // may show while the stage screen is not on top
    bool done = false;                // shown (in the current profile)
    Screen* enter_screen = nullptr;   // triggers when this screen is entered / left
    Screen* leave_screen = nullptr;
    Array<ActorType*> interactive_types;  // triggers when an actor of one of them is used
    bool on_skull_pickup = false;
    bool on_level_start = false;
    bool on_multiple_controls_in_hub = false;
    bool on_item_find = false;
    const StatusEffectType* status_effect = nullptr;  // triggers when a player gets it
};

// Entries move idle -> queued (triggered while their requirements hold) -> shown (done). A
// queued entry waits until the game allows it; its requirements are not tested again. Main
// thread only.
class GloomkinModuleTutorialManager : public GloomkinModule {
public:
    static constexpr const char* kFile = "tutorials.xml";
    static constexpr const char* kProfileArray = "TUTOS";
    static constexpr const char* kScreenName = "IngameTutorial";
    static constexpr int kControlCount = 5;  // controllers 0-3, then keyboard and mouse

    explicit GloomkinModuleTutorialManager(GloomkinGame* owner = nullptr) : game(owner) {}
    ~GloomkinModuleTutorialManager() override;
    GloomkinModuleTutorialManager(const GloomkinModuleTutorialManager&) = delete;
    GloomkinModuleTutorialManager& operator=(const GloomkinModuleTutorialManager&) = delete;

    // Every entry's done flag from the current profile's "TUTOS" acknowledgements.
    void OnProfileSelected(KeyValueStore* profile) override;
    // Looks the tutorial screen up and loads the tutorials.
    void OnInit() override;
    // The level-start tutorials, with the stage.
    void OnStageViewSetup(Screen* screen, Stage* stage, SOCamera* camera) override;
    // The tutorials of the used actor's type, with the activator as the player.
    void OnInteractionDone(Interaction* interaction) override;
    // Shows the first queued tutorial when the game allows it; at most one a frame.
    void OnFrame(float* dt) override;
    void OnScreenEnter(Screen* screen) override;
    void OnScreenLeave(Screen* screen) override;

    void OnItemFound(SOActor* player);
    void OnSkullPickup(SOActor* player);
    // Only for an actor of the game kind PLAYER.
    void OnStatusEffectAdded(SOActor* actor, const StatusEffectType* type);
    // A control used in the hub: 0-3 the controllers, 4 the keyboard and mouse; once two of the
    // five have been used the multiple-controls tutorials trigger. Other indices do nothing.
    void OnControlUsedInHub(int32_t index);
    // Shows at once the last entry of the name, done or not; an unknown name does nothing.
    void ShowTutorialByName(const char* name);
    // Queues every entry of the name that is not done and whose control keywords hold, also in
    // the tutorial quest: the tutorial stage's own areas ask for its lessons this way. True
    // when one was queued.
    bool TriggerByName(const char* name);

    // Replaces the entries with the database's, done as the current profile says.
    void LoadTutorials();
    // Queues the entry (once) when it is not done and its requirements hold; true when queued.
    bool Trigger(TutorialEntry* entry, SOActor* player, Stage* stage);
    // Whether the entry's requirements hold now; never during the tutorial quest.
    bool RequirementsMet(const TutorialEntry& entry, SOActor* player, Stage* stage) const;
    // Whether the player's last used controls are those the entry asks for: WASD_MOUSE the
    // keyboard and mouse, GAMEPAD a gamepad, TOUCH the touch controls (none asked: any).
    bool ControlsMatch(const TutorialEntry& entry, SOActor* player) const;
    // Pushes the entry's screen, then marks it done in the module and in the profile.
    void Show(TutorialEntry* entry);
    bool IsQueued(const TutorialEntry* entry) const { return queue.Contains(const_cast<TutorialEntry*>(entry)); }
    bool IsControlUsed(int32_t index) const { return index >= 0 && index < kControlCount && controls_used[index]; }

    GloomkinGame* game = nullptr;
    Array<TutorialEntry*> tutorials;  // owned, in file order
    Screen* tutorial_screen = nullptr;
    Array<TutorialEntry*> queue;  // first in, first out; no duplicates
    bool controls_used[kControlCount] = {};

private:
    GloomkinGame& Game() const;
    void DeleteTutorials();
    // Whether the stage screen is on top and the camera does not look at a taunting actor.
    bool IsGameShowing() const;
    bool HasEnemyCapability(const char* requirements, Stage* stage) const;
    template <typename Selects>
    void TriggerWhere(Selects selects, SOActor* player, Stage* stage);
};
