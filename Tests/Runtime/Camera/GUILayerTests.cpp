/*
 * Checks in which order GUI elements are drawn, which one a point hits, and when elements join or
 * leave the layer. Changes to the set of elements are queued in a registry and take effect only
 * when RenderGUILayer applies them, so drawing and hit testing both depend on a render having run.
 * A test element with a settable rectangle records each draw in a shared list. The environment
 * registers that element's class and creates the managers once for the whole run, while the
 * fixture builds a camera with a GUI layer for each test.
 */
#include "Runtime/Camera/GUILayer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// An element with a fixed screen rectangle that notes the order it was drawn in.
class TestGUIElement : public GUIElement
{
    MIREL_DECLARE_OBJECT_CLASS(TestGUIElement, GUIElement, 326)

public:
    explicit TestGUIElement(MemoryLabel label) : GUIElement(label) {}
    static void RegisterClass();

    void RenderGUIElement(const Rectf&) override { s_Drawn.push_back(this); }
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    Rectf rect {0.0f, 0.0f, 100.0f, 100.0f};
    // Shared by all elements, so it shows the order across them. It grows over successive renders
    // and is cleared only in SetUp, so an unchanged size after another render means that nothing
    // was drawn.
    static std::vector<TestGUIElement*> s_Drawn;
};
std::vector<TestGUIElement*> TestGUIElement::s_Drawn;

template <class TransferFunction>
void TestGUIElement::Transfer(TransferFunction& transfer)
{
    // Only the base class data is transferred; rect is set directly by the tests.
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestGUIElement)

Object* ProduceTestGUIElement(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestGUIElement, label, label);
}

void TestGUIElement::RegisterClass()
{
    AddClassRecord(kClassID, GUIElement::kClassID, "TestGUIElement", int32_t(sizeof(TestGUIElement)),
                   &ProduceTestGUIElement, false);
}

class GUILayerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        // The test class has to be added before InitializeClassRegistry, alongside the engine's
        // own classes, so that objects can later be created with it by name.
        AddClassRegistration(TestGUIElement::kClassID, &TestGUIElement::RegisterClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so it is not deleted here, and the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GUILayerEnvironment);

class GUILayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Camera = &CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        TestGUIElement::s_Drawn.clear();
    }
    void TearDown() override
    {
        // Destroying elements queues their removal in the global registry. Applying the queue at
        // the end of this function keeps those stale IDs from reaching the next test's first
        // render. The device is cleared last, after the objects are gone.
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        DestroyObjectHighLevel(m_Camera);
        // What the destructions queued.
        GetGUIElementRegistry()->ApplyPendingChanges();
        SetGfxDevice(nullptr);
    }
    GUILayer& Layer() { return *m_Camera->QueryComponent<GUILayer>(); }
    // The element's depth is the z of its transform, and the layer belongs to its game object. The
    // fixture keeps the object, so the reference stays valid until TearDown.
    TestGUIElement& MakeElement(const Rectf& rect, float z, uint32_t layer = 0)
    {
        GameObject& object = CreateGameObject("Element", "Transform", "TestGUIElement", nullptr);
        object.SetLayer(layer);
        object.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        m_Objects.push_back(&object);
        auto* element = static_cast<TestGUIElement*>(object.QueryComponentByClassId(TestGUIElement::kClassID));
        element->rect = rect;
        return *element;
    }

    RecordingGfxDevice m_Device;
    GameObject* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

// Adding 5 twice leaves one entry, removing the absent 9 does nothing, and 7 is added and then
// removed. Order matters: applied backwards, the last pair would leave 7 in the set.
TEST(GUIElementRegistry, AppliesTheQueueInOrder)
{
    GUIElementRegistry registry;
    registry.QueueChange(true, 5);
    registry.QueueChange(true, 5);
    registry.QueueChange(false, 9);
    registry.QueueChange(true, -3);
    registry.QueueChange(true, 7);
    registry.QueueChange(false, 7);
    EXPECT_TRUE(registry.GetElements().empty());
    registry.ApplyPendingChanges();
    EXPECT_EQ(registry.GetElements(), (std::set<int32_t> {-3, 5}));
    EXPECT_TRUE(registry.GetPending().empty());
}

TEST_F(GUILayerTest, HitTestsAreHalfOpenAndTakeTheNearestElement)
{
    TestGUIElement& back = MakeElement(Rectf {10.0f, 20.0f, 100.0f, 50.0f}, 1.0f);
    TestGUIElement& front = MakeElement(Rectf {50.0f, 20.0f, 100.0f, 50.0f}, 2.0f);
    TestGUIElement& twin = MakeElement(Rectf {50.0f, 20.0f, 100.0f, 50.0f}, 2.0f);
    TestGUIElement& ignored = MakeElement(Rectf {0.0f, 0.0f, 800.0f, 600.0f}, 9.0f, 2);
    // This element and the next cover the whole screen but must never be hit. With depths of NaN
    // and minus infinity, neither counts as nearer than having no hit at all.
    TestGUIElement& nan = MakeElement(Rectf {0.0f, 0.0f, 800.0f, 600.0f}, std::numeric_limits<float>::quiet_NaN());
    TestGUIElement& below = MakeElement(Rectf {0.0f, 0.0f, 800.0f, 600.0f}, -std::numeric_limits<float>::infinity());
    // Not hit before a render has applied the queue.
    EXPECT_EQ(Layer().HitTest(Vector2f(60.0f, 30.0f)), nullptr);
    Layer().RenderGUILayer();
    // Drawn in ascending z, layer 2 included; an element whose z is NaN goes first and does not
    // break the order of the others.
    ASSERT_EQ(TestGUIElement::s_Drawn.size(), 6u);
    // Places 3 and 4 belong to the two elements at z 2, whose order is not checked here.
    EXPECT_EQ(TestGUIElement::s_Drawn[0], &nan);
    EXPECT_EQ(TestGUIElement::s_Drawn[1], &below);
    EXPECT_EQ(TestGUIElement::s_Drawn[2], &back);
    EXPECT_EQ(TestGUIElement::s_Drawn.back(), &ignored);

    // Equal depth is settled by the lower instance ID. The winner is worked out rather than
    // assumed, because creation order need not match ID order.
    TestGUIElement* const firstTwin = front.GetInstanceID() < twin.GetInstanceID() ? &front : &twin;
    struct Case
    {
        Vector2f point;
        GUIElement* expected;
    };
    // The back element spans x 10 to 110 and y 20 to 70; the front pair spans x 50 to 150. Lower
    // edges are inside, so (10, 20) hits, while x = 150 and y = 70 are already outside. Those two
    // points still lie within the full-screen element on layer 2, so the null result also shows
    // that its layer is skipped.
    const Case cases[] = {
        {{10.0f, 20.0f}, &back},   {{49.9f, 69.9f}, &back},  {{60.0f, 30.0f}, firstTwin},
        {{150.0f, 30.0f}, nullptr}, {{60.0f, 70.0f}, nullptr}, {{-1.0f, 30.0f}, nullptr},
        {{800.0f, 30.0f}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layer().HitTest(c.point), c.expected) << c.point.x << ", " << c.point.y;
}

TEST_F(GUILayerTest, ElementsJoinAndLeaveAtTheNextRender)
{
    // No elements: the device's sRGB state is not touched.
    m_Device.SetSRGBWrite(true);
    // Drops whatever the SetSRGBWrite call above recorded, so that the empty list below speaks for
    // the render alone.
    m_Device.calls.clear();
    Layer().RenderGUILayer();
    EXPECT_TRUE(m_Device.calls.empty());

    TestGUIElement& element = MakeElement(Rectf {0.0f, 0.0f, 100.0f, 100.0f}, 0.0f);
    Layer().RenderGUILayer();
    EXPECT_EQ(TestGUIElement::s_Drawn.size(), 1u);
    EXPECT_TRUE(m_Device.GetSRGBWrite());
    // Disabled this frame: still hit until the next render.
    element.SetEnabled(false);
    // SetEnabled only queues the removal, and HitTest reads the set as the last render left it.
    // The next render applies the queue first, so it draws nothing and the count stays at 1.
    EXPECT_EQ(Layer().HitTest(Vector2f(5.0f, 5.0f)), &element);
    Layer().RenderGUILayer();
    EXPECT_EQ(Layer().HitTest(Vector2f(5.0f, 5.0f)), nullptr);
    EXPECT_EQ(TestGUIElement::s_Drawn.size(), 1u);
}
