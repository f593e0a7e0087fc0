// The particle emitter palette's entries, live previews and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_particle_emitter_palette.h"

#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/stage.h"

namespace {

constexpr char kEffectsFolder[] = "effects/";
constexpr int kEffectsFolderLength = 8;

// A uniform scale, rows with the translation in the last column.
dr_matrix4_t Scaling(float s) {
    dr_matrix4_t m = {};
    m.m[0] = m.m[5] = m.m[10] = s;
    m.m[15] = 1.0f;
    return m;
}

}  // namespace

EditorParticleEmitterPalette::EditorParticleEmitterPalette() : preview_renderer(std::make_unique<StageRenderer>()) {
    SetPaletteName("ParticleEmitterPalette");
}

EditorParticleEmitterPalette::~EditorParticleEmitterPalette() { ClearEntries(); }

void EditorParticleEmitterPalette::OnEditorUnload() { preview_renderer.reset(); }

void EditorParticleEmitterPalette::PopulateEntries() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(kEffectsFolder, "*.xml", false);
    if (!files) return;
    for (int i = 0; i < files->count; i++) {
        const char* path = files->items[i];
        if (!path) continue;
        Entry entry;
        entry.key = path;
        entry.item.effect = ParticleEffectManager::GetEffect(path);
        entries.Add(entry);
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

void EditorParticleEmitterPalette::ReleaseEntry(Entry* entry) {
    if (!entry) return;
    delete entry->item.preview;
    entry->item.preview = nullptr;
}

StageObject* EditorParticleEmitterPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    if (!entry || !stage) return nullptr;
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t ground =
        stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_PARTICLE_EMITTER;
    info.position[0] = ground.x;
    info.position[1] = ground.y;
    info.position[2] = ground.z;
    StageObject* object = stage->CreateStageObject(info);
    if (!object) return nullptr;
    stage->FinishStageObjectCreation(object, true);
    if (object->serial == 0 || object->type != SO_TYPE_PARTICLE_EMITTER) return nullptr;
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
    emitter->SetEffectAndInterval(entry->item.effect, kEmitInterval);
    SetPlacedObject(emitter);
    return emitter;
}

void EditorParticleEmitterPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_PARTICLE_EMITTER ? static_cast<SOParticleEmitter*>(object) : nullptr;
}

StageObject* EditorParticleEmitterPalette::GetPlacedObject() const { return placed; }

void EditorParticleEmitterPalette::BeforeDrawItemButton(UIComp* button, int index) {
    (void)button, (void)index;
    if (dr && dr->graphics) dr->graphics->DR_Graphics_ClearDepth(1.0f);
}

String EditorParticleEmitterPalette::LabelOf(const char* key) {
    if (!key) return String();
    const char* start = strncmp(key, kEffectsFolder, kEffectsFolderLength) == 0 ? key + kEffectsFolderLength : key;
    const char* slash = strrchr(start, '/');
    const char* dot = strrchr(slash ? slash : start, '.');
    String label = dot ? String(start).Substring(0, static_cast<int>(dot - start)) : String(start);
    label.Replace("_", " ");
    label.Replace("-", " ");
    return label;
}

float EditorParticleEmitterPalette::MaxParticleDistance(const ParticleSystem* system, const float* point) {
    if (!system || !point) return 0.0f;
    float largest = 0.0f;
    for (const ParticlePool* pool : {system->bitmap_pool, system->model_pool, system->text_pool}) {
        if (!pool) continue;
        for (const Particle* particle = pool->live_head; particle; particle = particle->next) {
            const float dx = particle->position[0] - point[0], dy = particle->position[1] - point[1],
                        dz = particle->position[2] - point[2];
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (distance > largest) largest = distance;
        }
    }
    return largest;
}

void EditorParticleEmitterPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!entry || !button || !g) return;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    ParticleEmitterTemplate& item = entry->item;
    if (!item.effect) return;
    if (!item.preview) {
        item.preview = new ParticleSystem();
        // Drawn under the world transform pushed below, not a matrix of its own.
        item.preview->has_transform = 0;
    }
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    // Fit: the preview only ever shrinks, so a growing effect never jumps back to a larger size.
    static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    const float reach = MaxParticleDistance(item.preview, kOrigin);
    float fit = reach > 0.0f ? w / (2.0f * reach) : 1.0f;
    fit = fit < 0.0f ? 0.0f : (fit > 1.0f ? 1.0f : fit);
    if (fit < item.preview_scale) item.preview_scale = fit;
    // An effect that died out starts again.
    if (item.preview->GetParticleCount() == 0) {
        ParticleEffectManager::SpawnEffect(item.effect, item.preview, kOrigin, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, true);
    }
    item.preview->Update(kPreviewStep);
    const dr_matrix4_t scale = Scaling(item.preview_scale);
    g->DR_Graphics_PushWorldTransform(&scale);
    RenderPreview(item.preview);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int left = DR_ALIGN_LEFT;
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
    g->DR_Graphics_SetDepthDefault(&zero);
    if (preview_renderer) preview_renderer->ResetFrameLists();
    // The label below the preview.
    const String label = LabelOf(entry->key.c_str());
    DrawPaletteLabel(g, GetStageEditorResources().small_font, w, 0.6f * h, label.c_str());
}

void EditorParticleEmitterPalette::RenderPreview(ParticleSystem* preview) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    StageRenderer* renderer = preview_renderer.get();
    if (!renderer || !preview || !g) return;
    Stage* stage = Stage::GetActive();
    renderer->SetStage(stage);
    renderer->ResetFrameLists();
    renderer->camera = stage ? stage->active_camera : nullptr;
    StageParticleQueue queue(renderer);
    preview->Draw(&queue);
    // The particles face the stage's camera, but the passes draw them in the button's own space:
    // a renderer without a camera pushes no stage projection over the editor's.
    renderer->camera = nullptr;
    renderer->BeginPass(1);
    g->DR_Graphics_SetRenderState(1, 0);
    renderer->mesh_batchers[StageParticleQueue::kParticleMeshBatcher].Draw();
    g->DR_Graphics_SetRenderState(1, 2);
    renderer->EndPass(1);
    renderer->BeginPass(2);
    renderer->EndPass(2);
    renderer->BeginPass(3);
    for (QuadBatcher& batcher : renderer->quad_batchers) batcher.Flush();
    renderer->EndPass(3);
    renderer->BeginPass(4);
    renderer->EndPass(4);
}

EditorPalette* MakeStageEditorParticleEmitterPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorParticleEmitterPalette>> palettes;
    std::unique_ptr<EditorParticleEmitterPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorParticleEmitterPalette>();
    return slot.get();
}
