/*
 * Checks that the two-state components put their objects, renderers and materials into the state
 * asked for. Objects are built per test; the fixture installs a physics world because the material
 * switcher works on a collider as well. MakeMaterialSwitcher prepares a switcher on an inactive
 * object, wakes it and serves the deferred calls, so the tests start from a finished set-up. After
 * that each test changes the state and reads the effect back from the engine objects.
 */
#include "Game/Framework/Components/Switchers/TwoStateSwitchers.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

class SwitchersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Installed after the base set-up and removed after the base tear-down, so the world is
        // there for as long as the base fixture is taking the scene apart.
        m_World.Install();
    }
    void TearDown() override
    {
        // The materials were created on their own and not as part of a scene object, so they are
        // destroyed here one by one from the list NewMaterial keeps.
        for (Ref<ME::Material>& material : m_Materials)
            ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }
    template <class T>
    static Ref<T> Add(const Ref<ME::GameObject>& object)
    {
        return SR::RefCast<T>(object->AddComponent(SR::TypeOf<T>()));
    }
    Ref<ME::Material> NewMaterial()
    {
        m_Materials.push_back(SR::New<ME::Material>(Ref<ME::Shader>()));
        return m_Materials.back();
    }
    // A switcher on an object with a renderer and a box, both disabled in the scene, woken and served.
    Ref<Tarnwell::MaterialStateSwitcher> MakeMaterialSwitcher()
    {
        Ref<ME::GameObject> object = MakeGameObject("Part");
        // Inactive while it is put together, so that the switcher wakes only when the renderer,
        // the box and both materials are in place.
        object->SetActive(false);
        Add<ME::MeshRenderer>(object)->set_enabled(false);
        Add<ME::BoxCollider>(object)->set_enabled(false);
        Ref<Tarnwell::MaterialStateSwitcher> switcher = AddScript<Tarnwell::MaterialStateSwitcher>(object);
        switcher->materialOn = NewMaterial();
        switcher->materialOff = NewMaterial();
        object->SetActive(true);
        // No frame runs in this helper, so the queue is drained by hand before the test looks at
        // the result.
        Tarnwell::DeferredCallQueue::Drain();
        return switcher;
    }

    framework_test::PhysicsWorld m_World;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> m_Materials;
};

TEST_F(SwitchersTest, ObjectPairSwitcherShowsOneOfItsObjectsAndSkipsAMissingOne)
{
    Ref<Tarnwell::ObjectPairSwitcher> pair = AddScript<Tarnwell::ObjectPairSwitcher>(MakeGameObject("Pair"));
    Ref<ME::GameObject> on = MakeGameObject("On");
    Ref<ME::GameObject> off = MakeGameObject("Off");
    pair->onObject = on;
    pair->offObject = off;
    // Twice round comes back to the first state.
    for (bool state : {true, false, true, false})
    {
        pair->SetOn(state);
        EXPECT_EQ(on->get_activeSelf(), state);
        EXPECT_EQ(off->get_activeSelf(), !state);
    }
    // A null reference for one half must not stop the other half from being switched.
    pair->offObject = nullptr;
    pair->SetOn(true);
    EXPECT_TRUE(on->get_activeSelf());
    pair->offObject = off;
    // The field still refers to the object destroyed here, a different case from the null above:
    // the reference is set but the engine object is gone.
    ME::Object::DestroyImmediate(Ref<ME::Object>(on.Get()), false);
    pair->SetOn(false);
    EXPECT_TRUE(off->get_activeSelf());
}

TEST_F(SwitchersTest, MaterialStateSwitcherEnablesItsPartsAtSetUpAndSwapsMaterialsByState)
{
    Ref<Tarnwell::MaterialStateSwitcher> switcher = MakeMaterialSwitcher();
    Ref<ME::Renderer> renderer = switcher->GetComponent<ME::Renderer>();
    Ref<ME::Collider> box = switcher->GetComponent<ME::Collider>();
    // Both were disabled by MakeMaterialSwitcher, so being enabled now can only come from the
    // switcher's set-up.
    EXPECT_TRUE(renderer->get_enabled());
    EXPECT_TRUE(box->get_enabled());
    EXPECT_EQ(switcher->get_Collider().Get(), box.Get());
    // Set-up leaves the material alone.
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), nullptr);

    struct Case
    {
        int32_t state;
        float factor;
    };
    // State 1 goes with materialOn and factor 1, state 0 with materialOff and factor 0.5. Going
    // round twice shows that a swap can be undone and repeated.
    const Case cases[] = {{1, 1.0f}, {0, 0.5f}, {1, 1.0f}, {0, 0.5f}};
    for (const Case& c : cases)
    {
        switcher->SetState(c.state);
        EXPECT_EQ(switcher->GetState(), c.state);
        EXPECT_EQ(switcher->get_StateFactor(), c.factor);
        EXPECT_EQ(renderer->get_sharedMaterial().Get(),
                  (c.state == 1 ? switcher->materialOn : switcher->materialOff).Get());
    }
    // Writing the field bypasses SetState. The last row left state 0 and materialOff, so the
    // change to materialOn has to come from Apply reading the field.
    switcher->state = 1;
    switcher->Apply();
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), switcher->materialOn.Get());
}

TEST_F(SwitchersTest, AStateOtherThanZeroOrOneIsRefusedAndChangesNothing)
{
    Ref<Tarnwell::MaterialStateSwitcher> switcher = MakeMaterialSwitcher();
    switcher->SetState(1);
    Ref<ME::Renderer> renderer = switcher->GetComponent<ME::Renderer>();
    // Values on both sides of the valid range. The check comes before the change: after the
    // exception both the stored state and the material are those of state 1.
    for (int32_t bad : {2, -1})
    {
        EXPECT_THROW(switcher->SetState(bad), SR::ManagedException);
        EXPECT_EQ(switcher->GetState(), 1);
        EXPECT_EQ(renderer->get_sharedMaterial().Get(), switcher->materialOn.Get());
    }
    // The public field takes a value SetState would refuse, so get_StateFactor has to reject it on
    // its own.
    switcher->state = 2;
    EXPECT_THROW(switcher->get_StateFactor(), SR::ManagedException);
}

TEST_F(SwitchersTest, RendererMarkerShowsHidesAndMovesToAScreenPoint)
{
    Ref<ME::GameObject> object = MakeGameObject("Marker");
    Ref<ME::Renderer> renderer = Add<ME::MeshRenderer>(object);
    Ref<Tarnwell::RendererMarker> marker = AddScript<Tarnwell::RendererMarker>(object);
    marker->Hide();
    EXPECT_FALSE(renderer->get_enabled());
    marker->Show();
    EXPECT_TRUE(renderer->get_enabled());

    Ref<ME::Camera> camera = Add<ME::Camera>(MakeGameObject("Camera"));
    // Depth 0 is used below. In a perspective view all screen points meet at the eye at that
    // depth, while an orthographic view keeps them apart.
    camera->set_orthographic(true);
    ME::Vector2 point{100.0f, 50.0f};
    marker->MoveToScreenPoint(camera, point);
    ME::Vector3 expected = camera->ScreenToWorldPoint(ME::Vector3{100.0f, 50.0f, 0.0f});
    ME::Vector3 at = object->get_transform()->get_position();
    // Exact comparison, since the marker is expected to land on the very point the camera computes
    // for the same input.
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_EQ(at.z, expected.z);
}

TEST_F(SwitchersTest, AMissingRendererFailsWithNullReference)
{
    // The object carries the marker but no renderer. Adding the script works; the failure comes
    // from Show.
    Ref<Tarnwell::RendererMarker> marker = AddScript<Tarnwell::RendererMarker>(MakeGameObject("Bare"));
    EXPECT_THROW(marker->Show(), SR::ManagedException);
}

} // namespace
