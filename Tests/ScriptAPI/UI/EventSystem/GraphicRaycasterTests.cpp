/*
 * Casts screen points through a graphic raycaster and checks which graphics are hit, in which
 * order and with which result fields. The fixture sets up the screen, canvas and graphics and
 * draws them; HitsAt then sets the point on the shared pointer data, raycasts into the shared
 * result list and returns the names. Moving a canvas or graphic calls for another Draw before the
 * next cast, while the raycaster's own settings and the raycast target flag are read at the cast.
 * The last test turns the canvas into a world-space one and puts a collider before and behind it.
 */
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

namespace ui_graphic_test
{
namespace
{
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;

// An overlay canvas on an 800 x 600 screen with its graphic raycaster, a full-screen back graphic
// and a 100 x 100 front one in the middle, drawn once so that both have their depths.
class GraphicRaycasterTest : public UIGraphicTest
{
protected:
    // The screen gets its size before the canvas is drawn, and the points in the tests are pixels
    // of that 800 x 600 screen. The raycaster goes on the canvas's own object.
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        m_Canvas = MakeCanvas();
        // The render mode is set on the native canvas, which is looked up by the instance ID of
        // the script object.
        static_cast<UI::Canvas*>(FindObjectInInstanceIDMap(m_Canvas->EngineObjectGetInstanceID()))
            ->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        m_Raycaster = AddScript<ME::UI::GraphicRaycaster>(m_Canvas->get_gameObject());
        m_Back = MakeGraphic<QuadGraphic>("Back", m_Canvas, 800, 600);
        // Front is a child of Back, so it is drawn after it and gets the greater depth.
        m_Front = MakeGraphic<QuadGraphic>("Front", m_Back, 100, 100);
        Draw();
        // The raycaster is called directly here, so the pointer data needs no event system.
        m_Data = ES::PointerEventData::New(nullptr);
        m_Results = ES::EventSystem::ResultList::New();
    }
    void TearDown() override
    {
        // The base fixture is torn down while the screen manager still exists, the reverse of the
        // order in SetUp.
        UIGraphicTest::TearDown();
        ReleaseScreenManager();
    }
    // Runs the rebuild pass first, so that the meshes are up to date, then places the root
    // canvases and updates them.
    static void Draw()
    {
        Pass();
        UI::PlaceRootCanvases();
        UI::UpdateCanvases();
    }
    // The names of the objects hit at the point, in result order.
    std::vector<std::string> HitsAt(float x, float y)
    {
        // Raycast appends to the list it is given, so without this the hits of the call before
        // would be returned again.
        m_Results->Clear();
        m_Data->set_position(ME::Vector2{x, y});
        m_Raycaster->Raycast(m_Data, m_Results);
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_Results->Count(); ++i)
            names.push_back((*m_Results)[i].m_GameObject->get_name()->ToUTF8());
        return names;
    }

    Ref<ME::Canvas> m_Canvas;
    Ref<ME::UI::GraphicRaycaster> m_Raycaster;
    Ref<QuadGraphic> m_Back;
    Ref<QuadGraphic> m_Front;
    Ref<ES::PointerEventData> m_Data;
    Ref<ES::EventSystem::ResultList> m_Results;
};

using Names = std::vector<std::string>;

TEST_F(GraphicRaycasterTest, TheScreenEdgesAreTestedAndOnePixelOutsideIsNot)
{
    struct Case
    {
        float x, y;
        bool hit;
    };
    // The edges count as inside: 0, 800 and 600 hit, while -1, 801 and 601 miss. The points keep
    // clear of Front, which covers 350 to 450 across and 250 to 350 up, so Back is the one graphic
    // they can hit.
    const Case cases[] = {{0, 0, true}, {800, 600, true}, {0, 600, true}, {-1, 300, false}, {801, 300, false}, {400, 601, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HitsAt(c.x, c.y), c.hit ? Names{"Back"} : Names{}) << c.x << "," << c.y;
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), 0) << "an overlay canvas sorts by its sorting order";
    EXPECT_TRUE(m_Raycaster->get_eventCamera().IsNull());
}

TEST_F(GraphicRaycasterTest, OverlappingGraphicsComeDeepestFirstAfterTheHitsBefore)
{
    // An empty result takes the place of a hit left by an earlier raycaster. It must stay at
    // position 0, and the new hits go on counting from it with indices 1 and 2.
    ES::RaycastResult earlier{};
    m_Results->Clear();
    m_Results->Add(earlier);
    m_Data->set_position(ME::Vector2{400, 300});
    m_Raycaster->Raycast(m_Data, m_Results);
    ASSERT_EQ(m_Results->Count(), 3);
    EXPECT_EQ((*m_Results)[1].m_GameObject.Get(), m_Front->get_gameObject().Get());
    EXPECT_EQ((*m_Results)[2].m_GameObject.Get(), m_Back->get_gameObject().Get());
    EXPECT_EQ((*m_Results)[1].index, 1.0f);
    EXPECT_EQ((*m_Results)[2].index, 2.0f);
    EXPECT_GT((*m_Results)[1].depth, (*m_Results)[2].depth);
    // An overlay canvas has no camera to measure from, so the distance stays 0.
    EXPECT_EQ((*m_Results)[1].distance, 0.0f);

    // Not a raycast target: never hit, even on top.
    m_Front->set_raycastTarget(false);
    EXPECT_EQ(HitsAt(400, 300), Names{"Back"});
}

TEST_F(GraphicRaycasterTest, AGraphicTurnedAwayIsHitOnlyWhenReversedGraphicsCount)
{
    // Half a turn about the y axis shows the back of the graphic while it still covers the middle
    // of the screen, as the second cast proves by hitting it.
    m_Front->get_transform()->set_localEulerAngles(ME::Vector3{0, 180, 0});
    Draw();
    EXPECT_EQ(HitsAt(400, 300), Names{"Back"});
    // The setting is read when the ray is cast, so no new Draw is needed.
    m_Raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(HitsAt(400, 300), (Names{"Front", "Back"}));
}

// A world-space canvas 10 units in front of a camera at the origin, blocking by 3D colliders, with
// a physics manager for the blocking raycast.
TEST_F(GraphicRaycasterTest, AColliderInFrontOfAWorldCanvasBlocksItsGraphicsAndOneBehindDoesNot)
{
    // The physics manager is made and registered by hand, and must be in place before colliders
    // are created and rays are cast.
    auto* physics = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, physics);
    physics->InitializeAfterLoad(0);
    // Remembers whether the module was put in by this test. The same flag guards the removal
    // below, so a module that was there before stays.
    const bool installed = GetPhysicsModule() == nullptr;
    if (installed)
        InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);

    ::GameObject& eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    auto* nativeCanvas = static_cast<UI::Canvas*>(FindObjectInInstanceIDMap(m_Canvas->EngineObjectGetInstanceID()));
    nativeCanvas->SetRenderMode(UI::Canvas::kWorldSpace);
    // A world-space canvas needs a camera to turn the screen point into a ray.
    nativeCanvas->SetCameraID(eye.QueryComponent<::Camera>()->GetInstanceID());
    m_Canvas->get_transform()->set_position(ME::Vector3{0, 0, 10});
    Draw();
    m_Raycaster->set_blockingObjects(ME::UI::BlockingObjectKind::ThreeD);
    // The same raycaster gave a sort priority of 0 for the overlay canvas; in world space both
    // priorities fall back to the lowest.
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), ES::Raycaster::kLowestPriority);
    EXPECT_EQ(m_Raycaster->get_renderOrderPriority(), ES::Raycaster::kLowestPriority);
    // Without a collider both graphics must be hit. The empty result expected below would prove
    // nothing if the ray missed them anyway.
    ASSERT_EQ(HitsAt(400, 300), (Names{"Front", "Back"}));

    ::GameObject& wall = CreateGameObject("Wall", "Transform", "BoxCollider", nullptr);
    // The wall is 4 units wide and high, enough to cover the ray through the middle of the screen,
    // and 1 unit deep.
    wall.QueryComponent<BoxCollider>()->SetSize(Vector3f(4, 4, 1));
    struct Case
    {
        float z;
        Names hits;
    };
    // At z 5 the wall reaches from 4.5 to 5.5, before the canvas at 10, and hides both graphics.
    // At z 20 it begins at 19.5, behind the canvas, and hides neither.
    const Case cases[] = {{5.0f, Names{}}, {20.0f, Names{"Front", "Back"}}};
    for (const Case& c : cases)
    {
        wall.GetTransform().SetPosition(Vector3f(0, 0, c.z));
        EXPECT_EQ(HitsAt(400, 300), c.hits) << "wall at " << c.z;
    }

    // The wall and the camera go first, while the physics manager and module their components may
    // use still exist. The manager's slot is cleared before the manager is destroyed, so the table
    // never holds a dead pointer.
    DestroyObjectHighLevel(&wall);
    DestroyObjectHighLevel(&eye);
    if (installed)
        UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(physics);
}

} // namespace
} // namespace ui_graphic_test
