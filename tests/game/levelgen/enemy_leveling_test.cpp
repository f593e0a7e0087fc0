// Enemy leveling: the table read from "enemy-leveling.xml" with its low levels filled in, an
// enemy set to a level or to the level whose threat best matches a wanted one, the rows the
// encyclopedia lists and its chart labels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "game/levelgen/enemy_leveling.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

// The combat values an enemy's AI state holds, answered through the combat services.
struct FakeCombatState {
    int32_t level = 1;
    float damage_multiplier = 1.0f;
    float shield_points = 0.0f;
    float shield_points_max = 0.0f;
    float attack_multiplier = 1.0f;
};

FakeCombatState& State() {
    static FakeCombatState state;
    return state;
}

bool AnswerState(SOActor*, CombatAIStateView* out) {
    out->kind = COMBAT_KIND_UNIT;
    out->level = &State().level;
    out->damage_multiplier = &State().damage_multiplier;
    out->shield_points = &State().shield_points;
    out->shield_points_max = &State().shield_points_max;
    return true;
}

void SetAttackMultiplier(SOActor*, float value) { State().attack_multiplier = value; }

// One row in the file: node id (level - 1) and its attributes.
struct FileRow {
    int node_id;
    std::string attributes;
};

class EnemyLevelingTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        saved_services_ = GetCombatServices();
        GetCombatServices().get_ai_state = AnswerState;
        GetCombatServices().unit_set_attack_multiplier = SetAttackMultiplier;
        State() = FakeCombatState();
    }

    void TearDown() override {
        GetCombatServices() = saved_services_;
        leveling_.rows.Clear();
        LevelGenTest::TearDown();
    }

    // A loaded enemy type with the hit points and, when given, its own threat and the type whose
    // rows it uses.
    ActorType* Enemy(const std::string& name, float threat = 0.0f, ActorType* reference = nullptr) {
        std::string keys;
        if (threat > 0.0f) {
            keys += "<node id=\"threat_value\" type=\"FLOAT\" value=\"" + std::to_string(threat) + "\"/>";
        }
        File(name, TypeFile("<node id=\"max_hit_points\" value=\"40\"/>", "",
                            "<array id=\"CUSTOM_KEY_VALUES\">" + keys + "</array>"));
        ActorType* type = ActorType::LoadActorType(name.c_str());
        if (reference) type->custom_key_values.SetKeyValueActorType("enemy_leveling_reference", reference);
        return type;
    }

    // The table file with one array per type.
    void Table(const std::vector<std::pair<std::string, std::vector<FileRow>>>& arrays) {
        std::string text = "<root>";
        for (const auto& array : arrays) {
            text += "<array id=\"" + array.first + "\">";
            for (const FileRow& row : array.second) {
                text += "<node id=\"" + std::to_string(row.node_id) + "\" " + row.attributes + "/>";
            }
            text += "</array>";
        }
        File("enemy-leveling.xml", text + "</root>");
        leveling_.Load();
    }

    // The levels of the rows of a type, in table order.
    std::vector<int32_t> Levels(const ActorType* type) const {
        std::vector<int32_t> levels;
        for (const EnemyLevelRow& row : leveling_.rows) {
            if (row.actor_type == type) levels.push_back(row.level);
        }
        return levels;
    }

    const EnemyLevelRow* Row(const ActorType* type, int32_t level) const {
        for (const EnemyLevelRow& row : leveling_.rows) {
            if (row.actor_type == type && row.level == level) return &row;
        }
        return nullptr;
    }

    EnemyLeveling leveling_;
    CombatServices saved_services_;
};

constexpr const char* kImp = "actors/enemies/test-imp.xml";

// Rows only at levels 5 and 10: levels 0 to 3 rise from the neutral values towards level 5,
// level 4 falls back to the added level 3 and level 7 to level 5.
TEST_F(EnemyLevelingTest, LowLevelsBelowTheFirstRowAreInterpolated) {
    ActorType* imp = Enemy(kImp);
    Table({{kImp,
            {{4, "key.FLOAT.threat_value=\"10\" key.FLOAT.hit_points_multiply=\"3\" key.FLOAT.shield_points=\"20\" "
                 "key.INTEGER.min_diff=\"3\""},
             {9, "key.FLOAT.threat_value=\"20\""}}}});

    EXPECT_EQ(Levels(imp), (std::vector<int32_t>{5, 10, 0, 1, 2, 3}));
    struct Expected {
        int32_t level;
        float threat, hit_points, shield_points;
        int32_t min_diff;
    };
    // min_diff rises by 3 / 5 rounded, 1 a level.
    for (const Expected& e : std::vector<Expected>{
             {0, 0, 1.0f, 0, 0}, {1, 2, 1.4f, 4, 1}, {2, 4, 1.8f, 8, 2}, {3, 6, 2.2f, 12, 3}}) {
        const EnemyLevelRow* row = Row(imp, e.level);
        ASSERT_NE(row, nullptr) << e.level;
        EXPECT_FLOAT_EQ(row->threat_value, e.threat) << e.level;
        EXPECT_FLOAT_EQ(row->hit_points_multiply, e.hit_points) << e.level;
        EXPECT_FLOAT_EQ(row->shield_points, e.shield_points) << e.level;
        EXPECT_FLOAT_EQ(row->damage_multiply, 1.0f) << e.level;
        EXPECT_EQ(row->min_diff, e.min_diff) << e.level;
        EXPECT_TRUE(row->valid);
        EXPECT_FALSE(row->default_mod);
    }

    SOActor* enemy = Spawn(imp);
    struct Resolve {
        int32_t level;
        float threat;
        int32_t level_set;
    };
    for (const Resolve& r : std::vector<Resolve>{{4, 6.0f, 3}, {7, 10.0f, 5}, {10, 20.0f, 10}, {80, 20.0f, 10}}) {
        EXPECT_FLOAT_EQ(leveling_.SetLevel(enemy, r.level), r.threat) << r.level;
        EXPECT_EQ(State().level, r.level_set) << r.level;
    }
}

// Only a gap below the first row is filled: a first row at level 1 or 2 leaves nothing to add,
// one at level 3 adds levels 0 and 1 (level 2 then falls back to level 1).
TEST_F(EnemyLevelingTest, InterpolationOnlyBelowAFirstRowAboveLevelTwo) {
    struct Case {
        int first_node;
        std::vector<int32_t> levels;
    };
    for (const Case& c : std::vector<Case>{{0, {1, 6}}, {1, {2, 6}}, {2, {3, 6, 0, 1}}}) {
        ActorType* imp = Enemy(kImp);
        Table({{kImp, {{c.first_node, "key.FLOAT.threat_value=\"3\""}, {5, "key.FLOAT.threat_value=\"9\""}}}});
        EXPECT_EQ(Levels(imp), c.levels) << c.first_node;
    }
}

// Values of another type than the listed one count as missing; a node without id is level 1;
// an id naming no type still gives rows; a missing file gives an empty table.
TEST_F(EnemyLevelingTest, ReadingTheTable) {
    File("enemy-leveling.xml",
         "<root><array id=\"actors/enemies/nowhere.xml\"><node key.INTEGER.threat_value=\"5\" "
         "key.STRING.hit_points_multiply=\"3\" key.FLOAT.damage_multiply=\"2\" key.BOOLEAN.default_mod=\"1\"/>"
         "</array></root>");
    leveling_.Load();
    ASSERT_EQ(leveling_.rows.Count(), 1);
    const EnemyLevelRow& row = leveling_.rows[0];
    EXPECT_EQ(row.actor_type, ActorType::FindActorType("actors/enemies/nowhere.xml"));
    EXPECT_NE(row.actor_type, nullptr);
    EXPECT_EQ(row.level, 1);
    EXPECT_FLOAT_EQ(row.threat_value, 0.0f);
    EXPECT_FLOAT_EQ(row.hit_points_multiply, 1.0f);
    EXPECT_FLOAT_EQ(row.damage_multiply, 2.0f);
    EXPECT_TRUE(row.default_mod);
    EXPECT_TRUE(row.valid);

    // Every load starts over from the file.
    ui_test::UIServices::Files().erase("enemy-leveling.xml");
    leveling_.Load();
    EXPECT_EQ(leveling_.rows.Count(), 0);
    SOActor* enemy = Spawn(Enemy(kImp, 2.5f));
    EXPECT_FLOAT_EQ(leveling_.SetLevel(enemy, 3), 2.5f);
    EXPECT_EQ(State().level, 1);
}

// A row sets the multipliers above 1, the shields (the absolute points winning over the
// multiple of the base hit points) and the level; its threat, or the type's when it has none.
TEST_F(EnemyLevelingTest, ApplyingARow) {
    ActorType* imp = Enemy(kImp, 2.0f);
    SOActor* enemy = Spawn(imp);
    struct Case {
        EnemyLevelRow row;
        float power, hit_points, damage, attack, shields;
        int32_t level;
    };
    auto row = [](float threat, float hit_points, float damage, float attack, float shield_multiply,
                  float shield_points, int32_t level) {
        EnemyLevelRow r;
        r.threat_value = threat;
        r.hit_points_multiply = hit_points;
        r.damage_multiply = damage;
        r.attack_speed_multiply = attack;
        r.shield_multiply = shield_multiply;
        r.shield_points = shield_points;
        r.level = level;
        return r;
    };
    for (const Case& c : std::vector<Case>{
             {row(5, 2, 1.5f, 1.25f, 0.5f, 0, 4), 5, 80, 1.5f, 1.25f, 20, 4},
             {row(0, 1, 1, 1, 0.5f, 7, 0), 2, 40, 1, 1, 7, 1},
             {row(3, 0.5f, 0.5f, 0.5f, 0, 0, 2), 3, 40, 1, 1, 0, 2},
         }) {
        State() = FakeCombatState();
        enemy->attributes.hit_points = enemy->attributes.max_hit_points = 40;
        EXPECT_FLOAT_EQ(leveling_.ApplyRow(enemy, &c.row), c.power);
        EXPECT_FLOAT_EQ(enemy->attributes.max_hit_points, c.hit_points);
        EXPECT_FLOAT_EQ(enemy->attributes.hit_points, c.hit_points);
        EXPECT_FLOAT_EQ(State().damage_multiplier, c.damage);
        EXPECT_FLOAT_EQ(State().attack_multiplier, c.attack);
        EXPECT_FLOAT_EQ(State().shield_points, c.shields);
        EXPECT_FLOAT_EQ(State().shield_points_max, c.shields);
        EXPECT_EQ(State().level, c.level);
    }
    EXPECT_FLOAT_EQ(leveling_.ApplyRow(enemy, nullptr), 2.0f);
}

// The row chosen for a wanted threat: the default row up to the type's own threat; above it
// the nearest row allowed at the difficulty, the earlier one on a tie, none when every row is
// more than 60 % away. A type naming a reference uses that type's rows.
TEST_F(EnemyLevelingTest, LevelToPowerPicksTheNearestThreat) {
    ActorType* imp = Enemy(kImp, 2.0f);
    ActorType* copy = Enemy("actors/enemies/test-imp-copy.xml", 2.0f, imp);
    Table({{kImp,
            {{0, "key.FLOAT.threat_value=\"1.5\" key.BOOLEAN.default_mod=\"1\""},
             {2, "key.FLOAT.threat_value=\"4\""},
             {3, "key.FLOAT.threat_value=\"6\""},
             {4, "key.FLOAT.threat_value=\"10\" key.INTEGER.min_diff=\"3\""}}}});
    struct Case {
        float wanted;
        int32_t difficulty;
        float power;
        int32_t level;
    };
    for (ActorType* type : {imp, copy}) {
        SOActor* enemy = Spawn(type);
        for (const Case& c : std::vector<Case>{
                 {2.0f, 0, 1.5f, 1},   // the type's own threat: the default row
                 {1.0f, 0, 1.5f, 1},   // below it
                 {5.0f, 0, 4.0f, 3},   // 4 and 6 equally near: the earlier row
                 {9.0f, 2, 6.0f, 4},   // the level 5 row needs difficulty 3
                 {9.0f, 3, 10.0f, 5},  // ... which it has here
                 {16.0f, 2, 2.0f, 0},  // 6 is 10 away, above 60 % of 16: the type's threat, no level set
             }) {
            State() = FakeCombatState();
            State().level = 0;
            LevelGenerator::Get().current.base_difficulty = c.difficulty;
            EXPECT_FLOAT_EQ(leveling_.LevelToPower(enemy, &LevelGenerator::Get(), c.wanted), c.power)
                << type->GetFileName() << " " << c.wanted;
            EXPECT_EQ(State().level, c.level) << type->GetFileName() << " " << c.wanted;
        }
    }
    LevelGenerator::Get().current.base_difficulty = 0;
}

// The encyclopedia's rows: the base row first when asked, then levels 2 up to count - 1 (81 at
// most), the default row and a missing level listed as neutral rows.
TEST_F(EnemyLevelingTest, LevelRowsForTheEncyclopedia) {
    ActorType* imp = Enemy(kImp, 2.0f);
    Table({{kImp,
            {{0, "key.FLOAT.threat_value=\"1\" key.BOOLEAN.default_mod=\"1\""},
             {2, "key.FLOAT.threat_value=\"4\""},
             {79, "key.FLOAT.threat_value=\"80\""},
             {81, "key.FLOAT.threat_value=\"99\""}}}});
    struct Case {
        int32_t count;
        bool base;
        size_t rows;
    };
    for (const Case& c : std::vector<Case>{{2, true, 1}, {2, false, 0}, {4, false, 2}, {100, true, 81}}) {
        Array<EnemyLevelRow> rows = leveling_.GetLevelRows(imp, c.count, c.base);
        EXPECT_EQ(static_cast<size_t>(rows.Count()), c.rows) << c.count;
    }

    Array<EnemyLevelRow> rows = leveling_.GetLevelRows(imp, 100, true);
    ASSERT_EQ(rows.Count(), 81);
    EXPECT_EQ(rows[0].actor_type, imp);
    EXPECT_FLOAT_EQ(rows[0].threat_value, 2.0f);
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_TRUE(rows[0].valid);
    // Level 2 falls back to the default row: neutral.
    EXPECT_EQ(rows[1].actor_type, nullptr);
    EXPECT_EQ(rows[1].level, 0);
    EXPECT_FLOAT_EQ(rows[1].threat_value, 0.0f);
    // Level 3 is its row; level 4 falls back to it and keeps its level.
    EXPECT_FLOAT_EQ(rows[2].threat_value, 4.0f);
    EXPECT_EQ(rows[3].level, 3);
    // The last is level 81 (the row of level 80); level 82 is never listed.
    EXPECT_FLOAT_EQ(rows[80].threat_value, 80.0f);
    EXPECT_EQ(rows[80].level, 80);

    // Without a threat of its own the base row's threat is 0.
    EXPECT_FLOAT_EQ(leveling_.GetLevelRows(Enemy("actors/enemies/plain.xml"), 2, true)[0].threat_value, 0.0f);
}

TEST_F(EnemyLevelingTest, ChartNamesAndColours) {
    struct Case {
        int32_t index;
        const char* name;
        float rgba[4];
    };
    for (const Case& c : std::vector<Case>{{0, "atkspd", {0, 1, 0.5f, 1}},
                                           {1, "threat", {1, 1, 0, 1}},
                                           {2, "hpmulti", {1, 0, 0, 1}},
                                           {3, "dmgmulti", {1, 0, 1, 1}},
                                           {4, "shldmulti", {0, 1, 1, 1}},
                                           {5, "shldpts", {0, 0.2f, 1, 1}},
                                           {6, "unknown", {0, 1, 0.5f, 1}},
                                           {-1, "unknown", {0, 1, 0.5f, 1}}}) {
        EXPECT_STREQ(GetLevelStatName(c.index).c_str(), c.name) << c.index;
        float rgba[4] = {};
        GetLevelStatColor(c.index, rgba);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(rgba[i], c.rgba[i]) << c.index << " " << i;
    }
}

// The project's table: every array names an enemy type the project has, with its level 1 row
// as the default and rows for the low levels after loading.
TEST_F(EnemyLevelingTest, ProjectTable) {
    const std::string text = ProjectResource("enemy-leveling.xml");
    ASSERT_FALSE(text.empty());
    File("enemy-leveling.xml", text.substr(text.find("<root>")));
    leveling_.Load();
    ASSERT_GT(leveling_.rows.Count(), 0);
    int types = 0;
    for (const char* name : {"archer", "bog-crawler", "cleric", "dark-elf-archer", "ember-imp", "fire-mage",
                             "grave-brute", "grave-spawnling"}) {
        const std::string path = std::string("actors/enemies/") + name + ".xml";
        ASSERT_FALSE(ProjectResource(path.c_str()).empty()) << path;
        const ActorType* type = ActorType::FindActorType(path.c_str());
        ASSERT_NE(type, nullptr) << path;
        const EnemyLevelRow* first = Row(type, 1);
        ASSERT_NE(first, nullptr) << path;
        EXPECT_TRUE(first->default_mod) << path;
        for (int32_t level = 2; level <= 20; level++) {
            Array<EnemyLevelRow> rows = leveling_.GetLevelRows(const_cast<ActorType*>(type), level + 1, false);
            EXPECT_GT(rows[rows.Count() - 1].threat_value, 0.0f) << path << " " << level;
        }
        types++;
    }
    EXPECT_EQ(types, 8);
}

}  // namespace
