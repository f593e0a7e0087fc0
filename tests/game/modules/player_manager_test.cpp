// The player manager: players made at their start marker or the stage centre, the birth delays
// in and outside the hub, the revive value, the start and default items the players' data
// equips, the equipment the stored records keep, the saved affix keys, the end of the game when
// every player is down, the exit animations and the HUD slot of a component name.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/command_words.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_vocabulary.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/minimap_module.h"
#include "game/saves/world_state.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/support/recorded_messages.h"

namespace player_manager_test {

// The player AI's flags as the services report and set them, by actor.
struct FlagRecord {
    SOActor* actor;
    PlayerAIFlags flags;
};
std::vector<FlagRecord> g_flags;

PlayerAIFlags* FlagsOf(SOActor* actor) {
    for (FlagRecord& record : g_flags) {
        if (record.actor == actor) return &record.flags;
    }
    g_flags.push_back(FlagRecord{actor, PlayerAIFlags()});
    return &g_flags.back().flags;
}
bool GetFlags(SOActor* actor, PlayerAIFlags* flags) {
    *flags = *FlagsOf(actor);
    return true;
}
void SetBirth(SOActor* actor, bool on) { FlagsOf(actor)->birth = on; }
void SetBlocking(SOActor* actor, bool on) { FlagsOf(actor)->blocking = on; }

int g_sounds = 0;  // sounds started through the audio service
uint64_t RecordSound(dr_sound_t*, float, float, float) { return ++g_sounds; }

// Counts the quest failures the game core hands its modules.
class FailureRecorder : public GloomkinModule {
public:
    void OnQuestFailed() override { failures++; }
    int failures = 0;
};

class PlayerManagerTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\"></array></root>";
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        // The framework's words first, so that "null" keeps id 0, then the words the player
        // manager sends (the game registers them at start-up).
        if (GetCommandWordCount() == 0) RegisterFrameworkCommandWordTable();
        for (const char* word : {kPlayerCommandRevive, kPlayerCommandAddPerk, kPlayerCommandCollect,
                                 kPlayerCommandItemChanged, kPlayerCommandRefresh, "reset_or_add_status_effect"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        g_flags.clear();
        game_.services.get_player_ai_flags = GetFlags;
        game_.services.set_player_birth_flag = SetBirth;
        game_.services.set_player_blocking_flag = SetBlocking;
        game_.modules.Add(&failures_);
        profile_database_ = new DMDatabase;
        profile_.database = profile_database_;
        Profile::SetCurrent(&profile_);
        // A level past the quest's first with the tutorial done: no crypt start unless a case
        // asks the stage for one.
        profile_.SetAcknowledged("tutorial", "done", true);
        LevelGenerator::Get().current.depth = 1;
        player_type_.animations.Add(Animation("exit_tomb", "BIRTH", 1.5f));
        player_type_.animations.Add(Animation("teleport", "BIRTH", 1.0f));
        player_type_.animations.Add(Animation("revive", "", 0.75f));
        player_type_.animations.Add(Animation("death", "DEATH", 1.0f));
        player_type_.animations.Add(Animation("teleport_away", "", 2.0f));
        game_.resources.actor_type_player = &player_type_;
        saves_.Begin(services_.graphics, &game_);
        for (std::unique_ptr<PlayerData>& data : data_) data.reset(new PlayerData);
        // The players' armour reaches their actors' shield points.
        saved_combat_ = GetCombatServices();
        InstallAICombatServices();
    }
    void TearDown() override {
        LevelGenerator::Get().ResetInstructions();
        for (SOActor* actor : actors_) {
            AttachActorPlayerData(actor, nullptr);
            actor->animation_tracks.Clear();
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        // The players' data gives its bar pictures back while the engine's services exist, and
        // its items go before their types.
        for (std::unique_ptr<PlayerData>& data : data_) data.reset();
        saves_.End(&game_);
        GetCombatServices() = saved_combat_;
        game_.modules.Remove(&failures_);
        Profile::SetCurrent(nullptr);
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        // The last player actor gone parks the fixture's own type in the framework's type
        // cache; it must not stay there past the fixture.
        while (ActorTypeCache::Instance().parked.Remove(&player_type_)) {
        }
        game_.resources.actor_type_player = nullptr;
        delete profile_database_;
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        CobaltfernFramework::Instance().settings.Clear();
        services_.Stop();
    }
    static ActorAnimation* Animation(const char* id, const char* category, float length) {
        ActorAnimation* animation = new ActorAnimation;
        animation->id = id;
        animation->category = category;
        animation->length = length;
        return animation;
    }
    // A living player actor of the kind PLAYER in the slot, with its player data bound to it as
    // the player AI binds it.
    SOActor* Player(int slot, float hit_points) {
        SOActor* actor = Actor(ACTOR_KIND_PLAYER, 100.0f * (slot + 1), 100.0f, hit_points);
        actor->actor_type = &player_type_;
        AttachActorPlayerData(actor, &Data(slot));
        Data(slot).SetPlayer(actor, slot);
        game_.players.players[slot].Set(actor);
        return actor;
    }
    PlayerData& Data(int slot) { return *data_[slot]; }
    // The item types of the tests: the default items, a few of each slot and a trinket whose
    // charm affix adds a stat modifier.
    static void ItemTypes() {
        player_data_test::SavedPlayers::AffixTypes({{"CHARM", "slot=\"TRINKET\" key.FLOAT.charm=\"1\""}});
        player_data_test::SavedPlayers::ItemTypes({
            {"SWORD", "slot=\"WEAPON\" animation_revive=\"revive\""},
            {"DEFAULT_HAT", "slot=\"HEAD\""},
            {"NO_BOOTS", "slot=\"BOOTS\""},
            {"AXE", "slot=\"WEAPON\""},
            {"HELMET", "slot=\"HEAD\" base_armor=\"4\""},
            {"BOOTS", "slot=\"BOOTS\""},
            {"AMULET", "slot=\"TORSO\" base_hp_add=\"12\""},
            {"LOCKET", "slot=\"TORSO\" base_hp_add=\"6.4\""},
            {"RING", "slot=\"TRINKET\" base_armor=\"2\" base_hp_add=\"5\""},
        });
    }
    // A new item of the type in its slot of the data, deleting what the slot held.
    static GXItem* Equip(PlayerData* data, const char* type, int32_t level = 1) {
        GXItem* item = ItemDatabase::Instance().CreateItem(type, level, -1);
        data->inventory.EquipItem(item, true);
        return item;
    }
    static std::string TypeIn(const PlayerData& data, int32_t slot) {
        return player_data_test::SavedPlayers::TypeIn(data, slot);
    }
    static int32_t LevelIn(const PlayerData& data, int32_t slot) {
        const GXItem* item = data.inventory.GetItemInSlot(slot);
        return item ? item->level : -1;
    }
    SOActor* Actor(int32_t kind, float x, float y, float hit_points) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = hit_points;
        actor->attributes.max_hit_points = 10.0f;
        actor->SetFlag(SO_FLAG_ACTIVE, true);
        actors_.push_back(actor);
        return actor;
    }
    SOMarker* Marker(float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x, info.position[1] = y;
        SOMarker* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(marker, false);
        return marker;
    }
    // The commands queued for the actor with the word, in order.
    std::vector<const Command*> Queued(SOActor* actor, const char* word) {
        std::vector<const Command*> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor && IsCommandWord(&entry.command, word)) found.push_back(&entry.command);
        }
        return found;
    }
    // The due time (stage milliseconds) of the delayed start of the animation; -1 for none.
    static int64_t DelayedStart(SOActor* actor, const char* animation) {
        for (DelayedCommand* record : actor->delayed_commands) {
            if (strcmp(record->command.text.c_str(), animation) == 0) return record->due_time;
        }
        return -1;
    }
    // A playing track of the definition, as the stage would keep it.
    static void Playing(SOActor* actor, ActorAnimation* definition, float position) {
        ActorAnimationTrack track;
        track.owner = actor;
        track.animation = definition;
        track.position = position;
        actor->animation_tracks.Add(track);
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<SOActor*> actors_;
    player_data_test::SavedPlayers saves_;
    CombatServices saved_combat_;
    std::unique_ptr<PlayerData> data_[4];
    ActorType player_type_{"actors/test-player.xml"};
    ActorType tomb_type_{"actors/test-tomb.xml"};
    FailureRecorder failures_;
    DMDatabase* profile_database_ = nullptr;
    Profile profile_;
    GloomkinGame game_;
};

// The players start where the level generator's start-marker choice puts them.
TEST_F(PlayerManagerTest, APlayerStandsAtTheGeneratorsStartMarkerOrInTheStageCentre) {
    for (const bool with_marker : {false, true}) {
        SCOPED_TRACE(with_marker ? "a start marker" : "no marker");
        if (with_marker) {
            SOMarker* marker = Marker(120.0f, 80.0f);
            marker->SetId("player_marker_0");
            marker->key_values.SetKeyValueBoolean("crypt", false);
        }
        SOMarker* chosen = LevelGenerator::Get().GetPlayerStartMarker(&stage_, 0);
        const float x = chosen ? chosen->transform.stage_position[0] : stage_.width_units * 0.5f;
        const float y = chosen ? chosen->transform.stage_position[1] : stage_.height_units * 0.5f;
        game_.players.count = 1;
        game_.players.CreatePlayers(&stage_);
        SOActor* player = game_.players.GetPlayer(0);
        ASSERT_NE(player, nullptr);
        actors_.push_back(player);
        EXPECT_FLOAT_EQ(player->transform.stage_position[0], x);
        EXPECT_FLOAT_EQ(player->transform.stage_position[1], y);
    }
}

TEST_F(PlayerManagerTest, APlayerWithoutStartMarkerStandsInTheStageCentre) {
    PlayerManager& players = game_.players;
    players.count = 1;
    players.game_over_state = 2;
    players.CreatePlayers(&stage_);
    SOActor* player = players.GetPlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetActorType(), &player_type_);
    EXPECT_FLOAT_EQ(player->transform.stage_position[0], stage_.width_units * 0.5f);
    EXPECT_FLOAT_EQ(player->transform.stage_position[1], stage_.height_units * 0.5f);
    EXPECT_FLOAT_EQ(player->transform.stage_position[2], 0.0f);
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 1.0f);  // PLAYER_HIT_POINTS by default
    EXPECT_EQ(players.game_over_state, 0);
    EXPECT_FALSE(players.born[0]);
    EXPECT_EQ(players.GetPlayer(1), nullptr);
    // Indices from outside the four slots find no player (and read nothing past them).
    for (int outside : {-1, PlayerManager::kMaxPlayers}) {
        EXPECT_EQ(players.GetPlayer(outside), nullptr);
        EXPECT_EQ(players.GetPlayerData(outside), nullptr);
    }
    EXPECT_EQ(players.GetPlayerIndex(player), 0);
    // The player's marker is in the minimap's player list.
    ASSERT_EQ(game_.minimap->player_markers.Count(), 1);
    EXPECT_EQ(GetActor(game_.minimap->player_markers[0].object), player);
    EXPECT_EQ(game_.minimap->markers.Count(), 0);
    actors_.push_back(player);
}

// (A new actor has no player data until its player AI registers it, so the marker's start
// items are the start-item case's.)
TEST_F(PlayerManagerTest, AStartMarkerPlacesThePlayerAndNamesItsBirther) {
    SOActor* tomb = Actor(ACTOR_KIND_BREAKABLE, 50, 50, 1);
    SOMarker* marker = Marker(120.0f, 80.0f);
    stage_.SetStageObjectAngle(marker, 1.25f);
    marker->key_values.SetKeyValueStageObjectReference("birther", tomb);
    marker->key_values.SetKeyValueInteger("marker_value", 7);
    dr_bitmap_t* plain = reinterpret_cast<dr_bitmap_t*>(0x10);  // only stored, never drawn
    dr_bitmap_t* crypt = reinterpret_cast<dr_bitmap_t*>(0x20);
    // The level being played is of a biome with both start icons.
    Biome biome;
    biome.minimap_start_icon = plain;
    biome.minimap_start_icon_graves = crypt;
    LevelGenerator::Get().current.biome = &biome;
    const struct {
        const char* name;
        bool hub, force_crypt_start;
    } kCases[] = {
        {"hub", true, true},
        {"level", false, false},
        {"crypt level", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool hub = c.hub;
        stage_.key_values.SetKeyValueBoolean("force_crypt_start", c.force_crypt_start);
        // The level generator's crypt start for the stage.
        const bool crypt_start = LevelGenerator::Get().IsCryptStart(&stage_);
        const bool born = hub || crypt_start;
        dr_bitmap_t* start_bitmap = hub ? nullptr : crypt_start ? crypt : plain;  // null: no marker
        game_.minimap->markers.Clear();
        game_.minimap->player_markers.Clear();
        SOActor* player = game_.players.CreatePlayer(&stage_, 0, marker, hub);
        ASSERT_NE(player, nullptr);
        actors_.push_back(player);
        EXPECT_FLOAT_EQ(player->transform.stage_position[0], 120.0f);
        EXPECT_FLOAT_EQ(player->transform.stage_position[1], 80.0f);
        EXPECT_NEAR(player->transform.GetStageAngle(), 1.25f, 1e-5f);
        EXPECT_EQ(player->key_values.GetKeyValueInteger("marker_value", 0), 7);
        EXPECT_EQ(GetActor(game_.players.birthers[0]), tomb);
        // In the hub a player with a birther is born; elsewhere the crypt start decides.
        EXPECT_EQ(game_.players.born[0], born);
        // The start marker's icon joins the main list, the player its own list.
        const Array<MinimapMarker>& markers = game_.minimap->markers;
        ASSERT_EQ(markers.Count(), start_bitmap ? 1 : 0);
        if (start_bitmap) {
            EXPECT_EQ(GetStageObject(markers[0].object), marker);
            EXPECT_EQ(markers[0].bitmap, start_bitmap);
            EXPECT_EQ(markers[0].colour[0], 1.0f);
        }
        ASSERT_EQ(game_.minimap->player_markers.Count(), 1);
        EXPECT_EQ(GetActor(game_.minimap->player_markers[0].object), player);
    }
}

TEST_F(PlayerManagerTest, HubBirthersOpenAtHalfASecondAndTheirPlayersAtOneElsewhereOneRandomDelay) {
    for (const bool hub : {true, false}) {
        SCOPED_TRACE(hub ? "hub" : "level");
        game_.players.count = 2;
        for (int i = 0; i < 2; i++) {
            Player(i, 5.0f);
            SOActor* tomb = Actor(ACTOR_KIND_BREAKABLE, 10.0f * i, 0, 1);
            tomb->actor_type = &tomb_type_;
            game_.players.birthers[i].Set(tomb);
            game_.players.born[i] = true;
        }
        game_.players.StartBirth(hub);
        for (int i = 0; i < 2; i++) {
            SOActor* player = game_.players.GetPlayer(i);
            SOActor* tomb = GetActor(game_.players.birthers[i]);
            const int64_t open = DelayedStart(tomb, "open");
            const int64_t birth = DelayedStart(player, "exit_tomb");
            if (hub) {
                EXPECT_EQ(open, 500);
                EXPECT_EQ(birth, 1000);
            } else {
                EXPECT_GE(open, 0);
                EXPECT_LT(open, 1000);
                EXPECT_EQ(birth, open);
            }
            EXPECT_TRUE(FlagsOf(player)->birth);
            for (DelayedCommand* record : tomb->delayed_commands) delete record;
            tomb->delayed_commands.Clear();
            for (DelayedCommand* record : player->delayed_commands) delete record;
            player->delayed_commands.Clear();
        }
    }
}

TEST_F(PlayerManagerTest, APlayerWithoutBirtherTeleportsInAndOneNotBornHearsTheQuestContinue) {
    services_.engine->Patch(&dr_api_t::audio)->DR_Audio_PlaySound = RecordSound;
    game_.resources.sound_quest_continue = reinterpret_cast<dr_sound_t*>(0x10);  // only handed on
    const struct {
        const char* name;
        const char* stage_file;
        bool hub, born;
        const char* started;  // the birth animation started, null: none
        int sounds;
    } kCases[] = {
        {"born in a level", "stages/crypt.xml", false, true, "teleport", 0},
        {"born in a capture scene", "stages/capture_scenes/a.xml", false, true, nullptr, 0},
        {"present in a level", "stages/crypt.xml", false, false, nullptr, 1},
        {"present in the hub", "stages/hub.xml", true, false, nullptr, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_sounds = 0;
        stage_.filename = c.stage_file;
        game_.players.count = 1;
        SOActor* player = Player(0, 5.0f);
        game_.players.birthers[0].Set(nullptr);
        game_.players.born[0] = c.born;
        game_.players.StartBirth(c.hub);
        EXPECT_EQ(DelayedStart(player, "teleport") >= 0, c.started != nullptr);
        EXPECT_EQ(FlagsOf(player)->birth, c.started != nullptr);
        EXPECT_EQ(g_sounds, c.sounds);
        for (DelayedCommand* record : player->delayed_commands) delete record;
        player->delayed_commands.Clear();
    }
    // A level started in the loading task leaves the sound to the main thread's next frame.
    g_sounds = 0;
    stage_.filename = "stages/crypt.xml";
    game_.players.born[0] = false;
    std::thread loader([&] { game_.players.StartBirth(false); });
    loader.join();
    EXPECT_EQ(g_sounds, 0);
    game_.players.PlayPendingSounds();
    EXPECT_EQ(g_sounds, 1);
    game_.players.PlayPendingSounds();
    EXPECT_EQ(g_sounds, 1);
    game_.resources.sound_quest_continue = nullptr;
}

TEST_F(PlayerManagerTest, AReviveGivesTheReviversHitPointsTimesItsMultiplierAndAtLeastOne) {
    const struct {
        const char* name;
        bool with_reviver;
        float reviver_hit_points;
        float multiplier;  // < 0: no "revive_hp_mul"
        float expected;
    } kCases[] = {
        {"10 x 0.5", true, 10.0f, 0.5f, 5.0f},
        {"1 x 0.5", true, 1.0f, 0.5f, 1.0f},
        {"no multiplier", true, 3.0f, -1.0f, 3.0f},
        {"no reviver", false, 0.0f, -1.0f, 1.0f},
    };
    game_.players.count = 2;
    SOActor* dead = Player(0, 0.0f);
    SOActor* reviver = Player(1, 1.0f);
    // The dead player's weapon names its revive animation.
    ItemTypes();
    Equip(&Data(0), "SWORD");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        stage_.command_queue.Clear();
        reviver->attributes.hit_points = c.reviver_hit_points;
        Data(1).stat_modifiers.Clear();
        if (c.multiplier >= 0.0f) Data(1).stat_modifiers.SetKeyValueFloat("revive_hp_mul", c.multiplier);
        game_.players.Revive(dead, c.with_reviver ? reviver : nullptr);
        const std::vector<const Command*> revives = Queued(dead, kPlayerCommandRevive);
        ASSERT_EQ(revives.size(), 1u);
        EXPECT_FLOAT_EQ(revives[0]->float_value, c.expected);
        EXPECT_EQ(revives[0]->boolean_value, 1);
        EXPECT_STREQ(revives[0]->text.c_str(), "revive");
        // Invulnerable for the revive animation (0.75 s) and two seconds more.
        const std::vector<const Command*> effects = Queued(dead, "reset_or_add_status_effect");
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_STREQ(effects[0]->parameters->GetKeyValueString("effect_type", ""), "INVULNERABILITY");
        EXPECT_FLOAT_EQ(effects[0]->parameters->GetKeyValueFloat("duration", 0.0f), 2.75f);
    }
    // The reviver counts each of its three revives; the revive without a reviver counts for no one.
    EXPECT_EQ(Data(1).stats.revives_done, 3);
    EXPECT_EQ(Data(0).stats.revives_done, 0);
}

TEST_F(PlayerManagerTest, StartItemsStopAtTheFirstMissingIndexAndTakeTheLevelAfterTheComma) {
    ItemTypes();
    game_.players.count = 2;
    Player(0, 5.0f);
    SOActor* second = Player(1, 5.0f);
    KeyValueStore values;
    values.SetKeyValueString("startitem_0", "SWORD,3");
    values.SetKeyValueString("startitem_1", "unknown,2");  // no item, the next key still counts
    values.SetKeyValueString("startitem_2", "HELMET");
    values.SetKeyValueString("startitem_4", "BOOTS,2");  // after the gap: never read
    test_support::ClearMessages();
    game_.players.GiveMarkerStartItems(&values, 1);
    for (int32_t slot = 0; slot < Inventory::kSlotCount; slot++) EXPECT_FALSE(Data(0).HasItemInSlot(slot)) << slot;
    EXPECT_EQ(TypeIn(Data(1), ITEM_SLOT_WEAPON), "SWORD");
    EXPECT_EQ(LevelIn(Data(1), ITEM_SLOT_WEAPON), 3);
    EXPECT_EQ(TypeIn(Data(1), ITEM_SLOT_HEAD), "HELMET");
    EXPECT_EQ(LevelIn(Data(1), ITEM_SLOT_HEAD), 1);
    EXPECT_EQ(TypeIn(Data(1), ITEM_SLOT_BOOTS), "");
    // The items are the player's: owned by its actor, their armour on it.
    EXPECT_EQ(Data(1).inventory.GetItemInSlot(ITEM_SLOT_HEAD)->GetOwner(), second);
    EXPECT_FLOAT_EQ(Data(1).GetArmor(), 4.0f);
    bool unknown_reported = false;
    for (const std::string& line : test_support::NumberedLines()) {
        unknown_reported = unknown_reported || line.find("No item type found by id unknown") != std::string::npos;
    }
    EXPECT_TRUE(unknown_reported);

    // The stage form gives every player an item of its own.
    KeyValueStore stage_values;
    stage_values.SetKeyValueString("startitem_0", "BOOTS,");
    game_.players.GiveStageStartItems(&stage_values);
    for (int slot = 0; slot < 2; slot++) {
        EXPECT_EQ(TypeIn(Data(slot), ITEM_SLOT_BOOTS), "BOOTS") << slot;
        EXPECT_EQ(LevelIn(Data(slot), ITEM_SLOT_BOOTS), 1) << slot;
    }
    EXPECT_NE(Data(0).inventory.GetItemInSlot(ITEM_SLOT_BOOTS), Data(1).inventory.GetItemInSlot(ITEM_SLOT_BOOTS));
}

TEST_F(PlayerManagerTest, SavedAffixKeysAreRemovedUpToTheFirstIndexWithoutEither) {
    for (int n = 0; n < 5; n++) {
        profile_.SetValue("playerdata_0", "player_data", String::Format("key.STRING.affix_%d", n).c_str(), "a");
    }
    profile_.SetValue("playerdata_0", "player_data", "key.STRING.affix_type_2", "t");
    profile_.SetValue("playerdata_0", "player_data", "key.STRING.affix_6", "kept");
    profile_.SetValue("playerdata_2", "player_data", "key.STRING.affix_type_0", "t");
    game_.players.count = 1;
    game_.players.ClearPlayerInventories();
    for (int n = 0; n < 5; n++) {
        EXPECT_EQ(profile_.GetValue("playerdata_0", "player_data", String::Format("key.STRING.affix_%d", n).c_str()),
                  nullptr);
    }
    EXPECT_EQ(profile_.GetValue("playerdata_0", "player_data", "key.STRING.affix_type_2"), nullptr);
    EXPECT_STREQ(profile_.GetValue("playerdata_0", "player_data", "key.STRING.affix_6"), "kept");
    EXPECT_EQ(profile_.GetValue("playerdata_2", "player_data", "key.STRING.affix_type_0"), nullptr);
}

TEST_F(PlayerManagerTest, WithoutPlayersTheFirstStepOutsideTheHubFailsTheQuest) {
    game_.players.count = 0;
    game_.is_hub = true;
    game_.players.Step(&stage_, 0.1f);
    EXPECT_EQ(game_.players.game_over_state, 0);
    EXPECT_EQ(failures_.failures, 0);
    game_.is_hub = false;
    game_.players.Step(&stage_, 0.1f);
    EXPECT_EQ(game_.players.game_over_state, 2);
    EXPECT_TRUE(game_.exit_running);
    EXPECT_EQ(failures_.failures, 1);
    game_.players.Step(&stage_, 0.1f);
    EXPECT_EQ(failures_.failures, 1);  // failed once
}

TEST_F(PlayerManagerTest, TheGameIsOverWhenNoPlayerIsUpAndFailedOnceEveryOneIsSettled) {
    ActorAnimation* death = player_type_.FindAnimation("death");
    const struct {
        const char* name;
        float second_hit_points;
        bool second_dying;       // plays its DEATH animation
        bool second_revive;      // a revive waits for it
        int32_t expected_state;  // the first player is dead and settled in every case
    } kCases[] = {
        {"one player living", 3.0f, false, false, 0},
        {"a revive pending", 0.0f, false, true, 0},
        {"one still dying", 0.0f, true, false, 1},
        {"every one settled", 0.0f, false, false, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        stage_.command_queue.Clear();
        game_.exit_running = false;
        game_.players.game_over_state = 0;
        failures_.failures = 0;
        game_.players.count = 2;
        Player(0, 0.0f);
        SOActor* second = Player(1, c.second_hit_points);
        if (c.second_dying) Playing(second, death, 0.1f);
        if (c.second_revive) game_.players.Revive(second, nullptr);
        game_.players.CheckGameOver();
        EXPECT_EQ(game_.players.game_over_state, c.expected_state);
        EXPECT_EQ(game_.exit_running, c.expected_state >= 1);
        EXPECT_EQ(failures_.failures, c.expected_state == 2 ? 1 : 0);
    }
}

TEST_F(PlayerManagerTest, ExitAnimationsRunWhileTheVictoryLoopWaitsOrTeleportAwayPlays) {
    game_.players.count = 2;
    SOActor* first = Player(0, 5.0f);
    SOActor* second = Player(1, 5.0f);
    EXPECT_FALSE(game_.players.IsExitAnimationRunning());
    EXPECT_FALSE(game_.players.IsBusy());

    game_.players.PlayVictoryLoop(0);
    EXPECT_TRUE(game_.players.IsExitAnimationRunning());
    EXPECT_TRUE(FlagsOf(first)->blocking);
    EXPECT_TRUE(FlagsOf(second)->blocking);
    const int64_t second_start = DelayedStart(second, "victory_loop");
    EXPECT_GE(second_start, 300);  // the others wait 0.3 to 0.6 seconds
    EXPECT_LT(second_start, 600);

    game_.players.StopVictoryLoop();
    EXPECT_FALSE(game_.players.IsExitAnimationRunning());
    EXPECT_FALSE(FlagsOf(first)->blocking);
    EXPECT_EQ(DelayedStart(second, "victory_loop"), -1);
    EXPECT_FALSE(game_.players.IsBusy());

    ActorAnimation* teleport_away = player_type_.FindAnimation("teleport_away");
    Playing(second, teleport_away, 1.0f);
    EXPECT_TRUE(game_.players.IsExitAnimationRunning());
    second->animation_tracks[0].position = 2.0f;  // at its length
    EXPECT_FALSE(game_.players.IsExitAnimationRunning());

    FlagsOf(first)->charge_fraction = 0.2f;
    EXPECT_TRUE(game_.players.IsBusy());
}

TEST_F(PlayerManagerTest, APlayerHudComponentDrawsTheSlotAfterItsLastUnderscore) {
    const struct {
        const char* name;
        int32_t count;
        int slot;  // -1: nothing drawn
    } kCases[] = {
        {"player_hud_0", 1, 0}, {"player_hud_3", 4, 3}, {"player_hud_1", 1, -1}, {"player_hud_", 2, -1},
        {"player_hud_x", 2, -1}, {"player_hud_1a", 2, -1}, {"player_hud_-1", 2, -1}, {"hud", 2, -1},
    };
    // Only the expected slot's record is bound (all four when none is expected), so a text is
    // drawn only when that record is the one drawn.
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < PlayerManager::kMaxPlayers; i++)
            game_.players.huds[i].SetPlayer(c.slot < 0 || i == c.slot ? &Data(i) : nullptr);
        game_.players.count = c.count;
        UIComp comp;
        comp.name = c.name;
        const int before = DRI_GetRecordedGraphicsCallCount();
        game_.players.DrawPlayerHud(&comp, 0.5f);
        int texts = 0;
        for (int i = before; i < DRI_GetRecordedGraphicsCallCount(); i++)
            texts += strcmp(DRI_GetRecordedGraphicsCall(i)->name, "DrawText") == 0;
        EXPECT_EQ(texts, c.slot < 0 ? 0 : 1);
    }
    for (PlayerHud& hud : game_.players.huds) hud.SetPlayer(nullptr);
}

TEST_F(PlayerManagerTest, ControllablePlayersAreLivingWithoutBirthBlockOrBirthAnimation) {
    game_.players.count = 3;
    SOActor* ready = Player(0, 5.0f);
    SOActor* dead = Player(1, 0.0f);
    SOActor* waiting = Player(2, 5.0f);
    FlagsOf(waiting)->birth = true;
    EXPECT_EQ(game_.players.CountControllablePlayers(), 1);
    EXPECT_EQ(game_.players.GetControllablePlayer(0), ready);
    EXPECT_EQ(game_.players.GetLivingPlayer(1), nullptr);
    EXPECT_EQ(game_.players.GetFirstLivingPlayer(), ready);
    EXPECT_EQ(game_.players.GetPlayerCount(), 3);
    const vec3_t near_waiting = {300.0f, 100.0f, 0.0f};
    EXPECT_EQ(game_.players.FindNearestPlayer(near_waiting, false), waiting);
    EXPECT_EQ(game_.players.FindNearestPlayer(near_waiting, true), ready);
    EXPECT_EQ(game_.players.GetPlayerDataOfActor(dead), &Data(1));
    EXPECT_FLOAT_EQ(game_.players.GetBirthFade(waiting), 0.0f);

    FlagsOf(waiting)->birth = false;
    Playing(waiting, player_type_.FindAnimation("exit_tomb"), 0.5f);
    waiting->animation_tracks[0].blend_weight = 0.5f;
    EXPECT_EQ(game_.players.GetControllablePlayer(2), nullptr);
    FlagsOf(waiting)->charge_fraction = 0.05f;  // 8 x 0.05 = 0.4
    EXPECT_FLOAT_EQ(game_.players.GetBirthFade(waiting), 0.5f * 0.6f);
    FlagsOf(waiting)->charge_fraction = -1.0f;
    EXPECT_FLOAT_EQ(game_.players.GetBirthFade(waiting), 0.5f);
}

TEST_F(PlayerManagerTest, EquipmentMovesBetweenThePlayersAndTheirStoredRecords) {
    ItemTypes();
    game_.players.count = 2;
    SOActor* first = Player(0, 5.0f);
    Player(1, 5.0f);
    PlayerData* record_0 = player_data_test::SavedPlayers::Record(game_, 0);
    PlayerData* record_1 = player_data_test::SavedPlayers::Record(game_, 1);
    ASSERT_NE(record_0, nullptr);
    ASSERT_NE(record_1, nullptr);
    GXItem* helmet = Equip(&Data(0), "HELMET");
    helmet->armor = 1.0f;
    GXItem* ring = Equip(&Data(1), "RING");
    ring->AddAffix(ItemDatabase::Instance().CreateAffix("CHARM", 1, 1));
    ring->affixes[0]->used_this_run = true;
    Equip(record_0, "AXE");

    // After death or victory the stored records take copies at full armour.
    game_.players.StoreEquipmentForDeath();
    EXPECT_EQ(TypeIn(*record_0, ITEM_SLOT_WEAPON), "");
    const GXItem* stored_helmet = record_0->inventory.GetItemInSlot(ITEM_SLOT_HEAD);
    ASSERT_NE(stored_helmet, nullptr);
    EXPECT_NE(stored_helmet, helmet);
    EXPECT_EQ(stored_helmet->armor, 4.0f);
    EXPECT_EQ(helmet->armor, 1.0f);
    ASSERT_EQ(TypeIn(*record_1, ITEM_SLOT_TRINKET), "RING");
    EXPECT_NE(record_1->inventory.GetItemInSlot(ITEM_SLOT_TRINKET), ring);

    // The stored trinkets go back onto the players at the quest's start, their affixes fresh.
    game_.players.ResetStoredAffixFlags();
    const GXItem* stored_ring = record_1->inventory.GetItemInSlot(ITEM_SLOT_TRINKET);
    ASSERT_EQ(stored_ring->affixes.Count(), 1);
    EXPECT_FALSE(stored_ring->affixes[0]->used_this_run);
    record_0->inventory.EquipItem(stored_ring->Clone(), true);
    game_.players.EquipTrinketOnPlayers();
    const GXItem* given = Data(0).inventory.GetItemInSlot(ITEM_SLOT_TRINKET);
    ASSERT_NE(given, nullptr);
    EXPECT_STREQ(given->item_type->id.c_str(), "RING");
    EXPECT_EQ(given->GetOwner(), first);
    EXPECT_EQ(Queued(first, kPlayerCommandItemChanged).size(), 1u);
    // The player's stats were rebuilt and applied: the charm's modifier, the ring's hit points
    // (PLAYER_HIT_POINTS 300 by default) and the helmet's and the ring's armour on the actor.
    EXPECT_FLOAT_EQ(Data(0).stat_modifiers.GetKeyValueFloat("charm", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(first->attributes.max_hit_points, 305.0f);
    EXPECT_FLOAT_EQ(Data(0).GetArmor(), 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(Data(0).GetMaxArmor(), 4.0f + 2.0f);

    // A failure without kept items stores only the trinkets.
    record_0->ClearInventory();
    game_.players.StoreTrinketForDeath();
    EXPECT_EQ(TypeIn(*record_0, ITEM_SLOT_HEAD), "");
    EXPECT_EQ(TypeIn(*record_0, ITEM_SLOT_TRINKET), "RING");
    // Leaving a level copies the whole equipment into the records again.
    game_.players.CopyEquipmentToWorldState();
    EXPECT_EQ(TypeIn(*record_0, ITEM_SLOT_HEAD), "HELMET");
    EXPECT_EQ(record_0->inventory.GetItemInSlot(ITEM_SLOT_HEAD)->armor, 4.0f);
}

TEST_F(PlayerManagerTest, DefaultItemsFillOnlyTheEmptySlotsOfPlayersThatWantThem) {
    ItemTypes();
    game_.players.count = 2;
    SOActor* first = Player(0, 5.0f);
    SOActor* second = Player(1, 5.0f);
    second->key_values.SetKeyValueBoolean("generate_default_items", false);
    GXItem* hat = Equip(&Data(0), "DEFAULT_HAT", 4);
    EXPECT_EQ(hat->GetOwner(), nullptr);
    game_.players.GiveDefaultItems();
    EXPECT_EQ(TypeIn(Data(0), ITEM_SLOT_WEAPON), "SWORD");
    EXPECT_EQ(LevelIn(Data(0), ITEM_SLOT_WEAPON), 1);
    EXPECT_EQ(Data(0).inventory.GetItemInSlot(ITEM_SLOT_HEAD), hat);
    EXPECT_EQ(LevelIn(Data(0), ITEM_SLOT_HEAD), 4);
    EXPECT_EQ(TypeIn(Data(0), ITEM_SLOT_BOOTS), "NO_BOOTS");
    EXPECT_EQ(TypeIn(Data(0), ITEM_SLOT_TORSO), "");
    // Every item is handed to the actor, the one it had before too.
    EXPECT_EQ(hat->GetOwner(), first);
    for (int32_t slot = 0; slot < Inventory::kSlotCount; slot++) EXPECT_FALSE(Data(1).HasItemInSlot(slot)) << slot;
}

// A player's data lives with its actor's AI: once the actor is gone the HUD record lets go of
// the data (it would read freed memory).
TEST_F(PlayerManagerTest, APlayersHudLetsGoOfItsDataWhenTheActorGoes) {
    game_.players.count = 1;
    SOActor* player = Player(0, 5.0f);
    game_.players.BindPlayerHuds(&stage_);
    ASSERT_EQ(game_.players.huds[0].player_data, &Data(0));
    delete player->ai_state;  // the fixture frees the AI states of the actors still on the stage
    player->ai_state = nullptr;
    stage_.DeleteStageObject(player);
    ASSERT_EQ(game_.players.GetPlayer(0), nullptr);
    game_.players.Step(&stage_, 0.1f);
    EXPECT_EQ(game_.players.huds[0].player_data, nullptr);
    EXPECT_FALSE(game_.players.huds[0].IsBound());
}

// The players' data gives the hit points from the game's settings (PLAYER_HIT_POINTS 300 by
// default) and their items.
TEST_F(PlayerManagerTest, VictoryAndFullHealthWriteTheSavedHitPointsOfDownedSlots) {
    ItemTypes();
    game_.players.count = 2;  // slot 1 has no actor: only its saved record is revived
    SOActor* player = Player(0, 0.0f);
    Equip(&Data(0), "AMULET");
    game_.players.huds[0].SetPlayer(&Data(0));
    profile_.SetValue("playerdata_0", "player_data", "key.FLOAT.hit_points", "0");
    profile_.SetValue("playerdata_1", "player_data", "key.FLOAT.hit_points", "-2.5");
    profile_.SetValue("playerdata_2", "player_data", "key.FLOAT.hit_points", "3");
    Equip(player_data_test::SavedPlayers::Record(game_, 1), "LOCKET");  // 306.4 written whole
    game_.players.ReviveAfterVictory();
    EXPECT_FLOAT_EQ(player->attributes.max_hit_points, 312.0f);
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 312.0f);
    EXPECT_FLOAT_EQ(game_.players.huds[0].hit_point_bar.target, 312.0f);
    EXPECT_STREQ(profile_.GetValue("playerdata_0", "player_data", "key.FLOAT.hit_points"), "312");
    EXPECT_STREQ(profile_.GetValue("playerdata_1", "player_data", "key.FLOAT.hit_points"), "306");
    EXPECT_STREQ(profile_.GetValue("playerdata_2", "player_data", "key.FLOAT.hit_points"), "3");
    EXPECT_EQ(profile_.GetValue("playerdata_3", "player_data", "key.FLOAT.hit_points"), nullptr);

    // Full health: the initialised saved slots 1..3, each from its stored record, and every
    // player actor.
    EXPECT_EQ(PlayerManager::CountInitialisedPlayerSlots(), 0);
    profile_database_->FindArray("playerdata_2")->SetAttribute("init", "1");
    profile_database_->AddArray("playerdata_3")->SetAttribute("init", "1");
    EXPECT_EQ(PlayerManager::CountInitialisedPlayerSlots(), 2);
    Equip(player_data_test::SavedPlayers::Record(game_, 3), "AMULET", 2);
    player->attributes.hit_points = 2.0f;
    game_.players.RestoreAllToFullHealth();
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 312.0f);
    EXPECT_STREQ(profile_.GetValue("playerdata_1", "player_data", "key.FLOAT.hit_points"), "306");
    EXPECT_STREQ(profile_.GetValue("playerdata_2", "player_data", "key.FLOAT.hit_points"), "300");
    EXPECT_STREQ(profile_.GetValue("playerdata_3", "player_data", "key.FLOAT.hit_points"), "312");
}

TEST_F(PlayerManagerTest, TheCharacterPerkReachesEveryPlayerAsOneCommand) {
    game_.players.count = 2;
    SOActor* first = Player(0, 5.0f);
    SOActor* second = Player(1, 5.0f);
    player_data_test::SavedPlayers::AffixTypes({{"perk_fury", "slot=\"GLOBAL\""}});
    WorldStateData& world = dynamic_cast<GloomkinModuleWorldState*>(game_.world_state)->data;
    world.character_perk = ItemDatabase::Instance().GetAffixType("perk_fury");
    ASSERT_NE(world.character_perk, nullptr);
    game_.players.GiveCharacterPerk();  // no character selected
    EXPECT_TRUE(Queued(first, kPlayerCommandAddPerk).empty());
    world.character_seed = 2;
    game_.players.GiveCharacterPerk();
    ASSERT_EQ(Queued(second, kPlayerCommandAddPerk).size(), 1u);
    const KeyValueStore* values = Queued(first, kPlayerCommandAddPerk)[0]->parameters;
    EXPECT_STREQ(values->GetKeyValueString("type", ""), "perk_fury");
    EXPECT_EQ(values->GetKeyValueInteger("level", 0), 1);
    EXPECT_EQ(values->GetKeyValueInteger("rarity", 0), 1);
    EXPECT_FALSE(values->GetKeyValueBoolean("announce", true));
    EXPECT_TRUE(values->GetKeyValueBoolean("character_perk", false));
}

TEST_F(PlayerManagerTest, PlayerDataAndRunStatisticsGoThroughTheProfileArraysOfTheirSlot) {
    ItemTypes();
    game_.players.count = 2;
    Player(0, 5.0f);
    SOActor* second = Player(1, 5.0f);
    Equip(&Data(1), "AXE", 2);
    Data(1).stats.enemies_killed = 3;
    game_.players.SavePlayerData();
    EXPECT_STREQ(profile_.GetValue("playerdata_1", "player_data", "key.FLOAT.hit_points"), "5");
    EXPECT_STREQ(profile_.GetValue("playerstats_1", "game_stats", "key.INTEGER.GS_ENEMIES_KILLED"), "3");
    ASSERT_NE(profile_database_->FindArray("inventory_items_1"), nullptr);
    EXPECT_EQ(profile_database_->FindArray("inventory_items_0"), nullptr);  // nothing equipped

    // Loading gives the slot's player back its hit points, items and statistics.
    Data(1).ClearInventory();
    Data(1).stats.enemies_killed = 0;
    second->attributes.hit_points = 1.0f;
    game_.players.LoadPlayers();
    EXPECT_FLOAT_EQ(second->attributes.hit_points, 5.0f);
    EXPECT_EQ(TypeIn(Data(1), ITEM_SLOT_WEAPON), "AXE");
    EXPECT_EQ(LevelIn(Data(1), ITEM_SLOT_WEAPON), 2);
    EXPECT_EQ(Data(1).inventory.GetItemInSlot(ITEM_SLOT_WEAPON)->GetOwner(), second);
    EXPECT_EQ(Data(1).stats.enemies_killed, 3);
    game_.players.ResetPlayerStats();
    EXPECT_EQ(Data(1).stats.enemies_killed, 0);
    EXPECT_STREQ(profile_.GetValue("playerstats_1", "game_stats", "key.INTEGER.GS_ENEMIES_KILLED"), "0");

    profile_.SetValue("PLAYERS", "p", "n", "2");
    profile_.SetValue("inventory_items_1", "i", "n", "1");
    profile_.SetValue("playerdata_2", "player_data", "n", "1");
    game_.players.ClearSavedPlayerArrays();
    EXPECT_EQ(profile_database_->FindArray("PLAYERS"), nullptr);
    EXPECT_EQ(profile_database_->FindArray("playerdata_1"), nullptr);
    EXPECT_EQ(profile_database_->FindArray("inventory_items_1"), nullptr);
    EXPECT_NE(profile_database_->FindArray("playerdata_2"), nullptr);  // beyond the player count
}

}  // namespace player_manager_test
