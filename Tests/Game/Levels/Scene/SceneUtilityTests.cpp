// The scene utility components: the graphic that only catches raycasts (no triangles, white, a
// raycast target) and the marker whose presence switches the cloud sync on.
#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Levels/Scene/RaycastOnlyGraphic.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

class SceneUtilityTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// Whatever the builder held, the graphic leaves it empty, and it still answers raycasts.
TEST_F(SceneUtilityTest, TheRaycastOnlyGraphicDrawsNothingAndIsARaycastTarget)
{
    Ref<Game::RaycastOnlyGraphic> graphic = AddScript<Game::RaycastOnlyGraphic>(MakeGameObject("Catcher"));
    ASSERT_FALSE(graphic.IsNull());
    EXPECT_TRUE(graphic->get_raycastTarget());
    const ME::Color white = graphic->get_color();
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
    Ref<ME::UI::VertexHelper> builder = SR::New<ME::UI::VertexHelper>();
    for (int i = 0; i < 3; ++i)
        builder->AddVert(ME::Vector3{float(i), 0.0f, 0.0f}, ME::Color32{255, 255, 255, 255}, ME::Vector2{0.0f, 0.0f});
    builder->AddTriangle(0, 1, 2);
    graphic->OnPopulateMesh(builder);
    EXPECT_EQ(builder->get_currentVertCount(), 0);
    EXPECT_EQ(builder->get_currentIndexCount(), 0);
    TakeLog();
}

TEST_F(SceneUtilityTest, TheCloudSwitchIsPresentWhileItsObjectLives)
{
    EXPECT_FALSE(Game::CloudSyncSwitch::IsPresent());
    Ref<ME::GameObject> holder = MakeGameObject("CloudSwitch");
    AddScript<Game::CloudSyncSwitch>(holder);
    EXPECT_TRUE(Game::CloudSyncSwitch::IsPresent());
    ME::Object::DestroyImmediate(Ref<ME::Object>(holder.Get()), false);
    EXPECT_FALSE(Game::CloudSyncSwitch::IsPresent());
    TakeLog();
}
} // namespace
