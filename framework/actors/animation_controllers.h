// Animation controllers: stateless objects, one per kind, registered by name at start-up, that
// decide what a playing track does to its actor (skeleton playback, root motion, scaling,
// debris, walk and strafe choice, twin-stick legs and torso, bone scales, bitmap sequences).
// Every per-track value lives in the track.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorAnimation;
struct ActorAnimationTrack;

class ActorAnimationController {
public:
    explicit ActorAnimationController(const char* controller_name);
    virtual ~ActorAnimationController();
    ActorAnimationController(const ActorAnimationController&) = delete;
    ActorAnimationController& operator=(const ActorAnimationController&) = delete;

    virtual bool IsShared() const { return true; }
    virtual ActorAnimationController* Clone() const { return nullptr; }
    virtual bool ValidateAnimation(const ActorAnimation* animation) const;
    virtual bool IsPlaying(const ActorAnimationTrack* track) const;
    virtual float GetLength(const ActorAnimation* animation) const;
    virtual bool CoversWholePose(const ActorAnimationTrack* track) const;
    // Whether Apply only writes the owner's pose (its bones, weights and changed mark), and
    // whether Apply sets every bone of the pose anew this frame, so that the pose-only tracks
    // under it need not be applied.
    virtual bool OnlyWritesPose() const { return false; }
    virtual bool OverwritesWholePose(const ActorAnimationTrack* track) const;
    virtual void Update(ActorAnimationTrack* track, float dt);
    virtual void Apply(ActorAnimationTrack* track);
    virtual void OnStart(ActorAnimationTrack* track);
    virtual void OnEnd(ActorAnimationTrack* track);

    // The registry owns what it holds; the first registration of a name wins.
    static void Register(ActorAnimationController* controller);
    // Logs "Unknown SOActor Animation Controller '%s'." for a null or unknown name.
    static ActorAnimationController* GetController(const char* name);
    static ActorAnimationController* GetControllerByIndex(int index);
    static int GetControllerCount();
    static void ClearRegistry();
    // The framework's twelve kinds, in order.
    static void RegisterFrameworkControllers();
    // The game's "Prop", "PropReversed" and "EnemyMoveWithPause", in order.
    static void RegisterGameControllers();

    String name;
};

// An angle reduced to a 16-bit turn and back, in (-pi, pi].
float WrapAnimationAngle(float angle);

class ActorAnimationControllerPlaybackSequence : public ActorAnimationController {
public:
    explicit ActorAnimationControllerPlaybackSequence(const char* controller_name = "Playback")
        : ActorAnimationController(controller_name) {}
    bool ValidateAnimation(const ActorAnimation* animation) const override;
    bool CoversWholePose(const ActorAnimationTrack* track) const override;
    bool OnlyWritesPose() const override { return true; }
    void Apply(ActorAnimationTrack* track) override;
    void OnStart(ActorAnimationTrack* track) override;

protected:
    // Skeleton playback of the track's definition at time t.
    static void PlayAt(ActorAnimationTrack* track, float t);
};

class ActorAnimationControllerPlaybackSequenceReversed : public ActorAnimationControllerPlaybackSequence {
public:
    ActorAnimationControllerPlaybackSequenceReversed() : ActorAnimationControllerPlaybackSequence("PlaybackReversed") {}
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerPlaybackSequenceRootTransform : public ActorAnimationControllerPlaybackSequence {
public:
    ActorAnimationControllerPlaybackSequenceRootTransform()
        : ActorAnimationControllerPlaybackSequence("PlaybackRootTransform") {}
    bool OnlyWritesPose() const override { return false; }  // it moves the actor
    void Apply(ActorAnimationTrack* track) override;
    void OnStart(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerSingleAnimationFrame : public ActorAnimationControllerPlaybackSequence {
public:
    ActorAnimationControllerSingleAnimationFrame() : ActorAnimationControllerPlaybackSequence("SingleAnimationFrame") {}
    float GetLength(const ActorAnimation* animation) const override;
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerPhysicsMaterialBasedDeath : public ActorAnimationController {
public:
    ActorAnimationControllerPhysicsMaterialBasedDeath() : ActorAnimationController("PhysicsMaterialBasedDeath") {}
    void Apply(ActorAnimationTrack* track) override;
    void OnStart(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerScaleUp : public ActorAnimationController {
public:
    ActorAnimationControllerScaleUp() : ActorAnimationController("ScaleUp") {}
    void Apply(ActorAnimationTrack* track) override;
    void OnStart(ActorAnimationTrack* track) override;
    void OnEnd(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerScaleDown : public ActorAnimationController {
public:
    ActorAnimationControllerScaleDown() : ActorAnimationController("ScaleDown") {}
    void Apply(ActorAnimationTrack* track) override;
    void OnStart(ActorAnimationTrack* track) override;
    void OnEnd(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerEnemyMove : public ActorAnimationController {
public:
    explicit ActorAnimationControllerEnemyMove(const char* controller_name = "EnemyMove")
        : ActorAnimationController(controller_name) {}
    bool OnlyWritesPose() const override { return true; }
    bool OverwritesWholePose(const ActorAnimationTrack* track) const override;
    void Update(ActorAnimationTrack* track, float dt) override;
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerEnemyMoveWithStrafe : public ActorAnimationController {
public:
    ActorAnimationControllerEnemyMoveWithStrafe() : ActorAnimationController("EnemyMoveWithStrafe") {}
    void Update(ActorAnimationTrack* track, float dt) override;
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerHumanoidTwinStick : public ActorAnimationController {
public:
    ActorAnimationControllerHumanoidTwinStick() : ActorAnimationController("HumanoidTwinStick") {}
    void Update(ActorAnimationTrack* track, float dt) override;
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerBoneScales : public ActorAnimationController {
public:
    ActorAnimationControllerBoneScales() : ActorAnimationController("BoneScales") {}
    void Update(ActorAnimationTrack*, float) override {}
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerBitmapSequence : public ActorAnimationController {
public:
    ActorAnimationControllerBitmapSequence() : ActorAnimationController("BitmapSequence") {}
    bool ValidateAnimation(const ActorAnimation* animation) const override;
    void Apply(ActorAnimationTrack*) override {}
    void OnStart(ActorAnimationTrack*) override {}
    void OnEnd(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerProp : public ActorAnimationControllerPlaybackSequence {
public:
    explicit ActorAnimationControllerProp(const char* controller_name = "Prop")
        : ActorAnimationControllerPlaybackSequence(controller_name) {}
    void Update(ActorAnimationTrack* track, float dt) override;
};

class ActorAnimationControllerPropReversed : public ActorAnimationControllerProp {
public:
    ActorAnimationControllerPropReversed() : ActorAnimationControllerProp("PropReversed") {}
    void Apply(ActorAnimationTrack* track) override;
};

class ActorAnimationControllerEnemyMoveWithPause : public ActorAnimationControllerEnemyMove {
public:
    ActorAnimationControllerEnemyMoveWithPause() : ActorAnimationControllerEnemyMove("EnemyMoveWithPause") {}
    void Update(ActorAnimationTrack* track, float dt) override;
};
