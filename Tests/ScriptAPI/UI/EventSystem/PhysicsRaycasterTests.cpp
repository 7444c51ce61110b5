#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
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
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        GameObject& eye = NewGameObject("Eye");
        AddComponent(eye, ::Camera::kClassID);
        m_Camera = eye.QueryComponent<::Camera>();
        Ref<ME::GameObject> twin = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&eye));
        m_Raycaster = SR::RefCast<ES::PhysicsRaycaster>(twin->AddComponent(SR::TypeOf<ES::PhysicsRaycaster>()));
        m_Data = ES::PointerEventData::New(nullptr);
        m_Data->set_position(ME::Vector2{400, 300});
        m_Results = ES::EventSystem::ResultList::New();
    }
    void TearDown() override
    {
        m_Raycaster = nullptr;
        PhysicsManagerFixture::TearDown();
        ReleaseScreenManager();
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    }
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
    GameObject& far = Box(4.0f);
    GameObject& nearBox = Box(2.0f);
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
    m_Camera->SetCullingMask(~(1u << 8));
    m_Raycaster->set_eventMask(-1);
    m_Results->Clear();
    m_Raycaster->Raycast(m_Data, m_Results);
    ASSERT_EQ(m_Results->Count(), 1);
    EXPECT_EQ((*m_Results)[0].m_GameObject.GetObject(), ObjectToScriptingObject(&nearBox));
}

} // namespace
