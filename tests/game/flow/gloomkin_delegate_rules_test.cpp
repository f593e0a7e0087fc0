// The game delegate's rules for stage key values, damage, interactions, deaths and
// collisions, on a small stage with player actors.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/physics_materials.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "engine/audio_input_services/audio/sound.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/gloomkin_delegate_rules.h"
#include "game/flow/hit_effect_sets.h"
#include "game/ai/actor_ai_unit.h"
#include "game/items/gx_item.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/saves/player_data.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

// A game AI whose own collision test gives a fixed answer.
class AnsweringAI : public ActorAIBase {
public:
    explicit AnsweringAI(bool answer) : ActorAIBase("Answering"), answer(answer) {}
    ActorAI* Clone() const override { return new AnsweringAI(*this); }
    bool CanCollideWith(SOActor*, SOActor*) override { return answer; }
    bool answer;
};

class GloomkinDelegateRulesTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        GetGloomkinCollisionReference() = GloomkinCollisionReference();
    }
    void TearDown() override {
        GetGloomkinCollisionReference() = GloomkinCollisionReference();
        PlayerAITest::TearDown();
    }
    SOActor* Other(const std::string& name, ActorAI* ai = nullptr, float x = 200, float y = 100) {
        SOActor* actor = Spawn(Type(name, ai), ACTOR_FLAG_ALIVE, x, y);
        actor->state = ACTOR_STATE_ALIVE;
        return actor;
    }
    static void Group(SOActor* actor, int32_t id, int32_t tolerance) {
        actor->attributes.friend_group.group_id = id;
        actor->attributes.friend_group.tolerance = tolerance;
    }
    // A weapon type naming the death animation (none for an empty name).
    ItemType* WeaponType(const std::string& death_animation) {
        std::unique_ptr<DMArray> array(new DMArray());
        array->SetAttribute("id", ("weapon_" + death_animation).c_str());
        DMNode* info = array->GetOrAddNode("info");
        info->SetValue("slot", "WEAPON");
        if (!death_animation.empty()) info->SetValue("animation_death", death_animation.c_str());
        weapon_types_.emplace_back(new ItemType(array.get(), Array<AffixType*>()));
        weapon_arrays_.push_back(std::move(array));
        return weapon_types_.back().get();
    }
    // The player's weapon becomes a new item of the type (null: no weapon); the old one is deleted.
    static void HoldWeapon(PlayerData* data, ItemType* type) {
        GXItem*& slot = data->inventory.slots[ITEM_SLOT_WEAPON];
        delete slot;
        slot = nullptr;
        if (!type) return;
        slot = new GXItem();
        slot->item_type = type;
    }
    GloomkinCobaltfernDelegate game_;
    // After the stage is freed: the players' items use these types.
    std::vector<std::unique_ptr<DMArray>> weapon_arrays_;
    std::vector<std::unique_ptr<ItemType>> weapon_types_;
};

TEST_F(GloomkinDelegateRulesTest, AStageTemplateKeepsItsValuesOutsideTheEditor) {
    const struct {
        bool type_is_string;
        bool type_is_integer;
        bool editor_open;
        bool merged;
    } rows[] = {
        {true, false, false, false},
        {true, false, true, true},
        {false, true, false, true},
        {false, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type_is_string) + std::to_string(row.type_is_integer) +
                     std::to_string(row.editor_open));
        stage_.key_values.Clear();
        stage_.key_values.SetKeyValueString("kept", "stage");
        stage_.stage_editor_open = row.editor_open;
        KeyValueStore loaded;
        loaded.SetKeyValueString("fog", "thick");
        loaded.SetKeyValueString("kept", "loaded");
        if (row.type_is_string) loaded.SetKeyValueString("type", "arena");
        if (row.type_is_integer) loaded.SetKeyValueInteger("type", 3);
        game_.OnStageKeyValuesLoaded(&stage_, &loaded);
        EXPECT_EQ(std::string(stage_.key_values.GetKeyValueString("fog", "none")), row.merged ? "thick" : "none");
        EXPECT_STREQ(stage_.key_values.GetKeyValueString("kept", ""), "stage");
    }
    stage_.stage_editor_open = false;
    stage_.key_values.Clear();
}

// Hears what the stage plays: the actor a sound comes from and the sound.
class HearingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Hearing"; }
    void OnSoundPlayed(Stage*, int, const vec3_t& position, StageObject* source, dr_sound_t* sound, float,
                       float) override {
        heard.push_back({source, sound, position});
    }
    struct Heard {
        StageObject* source;
        dr_sound_t* sound;
        vec3_t position;
    };
    static std::vector<Heard> heard;
};
std::vector<HearingDelegate::Heard> HearingDelegate::heard;

// A player's weapon landing on an actor whose type has a hit-effect set (a physics material
// with reactions) plays that material's reaction to STEEL at the struck actor; other damage,
// other dealers and actors without a set play nothing.
TEST_F(GloomkinDelegateRulesTest, APlayersWeaponHitsRingSteelOnTargetsWithHitEffects) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(new HearingDelegate);
    KeyValueStore settings;
    framework.setting_handles[SETTING_play_sounds] = settings.SetKeyValueBoolean("play_sounds", true);
    dr_sound_t knock = {};
    char knock_name[] = "sfx/knock";
    knock.name = knock_name;
    knock.duration = 5.0f;  // long enough to be kept however far the listener is
    PhysicsMaterial wood("WOOD");
    PhysicsMaterial silent("CLOTH");
    PhysicsMaterialReaction* reaction = new PhysicsMaterialReaction();
    reaction->velocity_threshold = 300.0f;  // a blow of 200 along each axis is about 346 fast
    reaction->sounds.Add(&knock);
    wood.reactions.Add(reaction);
    // However the test ends: the sound is the test's, not a loaded one, and the framework is put back.
    struct Restore {
        PhysicsMaterialReaction* reaction;
        ~Restore() {
            reaction->sounds.Clear();
            CobaltfernFramework::Instance().setting_handles[SETTING_play_sounds] = nullptr;
            CobaltfernFramework::Instance().DeleteDelegates();
        }
    } restore{reaction};
    silent.reactions.Add(new PhysicsMaterialReaction());

    SOActor* player = SpawnPlayer(100, 100);
    SOActor* ringing = Other("actors/armored.xml");
    SOActor* plain = Other("actors/plain.xml");
    SOActor* quiet = Other("actors/quiet.xml");
    SOActor* enemy = Other("actors/enemy.xml");
    ringing->GetActorType()->attributes.physics_material = &wood;
    quiet->GetActorType()->attributes.physics_material = &silent;
    ringing->height = 40.0f;
    EXPECT_TRUE(HitEffectSets::HasHitEffectSet(ringing->GetActorType()));
    EXPECT_FALSE(HitEffectSets::HasHitEffectSet(quiet->GetActorType()));
    EXPECT_FALSE(HitEffectSets::HasHitEffectSet(plain->GetActorType()));
    const struct {
        int32_t damage_type;
        SOActor* dealer;
        SOActor* target;
        bool rings;
    } rows[] = {
        {0, player, ringing, true},   {9, player, ringing, true},   {10, player, ringing, true},
        {11, player, ringing, true},  {1, player, ringing, false},  {8, player, ringing, false},
        {12, player, ringing, false}, {0, enemy, ringing, false},   {0, nullptr, ringing, false},
        {0, player, plain, false},    {0, player, quiet, false},    {9, player, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.damage_type);
        HearingDelegate::heard.clear();
        DamageInfo damage;
        damage.damage_type = row.damage_type;
        damage.amount = 25.0f;
        damage.dealer.Set(row.dealer);
        damage.target.Set(row.target);
        game_.OnDamage(&damage, damage.amount);
        EXPECT_EQ(damage.amount, 25.0f);
        if (row.rings) {
            ASSERT_EQ(HearingDelegate::heard.size(), 1u) << "nothing heard";
            EXPECT_EQ(HearingDelegate::heard[0].source, ringing);
            EXPECT_EQ(HearingDelegate::heard[0].sound, &knock);
            // At the middle of the struck body (up is -z).
            EXPECT_FLOAT_EQ(HearingDelegate::heard[0].position.x, 200.0f);
            EXPECT_FLOAT_EQ(HearingDelegate::heard[0].position.z, ringing->transform.stage_position[2] - 20.0f);
        } else {
            EXPECT_TRUE(HearingDelegate::heard.empty());
        }
    }
    HearingDelegate::heard.clear();
    game_.OnDamage(nullptr, 1.0f);
    EXPECT_TRUE(HearingDelegate::heard.empty());
    ringing->GetActorType()->attributes.physics_material = nullptr;
    quiet->GetActorType()->attributes.physics_material = nullptr;
}

TEST_F(GloomkinDelegateRulesTest, APlayersSpeedScalesItsHoldsAndAHoldTellsTheGameCore) {
    RegisterCommandWord("player_started_hold_interaction", "");
    SOActor* player = SpawnPlayer(120, 80);
    player->transform.stage_position[2] = -5.0f;
    SOActor* shrine = Other("actors/shrine.xml");
    // The enemies hear of a hold through the game core; the shrine is no enemy.
    SOActor* enemy = Other("actors/grunt.xml", new ActorAIUnit());
    ASSERT_EQ(SOActor::GetActorKind(enemy), ACTOR_KIND_UNIT);
    test_support::CachedActors cached;
    cached.Start(enemy);  // play starts for it: the actor cache lists it among the units
    const struct {
        const char* id;
        int32_t trigger;
        bool by_player;
        float revive_speed, interaction_speed;  // 0: not set
        float duration;
    } rows[] = {
        {"revive", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, 2.0f, 4.0f, 1.5f},
        {"open", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, 2.0f, 4.0f, 0.75f},
        {"open", INTERACTION_TRIGGER_PRESS_BUTTON, true, 0.0f, 0.5f, 6.0f},
        {"open", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, 0.0f, 0.0f, 3.0f},
        {"revive", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, 0.0f, 4.0f, 3.0f},
        {"open", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, false, 2.0f, 4.0f, 3.0f},
        // A speed of 0 or below would make the hold endless or instant: it is ignored.
        {"open", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, 0.0f, -2.0f, 3.0f},
        {"revive", INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, -1.0f, 4.0f, 3.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " " + std::to_string(row.trigger) + " " + std::to_string(row.interaction_speed));
        PlayerData* data = GetPlayerDataOf(player);
        ASSERT_NE(data, nullptr);
        data->stat_modifiers.Clear();
        if (row.revive_speed != 0.0f) data->stat_modifiers.SetKeyValueFloat("revive_speed", row.revive_speed);
        if (row.interaction_speed != 0.0f) {
            data->stat_modifiers.SetKeyValueFloat("interaction_speed", row.interaction_speed);
        }
        stage_.command_queue.Clear();
        ActorInteraction definition;
        definition.id = row.id;
        definition.trigger = row.trigger;
        ActorInteractionInstance instance(&definition, row.by_player ? player : shrine, shrine);
        instance.hold_duration = 3.0f;
        game_.OnInteractionStarted(&instance);
        EXPECT_FLOAT_EQ(instance.hold_duration, row.duration);
        const bool handed = row.by_player && row.trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
        ASSERT_EQ(stage_.command_queue.Count(), handed ? 1 : 0);
        if (!handed) continue;
        const StageCommandQueueEntry& hand_off = stage_.command_queue[0];
        EXPECT_EQ(hand_off.target, enemy);
        EXPECT_TRUE(IsCommandWord(&hand_off.command, "player_started_hold_interaction"));
        EXPECT_EQ(GetActor(hand_off.command.object), player);
        EXPECT_EQ(hand_off.command.position[0], 120.0f);
        EXPECT_EQ(hand_off.command.position[1], 80.0f);
        EXPECT_EQ(hand_off.command.position[2], -5.0f);
    }
    stage_.command_queue.Clear();
    game_.OnInteractionStarted(nullptr);
}

// The death animation is the one the weapon's type names, "death" without a weapon or with a
// weapon naming none; the player's type must have it.
TEST_F(GloomkinDelegateRulesTest, APlayerDiesWithTheAnimationItsWeaponNames) {
    ActorType* type = PlayerType(
        "<node id=\"die_burn\" category=\"DEATH\" forced_animation_length_in_seconds=\"1\"/>"
        "<node id=\"die_fall\" category=\"DEATH\" forced_animation_length_in_seconds=\"1\"/>"
        "<node id=\"death\" category=\"DEATH\" forced_animation_length_in_seconds=\"1\"/>");
    SOActor* player = SpawnPlayer(100, 100, type);
    PlayerData* data = GetPlayerDataOf(player);
    ASSERT_NE(data, nullptr);
    const struct {
        bool weapon;
        const char* named;     // by the weapon's type
        const char* expected;  // null: none
    } rows[] = {
        {true, "die_fall", "die_fall"}, {true, "die_burn", "die_burn"}, {true, "", "death"},
        {false, "", "death"},           {true, "no_such", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.weapon ? "weapon " : "no weapon ") + row.named);
        HoldWeapon(data, row.weapon ? WeaponType(row.named) : nullptr);
        ActorAnimation* animation = game_.GetDeathAnimation(player);
        if (row.expected) {
            ASSERT_NE(animation, nullptr);
            EXPECT_STREQ(animation->id.c_str(), row.expected);
        } else {
            EXPECT_EQ(animation, nullptr);
        }
    }
    // While a death animation plays there is none to start.
    HoldWeapon(data, WeaponType("die_fall"));
    player->PlayAnimation("die_burn");
    ASSERT_NE(player->FindPlayingAnimationByCategory("DEATH"), nullptr);
    EXPECT_EQ(game_.GetDeathAnimation(player), nullptr);
    // Anything else follows the framework's rule: one of its type's death animations.
    File("actors/skeleton.xml", TypeFile("", "",
                                         "<array id=\"ANIMATIONS\"><node id=\"crumble\" category=\"DEATH\" "
                                         "forced_animation_length_in_seconds=\"1\"/></array>"));
    SOActor* skeleton = Spawn(ActorType::LoadActorType("actors/skeleton.xml"), ACTOR_FLAG_ALIVE, 200, 100);
    ActorAnimation* crumble = game_.GetDeathAnimation(skeleton);
    ASSERT_NE(crumble, nullptr);
    EXPECT_STREQ(crumble->id.c_str(), "crumble");
    EXPECT_EQ(game_.GetDeathAnimation(nullptr), nullptr);
}

TEST_F(GloomkinDelegateRulesTest, NoTooltipWhileAnotherInteractionOfTheOwnerRuns) {
    SOActor* player = SpawnPlayer(100, 100);
    SOActor* chest = Other("actors/chest.xml");
    SOActor* door = Other("actors/door.xml");
    ActorInteraction open, loot, knock;
    open.id = "open";
    loot.id = "loot";
    knock.id = "knock";
    ActorInteractionInstanceManager* instances = stage_.GetInteractionInstances();
    ASSERT_NE(instances, nullptr);
    ActorInteractionInstance* opening = instances->FindOrCreate(&open, player, chest);
    ActorInteractionInstance* looting = instances->FindOrCreate(&loot, player, chest);
    ActorInteractionInstance* knocking = instances->FindOrCreate(&knock, player, door);
    const struct {
        bool opening_active, knocking_active;
        bool opening, looting, knocking;
    } rows[] = {
        {false, false, true, true, true},
        {true, false, true, false, true},
        {false, true, true, true, true},
        {true, true, true, false, true},
    };
    for (const auto& row : rows) {
        opening->active = row.opening_active;
        knocking->active = row.knocking_active;
        EXPECT_EQ(game_.AcceptInteractionTooltip(opening), row.opening);
        EXPECT_EQ(game_.AcceptInteractionTooltip(looting), row.looting);
        EXPECT_EQ(game_.AcceptInteractionTooltip(knocking), row.knocking);
    }
    opening->active = knocking->active = false;
    EXPECT_TRUE(game_.AcceptInteractionTooltip(nullptr));
    instances->Clear();
}

TEST_F(GloomkinDelegateRulesTest, ABusyPlayerIsOutOfReachOfButtonInteractions) {
    SOActor* player = SpawnPlayer(100, 100);
    PlayerSlots::Put(player);
    SOActor* enemy = Other("actors/walker.xml", nullptr, 100, 100);
    ASSERT_EQ(player->collider_bounds.radius_xy, 16.0f);
    enemy->collider_bounds.radius_xy = 10.0f;
    const struct {
        int32_t trigger;
        bool busy;
        bool player;
        float distance;
    } rows[] = {
        {INTERACTION_TRIGGER_PRESS_BUTTON, true, true, FLT_MAX},
        {INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, true, 3.4028235e38f},
        {INTERACTION_TRIGGER_ENTER_RADIUS, true, true, 50.0f - 16.0f},
        {INTERACTION_TRIGGER_PRESS_BUTTON, false, true, 50.0f - 16.0f},
        {INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, true, false, 50.0f - 10.0f},
    };
    ActorInteraction definition;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.trigger) + " " + std::to_string(row.busy) + " " + std::to_string(row.player));
        // A celebrating player is held: the player manager counts it busy.
        GetPlayerAIState(player)->celebrating = row.busy;
        definition.trigger = row.trigger;
        SOActor* actor = row.player ? player : enemy;
        ActorInteractionInstance instance(&definition, actor, enemy);
        // 30 and 40 apart on the ground, far apart in height: only the ground distance counts.
        instance.position[0] = actor->transform.stage_position[0] + 30.0f;
        instance.position[1] = actor->transform.stage_position[1] - 40.0f;
        instance.position[2] = actor->transform.stage_position[2] + 500.0f;
        EXPECT_FLOAT_EQ(game_.GetInteractionDistance(&instance, actor), row.distance);
    }
    EXPECT_EQ(game_.GetInteractionDistance(nullptr, player), FLT_MAX);
}

TEST_F(GloomkinDelegateRulesTest, CollisionsFollowFlagsFriendGroupsAndKinds) {
    // Groups: reference 10 (tolerance 0); friendly actors 10 (tolerance 0) count the reference
    // as friends; enemies 100 (tolerance 10) do not.
    GloomkinCollisionReference& game = GetGloomkinCollisionReference();
    game.friend_group.group_id = 10;
    enum Who { kPlain, kEnemy, kEnemyStatic, kEnemyStaticSolid, kFriendlyAIYes, kFriendlyAINo, kFriendlyPlain,
               kCollectible, kBullet, kFoeBullet, kTargetFoe, kTargetFriend, kCount };
    SOActor* actors[kCount] = {};
    actors[kPlain] = Other("actors/plain.xml");
    actors[kEnemy] = Other("actors/enemy.xml");
    actors[kEnemyStatic] = Other("actors/enemy_static.xml");
    actors[kEnemyStaticSolid] = Other("actors/enemy_wall.xml");
    actors[kFriendlyAIYes] = Other("actors/friend_yes.xml", new AnsweringAI(true));
    actors[kFriendlyAINo] = Other("actors/friend_no.xml", new AnsweringAI(false));
    actors[kFriendlyPlain] = Other("actors/friend_plain.xml");
    actors[kCollectible] = Other("actors/coin_like.xml", new AnsweringAI(true));
    actors[kBullet] = Other("actors/bullet.xml");
    actors[kFoeBullet] = Other("actors/foe_bullet.xml");
    actors[kTargetFoe] = Other("actors/target_foe.xml");
    actors[kTargetFriend] = Other("actors/target_friend.xml");
    for (SOActor* actor : actors) actor->attributes.actor_flags = ACTOR_FLAG_ALIVE;
    Group(actors[kPlain], 500, 0);
    Group(actors[kEnemy], 100, 10);
    Group(actors[kEnemyStatic], 105, 10);
    actors[kEnemyStatic]->attributes.actor_flags |= ACTOR_FLAG_STATIC;
    Group(actors[kEnemyStaticSolid], 95, 10);
    actors[kEnemyStaticSolid]->attributes.actor_flags |= ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID;
    Group(actors[kFriendlyAIYes], 10, 0);
    Group(actors[kFriendlyAINo], 10, 0);
    Group(actors[kFriendlyPlain], 10, 0);
    Group(actors[kCollectible], 700, 0);
    ActorAIBase::GetState(actors[kCollectible])->actor_kind = ACTOR_KIND_COLLECTIBLE;
    Group(actors[kBullet], 100, 10);
    actors[kBullet]->attributes.actor_flags |= ACTOR_FLAG_PROJECTILE;
    actors[kBullet]->tags.AddTags("FIRE,ARROW");
    Group(actors[kFoeBullet], 10, 0);
    actors[kFoeBullet]->attributes.actor_flags |= ACTOR_FLAG_PROJECTILE;
    Group(actors[kTargetFoe], 10, 0);
    actors[kTargetFoe]->attributes.actor_flags |= ACTOR_FLAG_FRIEND_OR_FOE;
    Group(actors[kTargetFriend], 100, 0);
    actors[kTargetFriend]->attributes.actor_flags |= ACTOR_FLAG_FRIEND_OR_FOE;

    const struct {
        const char* what;
        Who actor, other;
        float damage;         // the actor's contact damage
        const char* tags;     // the reference tag set
        bool dying;           // the actor's life state is 2
        bool collides;
    } rows[] = {
        // Not a projectile, not friendly with the reference group: friends only when static and solid.
        {"enemy vs enemy", kEnemy, kEnemyStatic, 0, "", false, false},
        {"enemy vs static solid friend", kEnemy, kEnemyStaticSolid, 0, "", false, true},
        {"enemy vs foe", kEnemy, kFriendlyPlain, 0, "", false, true},
        // Friendly with the reference group: the game AI decides; no game AI collides.
        {"friend with AI yes", kFriendlyAIYes, kFriendlyPlain, 0, "", false, true},
        {"friend with AI no", kFriendlyAINo, kFriendlyPlain, 0, "", false, false},
        {"AI no vs foe", kFriendlyAINo, kEnemy, 0, "", false, false},
        {"friend without game AI", kFriendlyPlain, kFriendlyAIYes, 0, "", false, true},
        {"loner without game AI", kPlain, kEnemy, 0, "", false, true},
        // Projectiles.
        {"dead bullet vs static", kBullet, kEnemyStaticSolid, 0, "", true, false},
        {"bullet vs static", kBullet, kEnemyStatic, 0, "", false, true},
        {"bullet vs friendly bullet", kBullet, kBullet, 0, "", false, false},
        {"bullet vs foe bullet, no tags asked", kFoeBullet, kBullet, 0, "", false, true},
        {"bullet vs foe bullet, tags held", kBullet, kFoeBullet, 0, "FIRE", false, true},
        {"bullet vs foe bullet, tags missing", kBullet, kFoeBullet, 0, "FIRE,ICE", false, false},
        {"bullet vs collectible", kBullet, kCollectible, 0, "", false, false},
        {"harmful bullet vs foe", kBullet, kTargetFoe, 5, "", false, true},
        {"harmful bullet vs friend", kBullet, kTargetFriend, 5, "", false, false},
        {"harmless bullet vs foe", kBullet, kTargetFoe, 0, "", false, true},
        {"healing bullet vs foe", kBullet, kTargetFoe, -5, "", false, false},
        {"healing bullet vs friend", kBullet, kTargetFriend, -5, "", false, true},
        {"bullet vs anything else", kBullet, kPlain, 5, "", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SOActor* actor = actors[row.actor];
        actor->attributes.damage = row.damage;
        actor->state = row.dying ? ACTOR_STATE_DYING : ACTOR_STATE_ALIVE;
        game.tags.Clear();
        game.tags.AddTags(row.tags);
        EXPECT_EQ(GloomkinCanCollide(actor, actors[row.other]), row.collides);
    }
    EXPECT_TRUE(GloomkinCanCollide(nullptr, actors[kEnemy]));
    EXPECT_TRUE(GloomkinCanCollide(actors[kEnemy], nullptr));
}

}  // namespace actor_test
