// The saved preference's toggle on an options object with its holder and a UI toggle, in the
// profile suites' process (the preferences are the player's own store).
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/PrefsToggle.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

namespace prefs_toggle_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using profile_test::Text;
using SR::Ref;

// The tests own this key alone, so clearing it leaves the player's other preferences as they were.
constexpr const char* kKey = "PrefsToggleTests.music";

class PrefsToggleTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The store outlives the process, so a value left by an interrupted run must go before the
        // test reads it.
        ME::PlayerPrefs::DeleteKey(Text(kKey));
    }
    void TearDown() override
    {
        ME::PlayerPrefs::DeleteKey(Text(kKey));
        FrameworkTest::TearDown();
    }

    // An options object whose switch defaults to on; the toggle starts as given.
    void MakeOptions(bool toggleStartsOn)
    {
        Ref<ME::GameObject> object = MakeGameObject("Options");
        // The object is inactive until the option, the toggle and the view are all attached, so
        // the view does not start on a half-built object.
        object->SetActive(false);
        Ref<Game::Persistence::GameOptions> options = AddScript<Game::Persistence::GameOptions>(object);
        options->option = SR::New<Game::Persistence::PrefsBool>(Text(kKey), true);
        m_Option = options->option;
        m_Toggle = object->AddComponent<ME::UI::Toggle>();
        m_Toggle->SetIsOn(toggleStartsOn, false);
        m_View = AddScript<Game::Persistence::PrefsToggle>(object);
        object->SetActive(true);
        Frames(3);
    }

    Ref<Game::Persistence::PrefsBool> m_Option;
    Ref<ME::UI::Toggle> m_Toggle;
    Ref<Game::Persistence::PrefsToggle> m_View;
};

TEST_F(PrefsToggleTest, TheToggleShowsTheSavedValueAndSavesEveryChange)
{
    struct Case
    {
        const char* name;
        int stored;  // -1: nothing stored yet
        bool toggleStartsOn;
        bool shown;
    };
    // Each toggle starts opposite to the value it must show, so a view that never touched it would
    // fail every row. With nothing stored, the option's default of true has to turn an off toggle
    // on.
    const Case cases[] = {
        {"default", -1, false, true},
        {"stored off", 0, true, false},
        {"stored on", 1, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case leaves its shown value stored; without this the key would be deleted
        // only once per test.
        ME::PlayerPrefs::DeleteKey(Text(kKey));
        if (c.stored >= 0)
            ME::PlayerPrefs::SetInt(Text(kKey), c.stored);
        MakeOptions(c.toggleStartsOn);
        EXPECT_EQ(m_View->toggle.Get(), m_Toggle.Get());
        EXPECT_EQ(m_Toggle->get_isOn(), c.shown);
        // The fallback of -1 matches neither expected value, so the default row also proves that 1
        // was written although nobody changed the toggle.
        EXPECT_EQ(ME::PlayerPrefs::GetInt(Text(kKey), -1), c.shown ? 1 : 0);
        // Flipping away first makes both assignments real changes.
        m_Toggle->set_isOn(!c.shown);
        EXPECT_EQ(m_Option->Get(), !c.shown);
        m_Toggle->set_isOn(c.shown);
        EXPECT_EQ(m_Option->Get(), c.shown);
        // Destroyed at once, so no earlier view still listens during the next case.
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_View->get_gameObject().Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace prefs_toggle_tests
