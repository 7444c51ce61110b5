#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace level_object_registry_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelObjectRegistry;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return text == nullptr ? Ref<System::String>() : Ref<System::String>(System::String::New(text));
}

class LevelObjectRegistryTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelTests.dll", &level_test::RegisterLevelTestClasses); }

    // A registry of the type, on an object made inactive so that it is not injected before the
    // test lets it.
    Ref<LevelObjectRegistry> MakeRegistry(const char* typeName)
    {
        Ref<ME::GameObject> holder = MakeGameObject("Level");
        holder->SetActive(false);
        Ref<LevelObjectRegistry> registry = AddScript<LevelObjectRegistry>(holder);
        registry->componentType = Text(typeName);
        return registry;
    }
};

TEST_F(LevelObjectRegistryTest, TheObjectsAreTheActiveOnesOfTheTypeAtInjectionInOneArrayKept)
{
    for (const char* name : {"Flag A", "Flag B"})
        AddScript<Game::SharedFlag>(MakeGameObject(name));
    Ref<ME::GameObject> hidden = MakeGameObject("Hidden");
    AddScript<Game::SharedFlag>(hidden);
    hidden->SetActive(false);

    Ref<LevelObjectRegistry> registry = MakeRegistry("Game.SharedFlag, MirelGame");
    EXPECT_TRUE(registry->get_Objects().IsNull());
    EXPECT_EQ(registry->get_Count(), 0);
    registry->get_gameObject()->SetActive(true);
    Frames(2);
    Ref<LevelObjectRegistry::ComponentArray> objects = registry->get_Objects();
    ASSERT_FALSE(objects.IsNull()) << TakeLog();
    ASSERT_EQ(registry->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_FALSE(SR::RefCast<Game::SharedFlag>((*objects)[i]).IsNull());

    // Filled once: a later object is not in it, and every read is the same array.
    AddScript<Game::SharedFlag>(MakeGameObject("Late"));
    Frames(2);
    EXPECT_EQ(registry->get_Objects().Get(), objects.Get());
    EXPECT_EQ(registry->get_Count(), 2);
}

TEST_F(LevelObjectRegistryTest, ANameThatIsNoComponentTypeIsOneErrorAndAnEmptyArray)
{
    const char* const names[] = {
        nullptr, "", "Game.NoSuchComponent, MirelGame", "System.String",
        // Without its assembly a name is looked up in the core library.
        "Game.SharedFlag",
    };
    AddScript<Game::SharedFlag>(MakeGameObject("Flag"));
    for (const char* name : names)
    {
        Ref<LevelObjectRegistry> registry = MakeRegistry(name);
        TakeLog();
        registry->get_gameObject()->SetActive(true);
        Frames(2);
        const std::string log = TakeLog();
        EXPECT_NE(log.find(LevelObjectRegistry::kUnknownType), std::string::npos) << (name ? name : "null");
        ASSERT_FALSE(registry->get_Objects().IsNull());
        EXPECT_EQ(registry->get_Count(), 0);
    }
}

} // namespace
} // namespace level_object_registry_tests
