// The actor-type cache: parking the last reference, taking it back, eviction of the oldest at
// the limit, no eviction at limit 0, and Clear.
#include <string>
#include <vector>

#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

class ActorTypeCacheTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        CobaltfernFramework::Instance().setting_handles[SETTING_actor_type_cache_size] = &limit_;
        limit_.value = 16;
    }

    // A type whose shadow bitmap shows whether its assets are held.
    ActorType* Type(const std::string& name) {
        Bitmaps().bitmaps[name + ".png"].width = 4;
        File(name, TypeFile("", "<node id=\"bm_shadow\" value=\"" + name + ".png\"/>"));
        return ActorType::GetActorType(name.c_str());
    }

    static int Assets(const std::string& name) { return Bitmaps().bitmaps[name + ".png"].references; }

    KeyValueInteger limit_{"actor_type_cache_size"};
    ActorTypeCache& cache_ = ActorTypeCache::Instance();
};

TEST_F(ActorTypeCacheTest, LastActorParksTheTypeAndTheNextTakesItBack) {
    ActorType* type = Type("actors/rat.xml");
    cache_.AcquireActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    cache_.ReleaseActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(Assets("actors/rat.xml"), 1);
    ASSERT_EQ(cache_.parked.Count(), 1);

    cache_.AcquireActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(cache_.parked.Count(), 0);
    EXPECT_EQ(type->asset_reads.load(), 1);
}

TEST_F(ActorTypeCacheTest, TwoActorsDropThenPark) {
    ActorType* type = Type("actors/rat.xml");
    cache_.AcquireActorType(type);
    cache_.AcquireActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 2);
    cache_.ReleaseActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(cache_.parked.Count(), 0);
    cache_.ReleaseActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(cache_.parked.Count(), 1);
}

TEST_F(ActorTypeCacheTest, ParkedTypeWithAnotherHolderStaysParked) {
    ActorType* type = Type("actors/rat.xml");
    cache_.AcquireActorType(type);
    cache_.ReleaseActorType(type);
    type->AddReference();  // someone else holds it now
    cache_.AcquireActorType(type);
    EXPECT_EQ(type->GetReferenceCount(), 3);
    EXPECT_EQ(cache_.parked.Count(), 1);
}

TEST_F(ActorTypeCacheTest, FullCacheReleasesTheOldestParkedTypeFirst) {
    struct Case {
        int limit;
        int parked_after;
        int first_assets_after;
    };
    const Case cases[] = {{2, 2, 0}, {3, 3, 1}, {0, 3, 1}, {-1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        cache_.Clear();
        ActorType::ReleaseAllActorTypes();
        limit_.value = c.limit;
        std::vector<std::string> names = {"actors/a.xml", "actors/b.xml", "actors/c.xml"};
        for (const std::string& name : names) cache_.AcquireActorType(Type(name));
        for (const std::string& name : names) cache_.ReleaseActorType(ActorType::FindActorType(name.c_str()));
        EXPECT_EQ(cache_.parked.Count(), c.parked_after);
        EXPECT_EQ(Assets("actors/a.xml"), c.first_assets_after);
        EXPECT_EQ(Assets("actors/c.xml"), 1);
        EXPECT_EQ(cache_.parked[cache_.parked.Count() - 1], ActorType::FindActorType("actors/c.xml"));
    }
}

TEST_F(ActorTypeCacheTest, ClearReleasesEachParkedTypeOnce) {
    ActorType* a = Type("actors/a.xml");
    ActorType* b = Type("actors/b.xml");
    cache_.AcquireActorType(a);
    cache_.AcquireActorType(b);
    b->AddReference();
    cache_.ReleaseActorType(a);
    cache_.ReleaseActorType(b);  // count 2: dropped, not parked
    cache_.ReleaseActorType(b);  // parked
    cache_.Clear();
    EXPECT_EQ(cache_.parked.Count(), 0);
    EXPECT_EQ(a->GetReferenceCount(), 0);
    EXPECT_EQ(b->GetReferenceCount(), 0);
    EXPECT_EQ(Assets("actors/a.xml"), 0);
    EXPECT_EQ(Assets("actors/b.xml"), 0);
    cache_.Clear();
    EXPECT_EQ(a->GetReferenceCount(), 0);
}

TEST_F(ActorTypeCacheTest, NullDoesNothing) {
    cache_.AcquireActorType(nullptr);
    cache_.ReleaseActorType(nullptr);
    EXPECT_EQ(cache_.parked.Count(), 0);
}

}  // namespace actor_test
