// Key values asking the layers above through the data exports: filled slots answer for their
// kinds, empty slots answer as for an unknown name and log their first call once.
#include "engine/data/data_exports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "tests/engine/data/key_value_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using test_support::LogCapture;

// What the fake upper layers own, named.
struct FakeActorType : dr_actor_type_t {
    std::string name;
};
struct FakeEffect : dr_particle_effect_t {
    std::string name;
};
struct FakeModel : dr_model_t {
    std::string name;
    int references = 0;
};
struct FakeObject : dr_stage_object_t {
    int32_t serial = 1;
    uint32_t puid = 0;
    int32_t chunk = 0;
    bool global = false;
};
struct FakeStage : dr_stage_t {
    std::vector<FakeObject*> objects;
};

struct FakeWorld {
    std::map<std::string, FakeActorType> actor_types;
    std::map<std::string, FakeEffect> effects;
    std::map<std::string, FakeModel> models;
    FakeStage* active_stage = nullptr;
    std::vector<std::string> localized;
    std::vector<std::string> script_strings;
    std::vector<std::string> editor_popups;
    std::vector<std::string> script_reads;
};

FakeWorld* world = nullptr;

template <typename Fake, typename Handle>
const Fake* As(const Handle* handle) {
    return static_cast<const Fake*>(handle);
}

void FillFakeExports(dr_data_exports_t* t) {
    t->GetLoadedActorType = [](const char* name) -> dr_actor_type_t* {
        auto found = world->actor_types.find(name);
        return found == world->actor_types.end() ? nullptr : &found->second;
    };
    t->GetActorTypeName = [](const dr_actor_type_t* type) { return As<FakeActorType>(type)->name.c_str(); };
    t->GetParticleEffect = [](const char* name) -> dr_particle_effect_t* {
        auto found = world->effects.find(name);
        return found == world->effects.end() ? nullptr : &found->second;
    };
    t->GetParticleEffectName = [](const dr_particle_effect_t* effect) { return As<FakeEffect>(effect)->name.c_str(); };
    t->FindOrAddModel = [](const char* name) -> dr_model_t* {
        FakeModel& model = world->models[name];
        model.name = name;
        return &model;
    };
    t->GetModelReferenceCount = [](const dr_model_t* model) { return As<FakeModel>(model)->references; };
    t->AddModelReference = [](dr_model_t* model) { static_cast<FakeModel*>(model)->references++; };
    t->GetModelName = [](const dr_model_t* model) { return As<FakeModel>(model)->name.c_str(); };
    t->GetActiveStage = []() -> dr_stage_t* { return world->active_stage; };
    t->GetStageObjectByPUID = [](dr_stage_t* stage, uint32_t puid) -> dr_stage_object_t* {
        for (FakeObject* object : static_cast<FakeStage*>(stage)->objects) {
            if (object->puid == puid) return object;
        }
        return nullptr;
    };
    t->GetStageObjectSerial = [](const dr_stage_object_t* object) { return As<FakeObject>(object)->serial; };
    t->GetStageObjectPUID = [](const dr_stage_object_t* object) { return As<FakeObject>(object)->puid; };
    t->IsStageObjectGlobal = [](const dr_stage_object_t* object) { return As<FakeObject>(object)->global; };
    t->GetStageObjectChunk = [](const dr_stage_object_t* object) { return As<FakeObject>(object)->chunk; };
    t->Localize = [](const char* text) {
        world->localized.push_back(text);
        return text;
    };
    t->CollectScriptStrings = [](const char* script, const char* file_name) {
        world->script_strings.push_back(std::string(script) + "|" + (file_name ? file_name : "(none)"));
    };
    t->ShowEditorPopup = [](const char* title, const char* text) {
        world->editor_popups.push_back(std::string(title) + "|" + text);
    };
    t->ReadScriptTable = [](KeyValueStore* store, SQVM* vm, bool integers_as_floats) {
        world->script_reads.push_back(vm ? "vm" : "no vm");
        store->SetKeyValueBoolean("as_floats", integers_as_floats);
    };
}

std::string Text(const KeyValue* value) {
    String text = value->ToString();
    return text.text ? text.text : "<absent>";
}

// The exports filled with the fakes; the empty table comes back after.
class KeyValueExportsTest : public PopupRecordingTest {
protected:
    void SetUp() override {
        PopupRecordingTest::SetUp();
        world = &world_;
        saved_ = DRI_DataExports;
        FillFakeExports(&DRI_DataExports);
    }
    void TearDown() override {
        DRI_DataExports = saved_;
        world = nullptr;
        PopupRecordingTest::TearDown();
    }

    FakeWorld world_;
    dr_data_exports_t saved_{};
};

TEST_F(KeyValueExportsTest, NamedKindsHoldWhatTheirExportFinds) {
    world_.actor_types["actors/hero.xml"].name = "actors/hero.xml";
    world_.effects["smoke"].name = "smoke";
    struct Case {
        KeyValueType type;
        const char* text;
        bool found;
        const char* expected_text;
    };
    const Case kCases[] = {
        {KEY_VALUE_TYPE_ACTOR_TYPE, "actors/hero.xml", true, "actors/hero.xml"},
        {KEY_VALUE_TYPE_ACTOR_TYPE, "actors/ghost.xml", false, ""},
        {KEY_VALUE_TYPE_ACTOR_TYPE, "", false, ""},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, "smoke", true, "smoke"},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, "fire", false, "<absent>"},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, nullptr, false, "<absent>"},
        {KEY_VALUE_TYPE_MODEL, "models/ship.model", true, "models/ship.model"},
        {KEY_VALUE_TYPE_MODEL, "", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(KeyValue::GetTypeNameOf(c.type)) + " " + (c.text ? c.text : "(null)"));
        KeyValueStore store;
        KeyValue* value = store.CreateKeyValue("k", c.type, c.text);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.expected_text, Text(value));
        const bool held = store.GetKeyValueActorType("k", nullptr) || store.GetKeyValueParticleEffect("k", nullptr) ||
                          store.GetKeyValueModel("k", nullptr);
        EXPECT_EQ(c.found, held);
        std::unique_ptr<KeyValue> clone(value->Clone());
        EXPECT_EQ(c.expected_text, Text(clone.get()));
    }
}

TEST_F(KeyValueExportsTest, AModelNamedTakesAReferenceOnlyWhenItHasNone) {
    KeyValueModel first("m");
    first.FromString("models/a.model");
    EXPECT_EQ(1, world_.models["models/a.model"].references);
    KeyValueModel second("n");
    second.FromString("models/a.model");
    EXPECT_EQ(1, world_.models["models/a.model"].references);
    EXPECT_EQ(first.model, second.model);
}

TEST_F(KeyValueExportsTest, StageObjectReferencesFollowSerialsAndPUIDs) {
    FakeObject door;
    door.puid = 12;
    FakeObject lever;
    lever.puid = 40;
    FakeStage stage;
    stage.objects = {&door, &lever};

    KeyValueStore store;
    KeyValueStageObjectReference* reference = store.SetKeyValueStageObjectReference("target", &door);
    ASSERT_NE(nullptr, reference);
    EXPECT_EQ(&door, store.GetKeyValueStageObject("target", nullptr));
    EXPECT_EQ("12", Text(reference));
    dr_buffer_t buffer{};
    reference->WriteBinary(&buffer);
    uint32_t written = 0;
    ASSERT_TRUE(KeyValueReadUInt32(&buffer, &written));
    EXPECT_EQ(12u, written);
    free(buffer.data);

    // A removed object (its serial changed) is no longer referenced.
    door.serial = 2;
    EXPECT_EQ(nullptr, store.GetKeyValueStageObject("target", &lever));
    EXPECT_EQ("<absent>", Text(reference));

    // Text resolves the PUID in the active stage; without one, or for an unknown PUID, the
    // reference points at nothing and keeps the PUID.
    struct Case {
        FakeStage* active;
        const char* text;
        dr_stage_object_t* expected;
        uint32_t puid;
    };
    const Case kCases[] = {
        {&stage, "40", &lever, 40}, {&stage, "12", &door, 12}, {&stage, "99", nullptr, 99},
        {nullptr, "40", nullptr, 40}, {&stage, nullptr, nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        world_.active_stage = c.active;
        reference->FromString(c.text);
        EXPECT_EQ(c.expected, reference->GetStageObject());
        EXPECT_EQ(c.puid, reference->handle.puid);
    }

    // After the object got a new PUID, a refresh takes it over.
    reference->SetStageObject(&lever);
    lever.puid = 41;
    store.RefreshStageObjectReferences();
    EXPECT_EQ(41u, reference->handle.puid);
    EXPECT_EQ("41", Text(reference));
}

TEST_F(KeyValueExportsTest, ReferencesIntoAnotherChunkAreReportedOncePerValue) {
    FakeObject owner;
    owner.chunk = 1;
    struct Case {
        const char* name;
        int32_t target_chunk;
        bool global;
        bool removed;
        bool expected;
    };
    const Case kCases[] = {
        {"same chunk", 1, false, false, true},
        {"other chunk", 2, false, false, false},
        {"other chunk but global", 2, true, false, true},
        {"other chunk but removed", 2, false, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        world_.editor_popups.clear();
        FakeObject target;
        target.chunk = c.target_chunk;
        target.global = c.global;
        KeyValueStore store;
        store.SetKeyValueStageObjectReference("a", &target);
        store.SetKeyValueStageObjectReference("b", &target);
        store.SetKeyValueStageObjectReference("none", nullptr);
        if (c.removed) target.serial = 0;
        EXPECT_EQ(c.expected, store.CheckStageObjectReferenceChunks(&owner));
        const size_t popups = c.expected ? 0 : 2;
        ASSERT_EQ(popups, world_.editor_popups.size());
        for (const std::string& popup : world_.editor_popups) {
            EXPECT_EQ(0u, popup.find("Cross linking not allowed|Because of the current implementation, you can't "
                                     "reference objects in different chunks"));
        }
    }
    EXPECT_FALSE(KeyValueStore().CheckStageObjectReferenceChunks(nullptr));
}

TEST_F(KeyValueExportsTest, LocalizedTextsAndScriptsReachTheLocalisation) {
    KeyValueStore store;
    store.SetKeyValueString("title", "Hello")->SetFlag(KEY_VALUE_FLAG_LOCALIZED, true);
    store.SetKeyValueString("plain", "not collected");
    store.SetKeyValueScript("on_enter", "print(\"hi\")");
    KeyValueKeyValueStore* nested = new KeyValueKeyValueStore("inner", nullptr, false);
    nested->store->SetKeyValueString("label", "Inside")->SetFlag(KEY_VALUE_FLAG_LOCALIZED, true);
    store.AddKeyValue(nested);
    store.CollectLocalizedStrings();
    EXPECT_EQ((std::vector<std::string>{"Hello", "Inside"}), world_.localized);
    EXPECT_EQ((std::vector<std::string>{"print(\"hi\")|(none)"}), world_.script_strings);
}

TEST_F(KeyValueExportsTest, ScriptTablesAreReadByTheScripts) {
    KeyValueStore store;
    store.ReadFromScriptTable(nullptr, true);
    EXPECT_EQ((std::vector<std::string>{"no vm"}), world_.script_reads);
    EXPECT_TRUE(store.GetKeyValueBoolean("as_floats", false));
}

// With every slot empty: the answers of an unknown name, and one log line per slot.
TEST_F(KeyValueExportsTest, EmptySlotsAnswerAsForAnUnknownNameAndLogOnce) {
    DRI_DataExports = dr_data_exports_t{};
    LogCapture log;
    FakeObject object;
    for (int round = 0; round < 2; round++) {
        KeyValueStore store;
        EXPECT_EQ("", Text(store.CreateKeyValue("actor", KEY_VALUE_TYPE_ACTOR_TYPE, "actors/hero.xml")));
        EXPECT_EQ("<absent>", Text(store.CreateKeyValue("effect", KEY_VALUE_TYPE_PARTICLE_EFFECT, "smoke")));
        EXPECT_EQ("", Text(store.CreateKeyValue("model", KEY_VALUE_TYPE_MODEL, "ship.model")));
        KeyValue* reference = store.CreateKeyValue("ref", KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, "12");
        EXPECT_EQ("<absent>", Text(reference));
        EXPECT_EQ(12u, static_cast<KeyValueStageObjectReference*>(reference)->handle.puid);
        static_cast<KeyValueStageObjectReference*>(reference)->SetStageObject(&object);
        EXPECT_EQ(nullptr, store.GetKeyValueStageObject("ref", nullptr));
        EXPECT_TRUE(store.CheckStageObjectReferenceChunks(&object));
        store.SetKeyValueString("title", "Hello")->SetFlag(KEY_VALUE_FLAG_LOCALIZED, true);
        store.SetKeyValueScript("script", "x <- 1;");
        store.CollectLocalizedStrings();
        store.ReadFromScriptTable(nullptr, false);
        EXPECT_EQ(6, store.GetCount());
    }
    // Each slot is logged on its first call in the process at most, in these words.
    for (const char* slot : {"GetLoadedActorType", "GetParticleEffect", "FindOrAddModel", "GetActiveStage",
                             "GetStageObjectSerial", "Localize", "CollectScriptStrings", "ReadScriptTable"}) {
        SCOPED_TRACE(slot);
        EXPECT_LE(log.CountContaining(std::string("Data export '") + slot + "' is not available."), 1);
    }
    EXPECT_EQ(log.CountContaining("is not available"), log.CountContaining("Data export '"));
    EXPECT_TRUE(world_.localized.empty());
    EXPECT_TRUE(world_.editor_popups.empty());
}

TEST(DataExportsTest, AnEmptySlotIsReportedOnce) {
    std::atomic<bool> reported{false};
    LogCapture log;
    DRI_ReportEmptyDataExport("Localize", &reported);
    DRI_ReportEmptyDataExport("Localize", &reported);
    EXPECT_EQ(1, log.CountContaining("Data export 'Localize' is not available."));
}

TEST_F(KeyValueExportsTest, TheEditorPopupFallsBackToTheEnginePopup) {
    DRI_DataExports.ShowEditorPopup = nullptr;
    FakeObject owner;
    FakeObject target;
    target.chunk = 3;
    KeyValueStore store;
    store.SetKeyValueStageObjectReference("a", &target);
    EXPECT_FALSE(store.CheckStageObjectReferenceChunks(&owner));
    ASSERT_EQ(1u, Popups().size());
    EXPECT_EQ(0u, Popups()[0].find("Cross linking not allowed: Because of the current implementation"));
}

}  // namespace
