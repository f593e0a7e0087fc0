// The sound registry: slots and their limits, reference counting, hibernation and loading
// again, placeholders, the choice of a sound's file and the reload of every sound.
#include "engine/audio_input_services/audio/sound_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/audio_input_services/audio/audio_fixture.h"

namespace {

using audio_test::AddFile;
using audio_test::Wave;
using audio_test::WaveShape;
using test_support::MessageKind;
using test_support::Texts;

class SoundRegistryTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        AddFile("sfx/dash.wav", Wave(WaveShape()));
    }
};

TEST_F(SoundRegistryTest, GetTakesOneReferenceForLifeLoadOnePerCall) {
    dr_sound_t* got = DR_Audio_GetSound("sfx/dash");
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(got, DR_Audio_GetSound("sfx/dash"));
    EXPECT_EQ(1, got->references);
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(got));
    EXPECT_STREQ("sfx/dash.wav", got->file_path);
    EXPECT_EQ(DRI_SOUND_RESOURCE_KIND, got->kind);

    dr_sound_t* loaded = DR_Audio_LoadSound("sfx/other");
    AddFile("sfx/other.wav", Wave(WaveShape()));
    EXPECT_EQ(loaded, DR_Audio_LoadSound("sfx/other"));
    EXPECT_EQ(2, loaded->references);
    EXPECT_EQ(1, loaded->slot);
    EXPECT_EQ(2, DRI_SOUNDS_GetSoundCount());
}

// A hibernated sound is loaded again whenever its count goes from 0 to 1, so that no way of
// taking a reference leaves it silent for the rest of the run.
TEST_F(SoundRegistryTest, AHibernatedSoundLoadsAgainWhenItsCountReachesOne) {
    struct Case {
        const char* name;
        void (*take)(dr_sound_t* sound);
    } cases[] = {
        {"LoadSound", [](dr_sound_t*) { DR_Audio_LoadSound("sfx/dash"); }},
        {"AddSoundReferences", [](dr_sound_t* sound) {
             const int three = 3;
             DR_Audio_AddSoundReferences(sound, &three);
         }},
        {"GetSound after its reference was released", [](dr_sound_t*) { DR_Audio_GetSound("sfx/dash"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        sound_.calls.clear();
        dr_sound_t* sound = DR_Audio_GetSound("sfx/dash");
        ASSERT_TRUE(DR_Audio_IsSoundLoaded(sound));
        DR_Audio_ReleaseSound(sound);
        EXPECT_EQ(0, sound->references);
        EXPECT_FALSE(DR_Audio_IsSoundLoaded(sound));
        EXPECT_EQ(nullptr, sound->data);
        EXPECT_EQ(0, sound->applied_cache_mode);
        EXPECT_EQ(0, sound->data_length);
        EXPECT_STREQ("sfx/dash", sound->name);
        EXPECT_EQ(std::vector<std::string>{"ReleaseSoundBuffer sfx/dash"}, sound_.Starting("ReleaseSoundBuffer"));
        EXPECT_EQ(std::vector<std::string>{"Releasing sound 'sfx/dash' too many times: ref counting will get "
                                           "messed up. NOTE: sound has been accessed using GetSound which increses "
                                           "ref count by 1 once."},
                  Texts(MessageKind::kPopup, 1));

        c.take(sound);
        EXPECT_LE(1, sound->references);
        EXPECT_TRUE(DR_Audio_IsSoundLoaded(sound));
        EXPECT_NE(nullptr, sound->data);
        EXPECT_EQ(2u, sound_.Starting("CreateSoundBuffer sfx/dash").size());
        DRI_SOUNDS_ResetSounds();
    }
}

TEST_F(SoundRegistryTest, CacheModesRegisterLookUpAndLoad) {
    EXPECT_EQ(nullptr, DR_Audio_GetSoundWithCacheMode("sfx/dash", DR_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(0, DRI_SOUNDS_GetSoundCount());

    dr_sound_t* registered = DR_Audio_GetSoundWithCacheMode("sfx/dash", DR_CACHE_NOTHING);
    ASSERT_NE(nullptr, registered);
    EXPECT_EQ(0, registered->references);
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(registered));
    EXPECT_EQ(registered, DR_Audio_GetSoundWithCacheMode("sfx/dash", DR_CACHE_LOOKUP_ONLY));
    EXPECT_TRUE(sound_.Starting("CreateSoundBuffer").empty());

    // The first reference of a registered sound loads it.
    EXPECT_EQ(registered, DR_Audio_GetSound("sfx/dash"));
    EXPECT_EQ(1, registered->references);
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(registered));
    EXPECT_EQ(DR_CACHE_TEXTURE, registered->applied_cache_mode);

    // A mode without the texture bit takes the reference and loads nothing.
    dr_sound_t* pixels = DR_Audio_GetSoundWithCacheMode("sfx/pixels", DR_CACHE_PIXELS);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(1, pixels->references);
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(pixels));
}

// A count held at the cap no longer counts every holder: the sound stays loaded however often
// it is released afterwards, instead of hibernating while holders still play it. A count added
// in one go is summed wide, so it cannot wrap the 16-bit count into a small or negative one.
TEST_F(SoundRegistryTest, TheReferenceCountIsCappedAt4096AndACappedSoundIsNeverFreed) {
    struct Case {
        const char* what;
        void (*take)();  // more references than the cap, in total
    } cases[] = {
        {"4097 loads", [] {
             for (int i = 0; i < 4097; i++) DR_Audio_LoadSound("sfx/dash");
         }},
        {"one load and 40000 added at once", [] {
             const int many = 40000;
             DR_Audio_AddSoundReferences(DR_Audio_LoadSound("sfx/dash"), &many);
         }},
        {"one load and 32767 added at once", [] {
             const int many = 32767;
             DR_Audio_AddSoundReferences(DR_Audio_LoadSound("sfx/dash"), &many);
         }},
        {"4000 loads and 200 added", [] {
             for (int i = 0; i < 4000; i++) DR_Audio_LoadSound("sfx/dash");
             const int some = 200;
             DR_Audio_AddSoundReferences(DR_Audio_LoadSound("sfx/dash"), &some);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        c.take();
        dr_sound_t* sound = DR_Audio_GetSoundWithCacheMode("sfx/dash", DR_CACHE_LOOKUP_ONLY);
        ASSERT_NE(nullptr, sound);
        EXPECT_EQ(4096, sound->references);
        EXPECT_EQ(std::vector<std::string>{"Sound 'sfx/dash' reference count suspiciously high: capping at 4096."},
                  Texts(MessageKind::kPopup, 1));
        for (int i = 0; i < 5000; i++) DR_Audio_ReleaseSound(sound);
        EXPECT_EQ(4096, sound->references);
        EXPECT_TRUE(DR_Audio_IsSoundLoaded(sound));
        EXPECT_NE(nullptr, sound->data);
        EXPECT_EQ(1u, Texts(MessageKind::kPopup).size());
        DRI_SOUNDS_ResetSounds();
    }
}

TEST_F(SoundRegistryTest, ReleasingTooOftenKeepsTheCountAtZero) {
    dr_sound_t* sound = DR_Audio_LoadSound("sfx/dash");
    DR_Audio_ReleaseSound(sound);
    EXPECT_TRUE(Texts(MessageKind::kPopup).empty());
    DR_Audio_ReleaseSound(sound);
    EXPECT_EQ(0, sound->references);
    EXPECT_EQ(std::vector<std::string>{"Sound 'sfx/dash' reference count less than zero."},
              Texts(MessageKind::kPopup, 1));
    DR_Audio_ReleaseSound(nullptr);
}

TEST_F(SoundRegistryTest, TheTableHolds1024SoundsAndReusesFreedSlotsFirst) {
    for (int i = 0; i < DRI_SOUND_SLOTS; i++) {
        const std::string name = "sfx/none-" + std::to_string(i);
        ASSERT_NE(nullptr, DR_Audio_GetSoundWithCacheMode(name.c_str(), DR_CACHE_NOTHING)) << i;
    }
    EXPECT_EQ(nullptr, DR_Audio_GetSoundWithCacheMode("sfx/one-more", DR_CACHE_NOTHING));
    EXPECT_EQ(nullptr, DR_Audio_LoadSound("sfx/one-more"));
    EXPECT_EQ((std::vector<std::string>{" ! Ormel out of free sounds.", " ! Ormel out of free sounds."}),
              Texts(MessageKind::kPopup, 2));
    EXPECT_EQ(DRI_SOUND_SLOTS, DRI_SOUNDS_GetSoundCount());

    DRI_FeatureFlags.reference_counting = false;
    dr_sound_t* freed = DRI_SOUNDS_GetSoundAt(7);
    DR_Audio_ReleaseSound(freed);
    EXPECT_EQ(nullptr, freed->name);
    EXPECT_EQ(freed, DR_Audio_LoadSound("sfx/dash"));
    EXPECT_EQ(7, freed->slot);
}

TEST_F(SoundRegistryTest, PlaceholdersAndNullNames) {
    dr_sound_t* none = DR_Audio_GetSound("!NONE");
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(none, DR_Audio_LoadSound("!NONE"));
    EXPECT_EQ(1, none->references);
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(none));
    DR_Audio_ReleaseSound(none);
    DR_Audio_ReleaseSound(none);
    EXPECT_EQ(1, none->references);
    EXPECT_EQ(0u, DR_Audio_PlaySound(none, 1.0f, 0.0f, 1.0f));

    // A null name is the placeholder, not a new slot per call.
    EXPECT_EQ(none, DR_Audio_GetSound(nullptr));
    EXPECT_EQ(none, DR_Audio_LoadSound(nullptr));
    EXPECT_EQ(none, DR_Audio_GetSoundWithCacheMode(nullptr, DR_CACHE_NOTHING));
    EXPECT_EQ(1, DRI_SOUNDS_GetSoundCount());
    EXPECT_EQ((std::vector<std::string>{"DR_Audio_GetSoundWithCacheMode called with null parameter.",
                                        "DR_Audio_LoadSound called with null parameter.",
                                        "DR_Audio_GetSoundWithCacheMode called with null parameter."}),
              Texts(MessageKind::kPopup, 1));
    EXPECT_TRUE(sound_.Starting("CreateSoundBuffer").empty());
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(nullptr));
}

TEST_F(SoundRegistryTest, TheFileIsChosenByExtensionInOrder) {
    AddFile("sfx/both.ogg", "OggS");
    AddFile("sfx/both.wav", Wave(WaveShape()));
    AddFile("music/theme.mp3", "ID3");
    AddFile("music/theme.wav", Wave(WaveShape()));
    AddFile("sfx/named.wav", Wave(WaveShape()));

    // The Ogg file is passed over with the reader's message.
    dr_sound_t* both = DR_Audio_LoadSound("sfx/both");
    EXPECT_STREQ("sfx/both.wav", both->file_path);
    EXPECT_EQ(std::vector<std::string>{"Sound Reader: the target platform does not support Vorbis format."},
              Texts(MessageKind::kPopup, 2));
    dr_sound_t* theme = DR_Audio_LoadSound("music/theme");
    EXPECT_STREQ("music/theme.mp3", theme->file_path);
    EXPECT_EQ(DRI_SOUND_DATA_EXTERNAL, theme->data->kind);

    // A name with its extension opens that file and keeps no file path.
    test_support::ClearMessages();
    DRI_Engine.developer_mode = true;
    dr_sound_t* named = DR_Audio_LoadSound("sfx/named.wav");
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(named));
    EXPECT_EQ(nullptr, named->file_path);
    EXPECT_EQ(std::vector<std::string>{"Sound name 'sfx/named.wav' has file extension. Remove it from the file name."},
              Texts(MessageKind::kPopup, 1));

    // A missing file leaves the sound without data.
    dr_sound_t* missing = DR_Audio_LoadSound("sfx/missing");
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(missing));
    EXPECT_EQ(nullptr, missing->data);

    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"sfx/both", true}, {"music/theme", true}, {"sfx/named.wav", true},
                 {"sfx/named.ogg", false}, {"sfx/missing", false}, {"sfx/dash", true}};
    for (const Case& c : cases) EXPECT_EQ(c.found, DR_Audio_FindSoundFile(c.name)) << c.name;

    // An implementation with a preferred extension is asked for that one alone.
    sound_.preferred_extension = "ogg";
    dr_sound_t* preferred = DR_Audio_LoadSound("sfx/both-again");
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(preferred));
    AddFile("sfx/both-again.ogg", "OggS");
    EXPECT_TRUE(DRI_SOUNDS_LocateFile(preferred));
    EXPECT_STREQ("sfx/both-again.ogg", preferred->file_path);
}

TEST_F(SoundRegistryTest, WithTheNullImplementationSoundsLoadAndNothingPlays) {
    DRI_SetSoundPlatform(nullptr);
    DRI_SOUNDS_InstallImplementation(false);
    ASSERT_EQ(DRI_SOUNDS_NullImplementation(), DRI_SOUNDS_GetImplementation());
    dr_sound_t* sound = DR_Audio_LoadSound("sfx/dash");
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(sound));
    EXPECT_EQ(0u, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, DRI_SOUNDS_GetAudioState()->count);

    // Disabled sound counts every sound as loaded and plays nothing.
    DRI_SOUNDS_InstallImplementation(true);
    dr_sound_t* other = DR_Audio_LoadSound("sfx/missing");
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(other));
    EXPECT_EQ(nullptr, other->data);
}

TEST_F(SoundRegistryTest, ReloadingTheImplementationReloadsEveryNamedSound) {
    AddFile("sfx/gone.wav", Wave(WaveShape()));
    dr_sound_t* dash = DR_Audio_LoadSound("sfx/dash");
    dr_sound_t* gone = DR_Audio_LoadSound("sfx/gone");
    DR_Audio_GetSound("!NONE");
    ASSERT_NE(0u, DR_Audio_PlaySound(dash, 1.0f, 0.0f, 1.0f));
    test_support::DeleteMemoryFile("sfx/gone.wav");
    sound_.calls.clear();
    test_support::ClearMessages();

    EXPECT_TRUE(DRI_SOUNDS_ReloadImplementation());
    EXPECT_EQ((std::vector<std::string>{"Shutdown", "Initialize 0x0", "SetGlobalVolume 1",
                                        "CreateSoundBuffer sfx/dash sfx/dash.wav kind 0"}),
              sound_.calls);
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(dash));
    EXPECT_FALSE(DR_Audio_IsSoundLoaded(gone));
    EXPECT_EQ(0, DRI_SOUNDS_GetAudioState()->count);
    EXPECT_EQ(std::vector<std::string>{"SoundImplementation initialized."}, Texts(MessageKind::kLog, 3));
    EXPECT_EQ(std::vector<std::string>{"Unable to reload sound 'sfx/gone'"}, Texts(MessageKind::kLog, 1));

    // Without a platform implementation the null one takes over.
    DRI_SetSoundPlatform(nullptr);
    test_support::ClearMessages();
    EXPECT_FALSE(DRI_SOUNDS_ReloadImplementation());
    EXPECT_EQ(DRI_SOUNDS_NullImplementation(), DRI_SOUNDS_GetImplementation());
    EXPECT_EQ((std::vector<std::string>{"No Sound Implementation available.", "Unable to reload sound 'sfx/gone'"}),
              Texts(MessageKind::kLog, 1));
    EXPECT_TRUE(DR_Audio_IsSoundLoaded(dash));
}

}  // namespace

// A picked file names its sound without one trailing audio extension; the extensions inside a
// name, other extensions and a second extension stay.
TEST(SoundNameOfFileTest, CutsOneTrailingAudioExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"sfx/door.ogg", "sfx/door"},
        {"sfx/door.wav", "sfx/door"},
        {"sfx/door.mp3", "sfx/door"},
        {"sfx/loop.ogg.wav", "sfx/loop.ogg"},
        {"sfx/.wavy/door.ogg", "sfx/.wavy/door"},
        {"sfx/door.oggx", "sfx/door.oggx"},
        {"sfx/door.xml", "sfx/door.xml"},
        {"sfx/door", "sfx/door"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.name, DR_Audio_SoundNameOfFile(c.path).c_str()) << c.path;
    EXPECT_STREQ("", DR_Audio_SoundNameOfFile(nullptr).c_str());
}
