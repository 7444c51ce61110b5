#include "Game/Bridge/GridMath.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Plane.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::GridMath;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

constexpr uint16_t kMainCameraTag = 5;

std::string RaisedClass(const auto& call)
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        return raised.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

// A screen of 1024 x 768 and, when asked, the main camera looking at the building plane z = 0
// from 20 units before it, off the grid's origin.
class GridScreenTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        ReleaseScreenManager();
    }

    Ref<ME::Camera> MakeMainCamera(bool orthographic)
    {
        Ref<ME::GameObject> holder = MakeGameObject("Main Camera");
        auto* native = static_cast<::GameObject*>(FindObjectInInstanceIDMap(holder->EngineObjectGetInstanceID()));
        native->SetTag(kMainCameraTag);
        holder->get_transform()->set_position(Vector3{3.0f, 4.0f, -20.0f});
        Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
        native->QueryComponent<::Camera>()->SetOrthographic(orthographic);
        return camera;
    }
};

// The screen point where the main camera shows the grid's origin leads back to the origin through
// the camera's ray and the building plane, for both projections; other grid points land where the
// camera shows their world points.
TEST_F(GridScreenTest, GridToScreenIsWhereTheMainCameraShowsThePoint)
{
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Ref<ME::Camera> camera = MakeMainCamera(orthographic);
        const Vector2 origin = GridMath::GridToScreen(0.0f, 0.0f);
        const ME::Ray ray = camera->ScreenPointToRay(Vector3{origin.x, origin.y, 0.0f});
        float enter = 0.0f;
        ASSERT_TRUE(ME::PlaneCtor(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f}).PlaneRaycast(ray, enter));
        const Vector2 grid = GridMath::WorldToGrid(ray.RayGetPoint(enter));
        EXPECT_NEAR(grid.x, 0.0f, 1e-4f);
        EXPECT_NEAR(grid.y, 0.0f, 1e-4f);

        const Vector2 point = GridMath::GridToScreen(1.5f, -2.0f);
        const Vector3 shown = camera->WorldToScreenPoint(GridMath::GridToWorld(1.5f, -2.0f));
        EXPECT_EQ(point.x, shown.x);
        EXPECT_EQ(point.y, shown.y);
        // Grid x runs against the world's: a positive grid x is left of the origin.
        EXPECT_LT(point.x, origin.x);
        EXPECT_LT(point.y, origin.y);
        ME::Object::DestroyImmediate(camera->get_gameObject(), false);
    }
    EXPECT_EQ(RaisedClass([] { GridMath::GridToScreen(0.0f, 0.0f); }), "NullReferenceException");
}
} // namespace
