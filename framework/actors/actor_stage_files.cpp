#include "framework/actors/actor_stage_files.h"

#include <cstring>

#include "engine/data/key_value.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/forms/stage_file_actors.h"

namespace {

SOActor* AsActor(StageObject* object) { return static_cast<SOActor*>(object); }
const SOActor* AsActor(const StageObject* object) { return static_cast<const SOActor*>(object); }

class ActorStageFiles : public StageFileActors {
public:
    ActorType* LoadType(const char* name) override { return ActorType::LoadActorType(name); }
    void AddTypeReference(ActorType* type) override { type->AddReference(); }
    void ReleaseType(ActorType* type) override {
        if (type) ActorType::ReleaseActorType(type);
    }
    int GetTypeCount() override { return ActorType::GetActorTypeCount(); }
    ActorType* GetTypeAt(int index) override { return ActorType::GetActorTypeAt(index); }
    const char* GetTypeName(const ActorType* type) override { return type ? type->GetFileName() : ""; }
    float GetTypeInitialScale(const ActorType* type) override { return type ? type->attributes.initial_scale : 1.0f; }
    bool IsPlaceableType(const ActorType* type) override { return type && type->model && !type->file_name.IsEmpty(); }

    ActorType* GetActorType(const StageObject* actor) override { return AsActor(actor)->actor_type; }

    void ApplyType(StageObject* object, ActorType* type) override {
        SOActor* actor = AsActor(object);
        const float scale = actor->transform.scale;
        const Tags own_tags = actor->tags;
        actor->SetActorType(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
        actor->tags.AddAll(own_tags);
        actor->transform.scale = scale * (type ? type->attributes.initial_scale : 1.0f);
        actor->transform.UpdateMatrices();
    }

    String GetOwnTags(const StageObject* object) override {
        const SOActor* actor = AsActor(object);
        if (!actor->actor_type) return actor->tags.ToString();
        Tags own = actor->tags;
        own.RemoveAll(actor->actor_type->tags);
        return own.ToString();
    }

    void HideTypeValues(StageObject* object, Array<KeyValue*>* hidden) override {
        SOActor* actor = AsActor(object);
        if (!actor->actor_type) return;
        for (KeyValue* value : actor->key_values.key_values) {
            if (!value || !value->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) continue;
            KeyValue* same = actor->actor_type->custom_key_values.FindKeyValueLike(value);
            if (same && same->GetType() == value->GetType() &&
                strcmp(same->ToString().c_str(), value->ToString().c_str()) == 0) {
                value->flags &= ~static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT);
                hidden->Add(value);
            }
        }
    }

    bool ReadBinaryInteraction(dr_buffer_t* buffer, Array<ActorInteraction*>* own) override {
        own->Add(ActorInteraction::CreateFromBinary(buffer));
        return true;
    }

    void ReadXmlInteractions(const DMNode* node, Array<ActorInteraction*>* own) override {
        ActorInteraction::ReadList(node, own);
    }

    void AddOwnInteractions(StageObject* object, Array<ActorInteraction*>* own) override {
        SOActor* actor = AsActor(object);
        for (ActorInteraction* interaction : *own) {
            interaction->inherited = false;
            if (interaction->localize && !interaction->text.IsEmpty()) {
                LocalizationManager::Localize(interaction->text.c_str());
            }
            actor->AddInteraction(interaction);
        }
        own->Clear();
    }

    void DeleteInteractions(Array<ActorInteraction*>* own) override {
        for (ActorInteraction* interaction : *own) delete interaction;
        own->Clear();
    }

    bool WriteBinaryInteractions(const StageObject* object, dr_buffer_t* buffer) override {
        const SOActor* actor = AsActor(object);
        int own = 0;
        for (ActorInteraction* interaction : actor->interactions) {
            if (!interaction->inherited) own++;
        }
        if (own > kMaxActorInteractions) own = kMaxActorInteractions;
        bool ok = KeyValueWriteUInt8(buffer, static_cast<uint8_t>(own));
        int written = 0;
        for (int i = 0; ok && written < own && i < actor->interactions.Count(); i++) {
            if (actor->interactions[i]->inherited) continue;
            ok = actor->interactions[i]->WriteBinary(buffer);
            written++;
        }
        return ok;
    }

    bool WriteXmlInteractions(const StageObject* object, dr_buffer_t* text) override {
        const SOActor* actor = AsActor(object);
        bool ok = true;
        int index = 0;
        for (int i = 0; ok && i < actor->interactions.Count(); i++) {
            if (actor->interactions[i]->inherited) continue;
            ok = actor->interactions[i]->WriteXmlAttributes(text, index++);
        }
        return ok;
    }
};

}  // namespace

void RegisterActorStageFiles() {
    static ActorStageFiles actors;
    SetStageFileActors(&actors);
}
