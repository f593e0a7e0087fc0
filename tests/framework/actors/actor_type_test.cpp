// Actor types: one object per name and the developer renames, reference counts and load
// states, background loads (queued, removed, inline and on the worker with the main thread
// waiting), the missing-file fallback, display names, shadow bounds, prop mount transforms,
// renderables with their placeholder, copying and removal.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/models/model_manager.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_animation.h"
#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

using ActorTypeTest = ActorTest;

const char* const kMappings =
    "<root><array id=\"ACTOR_TYPE_MAPPINGS\">"
    "<node id=\"actors/old.xml\" to=\"actors/middle.xml\"/>"
    "<node id=\"actors/middle.xml\" to=\"actors/new.xml\"/>"
    "<node id=\"actors/loop-a.xml\" to=\"actors/loop-b.xml\"/>"
    "<node id=\"actors/loop-b.xml\" to=\"actors/loop-a.xml\"/>"
    "</array></root>";

TEST_F(ActorTypeTest, OneObjectPerNameAndRenamesChainOnlyInDeveloperMode) {
    File("cobaltfern.xml", kMappings);
    struct Case {
        bool developer;
        const char* asked;
        const char* file_name;
    };
    const Case cases[] = {
        {false, "actors/old.xml", "actors/old.xml"},
        {true, "actors/old.xml", "actors/new.xml"},
        {true, "actors/middle.xml", "actors/new.xml"},
        {true, "actors/plain.xml", "actors/plain.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ActorType::ReleaseAllActorTypes();
        DeveloperMode() = c.developer;
        ActorType* first = ActorType::GetActorType(c.asked);
        EXPECT_EQ(ActorType::GetActorType(c.asked), first);
        EXPECT_STREQ(first->GetFileName(), c.file_name);
        EXPECT_EQ(ActorType::GetActorType(c.file_name), first);
        EXPECT_EQ(ActorType::GetActorTypeCount(), 1);  // no entry for the old name
        EXPECT_EQ(first->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
        EXPECT_FALSE(first->IsDataLoaded());
    }
}

TEST_F(ActorTypeTest, MappingCycleStopsAtTheLastNameReachedWithALogLine) {
    File("cobaltfern.xml", kMappings);
    DeveloperMode() = true;
    ActorType* type = ActorType::GetActorType("actors/loop-a.xml");
    EXPECT_STREQ(type->GetFileName(), "actors/loop-b.xml");
    EXPECT_EQ(LogCount("ACTOR_TYPE_MAPPINGS maps 'actors/loop-a.xml' in a cycle"), 1);
    EXPECT_EQ(ActorType::GetActorTypeCount(), 1);
}

TEST_F(ActorTypeTest, CountsAndLoadStatesFreeAssetsOnceAtTheLastRelease) {
    Bitmaps().bitmaps["shadow.png"].width = 8;
    File("actors/rat.xml", TypeFile("", "<node id=\"bm_shadow\" value=\"shadow.png\"/><node id=\"model\" value=\"rat.model\"/>"));
    dr_bitmap_t& shadow = Bitmaps().bitmaps["shadow.png"];

    ActorType* type = ActorType::LoadActorType("actors/rat.xml");
    EXPECT_EQ(ActorType::LoadActorType("actors/rat.xml"), type);
    EXPECT_EQ(type->GetReferenceCount(), 2);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(type->asset_reads.load(), 1);
    EXPECT_EQ(shadow.references, 1);
    ASSERT_NE(type->model, nullptr);
    EXPECT_EQ(type->model->references, 1);

    ActorType::ReleaseActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(shadow.references, 1);

    ActorType::ReleaseActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 0);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(shadow.references, 0);
    EXPECT_EQ(type->model->references, 0);
    EXPECT_TRUE(type->IsDataLoaded());  // the data stays
    const int releases = Bitmaps().release_calls;

    ActorType::ReleaseActorType(type);  // at 0: nothing changes
    EXPECT_EQ(type->GetReferenceCount(), 0);
    EXPECT_EQ(Bitmaps().release_calls, releases);

    // A new first reference reads the assets again.
    ActorType::LoadActorType("actors/rat.xml");
    EXPECT_EQ(type->asset_reads.load(), 2);
    EXPECT_EQ(shadow.references, 1);
}

TEST_F(ActorTypeTest, DataOnlyReadTakesNoReferenceAndKeepsTheLoadState) {
    Bitmaps().bitmaps["shadow.png"].width = 8;
    File("actors/rat.xml", TypeFile("", "<node id=\"bm_shadow\" value=\"shadow.png\"/>"));
    ActorType* type = ActorType::GetLoadedActorType("actors/rat.xml");
    ActorType::GetLoadedActorType("actors/rat.xml");
    EXPECT_EQ(type->data_only_reads.load(), 1);
    EXPECT_EQ(type->asset_reads.load(), 0);
    EXPECT_EQ(type->GetReferenceCount(), 0);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(Bitmaps().bitmaps["shadow.png"].references, 0);
    EXPECT_EQ(type->shadow_bitmap, &Bitmaps().bitmaps["shadow.png"]);
}

TEST_F(ActorTypeTest, LoadOnceTakesOneReferenceOnly) {
    File("actors/rat.xml", TypeFile());
    ActorType* type = ActorType::LoadActorTypeOnce("actors/rat.xml");
    EXPECT_EQ(ActorType::LoadActorTypeOnce("actors/rat.xml"), type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_TRUE(type->held);
}

TEST_F(ActorTypeTest, QueueThenReleaseOnTheMainThreadRemovesTheTask) {
    File("actors/rat.xml", TypeFile());
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    ActorType* type = ActorType::QueueLoadActorType("actors/rat.xml");
    EXPECT_EQ(ActorType::QueueLoadActorType("actors/rat.xml"), type);  // already queued: no second task
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_QUEUED);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);
    EXPECT_EQ(type->GetReferenceCount(), 0);

    ActorType::ReleaseActorType(type);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(type->GetReferenceCount(), 0);
    EXPECT_EQ(type->asset_reads.load(), 0);
}

TEST_F(ActorTypeTest, QueueOnALoadedTypeAddsNoTaskAndNoReference) {
    File("actors/rat.xml", TypeFile());
    ActorType* type = ActorType::LoadActorType("actors/rat.xml");
    ActorType::QueueLoadActorType("actors/rat.xml");
    EXPECT_EQ(CobaltfernFramework::Instance().task_queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
}

TEST_F(ActorTypeTest, WithoutLoadingThreadsTheQueuedTaskRunsInlineAfterPrepare) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    File("actors/rat.xml", TypeFile());
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    ActorType* type = ActorType::QueueLoadActorType("actors/rat.xml");
    queue.Update(0.0f);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(type->asset_reads.load(), 1);
    queue.Update(0.0f);  // finishes
    const std::vector<std::string> prints = test_support::Texts(test_support::MessageKind::kDebugPrint);
    std::vector<std::string> steps;
    for (const std::string& text : prints) {
        if (text.find("actors/rat.xml") != std::string::npos) steps.push_back(text);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Preparing actor type actors/rat.xml..", "Loading actor type actors/rat.xml assets..",
                                              "Processed actor type actors/rat.xml..", "Finalizing actor type actors/rat.xml.."}));
}

// The worker's read of the file is held until the main thread has slept once waiting for it.
std::atomic<bool> g_worker_may_read{false};
std::atomic<int> g_main_thread_sleeps{0};

void CountingSleep(int) {
    g_main_thread_sleeps++;
    g_worker_may_read = true;
    std::this_thread::yield();
}

// The main thread asks for a type the worker is loading: it waits until the load is done, and
// the file is read once with its assets.
TEST_F(ActorTypeTest, MainThreadWaitsForTheWorkerLoad) {
    g_worker_may_read = false;
    g_main_thread_sleeps = 0;
    services_.engine->Patch(&dr_api_t::threading)->DR_Threading_Sleep = CountingSleep;
    test_support::MemoryFiles().on_open = [](const std::string& path, std::unique_lock<std::mutex>& lock) {
        if (path != "actors/rat.xml") return;
        lock.unlock();
        while (!g_worker_may_read) std::this_thread::yield();
        lock.lock();
    };
    File("actors/rat.xml", TypeFile("<node id=\"max_hit_points\" value=\"7\"/>"));
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    ActorType* type = ActorType::QueueLoadActorType("actors/rat.xml");
    queue.Update(0.0f);  // prepared on this thread, run on the worker
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_PROCESSING);

    EXPECT_EQ(ActorType::LoadActorType("actors/rat.xml"), type);
    EXPECT_GE(g_main_thread_sleeps.load(), 1);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(type->GetReferenceCount(), 2);
    EXPECT_EQ(type->asset_reads.load(), 1);
    EXPECT_FLOAT_EQ(type->attributes.max_hit_points, 7.0f);

    while (!queue.done.load()) DR_Threading_Yield();
    queue.Update(0.0f);
    test_support::MemoryFiles().on_open = nullptr;
    ActorType::ReleaseActorType(type);
    ActorType::ReleaseActorType(type);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
}

// A type's first reference taken on an engine thread, which signals once it is done.
struct ReferenceJob {
    const char* name = nullptr;
    bool once = false;  // LoadActorTypeOnce instead of LoadActorType
    ActorType* type = nullptr;
    std::atomic<bool> done{false};

    static void Run(void* data) {
        ReferenceJob* job = static_cast<ReferenceJob*>(data);
        job->type = job->once ? ActorType::LoadActorTypeOnce(job->name) : ActorType::LoadActorType(job->name);
        job->done = true;
    }
};

// Two threads take the first references of one type at once: the one that does not read the
// file gets the type only when its assets are read, whether it waits on the main thread or on
// a worker, and the file is read once.
TEST_F(ActorTypeTest, TwoThreadsTakingTheFirstReferencesBothGetTheLoadedType) {
    g_worker_may_read = false;
    g_main_thread_sleeps = 0;
    services_.engine->Patch(&dr_api_t::threading)->DR_Threading_Sleep = CountingSleep;
    static std::atomic<int> reads_waiting{0};
    test_support::MemoryFiles().on_open = [](const std::string& path, std::unique_lock<std::mutex>& lock) {
        if (path.rfind("actors/", 0) != 0) return;
        reads_waiting++;
        lock.unlock();
        while (!g_worker_may_read) std::this_thread::yield();
        lock.lock();
    };
    struct Row {
        const char* name;
        bool once;
        bool second_on_main;  // the second reference is taken on the main thread, else on a worker
    };
    const Row rows[] = {
        {"actors/rat.xml", false, true},
        {"actors/bat.xml", false, false},
        {"actors/cat.xml", true, true},
    };
    for (const Row& row : rows) {
        File(row.name, TypeFile("<node id=\"max_hit_points\" value=\"7\"/>"));
        g_worker_may_read = false;
        reads_waiting = 0;
        ReferenceJob first;
        first.name = row.name;
        first.once = row.once;
        ASSERT_TRUE(DR_Threading_CreateThread("type loader 1", ReferenceJob::Run, &first, 0));
        while (reads_waiting.load() == 0) std::this_thread::yield();  // the first one is reading

        ReferenceJob second;
        second.name = row.name;
        second.once = row.once;
        if (row.second_on_main) {
            ReferenceJob::Run(&second);
        } else {
            ASSERT_TRUE(DR_Threading_CreateThread("type loader 2", ReferenceJob::Run, &second, 0));
            while (!second.done) std::this_thread::yield();
        }
        // The second caller returned: the type it got must be whole.
        const uint32_t state_seen = second.type->GetLoadState();
        const float hit_points_seen = second.type->attributes.max_hit_points;
        g_worker_may_read = true;
        while (!first.done) std::this_thread::yield();
        EXPECT_EQ(first.type, second.type) << row.name;
        EXPECT_EQ(ACTOR_TYPE_LOADED, state_seen) << row.name;
        EXPECT_FLOAT_EQ(7.0f, hit_points_seen) << row.name;
        EXPECT_EQ(row.once ? 1 : 2, first.type->GetReferenceCount()) << row.name;
        EXPECT_EQ(1, first.type->asset_reads.load()) << row.name;
    }
    test_support::MemoryFiles().on_open = nullptr;
}

// A type loaded by someone else while its queued task waits: the queuer's release drops the
// task, which had not taken its reference, and leaves the other holder's reference and assets.
TEST_F(ActorTypeTest, ReleasingAQueuedTypeLoadedMeanwhileDropsTheTaskAndKeepsTheOtherReference) {
    Bitmaps().bitmaps["shadow.png"].width = 8;
    File("actors/rat.xml", TypeFile("", "<node id=\"bm_shadow\" value=\"shadow.png\"/>"));
    dr_bitmap_t& shadow = Bitmaps().bitmaps["shadow.png"];
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    ActorType* type = ActorType::QueueLoadActorType("actors/rat.xml");
    EXPECT_EQ(ActorType::LoadActorType("actors/rat.xml"), type);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);

    ActorType::ReleaseActorType(type);  // the queuer's
    EXPECT_EQ(queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(shadow.references, 1);
    queue.Update(0.0f);
    queue.Update(0.0f);
    EXPECT_EQ(type->GetReferenceCount(), 1);

    ActorType::ReleaseActorType(type);  // the loader's
    EXPECT_EQ(type->GetReferenceCount(), 0);
    EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(shadow.references, 0);
    EXPECT_EQ(type->asset_reads.load(), 1);
}

TEST_F(ActorTypeTest, MissingFileGivesTheFallbackType) {
    GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    GetActorRendererRegistry().Register(new ActorRenderer("Missing", ACTOR_RENDERER_NONE));
    ActorAI::RegisterActorAI(new ActorAINull());
    for (bool with_assets : {false, true}) {
        SCOPED_TRACE(with_assets);
        ActorType::ReleaseAllActorTypes();
        test_support::ClearMessages();
        ActorType* type = with_assets ? ActorType::LoadActorType("actors/none.xml") : ActorType::GetLoadedActorType("actors/none.xml");
        EXPECT_EQ(LogCount("Actor type 'actors/none.xml' file not found or invalid."), 1);
        ASSERT_NE(type->ai, nullptr);
        EXPECT_STREQ(type->ai->GetName(), "Null");
        ASSERT_NE(type->renderer, nullptr);
        EXPECT_STREQ(type->renderer->id.c_str(), "Missing");
        EXPECT_EQ(type->collider.type, ColliderModel::TYPE_CYLINDER);
        EXPECT_FLOAT_EQ(type->collider.radius_xy, 30.0f);
        EXPECT_FLOAT_EQ(type->collider.max_z - type->collider.min_z, 60.0f);
        for (float offset : type->collider.cylinder_offset) EXPECT_EQ(offset, 0.0f);
        EXPECT_EQ(type->attributes.actor_flags, 5u);
        EXPECT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
        ClearConsole();  // so that the next round's warning is logged again
    }
}

TEST_F(ActorTypeTest, FileWithoutARequiredArrayIsRefusedWithALogLine) {
    File("actors/broken.xml", "<root><array id=\"INFO\"></array><array id=\"ATTRIBUTES\"></array></root>");
    ActorType* type = ActorType::LoadActorType("actors/broken.xml");
    EXPECT_EQ(LogCount("ActorType file 'actors/broken.xml' is not valid (arrays missing)."), 1);
    EXPECT_EQ(type->ai, nullptr);
    EXPECT_EQ(type->renderer, nullptr);
}

TEST_F(ActorTypeTest, DefaultDisplayNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"actors/_.xml", "Unnamed"},
        {"a-b.xml", "A B"},
        {"actors/giant-rat_boss.xml", "Giant Rat Boss"},
        {"actors/enemies/troll.xml.xml", "Troll"},
        {"actors/x- .xml", "X"},
        {"plain", "Plain"},
    };
    for (const auto& c : cases) {
        ActorType type(c.first);
        EXPECT_STREQ(type.GetDefaultDisplayName().c_str(), c.second) << c.first;
    }
}

TEST_F(ActorTypeTest, DisplayNameFromInfoOrFileName) {
    File("actors/giant-rat.xml", TypeFile());
    File("actors/named.xml", "<root><array id=\"INFO\"><node id=\"name\" value=\"Lord Rat\" localize=\"true\"/></array>"
                             "<array id=\"ATTRIBUTES\"></array><array id=\"AI_PARAMETERS\"></array>"
                             "<array id=\"RENDERER_PARAMETERS\"></array></root>");
    EXPECT_STREQ(ActorType::GetLoadedActorType("actors/giant-rat.xml")->display_name.c_str(), "Giant Rat");
    ActorType* named = ActorType::GetLoadedActorType("actors/named.xml");
    EXPECT_STREQ(named->display_name.c_str(), "Lord Rat");
    EXPECT_TRUE(named->name_is_localized);
}

TEST_F(ActorTypeTest, ShadowBounds) {
    Bitmaps().bitmaps["wide.png"].width = 16;
    Bitmaps().bitmaps["wide.png"].height = 8;
    ActorType type("actors/shadow.xml");
    type.shadow_offset_x = 3.0f;
    type.shadow_offset_y = 4.0f;
    type.shadow_scale = 2.0f;
    type.shadow_angle = 3.14159265358979f / 2.0f;
    type.ComputeShadowBounds();
    for (float value : type.shadow_bounds) EXPECT_EQ(value, 0.0f);  // no bitmap
    EXPECT_EQ(type.shadow_radius, 0.0f);
    EXPECT_EQ(type.shadow_offset[0], 3.0f);
    EXPECT_EQ(type.shadow_offset[1], 4.0f);

    type.shadow_bitmap = &Bitmaps().bitmaps["wide.png"];
    type.ComputeShadowBounds();
    // Turned a quarter and doubled: 16 x 8 becomes 16 wide in x and 32 in y about (3, 4).
    const float expected[6] = {3 - 8, 4 - 16, -0.5f, 3 + 8, 4 + 16, 0.5f};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(type.shadow_bounds[i], expected[i], 1e-4f) << i;
    EXPECT_NEAR(type.shadow_radius, std::sqrt(16.0f * 16.0f + 8.0f * 8.0f), 1e-4f);
}

TEST_F(ActorTypeTest, PropMountTransformIsTranslateScaleThenRotations) {
    File("actors/rider.xml", TypeFile());
    File("actors/cart.xml",
         TypeFile("", "",
                  "<array id=\"PROPS\"><node id=\"seat\" bone_id=\"root\" actor_type=\"actors/rider.xml\" mount_scale=\"2\""
                  " mount_offset_x=\"1\" mount_offset_y=\"2\" mount_offset_z=\"3\" mount_rotation_angles_z=\"1.5707963\"/>"
                  "<node id=\"wheel\" enabled=\"false\" mount_rotation_angles_x=\"1.5707963\"/></array>"));
    ActorType* cart = ActorType::LoadActorType("actors/cart.xml");
    ASSERT_EQ(cart->props.Count(), 2);
    const ActorTypeProp* seat = cart->props[0];
    EXPECT_STREQ(seat->mount_bone_id.c_str(), "root");
    ActorType* rider = ActorType::FindActorType("actors/rider.xml");
    EXPECT_EQ(seat->actor_type, rider);
    EXPECT_EQ(rider->GetReferenceCount(), 1);  // held until shutdown
    EXPECT_TRUE(rider->held);
    const float expected_seat[16] = {0, 2, 0, 1, -2, 0, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(seat->mount_transform.m[i], expected_seat[i], 1e-5f) << i;
    const ActorTypeProp* wheel = cart->props[1];
    EXPECT_FALSE(wheel->enabled);
    const float expected_wheel[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(wheel->mount_transform.m[i], expected_wheel[i], 1e-5f) << i;
}

TEST_F(ActorTypeTest, UnknownRenderableGetsOnePlaceholderAndOneWarning) {
    GetStageObjectRenderableRegistry().Register(new StageObjectRenderablePlaceholder("Glow"));
    const std::string renderables = "<array id=\"RENDERABLES\"><node id=\"Glow\"/><node id=\"Sparkles\"/></array>";
    File("actors/a.xml", TypeFile("", "", renderables));
    File("actors/b.xml", TypeFile("", "", renderables));
    ActorType* a = ActorType::GetLoadedActorType("actors/a.xml");
    ActorType* b = ActorType::GetLoadedActorType("actors/b.xml");
    EXPECT_EQ(LogCount("Unregistered StageObjectRenderable 'Sparkles' used in actor type 'actors/a.xml'. Generating empty "
                       "placeholder for this session."),
              1);
    EXPECT_EQ(LogCount("Unregistered StageObjectRenderable"), 1);
    EXPECT_EQ(GetStageObjectRenderableRegistry().GetCount(), 2);
    ASSERT_EQ(a->renderables.Count(), 2);
    ASSERT_EQ(b->renderables.Count(), 2);
    EXPECT_EQ(a->renderables[0], GetStageObjectRenderableRegistry().GetAt(0));
    EXPECT_EQ(a->renderables[1], b->renderables[1]);
    EXPECT_STREQ(b->renderables[1]->name.c_str(), "Sparkles");
}

TEST_F(ActorTypeTest, CopyFromCopiesContentButNotIdentity) {
    File("actors/rider.xml", TypeFile());
    File("actors/source.xml",
         TypeFile("<node id=\"max_hit_points\" value=\"40\"/>", "",
                  "<array id=\"PROPS\"><node id=\"seat\" actor_type=\"actors/rider.xml\"/></array>"
                  "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"loot\" type=\"INTEGER\" value=\"3\"/></array>"
                  "<array id=\"ANIMATIONS\"><node id=\"run\" playback_speed=\"2\"/></array>"));
    ActorType* source = ActorType::LoadActorType("actors/source.xml");
    ActorType* copy = ActorType::GetActorType("actors/copy.xml");
    copy->CopyFrom(source);
    EXPECT_STREQ(copy->GetFileName(), "actors/copy.xml");
    EXPECT_EQ(copy->index, 2);  // the rider was listed between them
    EXPECT_FLOAT_EQ(copy->attributes.max_hit_points, 40.0f);
    EXPECT_STREQ(copy->display_name.c_str(), "Source");
    ASSERT_EQ(copy->props.Count(), 1);
    EXPECT_NE(copy->props[0], source->props[0]);
    EXPECT_EQ(copy->props[0]->actor_type, source->props[0]->actor_type);
    ASSERT_NE(copy->ai, nullptr);
    EXPECT_NE(copy->ai, source->ai);
    // Animations are new definitions of the same content.
    ASSERT_EQ(copy->animations.Count(), 1);
    EXPECT_NE(copy->animations[0], source->animations[0]);
    EXPECT_STREQ(copy->FindAnimation("run")->id.c_str(), "run");
    EXPECT_FLOAT_EQ(copy->animations[0]->playback_speed, 2.0f);
    EXPECT_EQ(copy->custom_key_values.GetCount(), 0);  // not copied
    EXPECT_EQ(copy->GetReferenceCount(), 0);
    EXPECT_EQ(copy->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
}

TEST_F(ActorTypeTest, RemoveFromListKeepsTheOthersAndTheirIndexes) {
    ActorType* a = ActorType::GetActorType("a.xml");
    ActorType* b = ActorType::GetActorType("b.xml");
    ActorType* c = ActorType::GetActorType("c.xml");
    EXPECT_TRUE(ActorType::RemoveFromList(b, true));
    EXPECT_FALSE(ActorType::RemoveFromList(b, false));
    ASSERT_EQ(ActorType::GetActorTypeCount(), 2);
    EXPECT_EQ(ActorType::GetActorTypeAt(0), a);
    EXPECT_EQ(ActorType::GetActorTypeAt(1), c);
    EXPECT_EQ(c->index, 2);
    EXPECT_EQ(ActorType::GetActorTypeAt(2), nullptr);
    EXPECT_TRUE(ActorType::RemoveFromList(a, false));
    delete a;
}

TEST_F(ActorTypeTest, ReleaseAllReleasesReferencedTypesOnceAndEmptiesTheList) {
    Bitmaps().bitmaps["shadow.png"].width = 8;
    File("actors/rat.xml", TypeFile("", "<node id=\"bm_shadow\" value=\"shadow.png\"/>"));
    ActorType::LoadActorType("actors/rat.xml");
    ActorType::LoadActorType("actors/rat.xml");
    ActorType::GetActorType("actors/never.xml");
    ActorType::ReleaseAllActorTypes();
    EXPECT_EQ(ActorType::GetActorTypeCount(), 0);
    EXPECT_EQ(Bitmaps().bitmaps["shadow.png"].references, 1);  // one reference dropped, not both
}

}  // namespace actor_test

namespace actor_test {

dr_string_list_t* FakeFindActorFiles(const char* path, const char* wildcards, bool recursive) {
    EXPECT_STREQ(path, "actors/");
    EXPECT_STREQ(wildcards, "*.xml");
    EXPECT_TRUE(recursive);
    const char* names[] = {"actors/held.xml", "actors/animation-sets/walk.xml", "actors/idle.xml"};
    dr_string_list_t* list = new dr_string_list_t;
    list->count = 3;
    list->items = new char*[3];
    for (int i = 0; i < 3; i++) list->items[i] = strdup(names[i]);
    return list;
}

// Every type file but the animation sets is visited; a type loaded with its renderer keeps its
// reference, another is read with its assets for the collection and released again.
TEST_F(ActorTypeTest, CollectingLocalizedStringsLeavesCountsAsTheyWere) {
    GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = FakeFindActorFiles;
    File("actors/held.xml", TypeFile());
    File("actors/idle.xml", TypeFile());
    ActorType* held = ActorType::LoadActorType("actors/held.xml");
    test_support::ClearMessages();

    ActorType::CollectLocalizedStrings();
    std::vector<std::string> processing;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kDebugPrint)) {
        if (text.rfind("Processing", 0) == 0) processing.push_back(text);
    }
    EXPECT_EQ(processing, (std::vector<std::string>{"Processing (1/2): 'actors/held.xml'", "Processing (2/2): 'actors/idle.xml'"}));
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_EQ(held->asset_reads.load(), 1);
    ActorType* idle = ActorType::FindActorType("actors/idle.xml");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetReferenceCount(), 0);
    EXPECT_EQ(idle->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(ActorType::FindActorType("actors/animation-sets/walk.xml"), nullptr);
}

}  // namespace actor_test
