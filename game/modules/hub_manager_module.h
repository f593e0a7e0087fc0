// The hub friend's conversations: picked per stage from "dialogues.xml", told line by line in a
// speech bubble with voice-overs, and paid for in bloodstones when they unlock a quest.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/gloomkin_module.h"

class GloomkinGame;
class StageObject;
struct MinimapMarker;
struct dr_bitmap_t;
struct dr_sound_t;

// One line of a conversation; its voice-over is loaded only while the conversation is selected.
struct HubDialogueLine {
    String text;                  // a localisation source text
    dr_sound_t* sound = nullptr;  // the loaded "vo", none otherwise
    String vo;
    String talker;                // "PLAYER": the player who started the talk; else the friend
    String highlight_id;          // stage objects of this id get the highlight effect
    String unlock_quest;          // the quest id the line unlocks against bloodstones
};

// One conversation: the "info" node's values and the lines in file order.
struct HubDialogue {
    String name;
    String trigger;
    String trigger_specifier;
    String require_unlocked_biome;
    String require_locked_biome;
    int32_t require_ng_level = -1;
    int32_t require_min_ng_level = -1;
    bool extra = false;  // also set for conversations told outside the hub
    Array<HubDialogueLine> lines;
};

class GloomkinModuleHubManager : public GloomkinModule {
public:
    static constexpr const char* kFile = "dialogues.xml";
    static constexpr const char* kProfileArray = "hub_dialogues";
    static constexpr float kExtraChance = 0.3f;
    static constexpr float kLineSeconds = 7.0f;  // a line without a voice-over lasts this long

    explicit GloomkinModuleHubManager(GloomkinGame* owner = nullptr) : game(owner) {}
    ~GloomkinModuleHubManager() override;
    GloomkinModuleHubManager(const GloomkinModuleHubManager&) = delete;
    GloomkinModuleHubManager& operator=(const GloomkinModuleHubManager&) = delete;

    // ---- Hooks. ----
    // Finds the friend and selects the stage's conversation.
    void OnStageLoaded(Stage* stage) override;
    // The friend's waiting animation, the bloodstone payments and the conversation's progress.
    void OnStageUpdate(Stage* stage, float dt) override;
    // Seeds the generator from the clock, reads "dialogues.xml" and the touch-control bitmaps.
    void OnInit() override;
    // The selected conversation's voice-overs are released and the selection cleared.
    void OnStageLeave(Screen* screen, Stage* stage) override;
    // Draws the speech bubble into "hub_dialogue"; always false.
    bool OnDrawComponent(UIComp* comp) override;

    // ---- Operations. ----
    // Not talking, no fade and a conversation selected.
    bool IsTalkAvailable(SOActor* friend_actor, SOActor* interactor) const;
    // Whether a hub object's interaction may run now: not while the friend has something new to
    // say, a talk or payments run, or the object's requirements ("interaction_req_items",
    // "interaction_req_trinket", "interaction_req_enemy_encounter",
    // "interaction_disabled_mid_quest") are not met.
    bool IsHubObjectInteractionAvailable(SOActor* object, SOActor* interactor);
    // Starts the selected conversation with the interactor as the talk's player.
    void StartTalk(SOActor* friend_actor, SOActor* interactor);
    // While talking, USE moves on to the next line once the line has faded in.
    void OnPlayerAction(SOActor* player, int32_t action);
    // The friend plays the animation after the delay, from its start at speed 1.
    void PlayFriendAnimation(const char* animation, float delay);
    bool IsTalking() const { return talking; }

    // ---- Steps (public for the game's tests). ----
    // Reads every conversation of "dialogues.xml" into the three lists (the old ones go).
    void LoadDialogues();
    // The conversation's trigger and requirements hold for the current world and profile.
    bool TriggerMatches(const HubDialogue& dialogue);
    // Some item beyond the default equipment has been found or is worn by the first player.
    bool ItemsFound();
    void ShowLine();
    void NextLine();
    // The quest's bloodstone price is charged once and the id kept in WS_PERMA_UNLOCKS.
    void UnlockQuest(const char* quest_id);
    SOActor* GetFriend() const;
    // A conversation of the list by name; null when none has it.
    static HubDialogue* FindDialogue(Array<HubDialogue>& list, const char* name);

    // ---- State. ----
    GloomkinGame* game = nullptr;
    Array<HubDialogue> hub_dialogues;
    Array<HubDialogue> out_of_hub_dialogues;
    Array<HubDialogue> extra_dialogues;
    dr_bitmap_t* use_panel_bitmap = nullptr;
    dr_bitmap_t* skip_bitmap = nullptr;
    bool talking = false;
    bool heard = true;  // the selection is acknowledged, or nothing is selected
    HubDialogue* selected = nullptr;
    int32_t line_index = 0;
    String shown_text;
    StageObjectHandle friend_actor;
    StageObjectHandle talk_player;
    StageObjectHandle talker;
    float fade = 0.0f;
    float line_progress = 0.0f;
    float line_time = 0.0f;
    float line_speed = 5.0f;
    uint64_t vo_channel = kNoChannel;
    MinimapMarker* friend_marker = nullptr;
    int32_t payments_total = 0;
    int32_t payments_remaining = 0;
    float payment_timer = 0.0f;
    int32_t last_extra = -1;
    MersenneTwister random;

    static constexpr uint64_t kNoChannel = ~static_cast<uint64_t>(0);

private:
    GloomkinGame& Game() const;
    void Select(HubDialogue* dialogue);
    void SelectHubDialogue();
    void ReleaseSounds();
    void Acknowledge();
    void UpdateFriendAnimation(Stage* stage);
    void UpdatePayments(Stage* stage, float dt);
    void PayOneBloodstone(Stage* stage);
    void UpdateConversation(Stage* stage, float dt);
    void ShowFriendMarker(SOActor* actor);
    void RemoveFriendMarker();
    void HighlightObjects(Stage* stage, const char* id);
    void DrawBubble(UIComp* comp);
};
