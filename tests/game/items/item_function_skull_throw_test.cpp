// The skull throws with a real player on a small stage: the throw at the action moment and the
// values it hands the skull, the start beside a wall, the held recall and the hold it needs,
// the returns (walking up, after a while, fallen below the ground, outside the stage), the
// flight back and the catch, auto-aim leading a moving target, and the aiming throw's marker
// held within its maximum range, and what the HUD draws for both: the hold bar over the player
// and the aiming ring with its target bone.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_prop.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/game_settings.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function.h"
#include "game/items/item_function_skull_throw.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/minimap_module.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kKeyAttack3 = 512;  // the ATTACK_3 key of keyboard and mouse (the middle button)

vec3_t& Aim() {
    static vec3_t aim{0, 0, 0};
    return aim;
}

// What the recording hat functions were asked.
struct HatRecord {
    std::vector<std::string> calls;
    SOActor* thrown = nullptr;
    SOActor* hit = nullptr;
    bool skull_damage = false;
};
HatRecord& Hats() {
    static HatRecord record;
    return record;
}

// A hat function that records its calls and otherwise behaves as the base.
class RecordingHat : public HatFunction {
public:
    RecordingHat() = default;
    HatFunction* Clone() const override { return new RecordingHat(*this); }
    void ReadParameters(const KeyValueStore& values) override {
        Hats().calls.push_back(std::string("read ") + values.GetKeyValueString("hat_function", ""));
    }
    void OnThrown(SOActor* thrower, SOActor* skull) override {
        Hats().calls.push_back("thrown");
        Hats().thrown = skull;
        HatFunction::OnThrown(thrower, skull);
    }
    void OnHit(SOActor*, HatContact* contact) override {
        Hats().calls.push_back(contact->counts_as_hit ? "hit" : "hit not counted");
        Hats().hit = contact->other;
    }
    bool HasSkullDamage() const override { return Hats().skull_damage; }
    float GetSkullDamage(int32_t level) const override { return 10.0f * static_cast<float>(level); }

private:
    RecordingHat(const RecordingHat&) = default;
};

const char* const kPlayerAnimations =
    "<node id=\"skull_throw\" category=\"ATTACK\" forced_animation_length_in_seconds=\"0.5\" "
    "event_0_trigger_time=\"0.2\" event_0_id=\"action\"/>"
    "<node id=\"skull_aim\" category=\"aim\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"1\"/>";
const char* const kSkullAnimations =
    "<array id=\"ANIMATIONS\"><node id=\"beacon\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"1\"/>"
    "<node id=\"hit_ground\" forced_animation_length_in_seconds=\"0.3\"/></array>";
const char* const kCollider =
    "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"10\"/>"
    "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";

float Ground(const vec3_t& a, const vec3_t& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What reached the graphics table's bitmap drawing: the first corner of each quad (bars and
// rings) and each rotated bitmap (the target bone).
struct DrawnQuad {
    const dr_bitmap_t* bitmap;
    dr_batch_vertex_t corner;
};
struct DrawnSprite {
    const dr_bitmap_t* bitmap;
    float x, y, angle, scale;
};
struct Drawn {
    std::vector<DrawnQuad> quads;
    std::vector<DrawnSprite> sprites;
};
Drawn& Drawings() {
    static Drawn drawn;
    return drawn;
}
void RecordQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) { Drawings().quads.push_back({bitmap, quad[0]}); }
void RecordSprite(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    Drawings().sprites.push_back({bitmap, *x, *y, *angle, *scale});
}

}  // namespace

class SkullThrowTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        Aim() = vec3_t{0, 0, 0};
        Hats() = HatRecord();
        GetCombatServices().get_player_aim_direction = [](SOActor*) { return Aim(); };
        // Aim with the aim direction, not the pointer (no camera projects it here).
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("mouseaim", false);
        ASSERT_TRUE(HatFunctionManager::Register("DEFAULT", []() -> HatFunction* { return new RecordingHat(); }));
        GXItem::Services().thrown_skull = GetPlayerThrownSkull;
        GXItem::Services().set_thrown_skull = SetPlayerThrownSkull;
        GloomkinGame& game = GloomkinGame::Instance();
        saved_skull_type_ = game.resources.actor_type_skull;
        game.resources.actor_type_skull =
            TypeWith("actors/projectiles/skull.xml", new ActorAIThrownSkull(), kSkullAnimations);
        game.minimap->markers.Clear();
        services_.graphics->DR_Graphics_DrawBitmapQuad = RecordQuad;
        services_.graphics->DR_Graphics_DrawBitmapRS = RecordSprite;
        Drawings() = Drawn();
        saved_bone_ = game.hud.bone;
        saved_targeting_bone_ = game.hud.targeting_bone;
        saved_clock_ = game.hud.clock;
        game.hud.bone = &bone_;
        game.hud.targeting_bone = &targeting_bone_;
        player_ = SpawnPlayer(100, 100, PlayerType(kPlayerAnimations));
        hat_array_.SetAttribute("id", "skull_hat");
        hat_array_.GetOrAddNode("info")->SetValue("slot", "HEAD");
        hat_type_.reset(new ItemType(&hat_array_, Array<AffixType*>()));
        item_.item_type = hat_type_.get();
        item_.level = 3;
        item_.owner.Set(player_);
    }
    void TearDown() override {
        function_.reset();
        item_.owner.Set(nullptr);
        item_.item_type = nullptr;
        GloomkinGame& game = GloomkinGame::Instance();
        game.resources.actor_type_skull = saved_skull_type_;
        game.minimap->markers.Clear();
        game.hud.bone = saved_bone_;
        game.hud.targeting_bone = saved_targeting_bone_;
        game.hud.clock = saved_clock_;
        Drawings() = Drawn();
        GXItem::Services() = ItemServices();
        HatFunctionManager::Clear();
        VirtualControls::SetVisible(false, true);
        Aim() = vec3_t{0, 0, 0};
        Hats() = HatRecord();
        PlayerAITest::TearDown();
    }

    // The function of the kind over the animations, damage 30 (+5 a level), knockback 50,
    // stagger 2, with the key values fill sets; animations resolved on the player.
    template <typename Kind>
    Kind& Make(const std::function<void(KeyValueStore*)>& fill = nullptr, const char* animations = "skull_throw") {
        ItemFunctionDescription description;
        description.is_primary = 1;
        description.animations = animations;
        description.damages.Add(30.0f);
        description.knockbacks.Add(50.0f);
        description.knockback_from_circle_center.Add(1);
        description.stagger_muls.Add(2.0f);
        description.damages_inc_per_level.Add(5.0f);
        description.damage_types.Add(0);
        description.key_values.SetKeyValueString("hat_function", "DEFAULT");
        if (fill) fill(&description.key_values);
        Kind* function = new Kind(&item_);
        function_.reset(function);
        function->Init(description);
        function->ResolveAnimations(player_);
        return *function;
    }

    // One frame: the clock, the function's update, then the animations.
    void Frame(float dt) {
        Tick(static_cast<uint32_t>(std::lround(dt * 1000.0f)));
        function_->Update(player_, &player_->intent, dt);
        player_->UpdateAnimations(dt);
    }
    // Frames of dt until the skull is out (at most 2 s); the skull.
    SOActor* RunToThrow(float dt = 0.125f) {
        for (int i = 0; i < 16 && !Skull(); i++) Frame(dt);
        return Skull();
    }
    SOActor* Skull() const { return GetPlayerThrownSkull(player_); }
    // Hands the skull the commands queued for it, as the stage's next step would.
    void DeliverCommands(SOActor* skull) {
        Array<StageCommandQueueEntry>& queue = stage_.command_queue;
        for (int i = queue.Count() - 1; i >= 0; i--) {
            if (queue[i].target != skull) continue;
            Command command = queue[i].command;
            queue.RemoveAt(i);
            skull->GetAI()->OnCommand(skull, &command);
        }
    }
    // A thrown skull moved to the point, then the clock moved on to its age.
    SOActor* ThrowTo(const vec3_t& at, float age) {
        function_->Attack(player_);
        SOActor* skull = RunToThrow();
        if (!skull) return nullptr;
        DeliverCommands(skull);
        Place(skull, at);
        player_->UpdateAnimations(1.0f);  // the throw has played out
        const long wait = std::lround((age - skull->GetAge()) * 1000.0f);
        if (wait > 0) Tick(static_cast<uint32_t>(wait));
        return skull;
    }
    static void Place(SOActor* actor, const vec3_t& at) {
        actor->transform.position[0] = at.x;
        actor->transform.position[1] = at.y;
        actor->transform.position[2] = at.z;
        actor->OnTransformChanged();
    }
    // A living actor of 100 hit points at the point with the flags, of kind UNIT when asked.
    SOActor* ActorAt(const vec3_t& at, uint32_t flags, bool unit) {
        const std::string name = "actors/skull_target" + std::to_string(types_++) + ".xml";
        ActorType* type =
            TypeWith(name, new ActorAIBase("Base"), kCollider,
                     "<node id=\"max_hit_points\" value=\"100\"/><node id=\"max_move_speed\" value=\"50\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE | flags, at.x, at.y);
        actor->state = ACTOR_STATE_ALIVE;
        if (unit) State(actor)->actor_kind = ACTOR_KIND_UNIT;
        return actor;
    }
    void LoadSettings(const std::string& nodes, SettingsCache* cache) {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>");
        GameSettings::Instance().Load(cache);
    }
    // The settings back to none read.
    void ClearSettings() {
        LoadSettings("", nullptr);
        GameSettings::Instance().DeleteCache();
    }

    SOActor* player_ = nullptr;
    DMArray hat_array_;
    std::unique_ptr<ItemType> hat_type_;
    GXItem item_;  // the head item; the test owns its function
    std::unique_ptr<GXItemFunctionSkullThrow> function_;
    ActorType* saved_skull_type_ = nullptr;
    int types_ = 0;
    // The HUD's ring bitmaps, told apart by address.
    dr_bitmap_t bone_ = {};
    dr_bitmap_t targeting_bone_ = {};
    dr_bitmap_t* saved_bone_ = nullptr;
    dr_bitmap_t* saved_targeting_bone_ = nullptr;
    float saved_clock_ = 0.0f;
};

TEST_F(SkullThrowTest, ParametersReachTheFunctionAndItsHatFunction) {
    LoadSettings("<node id=\"SKULL_RETURN_HOLD_TIME\" value=\"0.5\"/>", nullptr);
    GXItemFunctionSkullAimingThrow& aiming = Make<GXItemFunctionSkullAimingThrow>([](KeyValueStore* keys) {
        keys->SetKeyValueFloat("aoe_range", 40.0f);
        keys->SetKeyValueBoolean("auto_aim", true);
        keys->SetKeyValueFloat("max_range", 250.0f);
    });
    EXPECT_FLOAT_EQ(aiming.hold_time, 0.5f);
    EXPECT_FLOAT_EQ(aiming.area_range, 40.0f);
    EXPECT_FLOAT_EQ(aiming.GetRange(3), 40.0f);
    EXPECT_TRUE(aiming.auto_aim);
    EXPECT_FLOAT_EQ(aiming.max_range, 250.0f);
    EXPECT_TRUE(aiming.WantsButtonRelease());
    ASSERT_NE(aiming.hat_function, nullptr);
    EXPECT_EQ(aiming.hat_function->owner, &aiming);
    EXPECT_EQ(Hats().calls, std::vector<std::string>{"read DEFAULT"});
    ClearSettings();

    // Without the setting the held recall is off; the defaults of the other keys.
    GXItemFunctionSkullThrow& linear = Make<GXItemFunctionSkullThrow>();
    EXPECT_FLOAT_EQ(linear.hold_time, -1.0f);
    EXPECT_FLOAT_EQ(linear.area_range, 0.0f);
    EXPECT_FALSE(linear.auto_aim);
    EXPECT_FALSE(linear.WantsButtonRelease());

    // Capabilities and the shown damage.
    const struct {
        bool aiming;
        int32_t capability;
        bool has;
    } capabilities[] = {{false, 24, true}, {false, 25, false}, {true, 24, false}, {true, 25, true}, {false, 0, true}};
    for (const auto& row : capabilities) {
        GXItemFunctionSkullThrow& function =
            row.aiming ? Make<GXItemFunctionSkullAimingThrow>() : Make<GXItemFunctionSkullThrow>();
        EXPECT_EQ(function.HasCapability(row.capability), row.has) << row.aiming << " " << row.capability;
    }
    const struct {
        bool skull_damage;
        float shown;
    } damages[] = {{false, 40.0f}, {true, 30.0f}};  // level 3: 30 + 2 x 5, or the hat's 10 a level
    for (const auto& row : damages) {
        Hats().skull_damage = row.skull_damage;
        EXPECT_FLOAT_EQ(Make<GXItemFunctionSkullThrow>().GetPrimaryDamage(), row.shown) << row.skull_damage;
    }
}

TEST_F(SkullThrowTest, TheSkullLeavesAtTheActionMomentWithTheThrowsValues) {
    GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>();
    Aim() = vec3_t{0, 1, 0};
    function.Attack(player_);
    EXPECT_NEAR(player_->transform.GetAngle(), kPi / 2, 1e-5f);
    ASSERT_TRUE(player_->FindPlayingAnimation("skull_throw"));
    Frame(0.125f);
    EXPECT_EQ(Skull(), nullptr);  // the action moment is 0.2 s in
    Frame(0.125f);
    SOActor* skull = Skull();
    ASSERT_NE(skull, nullptr);
    EXPECT_TRUE(AI(player_)->player_data.IsHeadless());
    EXPECT_EQ(skull->GetActorType(), GloomkinGame::Instance().resources.actor_type_skull);
    EXPECT_EQ(skull->owner.Get(), player_);
    EXPECT_NEAR(skull->transform.GetAngle(), kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(skull->transform.position[0], 100.0f);  // the hand is the body without a model
    EXPECT_EQ(Hats().thrown, skull);
    EXPECT_EQ(PState(player_)->skull_throw_count, 1);
    // The minimap marks it in the player's colour.
    const Array<MinimapMarker>& markers = GloomkinGame::Instance().minimap->markers;
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers[0].object.Get(), skull);
    float color[4];
    GetPlayerColor(0, color);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(markers[0].colour[i], color[i]);

    // The skull's AI takes the hat function and the throw's values from the queued command.
    DeliverCommands(skull);
    ActorAIThrownSkull* ai = dynamic_cast<ActorAIThrownSkull*>(skull->GetAI());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetHatFunction(), function.hat_function);
    const SkullHatState* state = GetSkullHatState(skull);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->item_level, 3);
    EXPECT_FLOAT_EQ(state->damage, 40.0f);
    EXPECT_FLOAT_EQ(state->knockback, 50.0f);
    EXPECT_FLOAT_EQ(state->stagger, 2.0f);

    // Pressing again with the held recall off starts nothing and throws no second skull.
    function.Attack(player_);
    EXPECT_FALSE(function.holding);
    EXPECT_FALSE(player_->FindPlayingAnimation("return_skull"));
    EXPECT_EQ(function.ThrowSkull(player_), nullptr);

    // Unequipped, the skull no longer reaches the item's hat function.
    function.Unequip(player_);
    EXPECT_EQ(ai->GetHatFunction(), nullptr);
    EXPECT_NE(function.hat_function, nullptr);
}

TEST_F(SkullThrowTest, AHandInsideAWallThrowsFromTheBodyAndCountsTheWallAsAHit) {
    // The head prop hangs 40 to the side and 20 up; a wall stands in between or not.
    const struct {
        bool wall;
        bool unit;
        float start_y;
        int32_t enemy_hits;
        int32_t other_hits;
    } rows[] = {{false, false, 140.0f, 0, 0}, {true, false, 100.0f, 0, 1}, {true, true, 100.0f, 1, 0}};
    ActorType* prop_type = Type("actors/head_prop.xml");
    for (const auto& row : rows) {
        GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>();
        Hats() = HatRecord();
        ActorProp* prop = player_->AddPropWithId("PROP_HEAD_0", "", prop_type, "");
        ASSERT_NE(prop, nullptr);
        const float mount[16] = {1, 0, 0, 0, 0, 1, 0, 40, 0, 0, 1, -20, 0, 0, 0, 1};
        prop->SetMountTransform(mount);
        prop->UpdateTransform();
        SOActor* wall =
            row.wall ? ActorAt(vec3_t{100, 122, 0}, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, row.unit) : nullptr;
        SOActor* skull = function.ThrowSkull(player_);
        ASSERT_NE(skull, nullptr);
        EXPECT_FLOAT_EQ(skull->transform.position[0], 100.0f) << row.wall;
        EXPECT_FLOAT_EQ(skull->transform.position[1], row.start_y) << row.wall;
        EXPECT_FLOAT_EQ(skull->transform.position[2], -20.0f) << row.wall;
        const SkullHatState* state = GetSkullHatState(skull);
        EXPECT_EQ(state->enemy_hits, row.enemy_hits) << row.wall;
        EXPECT_EQ(state->other_hits, row.other_hits) << row.wall;
        const std::vector<std::string> calls =
            row.wall ? std::vector<std::string>{"thrown", "hit"} : std::vector<std::string>{"thrown"};
        EXPECT_EQ(Hats().calls, calls);
        EXPECT_EQ(Hats().hit, wall);
        // "grab_head" moves the head prop to the left hand.
        if (!GetCommandWordId("grab_head")) RegisterCommandWord("grab_head", "");
        Command grab;
        grab.InitWithCommandWord(GetCommandWordId("grab_head"));
        function.HandleMessage(player_, &grab);
        EXPECT_STREQ(prop->bone_name.c_str(), "hand.L");
        SetPlayerThrownSkull(player_, nullptr);
        stage_.DeleteStageObject(skull);
        if (wall) stage_.DeleteStageObject(wall);
        player_->RemovePropWithId("PROP_HEAD_0");
    }
}

TEST_F(SkullThrowTest, HoldingTheButtonRecallsTheSkullAfterTheHoldItNeeds) {
    const float kStep = 0.03125f;  // exact in binary: the hold adds up without rounding
    const struct {
        float hold_time;
        float hold_return_time;  // the player's "skull_hold_return_time"
        bool by_key;             // the held key starts the hold (its first frame) instead of a press
        float needed;
        int frames;  // until the return starts; 0: it never does
    } rows[] = {
        {0.5f, 0.0f, false, 0.5f, 16},  {0.5f, -1.0f, false, 0.1f, 4},  {0.5f, 1.0f, false, 0.5f, 16},
        {0.5f, -0.25f, true, 0.25f, 9}, {-1.0f, 0.0f, false, 0.1f, 0},
    };
    trigger_test::TriggerRecorder& triggers = Triggers(player_);
    for (const auto& row : rows) {
        GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>();
        function.hold_time = row.hold_time;
        AI(player_)->player_data.stat_modifiers.SetKeyValueFloat("skull_hold_return_time", row.hold_return_time);
        if (row.hold_time > 0.0f) {
            EXPECT_FLOAT_EQ(function.GetHoldNeeded(player_), row.needed) << row.hold_return_time;
        }
        SOActor* skull = ThrowTo(vec3_t{400, 100, 0}, 1.5f);
        ASSERT_NE(skull, nullptr);
        triggers.events.clear();
        if (row.by_key) DRI_Engine.key_states[kKeyAttack3] = 1;
        else function.Attack(player_);
        int frames = 0;
        for (int i = 1; i <= 40 && !function.IsReturning(); i++) {
            Frame(kStep);
            if (function.IsReturning()) frames = i;
        }
        DRI_Engine.key_states[kKeyAttack3] = 0;
        EXPECT_EQ(frames, row.frames) << row.hold_time << " " << row.hold_return_time;
        if (row.frames == 0) {
            EXPECT_FALSE(function.holding);
            SetPlayerThrownSkull(player_, nullptr);
            stage_.DeleteStageObject(skull);
            continue;
        }
        // The recall: its event, the hat function told, the hold over.
        EXPECT_EQ(triggers.Kinds(), std::vector<int32_t>{17});
        EXPECT_EQ(triggers.events[0].targets, std::vector<SOActor*>{skull});
        EXPECT_TRUE(function.hat_function->recalled);
        EXPECT_FALSE(function.holding);
        EXPECT_FLOAT_EQ(function.return_progress, 1.0f);
        EXPECT_EQ(GloomkinGame::Instance().minimap->markers.Count(), 0);
        // A third of a second later the skull is caught.
        for (int i = 0; i < 11; i++) Frame(kStep);
        EXPECT_EQ(Skull(), nullptr);
        EXPECT_EQ(triggers.Kinds(), (std::vector<int32_t>{17, 16}));
    }
}

TEST_F(SkullThrowTest, AHoldEndsOnReleaseAndOnAHit) {
    GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>();
    function.hold_time = 0.5f;
    ASSERT_NE(ThrowTo(vec3_t{400, 100, 0}, 1.5f), nullptr);
    for (const char* end : {"release", "hit"}) {
        function.Attack(player_);
        ASSERT_TRUE(function.holding) << end;
        ASSERT_TRUE(player_->FindPlayingAnimation("return_skull")) << end;
        Frame(0.25f);
        EXPECT_FLOAT_EQ(function.hold_timer, 0.25f) << end;
        // The HUD's small bar above the player shows half of the hold.
        Drawings() = Drawn();
        function.DrawOverlay(player_);
        const BarSolid& bar = AI(player_)->player_data.bar;
        EXPECT_FLOAT_EQ(bar.displayed, 0.5f) << end;
        EXPECT_FLOAT_EQ(bar.target, 0.5f) << end;
        EXPECT_FLOAT_EQ(bar.scale, 0.28f * ScreenManager::Instance().ui_scale) << end;
        EXPECT_FALSE(Drawings().quads.empty()) << end;
        if (std::string(end) == "release") {
            function.ButtonReleased(player_);
        } else {
            player_->PlayAnimation("receive_damage");
            Frame(0.125f);
        }
        EXPECT_FALSE(function.holding) << end;
        EXPECT_FLOAT_EQ(function.hold_timer, 0.0f) << end;
        Drawings() = Drawn();
        function.DrawOverlay(player_);
        EXPECT_TRUE(Drawings().quads.empty()) << end;
        Frame(0.125f);
        EXPECT_FALSE(function.IsReturning()) << end;
        player_->StopAllAnimations();
    }
}

TEST_F(SkullThrowTest, ASkullReturnsWhenWalkedUpToAfterAWhileFallenOrOutsideTheStage) {
    const struct {
        const char* name;
        vec3_t at;
        float auto_return_time;  // the player's "skull_auto_return_time"; < 0: left at its default
        float before;            // the skull's age when it still lies
        float after;             // the age by which it returns; 0: never
    } rows[] = {
        {"walked up to, young", {130, 100, 0}, -1.0f, 0.9f, 1.1f},
        {"after 30 s", {600, 100, 0}, -1.0f, 29.9f, 30.1f},
        {"after its own time", {600, 100, 0}, 5.0f, 4.9f, 5.1f},
        {"never on its own", {600, 100, 0}, 0.0f, 60.0f, 0.0f},
        {"fallen below the ground", {600, 100, 600}, -1.0f, 0.9f, 1.1f},
        {"outside the stage", {-100, 100, 0}, -1.0f, 2.9f, 3.1f},
    };
    trigger_test::TriggerRecorder& triggers = Triggers(player_);
    for (const auto& row : rows) {
        GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>();
        KeyValueStore& stats = AI(player_)->player_data.stat_modifiers;
        if (row.auto_return_time < 0.0f) stats.RemoveKeyValue("skull_auto_return_time");
        else stats.SetKeyValueFloat("skull_auto_return_time", row.auto_return_time);
        SOActor* skull = ThrowTo(row.at, 0.0f);
        ASSERT_NE(skull, nullptr) << row.name;
        triggers.events.clear();
        while (skull->GetAge() < row.before) Frame(0.1f);
        EXPECT_FALSE(function.IsReturning()) << row.name;
        if (row.after == 0.0f) {
            SetPlayerThrownSkull(player_, nullptr);
            stage_.DeleteStageObject(skull);
            continue;
        }
        while (skull->GetAge() < row.after && !function.IsReturning()) Frame(0.1f);
        EXPECT_TRUE(function.IsReturning()) << row.name;
        EXPECT_TRUE(triggers.events.empty()) << row.name;  // no recall event without a hold
        // It flies back to the player's head in a third of a second, easing in and out.
        const vec3_t start = function.return_start_position;
        Frame(0.1f);
        const float s = 0.7f * 0.7f * (3.0f - 2.0f * 0.7f);
        EXPECT_NEAR(skull->transform.position[0], (1.0f - s) * 100.0f + s * start.x, 1e-3f) << row.name;
        EXPECT_NEAR(skull->transform.position[2], s * start.z, 1e-3f) << row.name;
        for (int i = 0; i < 3; i++) Frame(0.1f);
        EXPECT_EQ(Skull(), nullptr) << row.name;
        ASSERT_EQ(triggers.Kinds(), std::vector<int32_t>{16}) << row.name;
        EXPECT_EQ(triggers.events[0].alternative_dealer, skull) << row.name;
        EXPECT_FALSE(AI(player_)->player_data.IsHeadless()) << row.name;
    }
}

TEST_F(SkullThrowTest, AutoAimLeadsAMovingTargetByItsSpeedAndDistance) {
    const struct {
        const char* name;
        vec3_t at;
        float velocity_y;
        float max_move_speed;
        bool fixed;  // STATIC
        float degrees;
    } rows[] = {
        {"runs at its full speed", {300, 100, 0}, 40.0f, 200.0f, false, std::atan2(16.0f, 200.0f) * 180.0f / kPi},
        {"faster than it may move", {300, 100, 0}, 100.0f, 50.0f, false, std::atan2(20.0f, 200.0f) * 180.0f / kPi},
        {"static", {300, 100, 0}, 100.0f, 50.0f, true, 0.0f},
        {"standing off the aim", {100 + 200 * 0.8660254f, 200, 0}, 0.0f, 50.0f, false, 30.0f},
    };
    for (const auto& row : rows) {
        GXItemFunctionSkullThrow& function = Make<GXItemFunctionSkullThrow>(
            [](KeyValueStore* keys) { keys->SetKeyValueBoolean("auto_aim", true); });
        Aim() = vec3_t{1, 0, 0};
        SOActor* target = ActorAt(row.at, ACTOR_FLAG_SOLID | (row.fixed ? ACTOR_FLAG_STATIC : 0u), true);
        target->linear_velocity[1] = row.velocity_y;
        target->attributes.max_move_speed = row.max_move_speed;
        function.Attack(player_);
        EXPECT_NEAR(player_->transform.GetAngle() * 180.0f / kPi, row.degrees, 1e-3f) << row.name;
        player_->StopAllAnimations();
        stage_.DeleteStageObject(target);
    }
}

TEST_F(SkullThrowTest, TheAimingMarkerStaysWithinTheMaximumRange) {
    GXItemFunctionSkullAimingThrow& aiming = Make<GXItemFunctionSkullAimingThrow>(
        [](KeyValueStore* keys) { keys->SetKeyValueFloat("aoe_range", 40.0f); }, "skull_throw,skull_aim");
    const vec3_t player = GetStagePosition(player_);
    // Releasing before the aiming pose started throws nothing.
    aiming.ButtonReleased(player_);
    EXPECT_FALSE(player_->FindPlayingAnimation("skull_throw"));

    // A target in reach locks the marker, pulled in to the range; the aim stick then moves it.
    SOActor* unit = ActorAt(vec3_t{230, 100, 0}, ACTOR_FLAG_SOLID, true);
    aiming.Attack(player_);
    ASSERT_TRUE(aiming.IsAiming(player_));
    EXPECT_EQ(GetActor(aiming.locked_target), unit);
    EXPECT_NEAR(aiming.hat_function->target_point.x, 200.0f, 1e-3f);
    EXPECT_NEAR(aiming.hat_function->target_point.y, 100.0f, 1e-3f);
    const struct {
        vec3_t aim;
        vec3_t unit_at;
        int frames;
        float x, y;  // where the marker ends
    } rows[] = {
        {{0, 1, 0}, {230, 100, 0}, 1, 200.0f, 100.0f},   // for 0.15 s the lock holds against the stick
        {{0, 0, 0}, {100, 230, 0}, 2, 100.0f, 200.0f},   // without stick input it follows, pulled in
        {{1, 0, 0}, {100, 230, 0}, 40, 200.0f, 100.0f},  // then the stick takes it along the rim
        {{0, -1, 0}, {100, 230, 0}, 40, 100.0f, 0.0f},
    };
    for (const auto& row : rows) {
        Aim() = row.aim;
        Place(unit, row.unit_at);
        for (int i = 0; i < row.frames; i++) {
            Frame(0.125f);
            EXPECT_LE(Ground(player, aiming.hat_function->target_point), 100.0f + 1e-3f);
        }
        EXPECT_NEAR(aiming.hat_function->target_point.x, row.x, 0.5f) << row.frames;
        EXPECT_NEAR(aiming.hat_function->target_point.y, row.y, 0.5f) << row.frames;
    }
    // In touch play (the virtual controls shown) the marker does not follow the aim.
    VirtualControls::SetVisible(true, true);
    Aim() = vec3_t{1, 0, 0};
    for (int i = 0; i < 40; i++) Frame(0.125f);
    EXPECT_NEAR(aiming.hat_function->target_point.x, 100.0f, 0.5f);
    EXPECT_NEAR(aiming.hat_function->target_point.y, 0.0f, 0.5f);
    VirtualControls::SetVisible(false, true);
    EXPECT_EQ(GetActor(aiming.locked_target), nullptr);
    // A point given from outside is taken as it is.
    aiming.AimAt(player_, 500.0, 100.0, 0.0);
    EXPECT_FLOAT_EQ(aiming.hat_function->target_point.x, 500.0f);
    EXPECT_NEAR(player_->transform.GetAngle(), 0.0f, 1e-5f);
    Frame(0.125f);  // the stick aim clamps it again
    EXPECT_NEAR(Ground(player, aiming.hat_function->target_point), 100.0f, 1e-3f);

    // The aiming ring at the marker, of the area range, turning with the HUD's clock: white for
    // one player, the player's colour for two, none in cinema mode.
    const struct {
        bool second_player;
        bool cinema;
        bool shown;
        int color;  // -1 white
    } marks[] = {{false, false, true, -1}, {true, false, true, 0}, {true, true, false, 0}};
    for (const auto& mark : marks) {
        if (mark.second_player && GloomkinGame::Instance().players.GetPlayerCount() < 2) SpawnPlayer(500, 500);
        GloomkinSettingsCache* cache = new GloomkinSettingsCache;
        LoadSettings("<node id=\"PLAYER_HIT_POINTS\" value=\"300\"/>", cache);
        cache->cinema_mode = mark.cinema;
        Drawings() = Drawn();
        GloomkinGame::Instance().hud.clock = 2.0f;
        aiming.DrawWorld(player_);
        ClearSettings();
        const Drawn& drawn = Drawings();
        ASSERT_EQ(drawn.sprites.size(), mark.shown ? 1u : 0u) << mark.second_player << mark.cinema;
        if (!mark.shown) {
            EXPECT_TRUE(drawn.quads.empty());
            continue;
        }
        const vec3_t& target = aiming.hat_function->target_point;
        EXPECT_EQ(drawn.sprites[0].bitmap, &targeting_bone_);
        EXPECT_FLOAT_EQ(drawn.sprites[0].x, target.x);
        EXPECT_FLOAT_EQ(drawn.sprites[0].y, target.y);
        EXPECT_FLOAT_EQ(drawn.sprites[0].angle, -2.0f);
        float color[4] = {1, 1, 1, 1};
        if (mark.color >= 0) GetPlayerColor(mark.color, color);
        ASSERT_FALSE(drawn.quads.empty());
        for (const DrawnQuad& quad : drawn.quads) ASSERT_EQ(quad.bitmap, &bone_);
        // The ring's outer edge is the range plus half its width of 10, from the clock's angle on.
        const dr_batch_vertex_t& first = drawn.quads[0].corner;
        EXPECT_NEAR(first.x, target.x + 45.0f * std::cos(2.0f), 1e-3f);
        EXPECT_NEAR(first.y, target.y + 45.0f * std::sin(2.0f), 1e-3f);
        EXPECT_EQ(first.color >> 24, 127u);
        const float channels[3] = {((first.color >> 16) & 255) / 255.0f, ((first.color >> 8) & 255) / 255.0f,
                                   (first.color & 255) / 255.0f};
        for (int i = 0; i < 3; i++) EXPECT_NEAR(channels[i], color[i], 1.0f / 255.0f) << mark.second_player;
    }

    // Released, the pose gives way to the throw, which lobs the skull onto the marker.
    const vec3_t marked = aiming.hat_function->target_point;
    aiming.ButtonReleased(player_);
    EXPECT_TRUE(player_->FindPlayingAnimation("skull_throw"));
    SOActor* skull = RunToThrow();
    ASSERT_NE(skull, nullptr);
    EXPECT_FLOAT_EQ(aiming.hat_function->target_point.x, marked.x);
    EXPECT_FLOAT_EQ(aiming.hat_function->target_point.y, marked.y);
    Drawings() = Drawn();
    aiming.DrawWorld(player_);
    EXPECT_TRUE(Drawings().quads.empty());
    EXPECT_TRUE(Drawings().sprites.empty());
}

}  // namespace actor_test
