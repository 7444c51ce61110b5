/*
 * Casts a ray from the middle of the screen through the 3D and the 2D physics raycasters and
 * checks the order and the fields of the results. The 3D test uses real box colliders and the
 * installed physics module; the 2D test swaps in a fake module that answers with prepared hits.
 * Both raycasters sit on the camera's object and append to the shared result list, so a result
 * already in it shifts the indices of the new ones. The native objects are compared with the
 * results through their scripting objects.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/Physics2DRaycaster.h"
#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using SR::Ref;

// A physics manager with the physics module, an 800 x 600 screen, a camera at the origin looking
// along +z with a physics raycaster on its object, and boxes placed by the tests.
class PhysicsRaycasterTest : public dynamicstest::PhysicsManagerFixture
{
protected:
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // Set when no module was there and this fixture installs one. TearDown removes it on the
        // same condition, so a module that was there before is left in place.
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        GameObject& eye = NewGameObject("Eye");
        AddComponent(eye, ::Camera::kClassID);
        m_Camera = eye.QueryComponent<::Camera>();
        // The raycaster is a script component, so it is added through the scripting object of the
        // native camera object.
        Ref<ME::GameObject> twin = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&eye));
        m_Raycaster = SR::RefCast<ES::PhysicsRaycaster>(twin->AddComponent(SR::TypeOf<ES::PhysicsRaycaster>()));
        m_Data = ES::PointerEventData::New(nullptr);
        // The middle of the 800 x 600 screen, so the ray runs straight along +z, where the tests
        // place their objects.
        m_Data->set_position(ME::Vector2{400, 300});
        m_Results = ES::EventSystem::ResultList::New();
    }
    void TearDown() override
    {
        // The reference to the raycaster is let go before the base fixture is torn down. The
        // screen manager and the module go last, as the objects made on top of them must not
        // outlive them.
        m_Raycaster = nullptr;
        PhysicsManagerFixture::TearDown();
        ReleaseScreenManager();
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    }
    // Puts a cube of 1 unit on the camera's axis. Its near face is half a unit closer than z, so
    // boxes at 2 and 4 stand apart, with faces at 1.5 and 3.5.
    GameObject& Box(float z, uint32_t layer = 0)
    {
        GameObject& gameObject = NewGameObject("Box");
        gameObject.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, z));
        gameObject.SetLayer(layer);
        static_cast<BoxCollider&>(*AddComponent(gameObject, BoxCollider::kClassID)).SetSize(Vector3f(1, 1, 1));
        return gameObject;
    }

    bool m_InstalledModule = false;
    ::Camera* m_Camera = nullptr;
    Ref<ES::PhysicsRaycaster> m_Raycaster;
    Ref<ES::PointerEventData> m_Data;
    Ref<ES::EventSystem::ResultList> m_Results;
};

TEST_F(PhysicsRaycasterTest, HitsComeNearestFirstOnTheLayersTheCameraDraws)
{
    // The far box is made first, so that the expected order cannot come from the order of
    // creation.
    GameObject& far = Box(4.0f);
    GameObject& nearBox = Box(2.0f);
    // A result from before the cast: the new hits must follow it and be numbered from 1.
    m_Results->Add(ES::RaycastResult{});
    m_Raycaster->Raycast(m_Data, m_Results);
    ASSERT_EQ(m_Results->Count(), 3);
    EXPECT_EQ((*m_Results)[1].m_GameObject.GetObject(), ObjectToScriptingObject(&nearBox));
    EXPECT_EQ((*m_Results)[2].m_GameObject.GetObject(), ObjectToScriptingObject(&far));
    EXPECT_EQ((*m_Results)[1].index, 1.0f);
    EXPECT_EQ((*m_Results)[2].index, 2.0f);
    EXPECT_LT((*m_Results)[1].distance, (*m_Results)[2].distance);

    // The camera culls layer 8: a box there is never reported, whatever the event mask says.
    far.SetLayer(8);
    // Clears bit 8 and leaves the other layers drawn. The event mask of -1 has every bit set, so
    // the box on layer 8 can be dropped by the camera's mask alone.
    m_Camera->SetCullingMask(~(1u << 8));
    m_Raycaster->set_eventMask(-1);
    m_Results->Clear();
    m_Raycaster->Raycast(m_Data, m_Results);
    ASSERT_EQ(m_Results->Count(), 1);
    EXPECT_EQ((*m_Results)[0].m_GameObject.GetObject(), ObjectToScriptingObject(&nearBox));
}

// A 2D physics module that answers a fixed list of hits for every ray.
class FakePhysics2D final : public IPhysics2D
{
public:
    // Not needed for raycasts, so there is nothing to create.
    void* CreateCollision2D(void*) override { return nullptr; }
    // Copies as many hits as fit but returns how many there are. With two hits and room for one,
    // one is written and 2 is returned, so the result may be larger than the capacity.
    int32_t GetRayIntersectionAll(const float*, const float*, float, int32_t, Physics2DRayHit* out, int32_t capacity) override
    {
        for (int32_t i = 0; i < capacity && size_t(i) < hits.size(); ++i)
            out[i] = hits[size_t(i)];
        return int32_t(hits.size());
    }
    // The hits hold plain pointers to game objects and transforms, which must stay alive while the
    // fake is in use.
    std::vector<Physics2DRayHit> hits;
};

TEST_F(PhysicsRaycasterTest, TwoDHitsKeepThePhysicsOrderAndTheirRenderersSorting)
{
    Ref<ME::GameObject> eye = m_Raycaster->get_gameObject();
    Ref<ES::Physics2DRaycaster> flat = SR::RefCast<ES::Physics2DRaycaster>(eye->AddComponent(SR::TypeOf<ES::Physics2DRaycaster>()));
    // No 2D physics: nothing.
    flat->Raycast(m_Data, m_Results);
    EXPECT_EQ(m_Results->Count(), 0);

    // Far is at 9 and Drawn at 3, yet Far goes first into the fake's answer. Sorting by distance
    // would swap them, so the expectations below can tell the two orders apart.
    GameObject& far = NewGameObject("Far");
    far.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 9.0f));
    GameObject& drawn = NewGameObject("Drawn");
    drawn.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 3.0f));
    // Drawn gets a renderer with its own sorting order and Far gets none, which covers both ways
    // the sorting fields can be filled.
    auto& renderer = static_cast<MeshRenderer&>(*AddComponent(drawn, MeshRenderer::kClassID));
    renderer.SetSortingOrder(6);
    renderer.SetSortingLayerID(0);
    FakePhysics2D physics;
    Physics2DRayHit farHit;
    farHit.gameObject = &far;
    farHit.transform = &far.GetTransform();
    // Point and normal are set on different axes, so a mix-up of the two or of their components
    // would show in the result.
    farHit.point[0] = 1.0f;
    farHit.normal[1] = 1.0f;
    Physics2DRayHit drawnHit;
    drawnHit.gameObject = &drawn;
    drawnHit.transform = &drawn.GetTransform();
    physics.hits = {farHit, drawnHit};
    // The process's own 2D module comes back afterwards.
    IPhysics2D* installed = GetPhysics2DModule();
    // The fake is a local object, so the module pointer must be put back before the test ends. No
    // check stands between the two calls, as a failing ASSERT would return with the fake still
    // installed.
    SetPhysics2DModule(&physics);
    m_Results->Add(ES::RaycastResult{});
    flat->Raycast(m_Data, m_Results);
    SetPhysics2DModule(installed);

    ASSERT_EQ(m_Results->Count(), 3);
    const ES::RaycastResult& first = (*m_Results)[1];
    const ES::RaycastResult& second = (*m_Results)[2];
    EXPECT_EQ(first.m_GameObject.GetObject(), ObjectToScriptingObject(&far)) << "the physics' order, not by distance";
    EXPECT_EQ(second.m_GameObject.GetObject(), ObjectToScriptingObject(&drawn));
    EXPECT_EQ(first.index, 1.0f);
    EXPECT_EQ(second.index, 2.0f);
    // The distances 9 and 3 match the z positions of the hit objects. They cannot come from the
    // hit points, which carry no depth.
    EXPECT_FLOAT_EQ(first.distance, 9.0f);
    EXPECT_FLOAT_EQ(second.distance, 3.0f);
    EXPECT_EQ(first.sortingOrder, 0) << "no renderer";
    EXPECT_EQ(second.sortingOrder, 6);
    EXPECT_EQ(first.worldPosition.x, 1.0f);
    EXPECT_EQ(first.worldNormal.y, 1.0f);
    // A 2D point has no z, so the world position keeps 0 there although the object stands at 9.
    EXPECT_EQ(first.worldPosition.z, 0.0f);
}

} // namespace
