// Every sound the content names can be heard: the sound names given by sound scapes, effects,
// actor types (their animation events and keys), the hit sounds, status effects, physics
// materials, item types, dialogues, biome playlists, UI files, scripts, game settings and the
// names the game's own code asks for, each found as a file the way the audio code finds one (a
// name with an extension is the file itself, else the name with ".ogg", ".mp3" or ".wav"), and
// every sound scape a stage or an actor type names exists. A failure lists every missing name
// with the files that give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xml_text.h"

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

// (Hand-written scanners here and below: std::regex over every file of the content is far too
// slow in the sanitizer build.)
using test_support::WithoutXmlComments;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether every character of text from the first is one the test accepts, and there is one at least.
template <typename Accepts>
bool AllOf(const std::string& text, size_t first, Accepts accepts) {
    if (first >= text.size()) return false;
    for (size_t i = first; i < text.size(); i++) {
        if (!accepts(text[i])) return false;
    }
    return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerOrUnderscore(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }
bool IsUpperOrUnderscore(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool StartsWith(const std::string& text, const char* start) { return text.compare(0, strlen(start), start) == 0; }
// Whether the text ends with the end and all before it is lower case letters and underscores.
bool LowerNameEndingWith(const std::string& text, const char* end) {
    const size_t length = strlen(end);
    if (text.size() < length || text.compare(text.size() - length, length, end) != 0) return false;
    for (size_t i = 0; i + length < text.size(); i++) {
        if (!IsLowerOrUnderscore(text[i])) return false;
    }
    return true;
}

// An XML element's start: its tag and the text between the tag and the first '>' after it.
struct Element {
    std::string tag;
    std::string body;
};

// Each '<' followed by a name, with everything up to the next '>' (another '<' included).
std::vector<Element> Elements(const std::string& text) {
    std::vector<Element> elements;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find('<', at);
        if (open == std::string::npos) break;
        if (open + 1 >= text.size() || !IsNameStart(text[open + 1])) {
            at = open + 1;
            continue;
        }
        size_t name_end = open + 2;
        while (name_end < text.size() && IsNamePart(text[name_end])) name_end++;
        const size_t close = text.find('>', name_end);
        if (close == std::string::npos) break;
        elements.push_back({text.substr(open + 1, name_end - open - 1), text.substr(name_end, close - name_end)});
        at = close + 1;
    }
    return elements;
}

// Calls visit(name, name_end, value, value_end) for each name = "value" in the body (spaces
// allowed around the '='), in turn. (Walked by pointer: the content's models hold millions of
// attributes.)
template <typename Visit>
void ForEachAttribute(const std::string& body, Visit visit) {
    const char* const end = body.data() + body.size();
    const char* at = body.data();
    while (at < end) {
        if (!IsNameStart(*at)) {
            at++;
            continue;
        }
        const char* name_end = at + 1;
        while (name_end < end && IsNamePart(*name_end)) name_end++;
        const char* equals = name_end;
        while (equals < end && IsSpace(*equals)) equals++;
        if (equals == end || *equals != '=') {
            at++;
            continue;
        }
        const char* quote = equals + 1;
        while (quote < end && IsSpace(*quote)) quote++;
        const char* closing = nullptr;
        if (quote < end && *quote == '"') closing = static_cast<const char*>(memchr(quote + 1, '"', end - quote - 1));
        if (!closing) {
            at++;
            continue;
        }
        visit(at, name_end, quote + 1, closing);
        at = closing + 1;
    }
}

// Each name = "value" in the body, later ones of a name winning.
std::map<std::string, std::string> Attributes(const std::string& body) {
    std::map<std::string, std::string> attributes;
    ForEachAttribute(body, [&](const char* name, const char* name_end, const char* value, const char* value_end) {
        attributes[std::string(name, name_end)] = std::string(value, value_end);
    });
    return attributes;
}

bool Holds(const char* begin, const char* end, const char* text) {
    const size_t length = strlen(text);
    return static_cast<size_t>(end - begin) >= length && memmem(begin, end - begin, text, length) != nullptr;
}
bool Is(const char* begin, const char* end, const char* text) {
    return static_cast<size_t>(end - begin) == strlen(text) && memcmp(begin, text, end - begin) == 0;
}

// Whether an element can give a sound or a scape, or start or end a playlist: an array, a node
// in a playlist, a node with both an id and a value, or an attribute whose name could be a sound
// key or whose value holds a sound event. Any other (most of the models' thousands of nodes)
// gives nothing, so its attributes need not be gathered.
bool MayGiveSounds(const Element& element, bool in_playlist) {
    if (element.tag == "array" || (in_playlist && element.tag == "node")) return true;
    bool id = false, value = false, may = false;
    ForEachAttribute(element.body, [&](const char* name, const char* name_end, const char* text, const char* text_end) {
        id = id || Is(name, name_end, "id");
        value = value || Is(name, name_end, "value");
        may = may || Holds(name, name_end, "sound") || Holds(name, name_end, "music") || Is(name, name_end, "vo") ||
              (name_end - name >= 12 && memcmp(name, "IMPACT_TYPE_", 12) == 0) ||
              Holds(text, text_end, "|Q|sounds|Q|,|Q|");
    });
    return may || (element.tag == "node" && id && value);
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

// Each '<' followed by a letter, up to the first '>' after it, the brackets included.
std::vector<std::string> ElementTexts(const std::string& text) {
    std::vector<std::string> elements;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find('<', at);
        if (open == std::string::npos) break;
        const char next = open + 1 < text.size() ? text[open + 1] : '\0';
        if (!((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'))) {
            at = open + 1;
            continue;
        }
        const size_t close = text.find('>', open + 2);
        if (close == std::string::npos) break;
        elements.push_back(text.substr(open, close - open + 1));
        at = close + 1;
    }
    return elements;
}

bool IsWordChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Where "<start><digits><rest>" written from at ends, or npos when it is not written there.
size_t NumberedEnd(const std::string& text, size_t at, const std::string& start, const std::string& rest) {
    if (text.compare(at, start.size(), start) != 0) return std::string::npos;
    size_t digits = at + start.size();
    while (digits < text.size() && IsDigit(text[digits])) digits++;
    if (digits == at + start.size() || text.compare(digits, rest.size(), rest) != 0) return std::string::npos;
    return digits + rest.size();
}

// How many times "<start><digits><rest>" is written, one after another.
int CountNumbered(const std::string& text, const std::string& start, const std::string& rest) {
    int count = 0;
    for (size_t at = text.find(start); at != std::string::npos;) {
        const size_t end = NumberedEnd(text, at, start, rest);
        if (end != std::string::npos) count++;
        at = text.find(start, end != std::string::npos ? end : at + 1);
    }
    return count;
}

// The values of each "<start><digits><rest>value\"" in turn, the value not empty; rest ends with the
// opening quote.
std::vector<std::string> NumberedValues(const std::string& text, const std::string& start, const std::string& rest) {
    std::vector<std::string> values;
    for (size_t at = text.find(start); at != std::string::npos;) {
        const size_t end = NumberedEnd(text, at, start, rest);
        const size_t closing = end == std::string::npos ? std::string::npos : text.find('"', end);
        if (closing != std::string::npos && closing > end) {
            values.push_back(text.substr(end, closing - end));
            at = text.find(start, closing + 1);
        } else {
            at = text.find(start, at + 1);
        }
    }
    return values;
}

// Whether the lead (ending with an opening quote) is written with a value that is not empty and
// a closing quote.
bool HasQuotedValue(const std::string& text, const std::string& lead) {
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const size_t value = at + lead.size(), closing = text.find('"', value);
        if (closing != std::string::npos && closing > value) return true;
    }
    return false;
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
    // Each kind of key holds "sound" or "music", but "vo" and the impact types.
    if (key.find("sound") == std::string::npos && key.find("music") == std::string::npos) {
        return key == "vo" || (StartsWith(key, "IMPACT_TYPE_") && AllOf(key, 12, IsUpperOrUnderscore));
    }
    for (const char* exact : {"sounds", "sound", "start_sound", "interaction_sound", "damage_player_sound", "music",
                              "music_track"}) {
        if (key == exact) return true;
    }
    if (StartsWith(key, "sound_") && AllOf(key, 6, IsDigit)) return true;
    if (StartsWith(key, "sound_on_death_") && AllOf(key, 15, IsDigit)) return true;
    return LowerNameEndingWith(key, "_music") || LowerNameEndingWith(key, "_sound");
}

// The keys that are settings of a sound rather than its name.
bool IsSoundSettingKey(const std::string& key) {
    return key == "sound_volume" || key == "sound_frequency" || key == "sound_is_attached_to_stage_object" ||
           (StartsWith(key, "sound_listener_") && AllOf(key, 15, IsLowerOrUnderscore));
}

// A sound event written into one attribute: "{{STRING,|Q|sounds|Q|,|Q|a;b|Q|}}".
void AddCompactSoundEvents(const std::string& value, const std::string& where, Found* found) {
    static const std::string kStart = "|Q|sounds|Q|,|Q|";
    for (size_t at = value.find(kStart); at != std::string::npos; at = value.find(kStart, at)) {
        const size_t names = at + kStart.size();
        const size_t bar = value.find('|', names);
        if (bar != std::string::npos && value.compare(bar, 3, "|Q|") == 0) {
            found->AddSounds(value.substr(names, bar - names), where);
            at = bar + 3;
        } else {
            at++;
        }
    }
}

// Any quoted text that is a path below the sound folders names a sound, whatever its key.
void AddQuotedSoundPaths(const std::string& text, const std::string& where, Found* found) {
    for (size_t at = text.find_first_of("\"'"); at != std::string::npos; at = text.find_first_of("\"'", at)) {
        size_t path = std::string::npos;
        if (text.compare(at + 1, 4, "sfx/") == 0) path = at + 5;
        else if (text.compare(at + 1, 6, "music/") == 0) path = at + 7;
        const size_t closing = path == std::string::npos ? std::string::npos : text.find_first_of("\"'", path);
        if (closing == std::string::npos || closing == path) {
            at++;
            continue;
        }
        const std::string value = text.substr(at + 1, closing - at - 1);
        if (value.find("|Q|") == std::string::npos) found->AddSounds(value, where);
        at = closing + 1;
    }
}

void AddXmlFile(const fs::path& path, Found* found) {
    const std::string where = fs::relative(path, SourceDirectory()).generic_string();
    const std::string text = WithoutXmlComments(Read(path));
    const bool biome = path.parent_path() == SourceRes() / "stages" / "biomes";
    bool in_playlist = false;
    for (const Element& element : Elements(text)) {
        if (!MayGiveSounds(element, in_playlist)) continue;
        const std::string& tag = element.tag;
        std::map<std::string, std::string> attributes = Attributes(element.body);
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
// abilities (a war engine's beams hum while they sweep), the minibosses' taunts, the calls that
// raise the dead (a bell, a moan), a blessing, a ward, a ring of shadow, a shade's vanishing, the shop's and the stash's cues, the back buttons, the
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
        {"res/actors/enemies/bosses/iron-colossus.xml", "sound-scapes/beam-hum.xml", "id=\"beam_rotation\""},
        {"res/actors/enemies/minibosses/sentry-walker.xml", "sound-scapes/beam-hum.xml", "id=\"beam_rotation\""},
        {"res/sound-scapes/beam-hum.xml", "sfx/enemies/beam-hum", ""},
        {"res/actors/enemies/bellringer.xml", "sfx/enemies/bell-ring", "event_0_id=\"ring\""},
        {"res/actors/enemies/minibosses/grave-caller.xml", "sfx/enemies/grave-call", "event_0_id=\"call\""},
        {"res/actors/enemies/cleric.xml", "sfx/enemies/heal-chime", "event_0_id=\"bless\""},
        {"res/actors/enemies/minibosses/high-cleric.xml", "sfx/enemies/ward-up", "id=\"shield\""},
        {"res/actors/enemies/minibosses/dark-elf-bladedancer.xml", "sfx/enemies/ward-up", "id=\"shield\""},
        {"res/actors/enemies/minibosses/dark-elf-bladedancer.xml", "sfx/enemies/hex-pulse", "id=\"slow\""},
        {"res/actors/enemies/minibosses/living-armor.xml", "sfx/enemies/armor-repair", "id=\"repair\""},
        {"res/actors/enemies/crypt-shade.xml", "sfx/enemies/shade-fade", "id=\"go_invisible\""},
        {"res/actors/enemies/crypt-shade.xml", "sfx/enemies/shade-fade", "id=\"go_visible\""},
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
    for (const Given& given : kGiven) {
        const std::string text = WithoutXmlComments(Read(SourceDirectory() / given.file));
        const std::string quoted = std::string("\"") + given.sound;
        bool found = false;
        if (!*given.beside) {
            found = text.find(quoted) != std::string::npos;
        } else {
            for (const std::string& one : ElementTexts(text)) {
                found = one.find(given.beside) != std::string::npos && one.find(given.sound) != std::string::npos;
                if (found) break;
            }
        }
        EXPECT_TRUE(found) << given.file << " does not give " << given.sound
                           << (*given.beside ? std::string(" beside ") + given.beside : std::string());
    }
}

// The text of the first element of the file that holds the given text, or empty.
std::string ElementWith(const std::string& file, const std::string& beside) {
    for (const std::string& one : ElementTexts(WithoutXmlComments(Read(SourceDirectory() / file)))) {
        if (one.find(beside) != std::string::npos) return one;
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
        const size_t foot = body.find("<node id=\"FOOT_DEFAULT\"");
        const size_t foot_end = foot == std::string::npos ? std::string::npos : body.find('>', foot);
        ASSERT_NE(std::string::npos, foot_end) << ground.material << " makes no footsteps";
        int sounds = 0;
        const std::string node = body.substr(foot, foot_end - foot + 1);
        for (const std::string& name : NumberedValues(node, "sound_", "=\"")) {
            sounds++;
            EXPECT_TRUE(SoundFileExists(name)) << name;
            const auto [where, added] = heard.emplace(name, ground.material);
            EXPECT_TRUE(added) << name << " sounds on both " << where->second << " and " << ground.material;
        }
        EXPECT_GE(sounds, 2) << ground.material << " steps all alike";
    }
    for (const char* walk : {"id=\"walk\"", "id=\"run\""}) {
        const std::string node = ElementWith("res/actors/player.xml", walk);
        const int steps = CountNumbered(node, "event_", "_command_word=\"footstep\"");
        EXPECT_EQ(2, steps) << "the player's " << walk << " puts down no two feet: " << node;
    }
}

// Each "<node" followed by a character that is not a word's, up to the first '>' after it.
std::vector<std::string> NodeTexts(const std::string& text) {
    std::vector<std::string> nodes;
    for (size_t at = text.find("<node"); at != std::string::npos;) {
        const size_t after = at + 5;
        if (after < text.size() && !IsWordChar(text[after])) {
            const size_t close = text.find('>', after);
            if (close == std::string::npos) break;
            nodes.push_back(text.substr(at, close - at + 1));
            at = text.find("<node", close + 1);
        } else {
            at = text.find("<node", at + 1);
        }
    }
    return nodes;
}

// The value of the first id="..." that starts a word.
bool IdOf(const std::string& text, std::string* id) {
    for (size_t at = text.find("id=\""); at != std::string::npos; at = text.find("id=\"", at + 1)) {
        if (at > 0 && IsWordChar(text[at - 1])) continue;
        const size_t closing = text.find('"', at + 4);
        if (closing == std::string::npos) continue;
        *id = text.substr(at + 4, closing - at - 4);
        return true;
    }
    return false;
}

// The damager thing type an actor type names: after id="damager_thing_type", the last value="..."
// (not empty) that starts before the element's '>'.
bool DamagerThingType(const std::string& text, std::string* type) {
    static const std::string kLead = "id=\"damager_thing_type\"", kValue = "value=\"";
    for (size_t at = text.find(kLead); at != std::string::npos; at = text.find(kLead, at + 1)) {
        const size_t from = at + kLead.size();
        const size_t limit = std::min(text.find('>', from), text.size());
        for (size_t value = text.rfind(kValue, limit); value != std::string::npos && value >= from;
             value = text.rfind(kValue, value - 1)) {
            const size_t first = value + kValue.size(), closing = text.find('"', first);
            if (closing != std::string::npos && closing > first) {
                *type = text.substr(first, closing - first);
                return true;
            }
        }
    }
    return false;
}

// Whatever an enemy does, a player hears it: every animation of every enemy, boss and miniboss
// beyond its idle and walk (its attacks, its calls, heals, wards, vanishings, beams, cries, hurt
// and death) plays a sound, by an event's sound, a sound scape heard while it plays, or feet
// put down on the ground; only the recovery after an attack or a call ("post_...") is quiet. A
// thing an enemy leaves on the ground (a pool of acid) sounds as it is made.
TEST(AudioContentTest, EveryEnemysEveryDeedMakesASound) {
    const std::string things = WithoutXmlComments(Read(SourceRes() / "damager-thing-types.xml"));
    std::vector<std::string> silent;
    int enemies = 0, deeds = 0;
    for (const fs::path& path : FilesBelow(SourceRes() / "actors" / "enemies", {".xml"})) {
        const std::string file = fs::relative(path, SourceDirectory()).generic_string();
        const std::string text = WithoutXmlComments(Read(path));
        static const std::string kAnimations = "<array id=\"ANIMATIONS\">";
        const size_t list = text.find(kAnimations);
        const size_t list_end =
            list == std::string::npos ? std::string::npos : text.find("</array>", list + kAnimations.size());
        if (list_end == std::string::npos) continue;
        enemies++;
        const std::string body = text.substr(list + kAnimations.size(), list_end - list - kAnimations.size());
        for (const std::string& one : NodeTexts(body)) {
            std::string name;
            if (!IdOf(one, &name)) continue;
            if (one.find("category=\"locomotion\"") != std::string::npos || name.rfind("post_", 0) == 0) continue;
            deeds++;
            const bool sounding = !NumberedValues(one, "event_", "_sound=\"").empty() ||
                                  HasQuotedValue(one, "sound_scape=\"") ||
                                  CountNumbered(one, "event_", "_command_word=\"footstep\"") > 0;
            if (!sounding) silent.push_back(file + ": " + name);
        }
        std::string thing;
        if (DamagerThingType(text, &thing)) {
            const std::string type = ElementWith("res/damager-thing-types.xml", "id=\"" + thing + "\"");
            if (type.find("birth_sound=\"") == std::string::npos) silent.push_back(file + ": its " + thing);
        }
    }
    EXPECT_GE(enemies, 25);
    EXPECT_GE(deeds, 100);
    std::string list;
    for (const std::string& one : silent) list += "\n  " + one;
    EXPECT_TRUE(silent.empty()) << silent.size() << " deeds make no sound:" << list;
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
