#include "framework/stage/forms/stage_file_actors.h"

#include "engine/data/key_value.h"
#include "framework/stage/objects/stage_object.h"

namespace {

// Without the actors area no type is known and no actor exists, so nothing of an actor is
// written; an interaction record, whose length only the actors area knows, cannot be read.
class NoStageFileActors : public StageFileActors {
public:
    ActorType* LoadType(const char*) override { return nullptr; }
    void AddTypeReference(ActorType*) override {}
    void ReleaseType(ActorType*) override {}
    int GetTypeCount() override { return 0; }
    ActorType* GetTypeAt(int) override { return nullptr; }
    const char* GetTypeName(const ActorType*) override { return ""; }
    float GetTypeInitialScale(const ActorType*) override { return 1.0f; }
    bool IsPlaceableType(const ActorType*) override { return false; }
    ActorType* GetActorType(const StageObject*) override { return nullptr; }
    void ApplyType(StageObject*, ActorType*) override {}
    String GetOwnTags(const StageObject* actor) override { return actor->tags.ToString(); }
    void HideTypeValues(StageObject*, Array<KeyValue*>*) override {}
    bool ReadBinaryInteraction(dr_buffer_t*, Array<ActorInteraction*>*) override { return false; }
    void ReadXmlInteractions(const DMNode*, Array<ActorInteraction*>*) override {}
    void AddOwnInteractions(StageObject*, Array<ActorInteraction*>* own) override { own->Clear(); }
    void DeleteInteractions(Array<ActorInteraction*>* own) override { own->Clear(); }
    bool WriteBinaryInteractions(const StageObject*, dr_buffer_t* buffer) override { return KeyValueWriteUInt8(buffer, 0); }
    bool WriteXmlInteractions(const StageObject*, dr_buffer_t*) override { return true; }
};

StageFileActors* g_stage_file_actors = nullptr;

}  // namespace

StageFileActors& GetStageFileActors() {
    static NoStageFileActors none;
    return g_stage_file_actors ? *g_stage_file_actors : none;
}

void SetStageFileActors(StageFileActors* actors) { g_stage_file_actors = actors; }
