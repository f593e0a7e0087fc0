// The head item's skull throw: the player throws its own skull, which the hat function then flies,
// and gets it back by holding the button, by walking up to it, after a while on its own, or when it
// falls out of the stage. The linear kind throws along the aim at once; the aiming kind shows a
// marker while the button is held and lobs the skull onto it when the button is let go.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "game/items/item_function.h"

class HatFunction;
class KeyValueStore;
class SOActor;
struct ActorIntent;
struct Command;

// Kind "SKULL_THROW". Parameters: STRING "hat_function" (default "DEFAULT"), FLOAT "aoe_range"
// (0), BOOLEAN "auto_aim" (false); the hold time is the game setting "SKULL_RETURN_HOLD_TIME"
// (-1; 0 or less turns the held recall off). The same key values go on to the hat function.
class GXItemFunctionSkullThrow : public GXItemFunction {
public:
    explicit GXItemFunctionSkullThrow(GXItem* item);
    // Deletes the hat function.
    ~GXItemFunctionSkullThrow() override;

    // While holding: the hold fraction as the HUD's small bar above the player.
    void DrawOverlay(SOActor* actor) override;
    // "grab_head": the owner's "PROP_HEAD_0" hangs by its "secondary_handle" from "hand.L".
    void HandleMessage(SOActor* actor, Command* command) override;
    // Skull out: starts holding the recall. Skull in hand and no attack: aims (the pointer, the
    // aim direction or the facing; auto-aim leads a moving target) and plays the throw.
    void Attack(SOActor* actor) override;
    void ButtonReleased(SOActor* actor) override;
    // The base update; then the hold, the start of the return, the flight back and the catch.
    bool Update(SOActor* actor, ActorIntent* intent, float time_step) override;
    // Index 0 throws the skull; other indices do nothing.
    void DoAction(SOActor* actor, int32_t index) override;
    // LINEAR_SKULL_THROW (24); others as the base.
    bool HasCapability(int32_t capability) const override;
    // The hat function's skull damage at the item's effective level when it has one, else the
    // base's.
    float GetPrimaryDamage() const override;
    void ReadParameters(const KeyValueStore& values) override;
    // Empties the action timers; a skull that is out no longer reaches the hat function.
    void Unequip(SOActor* previous_owner) override;
    float GetRange(int32_t) const override { return area_range; }

    // Creates the thrown-skull actor at the player's head prop (else its left hand), or at its
    // body when a wall lies in between (the wall then counts as the skull's first hit), hands it
    // the hat function and the throw's values and records it as the player's skull. Null when
    // nothing was thrown (no stage, no skull type, a skull already out, nobody to record it).
    SOActor* ThrowSkull(SOActor* actor);
    // The catch: sound, SKULL_PICKUP, the skull deleted and the player's head back.
    void CatchSkull(SOActor* actor, SOActor* skull);
    // The hold a recall needs: hold time + the player's "skull_hold_return_time", at least 0.1
    // and at most the hold time.
    float GetHoldNeeded(const SOActor* actor) const;
    bool IsReturning() const { return return_progress >= 0.0f; }
    // The recall is on (a hold time above 0) and has been held as long as it needs.
    bool IsHoldReached(const SOActor* actor) const;

    // The player's thrown skull, or null.
    static SOActor* GetThrownSkull(const SOActor* actor);

    HatFunction* hat_function = nullptr;  // owned
    float area_range = 0.0f;
    float return_progress = -1.0f;  // -1 while not returning, then 1 down to 0
    vec3_t return_start_position = {0, 0, 0};
    float return_start_tilt[2] = {0, 0};
    float return_start_angle = 0.0f;
    bool auto_aim = false;
    float hold_timer = -99.0f;  // seconds the recall has been held
    bool holding = false;
    float hold_time = -1.0f;

protected:
    // Skull out, no attack or this function's throw playing, a hold time and no return yet:
    // holding starts and the player plays "return_skull".
    void TryStartHolding(SOActor* actor);
    void EndHolding(SOActor* actor);
    // The player's last control is keyboard and mouse, "mouseaim" is on and pointer aiming is
    // not disabled by touch play (IsPointerAimingDisabled).
    bool UsesPointerAiming(const SOActor* actor) const;
    // The ground point (height 0) under the pointer.
    static vec3_t PointerGroundPoint(const SOActor* actor);
    // The player's aim direction in the ground plane; (0, 0, 0) without aim input.
    static vec3_t AimDirection(SOActor* actor);

private:
    // The skull's start: the head prop, else the left hand; the body (and the wall in between)
    // when a STATIC and SOLID actor lies between the body and that point.
    vec3_t ThrowStart(SOActor* actor, SOActor** wall) const;
    // The wall the skull started beside is its first contact: the hat function's hit, counted.
    void HitWallAtStart(SOActor* skull, SOActor* wall);
    void StartReturn(SOActor* actor, SOActor* skull, bool hold_reached);
    // One frame of the flight back; the catch when it is over.
    void UpdateReturn(SOActor* actor, SOActor* skull, float time_step);
    bool ShouldStartReturn(SOActor* actor, SOActor* skull) const;
};

// Kind "SKULL_AIMING_THROW". Adds FLOAT "max_range" (default 100). Animation 0 is the throw,
// animation 1 the aiming pose.
class GXItemFunctionSkullAimingThrow : public GXItemFunctionSkullThrow {
public:
    explicit GXItemFunctionSkullAimingThrow(GXItem* item);
    ~GXItemFunctionSkullAimingThrow() override;

    // The HUD's aiming ring at the target point, of the area range, while the aiming pose plays
    // (not in cinema mode): white for one player, the player's colour with more.
    void DrawWorld(SOActor* actor) override;
    // Skull out: starts holding the recall. Otherwise starts aiming: the target point on the
    // auto-aim target, ahead of the player or under the pointer, and the aiming pose.
    void Attack(SOActor* actor) override;
    // Ends the recall hold; while aiming, the pose gives way to the throw.
    void ButtonReleased(SOActor* actor) override;
    // The skull throw's update; while aiming, the target follows the pointer, the locked target
    // or the aim stick, never farther than the maximum range.
    bool Update(SOActor* actor, ActorIntent* intent, float time_step) override;
    // Aims at the point without clamping.
    void AimAt(SOActor* actor, double x, double y, double z) override;
    // BALLISTIC_SKULL_THROW (25); others as the base.
    bool HasCapability(int32_t capability) const override;
    bool WantsButtonRelease() const override { return true; }
    void ReadParameters(const KeyValueStore& values) override;

    // The target point becomes the point, pulled in to the maximum range (height the player's)
    // when clamping; the player turns towards it.
    void AimAtPoint(SOActor* actor, const vec3_t& point, bool clamp);
    // The aiming pose plays and is not fading out.
    bool IsAiming(SOActor* actor) const;

    float max_range = 100.0f;
    StageObjectHandle locked_target;
    float aim_timer = 0.0f;  // seconds since aiming started

private:
    // The point pulled in to the maximum range from the player (ground distance), at the
    // player's height; a point within range keeps its place and height.
    vec3_t ClampToRange(const SOActor* actor, const vec3_t& point) const;
    void StickAim(SOActor* actor, float time_step);
};
