// The renderer objects of the process and the preparation before a draw.
#include "engine/graphics/renderer/renderer_objects.h"

#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/shader_registry.h"

namespace {

// Made on first use and kept until the process ends: shader slots and drawing state are
// handed out as pointers that stay valid across renderer restarts.
dr_renderer_objects_t& Objects() {
    static dr_renderer_objects_t* objects = [] {
        HighLevelRenderer* renderer = new HighLevelRenderer(nullptr);
        return new dr_renderer_objects_t{nullptr, renderer, new BatchRenderer(nullptr, renderer),
                                         new ShaderRegistry(nullptr, renderer)};
    }();
    return *objects;
}

// The maximum texture size of the last backend, kept while there is none.
int last_maximum_texture_size = 2048;

}  // namespace

const dr_renderer_objects_t& DRI_GetRendererObjects() { return Objects(); }

void DRI_SetRendererImplementation(RendererImplementation* implementation) {
    dr_renderer_objects_t& objects = Objects();
    if (objects.implementation && objects.implementation->GetMaxTextureSize() > 0)
        last_maximum_texture_size = objects.implementation->GetMaxTextureSize();
    objects.implementation = implementation;
    objects.renderer->set_implementation(implementation);
    objects.batch->set_implementation(implementation);
    objects.shaders->set_implementation(implementation);
}

void DRI_ResetRendererObjects() {
    dr_renderer_objects_t& objects = Objects();
    if (objects.implementation) return;
    last_maximum_texture_size = 2048;
    objects.shaders->ForgetShaders();
    *objects.renderer = HighLevelRenderer(nullptr);
}

void DRI_SetRendererDisplaySize(int width, int height) {
    dr_renderer_objects_t& objects = Objects();
    if (!objects.implementation || width < 1 || height < 1) return;
    DRI_FlushPendingBatch();
    objects.implementation->SetDisplaySize(width, height);
    objects.renderer->targets_applied = false;
    objects.renderer->in_sync = false;
}

void DRI_FlushPendingBatch() {
    BatchRenderer* batch = Objects().batch;
    if (batch->pending > 0 && Objects().implementation) batch->Flush();
}

bool DRI_PrepareForDraw() {
    dr_renderer_objects_t& objects = Objects();
    if (!objects.implementation) return false;
    // The shaders kept while programs were being created are not needed once drawing goes on.
    if (objects.implementation->HasCompiledShaders()) objects.implementation->ReleaseCompiledShaders();
    DRI_FlushPendingBatch();
    if (!objects.renderer->in_sync) objects.renderer->ApplyState();
    return true;
}

void DRI_UnbindTexture(GL::Texture* texture) { Objects().renderer->UnbindTexture(texture); }

int DRI_GetMaximumTextureSize() {
    const RendererImplementation* implementation = Objects().implementation;
    if (implementation && implementation->GetMaxTextureSize() > 0) return implementation->GetMaxTextureSize();
    return last_maximum_texture_size;
}
