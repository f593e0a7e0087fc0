// Every sound the content names can be heard: the sound names given by sound scapes, effects,
// actor types (their animation events and keys), the hit sounds, status effects, physics
// materials, item types, dialogues, biome playlists, UI files, scripts, game settings and the
// names the game's own code asks for, each found as a file the way the audio code finds one (a
// name with an extension is the file itself, else the name with ".ogg", ".mp3" or ".wav"), and
// every sound scape a stage or an actor type names exists. A failure lists every missing name
// with the files that give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace audio_content_test {
namespace {

namespace fs = std::filesystem;

fs::path SourceDirectory() { return fs::path(GLOOMKIN_SOURCE_DIR); }
fs::path SourceRes() { return SourceDirectory() / "res"; }

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string WithoutXmlComments(const std::string& text) {
    static const std::regex comment("<!--[\\s\\S]*?-->");
    return std::regex_replace(text, comment, "");
}

// Files below a folder with one of the extensions, sorted.
std::vector<fs::path> FilesBelow(const fs::path& folder, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator at(folder, error), end;
    for (; !error && at != end; at.increment(error)) {
        if (at->is_regular_file() && extensions.count(at->path().extension().string())) files.push_back(at->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream fields(list);
    for (std::string name; std::getline(fields, name, ';');) {
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// How the audio code finds a sound's file below res/: a name whose last path part has a dot
// is the file itself, any other is tried with each extension the sound reader plays. A name
// starting with '!' is a placeholder that names no file.
bool SoundFileExists(const std::string& name) {
    if (name.empty() || name[0] == '!') return true;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const bool has_extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash);
    if (has_extension) return fs::is_regular_file(SourceRes() / name);
    for (const char* extension : {".ogg", ".mp3", ".wav"}) {
        if (fs::is_regular_file(SourceRes() / (name + extension))) return true;
    }
    return false;
}

// The names found, each with the files that give it.
struct Found {
    std::map<std::string, std::set<std::string>> sounds;
    std::map<std::string, std::set<std::string>> scapes;
    std::vector<std::string> playlist;  // a biome's music tracks
    void AddSounds(const std::string& list, const std::string& where) {
        for (const std::string& name : SplitNames(list)) sounds[name].insert(where);
    }
};

// The keys (an attribute's name, or a node's id with its value) whose value is a list of sound
// names: sound events' "sounds", an animation event's "sound", a status effect's start sound,
// a physics material's hit and death sounds, the hit sounds of each impact type, an item's
// interaction sound, a dialogue line's voice, the sound a dealer's hit makes on the player, and
// music tracks.
bool IsSoundKey(const std::string& key) {
    static const std::regex keys(
        "sounds|sound|start_sound|sound_[0-9]+|sound_on_death_[0-9]+|IMPACT_TYPE_[A-Z_]+|interaction_sound|vo|"
        "damage_player_sound|music|music_track|[a-z_]*_music|[a-z_]*_sound");
    return std::regex_match(key, keys);
}

// The keys that are settings of a sound rather than its name.
bool IsSoundSettingKey(const std::string& key) {
    static const std::regex settings("sound_(volume|frequency|is_attached_to_stage_object|listener_[a-z_]+)");
    return std::regex_match(key, settings);
}

// A sound event written into one attribute: "{{STRING,|Q|sounds|Q|,|Q|a;b|Q|}}".
void AddCompactSoundEvents(const std::string& value, const std::string& where, Found* found) {
    static const std::regex sounds("\\|Q\\|sounds\\|Q\\|,\\|Q\\|([^|]*)\\|Q\\|");
    for (std::sregex_iterator at(value.begin(), value.end(), sounds), end; at != end; ++at) {
        found->AddSounds((*at)[1].str(), where);
    }
}

// Any quoted text that is a path below the sound folders names a sound, whatever its key.
void AddQuotedSoundPaths(const std::string& text, const std::string& where, Found* found) {
    static const std::regex quoted("[\"']((?:sfx|music)/[^\"']+)[\"']");
    for (std::sregex_iterator at(text.begin(), text.end(), quoted), end; at != end; ++at) {
        const std::string value = (*at)[1].str();
        if (value.find("|Q|") == std::string::npos) found->AddSounds(value, where);
    }
}

void AddXmlFile(const fs::path& path, Found* found) {
    const std::string where = fs::relative(path, SourceDirectory()).generic_string();
    const std::string text = WithoutXmlComments(Read(path));
    static const std::regex element("<([A-Za-z_][A-Za-z0-9_.-]*)([^>]*)>");
    static const std::regex attribute("([A-Za-z_][A-Za-z0-9_.-]*)\\s*=\\s*\"([^\"]*)\"");
    const bool biome = path.parent_path() == SourceRes() / "stages" / "biomes";
    bool in_playlist = false;
    for (std::sregex_iterator at(text.begin(), text.end(), element), end; at != end; ++at) {
        const std::string tag = (*at)[1].str();
        const std::string body = (*at)[2].str();
        std::map<std::string, std::string> attributes;
        for (std::sregex_iterator a(body.begin(), body.end(), attribute); a != std::sregex_iterator(); ++a) {
            attributes[(*a)[1].str()] = (*a)[2].str();
        }
        if (tag == "array") in_playlist = biome && attributes["id"] == "playlist";
        // A biome's playlist: one node per track, its sound in "m".
        if (in_playlist && tag == "node" && attributes.count("m")) {
            found->AddSounds(attributes["m"], where);
            found->playlist.push_back(attributes["m"]);
        }
        for (const auto& [key, value] : attributes) {
            AddCompactSoundEvents(value, where, found);
            if (key == "sound_scape" && !value.empty()) found->scapes[value].insert(where);
            else if (IsSoundKey(key) && !IsSoundSettingKey(key) && value.find("|Q|") == std::string::npos)
                found->AddSounds(value, where);
        }
        // A node whose id is a sound key carries the names in its value.
        const auto id = attributes.find("id");
        const auto value = attributes.find("value");
        if (tag == "node" && id != attributes.end() && value != attributes.end()) {
            if (id->second == "sound_scape" && !value->second.empty()) found->scapes[value->second].insert(where);
            else if (IsSoundKey(id->second) && !IsSoundSettingKey(id->second)) found->AddSounds(value->second, where);
        }
    }
    AddQuotedSoundPaths(text, where, found);
}

// The whole content and the game's own requests, walked once.
const Found& AllFound() {
    static const Found found = [] {
        Found walked;
        for (const fs::path& path : FilesBelow(SourceRes(), {".xml"})) AddXmlFile(path, &walked);
        for (const fs::path& path : FilesBelow(SourceRes(), {".nut"})) {
            AddQuotedSoundPaths(Read(path), fs::relative(path, SourceDirectory()).generic_string(), &walked);
        }
        for (const char* folder : {"game", "framework"}) {
            for (const fs::path& path : FilesBelow(SourceDirectory() / folder, {".cpp", ".h"})) {
                AddQuotedSoundPaths(Read(path), fs::relative(path, SourceDirectory()).generic_string(), &walked);
            }
        }
        return walked;
    }();
    return found;
}

std::string Listing(const std::map<std::string, std::set<std::string>>& missing) {
    std::string text;
    for (const auto& [name, places] : missing) {
        text += "  " + name + "  (given by";
        for (const std::string& place : places) text += " " + place;
        text += ")\n";
    }
    return text;
}

// The walk sees the names the content is known to give, so that an empty list cannot pass.
TEST(AudioContentTest, TheWalkFindsTheSoundsEachKindOfContentGives) {
    const Found& found = AllFound();
    struct Given {
        const char* name;
        const char* by;  // a file that gives it
    };
    const Given kGiven[] = {
        {"sfx/wind.wav", "res/sound-scapes/dripping-cave.xml"},                 // a scape's event
        {"sfx/test/test-tone-low.wav", "res/effects/test/bitmap-sparks.xml"},   // an effect's sound event
        {"sfx/impact-shield", "res/damagesounds-settings.xml"},                 // hit sounds
        {"sfx/beep", "res/status-effects.xml"},                                 // a status effect
        {"sfx/step", "res/physics-materials.xml"},                              // footsteps
        {"sfx/player/player-dash", "game/ai/actor_ai_player.cpp"},              // the game's own request
    };
    for (const Given& given : kGiven) {
        const auto at = found.sounds.find(given.name);
        ASSERT_NE(found.sounds.end(), at) << given.name;
        EXPECT_EQ(1u, at->second.count(given.by)) << given.name;
    }
    EXPECT_EQ(1u, found.scapes.count("sound-scapes/test-arena-hum.xml"));
    EXPECT_GE(found.sounds.size(), 30u);
}

TEST(AudioContentTest, EverySoundNameTheContentGivesHasItsFile) {
    std::map<std::string, std::set<std::string>> missing;
    for (const auto& [name, places] : AllFound().sounds) {
        if (!SoundFileExists(name)) missing[name] = places;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " sound names have no file:\n" << Listing(missing);
}

TEST(AudioContentTest, EverySoundScapeNamedExistsAndItsSoundsToo) {
    std::map<std::string, std::set<std::string>> missing;
    for (const auto& [scape, places] : AllFound().scapes) {
        if (!fs::is_regular_file(SourceRes() / scape)) missing[scape] = places;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " sound scapes are missing:\n" << Listing(missing);
    // Every scape file holds sound events, and each event has a sound to play.
    for (const fs::path& path : FilesBelow(SourceRes() / "sound-scapes", {".xml"})) {
        Found one;
        AddXmlFile(path, &one);
        EXPECT_FALSE(one.sounds.empty()) << path << " plays nothing";
    }
}

// Each made sound is heard somewhere: every effect below res/sfx and every track below res/music
// is named by the content or the game's code, except the engine's own test fixtures. A sound
// no one names is work a player never hears.
TEST(AudioContentTest, EverySoundMadeIsNamedBySomething) {
    const std::set<std::string> kFixtures = {
        "sfx/beep", "sfx/click", "sfx/silence", "sfx/effect-tick", "sfx/sound-check", "sfx/test/test-tone-low",
        "sfx/test/test-tone-high", "sfx/test/test-hum", "music/loop", "music/short-track", "music/MusicVolumeTest"};
    std::set<std::string> named;
    for (const auto& [name, places] : AllFound().sounds) {
        const size_t slash = name.find_last_of('/');
        const size_t dot = name.find_last_of('.');
        named.insert(dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name);
    }
    // Made for what nothing does yet. Each leaves this list once something names it.
    const std::set<std::string> kWaiting = {};
    std::vector<std::string> unnamed;
    for (const char* folder : {"sfx", "music"}) {
        for (const fs::path& path : FilesBelow(SourceRes() / folder, {".wav", ".mp3", ".ogg"})) {
            std::string name = fs::relative(path, SourceRes()).generic_string();
            name = name.substr(0, name.size() - path.extension().string().size());
            if (!kFixtures.count(name) && !kWaiting.count(name) && !named.count(name)) unnamed.push_back(name);
        }
    }
    std::string list;
    for (const std::string& name : unnamed) list += "\n  " + name;
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " sounds are made but never named:" << list;
    for (const std::string& name : kWaiting) {
        EXPECT_TRUE(SoundFileExists(name)) << name;
        EXPECT_EQ(0u, named.count(name)) << name << " is named now: take it off the waiting list";
    }
}

// What happens in the game names the sound made for it, on the element that plays when it
// happens: a trap's spring, the player's fall, an arrow or a bolt from its creation and its burst
// at its end, a coin, a blood crystal or a key taken (a collectible's pickup is its death, found
// by the "DEATH" category; a coin's landing is silent), a lit fuse and its blast, the locked gate
// rattled as its notice shows, a blocked blow by its size, each kind of enemy's cries, the bosses'
// abilities and the minibosses' taunts, the shop's and the stash's cues, the back buttons, the
// banners and the victory screen.
TEST(AudioContentTest, EachHappeningNamesItsSoundWhereItPlays) {
    struct Given {
        const char* file;
        const char* sound;
        const char* beside;  // text the same XML element holds (empty: anywhere in the file)
    };
    const Given kGiven[] = {
        {"res/actors/traps/blade-trap.xml", "sfx/traps/blade-swish", "id=\"triggered\""},
        {"res/actors/traps/pressure-plate.xml", "sfx/traps/pressure-plate", "id=\"triggered\""},
        {"res/actors/traps/spike-plate.xml", "sfx/traps/spikes", "id=\"spikes_up\""},
        {"res/actors/traps/fire-pit.xml", "sound-scapes/fire-pit.xml", "play_on_create=\"true\""},
        {"res/sound-scapes/fire-pit.xml", "sfx/ambience/fire-loop", ""},
        {"res/actors/player.xml", "sfx/player/player-death", "id=\"death\""},
        {"res/actors/player.xml", "sfx/player/player-death", "id=\"die\""},
        {"res/actors/projectiles/arrow.xml", "sfx/projectiles/arrow-fly", "play_on_create=\"true\""},
        {"res/actors/projectiles/player-arrow.xml", "sfx/projectiles/arrow-fly", "play_on_create=\"true\""},
        {"res/actors/projectiles/wisp-spark.xml", "sfx/projectiles/spark", "play_on_create=\"true\""},
        {"res/actors/coin.xml", "sfx/pickups/coin", "category=\"DEATH\""},
        {"res/actors/coin_10.xml", "sfx/pickups/coin", "category=\"DEATH\""},
        {"res/actors/blood-crystal.xml", "sfx/pickups/bloodstone", "category=\"DEATH\""},
        {"res/actors/interactive/potion-red.xml", "sfx/pickups/potion", "category=\"DEATH\""},
        {"res/actors/interactive/gate-catacomb-locked-red.xml", "sfx/world/door-locked", "id=\"rattle\""},
        {"res/actors/interactive/gate-catacomb-locked-red-notice.nut", "rattle", ""},
        {"res/actors/projectiles/boss-fire-bolt.xml", "sfx/projectiles/fireball", "play_on_create=\"true\""},
        {"res/actors/projectiles/boss-fire-bolt.xml", "sfx/projectiles/fire-hit", "id=\"death\""},
        {"res/actors/projectiles/boss-mortar-shell.xml", "sfx/explosion", "id=\"death\""},
        {"res/actors/projectiles/boss-web-shot.xml", "sfx/projectiles/web-shot", "play_on_create=\"true\""},
        {"res/actors/projectiles/fire-flask.xml", "sfx/fuse-fizz", "id=\"fizz\""},
        {"res/actors/projectiles/fire-flask.xml", "sfx/explosion-small", "category=\"DEATH\""},
        {"res/actors/enemies/bomb-beetle.xml", "sfx/explosion", "id=\"blast\""},
        {"res/actors/enemies/archer.xml", "sfx/enemies/undead-death", "category=\"death\""},
        {"res/actors/enemies/minibosses/sentry-walker.xml", "sfx/enemies/construct-hurt", "category=\"hurt\""},
        {"res/actors/enemies/minibosses/cave-troll.xml", "sfx/enemies/beast-roar", "category=\"taunt\""},
        {"res/actors/enemies/oathbreaker.xml", "sfx/enemies/person-taunt", "category=\"taunt\""},
        {"res/actors/enemies/bosses/mother-mireling.xml", "sfx/enemies/boss-slam", "id=\"land\""},
        {"res/actors/enemies/bosses/iron-colossus.xml", "sfx/enemies/boss-vent", "id=\"vent\""},
        {"res/actors/keys/key-red.xml", "sfx/pickups/key", "category=\"DEATH\""},
        {"res/actors/keys/key-skeleton.xml", "sfx/pickups/key", "category=\"DEATH\""},
        {"res/actors/items/collectible.xml", "sfx/pickups/item", "category=\"DEATH\""},
        {"res/actors/destroyables/barrel.xml", "sfx/world/crate-break", "category=\"DEATH\""},
        {"res/actors/destroyables/powder-keg.xml", "sfx/explosion", "category=\"DEATH\""},
        {"res/damagesounds-settings.xml", "sfx/impact-shield-2", "id=\"DEFAULT\""},
        {"res/damagesounds-settings.xml", "sfx/impact-shield-heavy", "id=\"LARGE\""},
        {"res/damagesounds-settings.xml", "sfx/impact-shield-arrow", "id=\"SMALL\""},
        {"res/ui/Loadout.xml", "sfx/ui/ui-back", "name=\"close\""},
        {"res/ui/Credits.xml", "sfx/ui/ui-back", "name=\"Back\""},
        {"framework/screens/screen_event_delivery.cpp", "sfx/ui/ui-back", ""},
        {"game/screens/screen_gear_vendor.cpp", "sfx/ui/ui-purchase", ""},
        {"game/screens/screen_gear_vendor.cpp", "sfx/ui/ui-fail", ""},
        {"game/screens/screen_upgrades.cpp", "sfx/ui/ui-purchase", ""},
        {"game/screens/screen_purchase_prompt.cpp", "sfx/ui/ui-fail", ""},
        {"game/screens/screen_stash.cpp", "sfx/ui/ui-equip", ""},
        {"game/screens/screen_loadout.cpp", "sfx/ui/ui-equip", ""},
        {"game/modules/gloomkin_resource_cache.cpp", "sfx/ui/announce", ""},
        {"game/screens/screen_quest_complete.cpp", "music/victory-theme", ""},
    };
    static const std::regex element("<[A-Za-z][^>]*>");
    for (const Given& given : kGiven) {
        const std::string text = WithoutXmlComments(Read(SourceDirectory() / given.file));
        const std::string quoted = std::string("\"") + given.sound;
        bool found = false;
        if (!*given.beside) {
            found = text.find(quoted) != std::string::npos;
        } else {
            for (std::sregex_iterator at(text.begin(), text.end(), element), end; at != end && !found; ++at) {
                const std::string one = at->str();
                found = one.find(given.beside) != std::string::npos && one.find(given.sound) != std::string::npos;
            }
        }
        EXPECT_TRUE(found) << given.file << " does not give " << given.sound
                           << (*given.beside ? std::string(" beside ") + given.beside : std::string());
    }
}

// The text of the first element of the file that holds the given text, or empty.
std::string ElementWith(const std::string& file, const std::string& beside) {
    static const std::regex element("<[A-Za-z][^>]*>");
    const std::string text = WithoutXmlComments(Read(SourceDirectory() / file));
    for (std::sregex_iterator at(text.begin(), text.end(), element), end; at != end; ++at) {
        if (at->str().find(beside) != std::string::npos) return at->str();
    }
    return std::string();
}

// A coin or a blood crystal settles on the floor without a sound: its chime is for the moment a
// player takes it, not for its landing.
TEST(AudioContentTest, ACollectibleLandsSilently) {
    for (const char* file : {"res/actors/coin.xml", "res/actors/coin_10.xml", "res/actors/blood-crystal.xml"}) {
        const std::string landing = ElementWith(file, "id=\"effect\"");
        ASSERT_FALSE(landing.empty()) << file << " has no landing";
        EXPECT_EQ(std::string::npos, landing.find("sound")) << file << " sounds as it lands: " << landing;
    }
}

// Each ground sounds its own under a step: the ground tile names a physics material whose
// reaction to a foot plays sounds no other ground plays (stone, grass, the sewers' wet floor and
// wooden planks), and the player's walk and run put their feet down as footsteps.
TEST(AudioContentTest, EachGroundHasItsOwnFootsteps) {
    struct Ground {
        const char* tile;  // a ground tile file, or empty for a material only objects have
        const char* material;
    };
    const Ground kGrounds[] = {{"res/ground-tiles/dungeon-flagstones.xml", "STONE"},
                               {"res/ground-tiles/grass.xml", "GRASS"},
                               {"res/ground-tiles/sewer-stones.xml", "WATER"},
                               {"", "WOOD"}};
    const std::string materials = WithoutXmlComments(Read(SourceRes() / "physics-materials.xml"));
    std::map<std::string, std::string> heard;  // sound -> the material that plays it
    for (const Ground& ground : kGrounds) {
        if (*ground.tile) {
            EXPECT_NE(std::string::npos,
                      ElementWith(ground.tile, "<node").find(std::string("physics_material=\"") + ground.material + "\""))
                << ground.tile << " is not " << ground.material;
        }
        const size_t array = materials.find(std::string("<array id=\"") + ground.material + "\"");
        ASSERT_NE(std::string::npos, array) << ground.material;
        const std::string body = materials.substr(array, materials.find("</array>", array) - array);
        static const std::regex foot("<node id=\"FOOT_DEFAULT\"[^>]*>");
        std::smatch step;
        ASSERT_TRUE(std::regex_search(body, step, foot)) << ground.material << " makes no footsteps";
        static const std::regex sound("sound_[0-9]+=\"([^\"]+)\"");
        int sounds = 0;
        const std::string node = step.str();
        for (std::sregex_iterator at(node.begin(), node.end(), sound), end; at != end; ++at, ++sounds) {
            const std::string name = (*at)[1].str();
            EXPECT_TRUE(SoundFileExists(name)) << name;
            const auto [where, added] = heard.emplace(name, ground.material);
            EXPECT_TRUE(added) << name << " sounds on both " << where->second << " and " << ground.material;
        }
        EXPECT_GE(sounds, 2) << ground.material << " steps all alike";
    }
    for (const char* walk : {"id=\"walk\"", "id=\"run\""}) {
        const std::string node = ElementWith("res/actors/player.xml", walk);
        static const std::regex step("event_[0-9]+_command_word=\"footstep\"");
        const auto steps = std::distance(std::sregex_iterator(node.begin(), node.end(), step), std::sregex_iterator());
        EXPECT_EQ(2, steps) << "the player's " << walk << " puts down no two feet: " << node;
    }
}

// A biome plays music: its playlist names at least one track.
TEST(AudioContentTest, EveryBiomeHasMusic) {
    for (const fs::path& path : FilesBelow(SourceRes() / "stages" / "biomes", {".xml"})) {
        if (path.parent_path() != SourceRes() / "stages" / "biomes") continue;
        Found one;
        AddXmlFile(path, &one);
        EXPECT_FALSE(one.playlist.empty()) << path.filename() << " has no music in its playlist";
        for (const std::string& track : one.playlist) {
            EXPECT_TRUE(SoundFileExists(track)) << path.filename() << " plays '" << track << "', which has no file";
        }
    }
}

}  // namespace
}  // namespace audio_content_test
