/*
 * Sets up and takes down the world in which the state-view tests run. SetUp points the profile at
 * an emptied save folder, creates a scene manager with one active scene, and builds the game
 * object with its profile and level registry. It then runs frames until the registry is ready, so
 * a test body starts with the records in place.
 */
#include "Tests/Game/Levels/Views/MenuStateTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

namespace menu_state_test
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\nW2,2,2,50\n";
// The view tests rely on these rows: only C offers Cable, and the star counts are 3, 0 and 2. B
// therefore has all its stars with none collected, while C with one of two has not.
constexpr const char* kLevels = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                "Stars,PresetBridge,StartsDriving,AlternateStart\n"
                                "A,W1,Canyon,test,true,false,false,1000,0,0,0,3,false,false,false\n"
                                "B,W1,Ridge,test,true,true,false,1000,0,0,0,0,false,false,false\n"
                                "C,W2,Gorge,test,false,false,true,1000,0,0,0,2,false,false,false\n";
} // namespace

void RegisterMenuStateTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    Mirel::ScriptRuntime::RegisterClass<CountingSaver>(image);
}

void MenuStateTest::SetUpTestSuite()
{
    OpenAssemblies("MenuStateTests.dll", &RegisterMenuStateTestClasses);
}

void MenuStateTest::SetUp()
{
    FrameworkTest::SetUp();
    // The folder is chosen and emptied before the profile component exists, so no save from an
    // earlier test is loaded.
    profile_test::UsePersistentFolder();
    profile_test::ClearPersistentFolder();
    CreateRuntimeSceneManager();
    if (GetSceneRootLists() == GetRuntimeSceneManager())
        SetSceneRootLists(nullptr);
    GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");

    Ref<ME::GameObject> game = MakeGameObject("Game");
    m_Startup = AddScript<Game::Levels::GameStartup>(game);
    AddScript<Game::Persistence::ProfileStore>(game);
    AddScript<Game::Persistence::ProfileSerializer>(game);
    m_Profile = AddScript<Game::Persistence::PlayerProfile>(game);
    // Inactive until the tables are set, so the registry does not start without them.
    m_LevelsObject = MakeInactive("Levels", game);
    AddScript<level_test::TablesDouble>(m_LevelsObject)->SetTables(kWorlds, kLevels);
    m_Levels = AddScript<Game::LevelRegistry>(m_LevelsObject);
    m_LevelsObject->SetActive(true);
    for (int i = 0; i < 10 && !m_Levels->get_IsReady(); ++i)
        Frame();
    ASSERT_TRUE(m_Levels->get_IsReady()) << TakeLog();
    ASSERT_EQ(m_Levels->get_Levels()->Count(), 3);
    // Drops the start-up lines, so tests that expect an empty log see only their own.
    TakeLog();
}

void MenuStateTest::TearDown()
{
    // The framework's clean-up runs first, while the scene manager still exists.
    FrameworkTest::TearDown();
    DestroyRuntimeSceneManager();
}

Ref<ME::GameObject> MenuStateTest::MakeInactive(const char* name, const Ref<ME::GameObject>& parent)
{
    Ref<ME::GameObject> object = MakeGameObject(name, parent);
    object->SetActive(false);
    return object;
}

} // namespace menu_state_test
