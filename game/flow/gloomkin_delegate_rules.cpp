// The game delegate's rules for damage, interactions, deaths and collisions.
#include "game/flow/gloomkin_delegate.h"

void GloomkinCobaltfernDelegate::OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded) {
    CobaltfernDelegate::OnStageKeyValuesLoaded(stage, loaded);
}
void GloomkinCobaltfernDelegate::OnDamage(DamageInfo* damage, float amount) { CobaltfernDelegate::OnDamage(damage, amount); }
void GloomkinCobaltfernDelegate::OnInteractionStarted(Interaction* interaction) {
    CobaltfernDelegate::OnInteractionStarted(interaction);
}
ActorAnimation* GloomkinCobaltfernDelegate::GetDeathAnimation(SOActor* actor) {
    return CobaltfernDelegate::GetDeathAnimation(actor);
}
bool GloomkinCobaltfernDelegate::AcceptInteractionTooltip(Interaction* interaction) {
    return CobaltfernDelegate::AcceptInteractionTooltip(interaction);
}
float GloomkinCobaltfernDelegate::GetInteractionDistance(Interaction* interaction, SOActor* actor) {
    return CobaltfernDelegate::GetInteractionDistance(interaction, actor);
}
