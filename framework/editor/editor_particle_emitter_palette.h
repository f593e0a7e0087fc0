// The particle emitter palette of the stage editor: every effect file of "effects/" on an item
// button, each playing a live, looping preview of the effect inside its button. Pressing an
// entry creates an emitter of that effect on the ground under the pointer.
#pragma once

#include <memory>

#include "framework/editor/editor_palette_template.h"

class ParticleSystem;
class SOParticleEmitter;
class StageRenderer;
struct ParticleEffect;

// An entry's item: the effect and its preview, which belongs to the entry.
struct ParticleEmitterTemplate {
    ParticleEffect* effect = nullptr;   // null only for a missing path
    ParticleSystem* preview = nullptr;  // made on the first draw
    float preview_scale = 1.0f;         // only ever shrinks
};

class EditorParticleEmitterPalette : public EditorPaletteTemplate<ParticleEmitterTemplate, SOParticleEmitter*> {
public:
    // Seconds between two emissions of a placed emitter.
    static constexpr float kEmitInterval = 0.5f;
    // Seconds a preview advances each time its button is drawn.
    static constexpr float kPreviewStep = 0.01f;

    // The previews' stage renderer is made with the palette.
    EditorParticleEmitterPalette();
    // Frees the previews and the renderer when they are still there.
    ~EditorParticleEmitterPalette() override;

    // Destroys the previews' stage renderer.
    void OnEditorUnload() override;
    // An emitter of the selected entry's effect on the ground under the pointer; null without a
    // selected entry or when the stage makes no emitter.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    // Frees the entry's preview.
    void ReleaseEntry(Entry* entry) override;
    void PopulateEntries() override;
    // Every preview draws over a clean depth buffer.
    void BeforeDrawItemButton(UIComp* button, int index) override;
    // Advances and draws the preview, fitted into the button, then the label below it.
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The key without "effects/" and its extension, '_' and '-' as spaces.
    static String LabelOf(const char* key);
    // The largest distance of a live particle of the system from the point; 0 without particles.
    static float MaxParticleDistance(const ParticleSystem* system, const float* point);
    const StageRenderer* GetPreviewRenderer() const { return preview_renderer.get(); }

private:
    // The preview through the palette's renderer, seen by the active stage's camera.
    void RenderPreview(ParticleSystem* preview);

    std::unique_ptr<StageRenderer> preview_renderer;
};

// The particle emitter palette of one editor screen, made anew for each set-up of that screen
// (the one made before for it is destroyed); kept until the program exits.
EditorPalette* MakeStageEditorParticleEmitterPalette(const void* editor);
