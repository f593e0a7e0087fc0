// The stage editor's inspector: the "Inspect" tab's panels that show one stage object (a panel
// of the fields every object has and one panel per object kind), the appliers that write the
// edited fields back into the object, and the clicks and picker replies of those panels. The
// panels are components of the editor's screen found by name; a component the UI file leaves
// out is skipped, and an applier then leaves that field of the object as it is.
#pragma once

#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class Screen;
class SOActor;
class SOCamera;
class SODecal;
class SOLight;
class SOMarker;
class SOParticleEmitter;
class SOSoundSource;
class StageObject;
class UIComp;

struct StageEditorInspector {
    // The inspected object (none = no object) and the screen whose components are filled: the
    // registered "StageEditor" screen.
    StageObjectHandle object;
    Screen* screen = nullptr;

    // The inspected object while it still exists, else null.
    StageObject* GetObject() const;

    // ---- Panels (stage_editor_inspector_show.cpp). ----
    // "StageObjectProperties" shown with an object, "StageObjectMultiple" without; with an
    // object the common fields and exactly one kind's panel are shown.
    void Refresh();
    // Each shows its panel when given an object (and fills it), hides it when given null.
    void ShowCommonFields(StageObject* target);
    void ShowActorFields(SOActor* actor);
    void ShowLightFields(SOLight* light);
    void ShowMarkerFields(SOMarker* marker);
    void ShowSoundSourceFields(SOSoundSource* source);
    void ShowParticleEmitterFields(SOParticleEmitter* emitter);
    void ShowDecalFields(SODecal* decal);
    void ShowCameraFields(SOCamera* camera);
    // "Interactions..." without interactions, else "Interactions (a,b)".
    static String GetInteractionsSummary(const SOActor* actor);

    // ---- Appliers (stage_editor_inspector_apply.cpp). ----
    // Each does nothing when given null.
    void ApplyCommonFields(StageObject* target);
    void ApplyLightFields(SOLight* light);
    void ApplyDecalFields(SODecal* decal);
    void ApplySoundSourceFields(SOSoundSource* source);
    void ApplyMarkerFields(SOMarker* marker);
    void ApplyParticleEmitterFields(SOParticleEmitter* emitter);
    void ApplyCameraFields(SOCamera* camera);

    // ---- Clicks and picker replies (stage_editor_inspector_clicks.cpp). ----
    // True when the click belonged to the inspector (the editor then records an undo step).
    bool HandleClick(UIComp* comp);
    // Applies a picker's reply to the inspected object; true when the key is the inspector's.
    bool HandleMessage(const char* key, const char* value);
};
