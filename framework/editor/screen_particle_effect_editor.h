// The developer screen "ParticleEffectEditor": particle effect files are created, opened, edited
// per detail level and component, and saved while the effect plays in a small preview stage. The
// components of one level are listed; the selected one's parameters are a panel of generated
// rows (one per parameter, with its widget, pick buttons and tooltip); the effect is spawned into
// the preview on request, on a click of the preview, by key or at an interval.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class CobaltfernDelegate;
class ParticleEffectComponent;
class ParticleEffectParameter;
class UIComp;
class UICompDropDownList;
class UICompEditbox;
struct ParticleEffect;
struct ScreenPointer;
struct dr_event_t;

// The component list's line of a component: "#%d: " with the index, "[OFF] " when disabled, the
// class name, the first bitmap's and the first model's file name (" ..." when there are more);
// has_sounds tells whether the deprecated sound list or the sound event holds a sound.
String DescribeParticleEffectComponent(int index, const ParticleEffectComponent* component, bool* has_sounds);
// The name an effect saved under a dialog path is edited as: "res://data/effects/fire.xml"
// gives "effects/fire.xml" (the scheme, "data" and the first folder separator dropped); any
// other path stays as it is.
String ParticleEffectNameOfSavePath(const char* path);
// The parameter name of an answer key: the text after the first ',' up to the next ',' or the
// end; empty without a ',' or for a name longer than 2047 characters.
String ParticleParameterNameOfAnswerKey(const char* key);
// A row component's parameter name: "BOOLEAN_", "VALUE_", "TEXTBOX_" and "PARM_" dropped in
// that order, each only where it is at the start.
String ParticleParameterNameOfRowComp(const char* comp_name);
// Writes the effect's levels as its file: into the project's content (a new file as well) in a
// development environment, through ParticleEffect::SaveToFile otherwise; whether it was written.
bool WriteParticleEffectFile(const ParticleEffect* effect, const char* path);
// The file pick a parameter kind offers: folder and wildcard; false for kinds without one.
bool GetParticleParameterPickFiles(int32_t kind, const char** folder, const char** wildcard);

// UI file "editor/ui/ParticleEffectEditor.xml": the list box "EffectComponents", the drop-down
// "DetailLevel", the buttons "RemoveDetailLevel", "SaveEffect", "SaveEffectAs", "Effects",
// "ReloadEffects", "ReloadEffect", "NewEffect", "OpenEffect", "Reset", "AddComponent",
// "DuplicateComponent", "RemoveComponent", "SpawnTest" and "Back", the text "EffectFilename",
// the panel "EffectPanel", "EffectSaved", the marker "Preview", the check boxes
// "SpawnAutomatically" and "VisualizeVelocity", the edit box "SpawnInterval", the touch field
// "TF", the edit box "FilterParameters", the text "Tooltip" and the aligner "setting_aligner".
class ScreenParticleEffectEditor : public Screen {
public:
    static constexpr const char* kName = "ParticleEffectEditor";
    static constexpr const char* kNewEffectName = "effects/new-untitled-effect.xml";
    static constexpr const char* kPreviewStage = "editor/stages/particle-stage.xml";
    // A remembered filter that no typed text equals, so the next check refreshes the rows.
    static constexpr const char* kFilterReset = "FilterReset";

    ScreenParticleEffectEditor();
    ~ScreenParticleEffectEditor() override;

    // The registered instance, or null.
    static ScreenParticleEffectEditor* Get();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnUnload() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    // A line the user chose in "DetailLevel" or in an enumeration's list counts as a click on it.
    void OnDropDownSelectionChanged(UICompDropDownList* list, int previous_index) override;

    // ---- The effect and its levels. ----
    // A null effect changes nothing.
    void SetEffect(ParticleEffect* effect);
    // Once into the preview stage, at the editor's detail level (only with an edited effect).
    void SpawnPreviewEffect();
    void FillDetailLevelList();
    void ApplyDetailLevelSelection();
    void RefreshComponentList();
    // The spawn point and, when asked, initial-velocity samples, in the preview's world space.
    void DrawMarkers();
    // The component list of the current level, or null.
    Array<ParticleEffectComponent*>* GetCurrentList() const;
    // The list's selected index clamped to the current list; -1 for an empty list.
    int ClampedSelection() const;
    void SelectComponentLine(int index);

    // ---- The parameter panel (screen_particle_effect_editor_rows.cpp). ----
    void BuildParameterRows();
    void UpdateParameterRows(bool force);
    void ApplyParameterRows(bool force);
    void CheckParameterFilter();
    void UpdateTooltip();

    // ---- Fields. ----
    ParticleEffectComponent* defaults_component = nullptr;  // owned
    ParticleEffect* effect = nullptr;                       // the manager's
    ParticleEffectComponent* selected_component = nullptr;  // not owned
    float spawn_position[3] = {0.0f, 0.0f, -120.0f};
    int32_t detail_level = 0;
    StagePreview preview;
    String saved_delegate;
    String remembered_filter;

private:
    // Above 0 while the screen itself changes drop-down selections.
    int quiet_lists_ = 0;
    struct QuietLists {
        explicit QuietLists(int* depth) : depth_(depth) { ++*depth_; }
        ~QuietLists() { --*depth_; }
        int* depth_;
    };
    // Clears every particle system that may hold particles of the effect, before its
    // components are freed or read again (particles borrow their component's curves).
    void ReleaseParticlesOf(const ParticleEffect* of);
    // Every known effect is about to be read again: every particle system is cleared.
    void ReleaseAllParticles();
    void ResetSpawnPosition();
    void ReleasePreview();
    void NewEffect();
    void SaveEffect();
    void SaveEffectAs();
    void ReloadEffect();
    void ReloadEffects();
    void AddComponent();
    void DuplicateComponent();
    void RemoveComponent();
    void MoveSpawnPosition(float dt);
    bool HandleRowClick(UIComp* comp);
    void AnswerParameter(const char* key, const char* value, bool append);
    ParticleEffectParameter* FindSelectedParameter(const char* parameter_name) const;
};
