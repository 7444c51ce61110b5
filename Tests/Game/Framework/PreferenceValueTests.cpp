#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Persistence/GamePlatformMapping.h"
#include "Game/Persistence/PrefsValue.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace preference_value_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::GamePlatformMapping;
using Game::Persistence::PrefsBool;
using Game::Persistence::PrefsFloat;
using Game::Persistence::PrefsInt;
using Game::Persistence::PrefsString;
using MirelEngine::PlayerPrefs;
using script_api_test::Raised;
using SR::Ref;
using Tarnwell::FrameworkSwitches;
using Tarnwell::SavedBool;
using Tarnwell::SavedString;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<none>") : text->ToUTF8();
}

// What the calls since the last look did to the preferences: saved a change to the file, changed
// the store without saving it, or neither.
enum class Touch
{
    Untouched,
    Stored,
    Saved,
};

class PreferenceValueTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // A save writes the file only when the store changed, so a file that appeared means a saved
    // change; without one, a change left unsaved shows when the store is written here.
    Touch TakeTouch()
    {
        namespace fs = std::filesystem;
        if (fs::exists(m_PreferencesFile))
        {
            fs::remove(m_PreferencesFile);
            return Touch::Saved;
        }
        ::PlayerPrefs::Sync();
        if (fs::exists(m_PreferencesFile))
        {
            fs::remove(m_PreferencesFile);
            return Touch::Stored;
        }
        return Touch::Untouched;
    }

    // As the next run of the player: a store read from the file, and the switches made anew.
    void Restart()
    {
        auto next = std::make_unique<Mirel::Host::DefaultsStore>(m_PreferencesFile);
        ::PlayerPrefs::SetStoreForTesting(next.get());
        m_Preferences = std::move(next);
        FrameworkSwitches::initialized = false;
    }
};

TEST_F(PreferenceValueTest, AMissingKeyStoresTheDefaultOnceAndSaves)
{
    Ref<PrefsBool> tutorial = SR::New<PrefsBool>(Text("tutorial"), true);
    EXPECT_FALSE(tutorial->HasKey());
    EXPECT_TRUE(tutorial->Get());
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("tutorial"), -1), 1);
    EXPECT_TRUE(tutorial->Get());
    EXPECT_EQ(TakeTouch(), Touch::Untouched);

    // A stored value wins over the default and is read as stored.
    PlayerPrefs::SetInt(Text("count"), 7);
    PlayerPrefs::SetInt(Text("flag"), 5);
    PlayerPrefs::Save();
    TakeTouch();
    EXPECT_EQ(SR::New<PrefsInt>(Text("count"), 3)->Get(), 7);
    EXPECT_TRUE(SR::New<PrefsBool>(Text("flag"), false)->Get());
    EXPECT_EQ(TakeTouch(), Touch::Untouched);

    // Each type's default on first read; none as a text default is stored as the empty text.
    EXPECT_EQ(SR::New<PrefsInt>(Text("i"), -4)->Get(), -4);
    EXPECT_EQ(SR::New<PrefsFloat>(Text("f"), 0.25f)->Get(), 0.25f);
    EXPECT_EQ(Utf8(SR::New<PrefsString>(Text("s"), Text("\xC3\xA9t\xC3\xA9"))->Get()), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Utf8(SR::New<PrefsString>(Text("n"), Ref<System::String>())->Get()), "");
    EXPECT_FALSE(SR::New<PrefsBool>(Text("b"), false)->Get());
    EXPECT_EQ(PlayerPrefs::GetInt(Text("b"), -1), 0);
    EXPECT_EQ(TakeTouch(), Touch::Saved);
}

TEST_F(PreferenceValueTest, EverySetStoresSavesAndRaisesEvenWithTheStoredValue)
{
    Ref<PrefsInt> stars = SR::New<PrefsInt>(Text("stars"), 0);
    std::vector<int32_t> heard;
    auto handler = PrefsInt::ChangedHandler::FromLambda([&heard](int32_t value) { heard.push_back(value); });
    stars->add_Changed(handler);

    stars->Set(4);
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    stars->Set(4);
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    EXPECT_EQ(stars->Get(), 4);
    EXPECT_EQ(heard, (std::vector<int32_t>{4, 4}));

    stars->remove_Changed(handler);
    stars->Set(5);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("stars"), -1), 5);

    // The other types store through their own setters and pass the value set to their listeners.
    Ref<PrefsBool> sound = SR::New<PrefsBool>(Text("sound"), true);
    bool soundHeard = true;
    sound->add_Changed(PrefsBool::ChangedHandler::FromLambda([&soundHeard](bool value) { soundHeard = value; }));
    sound->Set(false);
    EXPECT_FALSE(soundHeard);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("sound"), -1), 0);
    Ref<PrefsFloat> volume = SR::New<PrefsFloat>(Text("volume"), 1.0f);
    volume->Set(0.5f);
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("volume"), -1.0f), 0.5f);
    Ref<PrefsString> name = SR::New<PrefsString>(Text("name"), Text("x"));
    std::string nameHeard;
    name->add_Changed(
        PrefsString::ChangedHandler::FromLambda([&nameHeard](Ref<System::String> value) { nameHeard = Utf8(value); }));
    name->Set(Text("Ada"));
    EXPECT_EQ(nameHeard, "Ada");
    EXPECT_EQ(Utf8(name->Get()), "Ada");
    EXPECT_EQ(TakeTouch(), Touch::Saved);
}

TEST_F(PreferenceValueTest, SavedBoolReadsOnceAndWritesOnlyChanges)
{
    PlayerPrefs::SetInt(Text("cloud"), 1);
    PlayerPrefs::Save();
    TakeTouch();
    SavedBool cloud(Text("cloud"));
    EXPECT_TRUE(cloud.Get(false));
    PlayerPrefs::SetInt(Text("cloud"), 0); // changed behind the record's back
    EXPECT_TRUE(cloud.Get(false));
    TakeTouch();

    cloud.Set(true);
    EXPECT_EQ(TakeTouch(), Touch::Untouched);
    cloud.Set(false);
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("cloud"), -1), 0);

    // A copy caches on its own: the original's later change does not reach it.
    SavedBool copy = cloud;
    cloud.Set(true);
    EXPECT_FALSE(copy.Get(true));
    EXPECT_TRUE(cloud.Get(false));

    // Never read nor set: a Set writes even the value the missing key would read as.
    SavedBool fresh(Text("fresh"));
    TakeTouch();
    fresh.Set(false);
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("fresh"), -1), 0);
}

TEST_F(PreferenceValueTest, SavedStringCachesStoresNoneAsEmptyAndCrossesPlatformCalls)
{
    SavedString stamp(Text("stamp"));
    EXPECT_EQ(Utf8(stamp.Get(Ref<System::String>())), "");
    EXPECT_EQ(TakeTouch(), Touch::Untouched);
    stamp.Set(Text(""));
    EXPECT_EQ(TakeTouch(), Touch::Untouched);
    stamp.Set(Text("2024"));
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    stamp.Set(Ref<System::String>());
    EXPECT_EQ(TakeTouch(), Touch::Saved);
    EXPECT_EQ(Utf8(stamp.Get(Text("default"))), "");
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("stamp")));
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("stamp"), Text("gone"))), "");

    // Set before any read stores none as the empty text over what was stored.
    PlayerPrefs::SetString(Text("other"), Text("old"));
    SavedString other(Text("other"));
    other.Set(Ref<System::String>());
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("other"), Text("gone"))), "");

    // The platform form is two UTF-8 texts, value then key; none stays none.
    SavedString named(Text("n\xC3\xA4me"));
    named.Set(Text("\xE2\x82\xAC"));
    Tarnwell::SavedStringNative native = named.MarshalToPlatform();
    ASSERT_NE(native.value, nullptr);
    EXPECT_STREQ(native.value, "\xE2\x82\xAC");
    EXPECT_STREQ(native.key, "n\xC3\xA4me");
    SavedString back = SavedString::MarshalFromPlatform(native);
    EXPECT_EQ(Utf8(back.Get(Text("unread"))), "\xE2\x82\xAC");
    SavedString::FreePlatformForm(native);
    EXPECT_EQ(native.value, nullptr);
    Tarnwell::SavedStringNative unread = SavedString(Text("k")).MarshalToPlatform();
    EXPECT_EQ(unread.value, nullptr);
    EXPECT_STREQ(unread.key, "k");
    SavedString::FreePlatformForm(unread);
}

TEST_F(PreferenceValueTest, SavedBoolRefusesPlatformCalls)
{
    for (MirelEngine::MarshalDirection direction :
         {MirelEngine::MarshalDirection::ToPlatform, MirelEngine::MarshalDirection::FromPlatform})
        EXPECT_EQ(Raised([&] { SavedBool::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'value' of type 'SavedBool'."}));
}

TEST_F(PreferenceValueTest, EnginePlatformCodesMapToTheGamesOrRaiseAfterLogging)
{
    const std::pair<int32_t, int32_t> mapped[] = {{0, 0},  {1, 5},  {2, 4},  {7, 0}, {8, 1},
                                                  {11, 2}, {13, 6}, {17, 7}, {27, 8}};
    for (const auto& [engine, game] : mapped)
        EXPECT_EQ(GamePlatformMapping::ToGamePlatform(MirelEngine::RuntimePlatform(engine)), game) << engine;
    EXPECT_EQ(TakeLog(), "");

    for (int32_t engine : {3, -1, 28})
    {
        const std::string message = "No game platform for the engine's platform code " + std::to_string(engine) + ".";
        EXPECT_EQ(Raised([&] { GamePlatformMapping::ToGamePlatform(MirelEngine::RuntimePlatform(engine)); }),
                  (std::pair<std::string, std::string>{"NotImplementedException", message}));
        EXPECT_NE(TakeLog().find(message), std::string::npos) << engine;
    }
}

TEST_F(PreferenceValueTest, FrameworkSwitchesReadTheirDefaultsAndPersist)
{
    EXPECT_FALSE(FrameworkSwitches::get_ReservedFlag1());
    EXPECT_EQ(Utf8(FrameworkSwitches::get_ReservedText()), "");
    EXPECT_TRUE(FrameworkSwitches::get_PoolingEnabled());
    EXPECT_FALSE(FrameworkSwitches::get_RoutineDiagnostics());
    EXPECT_TRUE(FrameworkSwitches::get_ReservedFlag2());
    EXPECT_EQ(TakeTouch(), Touch::Untouched);

    // The value a switch already holds writes nothing.
    FrameworkSwitches::set_PoolingEnabled(true);
    FrameworkSwitches::set_ReservedFlag1(false);
    FrameworkSwitches::set_ReservedText(Text(""));
    EXPECT_EQ(TakeTouch(), Touch::Untouched);

    FrameworkSwitches::set_PoolingEnabled(false);
    EXPECT_TRUE(std::filesystem::exists(m_PreferencesFile)); // saved at once
    FrameworkSwitches::set_RoutineDiagnostics(true);
    FrameworkSwitches::set_ReservedText(Text("note"));

    Restart();
    EXPECT_FALSE(FrameworkSwitches::get_PoolingEnabled());
    EXPECT_TRUE(FrameworkSwitches::get_RoutineDiagnostics());
    EXPECT_EQ(Utf8(FrameworkSwitches::get_ReservedText()), "note");
    EXPECT_FALSE(FrameworkSwitches::get_ReservedFlag1());
    EXPECT_TRUE(FrameworkSwitches::get_ReservedFlag2());
}

} // namespace
} // namespace preference_value_tests
