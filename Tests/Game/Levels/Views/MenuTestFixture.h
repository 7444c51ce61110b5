/*
 * Starts the services a menu test needs, one call at a time, and keeps them in members for the
 * later calls. StartRegistry starts the profile itself when there is none and puts the registry on
 * a child of the game object. StartTexts adds the localization to the current game object, or
 * makes one. StartProfile makes a new game object each time, so it has to come before StartTexts
 * if both are to share one. Components under test go below Host, from where they reach the
 * services above them.
 */
#pragma once

#include "Game/Levels/Menu/ItemBinders.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Views/LevelLabels.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelRegistry.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Views/MenuTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The menu suites' fixture: a loaded profile in a save folder of its own, the level registry over
// table texts, and a localization double, each on demand.
namespace menu_test
{
namespace SR = Mirel::ScriptRuntime;

// Null prints as "<null>", which keeps a missing text distinct from an empty one in a failed
// comparison.
inline std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// Three worlds (the third without levels), priced by the last figure.
inline constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\nW2,2,1,250\nW3,3,1,900\n";
// Kept apart from the rows so that a test can put its own levels under the same columns.
inline constexpr const char* kLevelHeader =
    "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,Stars,PresetBridge,"
    "StartsDriving,AlternateStart\n";
// The rows differ in their goals: A asks for 1 front flip, 3 back flips and 3 stars, B for a score
// of 500, and C for 2 stars only. W3 has no row, which makes it the world without levels.
inline const std::string kLevels = std::string(kLevelHeader) +
                                   "A,W1,sceneA,truck,true,false,true,1000,0,1,3,3,false,false,false\n"
                                   "B,W1,sceneB,car,true,true,false,1500,500,0,0,0,false,false,false\n"
                                   "C,W2,sceneC,car,false,false,true,2000,0,0,0,2,false,false,false\n";

class MenuTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelMenuTests.dll", &RegisterMenuTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Has to be in place before a test copies an object. A script class that copies carry must
        // be in this list, or it is missing on the copy.
        m_ScriptManager =
            InstallScriptManager({Game::WorldItemContext::StaticClass(), Game::LevelItemContext::StaticClass(),
                                  Game::WorldStarsText::StaticClass(), Game::WorldPriceText::StaticClass(),
                                  Game::LevelNumberText::StaticClass(),
                                  MirelEngine::UI::Text::StaticClass()});
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        TakeLog();
    }

    void TearDown() override
    {
        // The test's objects go first, since uninstalling destroys the script assets that their
        // components are bound to.
        FrameworkTest::TearDown();
        UninstallScriptManager(m_ScriptManager);
        m_ScriptManager = nullptr;
    }

    Ref<Game::Persistence::PlayerProfile> StartProfile()
    {
        m_Game = MakeGameObject("Game");
        m_Startup = AddScript<Game::Levels::GameStartup>(m_Game);
        AddScript<Game::Persistence::ProfileStore>(m_Game);
        AddScript<Game::Persistence::ProfileSerializer>(m_Game);
        m_Profile = AddScript<Game::Persistence::PlayerProfile>(m_Game);
        // Readiness is checked before each frame, so the wait ends as soon as the profile is
        // loaded and gives up after ten frames.
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        // An ASSERT cannot be used in a function that returns a value, so after a failure here the
        // test goes on with a profile that is not loaded.
        EXPECT_TRUE(m_Profile->get_IsLoaded()) << TakeLog();
        return m_Profile;
    }

    Ref<Game::LevelRegistry> StartRegistry(const std::string& worlds = kWorlds, const std::string& levels = kLevels)
    {
        if (m_Profile.IsNull())
            StartProfile();
        m_LevelsHost = MakeGameObject("Levels", m_Game);
        // The host stays inactive until the table texts are set; activating it lets the registry
        // start with them.
        m_LevelsHost->SetActive(false);
        AddScript<level_test::TablesDouble>(m_LevelsHost)->SetTables(worlds, levels);
        m_Registry = AddScript<Game::LevelRegistry>(m_LevelsHost);
        m_LevelsHost->SetActive(true);
        for (int i = 0; i < 10 && !m_Registry->get_IsReady(); ++i)
            Frame();
        EXPECT_TRUE(m_Registry->get_IsReady()) << TakeLog();
        return m_Registry;
    }

    // World word "Welt", level word "Stufe", the goal texts with "{0}" for the number.
    Ref<TextsDouble> StartTexts()
    {
        if (m_Game.IsNull())
            m_Game = MakeGameObject("Game");
        m_Texts = AddScript<TextsDouble>(m_Game);
        // The words differ from their keys on purpose of the check: the double answers an unknown
        // key with the key itself, so "World" for "World" would not prove that a text was found.
        m_Texts->Set("World", "Welt");
        m_Texts->Set("Level", "Stufe");
        m_Texts->Set("GoalOneBackFlip", "one back flip");
        m_Texts->Set("GoalsAllNeeded", "all needed");
        m_Texts->Set("GoalBackFlips", "{0} back flips");
        m_Texts->Set("GoalOneFrontFlip", "one front flip");
        m_Texts->Set("GoalFrontFlips", "{0} front flips");
        m_Texts->Set("GoalScore", "score {0}");
        m_Texts->Set("GoalNone", "just finish");
        m_Texts->Set("GoalOneStar", "touch the star");
        m_Texts->Set("GoalStars", "touch the {0} stars");
        return m_Texts;
    }

    // Where the suites' components go: lookups find the services on the way up.
    Ref<MirelEngine::GameObject> Host()
    {
        // The levels object is preferred because it lies below the game object: a component there
        // finds the registry as well as the profile and the texts.
        if (!m_LevelsHost.IsNull())
            return m_LevelsHost;
        if (m_Game.IsNull())
            m_Game = MakeGameObject("Game");
        return m_Game;
    }

    // Needs StartRegistry first; until then m_Registry is null. The index is not checked here.
    Ref<Game::WorldRecord> WorldAt(int index) { return (*m_Registry->get_Worlds())[index]; }
    Ref<Game::LevelRecord> LevelAt(int index) { return (*m_Registry->get_Levels())[index]; }

    // A label beside a new script under the parent.
    template <class Script>
    std::pair<Ref<Script>, Ref<MirelEngine::UI::Text>> Label(const Ref<MirelEngine::GameObject>& parent,
                                                             const char* name)
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject(name, parent);
        // The text is added before the script, so it is already there when the script starts.
        Ref<MirelEngine::UI::Text> label = AddScript<MirelEngine::UI::Text>(holder);
        return {AddScript<Script>(holder), label};
    }

    static std::string ChildNames(const Ref<MirelEngine::Transform>& container)
    {
        std::string names;
        // The separator goes before each name but the first, giving "A B" for two children and an
        // empty string for none.
        for (int32_t i = 0; i < container->get_childCount(); ++i)
            names += (i == 0 ? "" : " ") + Utf8(container->GetChild(i)->get_gameObject()->get_name());
        return names;
    }

    // The children's instance ids in order: equal after a step only when nothing was made again.
    static std::vector<int32_t> ChildIds(const Ref<MirelEngine::Transform>& container)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < container->get_childCount(); ++i)
            ids.push_back(container->GetChild(i)->get_gameObject()->EngineObjectGetInstanceID());
        return ids;
    }

    Ref<MirelEngine::GameObject> m_Game;
    Ref<Game::Levels::GameStartup> m_Startup;
    Ref<Game::Persistence::PlayerProfile> m_Profile;
    Ref<MirelEngine::GameObject> m_LevelsHost;
    Ref<Game::LevelRegistry> m_Registry;
    Ref<TextsDouble> m_Texts;
    // Also null when a manager was already running at SetUp; the uninstall then does nothing and
    // leaves that one alone.
    void* m_ScriptManager = nullptr;
};

} // namespace menu_test
