// The game delegate's stage lighting, stage saves, terrain materials and editor overlay.
#include "game/flow/gloomkin_delegate.h"

void GloomkinCobaltfernDelegate::SetupStageLighting(Stage* stage, SOCamera* camera) {
    CobaltfernDelegate::SetupStageLighting(stage, camera);
}
bool GloomkinCobaltfernDelegate::OnBeforeSaveStage(Stage* stage, const char* path) {
    return CobaltfernDelegate::OnBeforeSaveStage(stage, path);
}
void GloomkinCobaltfernDelegate::OnAfterSaveStage(Stage* stage, const char* path) {
    CobaltfernDelegate::OnAfterSaveStage(stage, path);
}
void GloomkinCobaltfernDelegate::OnTerrainChunkModelCreated(ModelMaterial* material) {
    CobaltfernDelegate::OnTerrainChunkModelCreated(material);
}
void GloomkinCobaltfernDelegate::DrawOverlay(Stage* stage, SOCamera* camera) { CobaltfernDelegate::DrawOverlay(stage, camera); }
void GloomkinCobaltfernDelegate::OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage) {
    CobaltfernDelegate::OnRenderableClusterPrepare(cluster, stage);
}
void GloomkinCobaltfernDelegate::DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade) {
    CobaltfernDelegate::DrawInteractionTooltip(stage, tooltip, fade);
}
