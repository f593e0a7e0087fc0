// The actor's side of interactions: its own list of definitions, the instances it activates
// or owns, and the triggers the actor itself fires (creation, game start, command words,
// death start, intervals).
#include <cstring>

#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

ActorInteractionInstanceManager* ManagerOf(const SOActor* actor) {
    return actor && actor->stage ? actor->stage->GetInteractionInstances() : nullptr;
}

}  // namespace

void SOActor::AddInteraction(ActorInteraction* interaction) {
    if (!interaction) return;
    interaction->owner.Set(this);
    interaction->actor_type = actor_type;
    interactions.Add(interaction);
}

ActorInteraction* SOActor::FindInteraction(const char* id) const {
    if (!id) return nullptr;
    for (ActorInteraction* interaction : interactions) {
        if (interaction && strcmp(interaction->id.c_str() ? interaction->id.c_str() : "", id) == 0) return interaction;
    }
    return nullptr;
}

void SOActor::SetInteractionEnabled(const char* id, bool on) {
    if (ActorInteraction* interaction = FindInteraction(id)) interaction->enabled = on;
}

void SOActor::InteractWithInteraction(const char* id, SOActor* activator) {
    ActorInteraction* interaction = FindInteraction(id);
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    if (!interaction || !manager) return;
    if (ActorInteractionInstance* instance = manager->FindOrCreate(interaction, activator, this)) instance->Perform();
}

void SOActor::CancelInteractions() {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    if (!manager) return;
    for (int i = 0; i < manager->Count(); i++) {
        ActorInteractionInstance* instance = manager->Get(i);
        if (instance->active && instance->GetActivator() == this) instance->Cancel();
    }
}

void SOActor::CancelOwnInteractions() {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    if (!manager) return;
    for (int i = 0; i < manager->Count(); i++) {
        ActorInteractionInstance* instance = manager->Get(i);
        if (instance->GetOwner() == this) instance->Cancel();
    }
}

ActorInteractionInstance* SOActor::GetActiveInteractionInstance() const {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    return manager ? manager->GetActiveInstanceOfActivator(const_cast<SOActor*>(this)) : nullptr;
}

void SOActor::RemoveAllInteractions() {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    for (ActorInteraction* interaction : interactions) {
        if (manager) manager->ForgetInteraction(interaction);
        delete interaction;
    }
    interactions.Clear();
}

void SOActor::CopyInteractionsFrom(const Array<ActorInteraction*>& source, bool from_type) {
    for (ActorInteraction* definition : source) {
        if (!definition) continue;
        ActorInteraction* copy = new ActorInteraction(*definition);
        // A copy of the type's definition runs in the type's script machine.
        if (from_type) copy->type_interaction = definition;
        AddInteraction(copy);
    }
}

void SOActor::CollectLocalizedStrings() {
    StageObject::CollectLocalizedStrings();
    for (ActorInteraction* interaction : interactions) interaction->CollectLocalizationStrings();
}

// ---- Triggers of the actor itself. ----

void SOActor::RunCreateInteractions() {
    for (int i = 0; i < interactions.Count() && serial != 0; i++) {
        ActorInteraction* interaction = interactions[i];
        if (!interaction->enabled || interaction->trigger != INTERACTION_TRIGGER_ON_CREATE) continue;
        interaction->OnInteraction(this, this);
        // Creation interactions stay enabled, whatever they are set to after running.
        if (serial != 0 && i < interactions.Count() && interactions[i] == interaction) interaction->enabled = true;
    }
}

void SOActor::RunGameStartInteractions() {
    for (int i = 0; i < interactions.Count() && serial != 0; i++) {
        ActorInteraction* interaction = interactions[i];
        if (interaction->enabled && interaction->trigger == INTERACTION_TRIGGER_ON_GAME_START) {
            interaction->OnInteraction(this, this);
        }
    }
}

void SOActor::RunCommandInteractions(Command* command) {
    for (int i = 0; i < interactions.Count() && serial != 0; i++) interactions[i]->OnCommand(command);
}

void SOActor::RunDeathStartInteractions() {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    if (!manager) return;
    for (int i = 0; i < interactions.Count() && serial != 0; i++) {
        ActorInteraction* interaction = interactions[i];
        if (interaction->trigger != INTERACTION_TRIGGER_ON_DEATH_START) continue;
        if (ActorInteractionInstance* instance = manager->FindOrCreate(interaction, this, this)) instance->Perform();
    }
}

void SOActor::RunIntervalInteractions() {
    ActorInteractionInstanceManager* manager = ManagerOf(this);
    if (!manager) return;
    const int64_t now = Now();
    for (int i = 0; i < interactions.Count() && serial != 0; i++) {
        ActorInteraction* interaction = interactions[i];
        if (!interaction->enabled || interaction->trigger != INTERACTION_TRIGGER_ON_INTERVAL) continue;
        ActorInteractionInstance* instance = manager->FindOrCreate(interaction, this, this);
        if (!instance) continue;
        // In double and clamped, so a huge or broken period converts soundly (never runs).
        double period_ms = static_cast<double>(interaction->trigger_parameter_float) * 1000.0;
        if (!(period_ms < 1e15)) period_ms = 1e15;
        if (period_ms < -1e15) period_ms = -1e15;
        const int64_t period = static_cast<int64_t>(period_ms);
        if (now - instance->last_interaction_time > period) instance->Perform();
    }
}
