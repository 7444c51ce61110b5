/*
 * Checks components that write one value into a neighbouring engine object when they start: drag,
 * material, centre of mass, line points, canvas height, scale or colour. Scenes are built on an
 * inactive holder, activated, and followed through the deferred queue, with a frame where the
 * start step needs one. The scale-based setters share one ScreenSizeUiScale on the root, which
 * they look up while waking, so their holders must lie beneath that root. Later tests cover
 * enabling again, a source that was destroyed and parts that are absent.
 */
#include "Game/Framework/Components/Setters/EngineSetters.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"
#include "Game/UI/Scaling/UiScaleSetters.h"
#include "Game/Vehicles/AirDrag.h"
#include "Game/Vehicles/SetAirDrag.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using ME::Vector3;

// Adds a physics world and the shared UI scale to the framework fixture. Tests that change the
// scale put it back if a later pass depends on it.
class SetterComponentsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
        m_Root = MakeGameObject("Root");
        m_Scale = AddScript<Game::ScreenSizeUiScale>(m_Root);
        Tarnwell::DeferredCallQueue::Drain();
        // Written after the drain, so nothing that runs while the component wakes can replace the
        // 1.5 the tests calculate with.
        m_Scale->Scale = 1.5f;
    }
    void TearDown() override
    {
        // Set by the child material case alone and null in the other tests. The material belongs
        // to no game object, so it has to be destroyed separately.
        if (m_Material)
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Material.Get()), true);
        FrameworkTest::TearDown();
        // The world goes after the base tear-down, the reverse of the set-up order, so it is still
        // installed while the base releases its objects.
        m_World.Uninstall();
    }
    template <class T>
    static Ref<T> Add(const Ref<ME::GameObject>& object)
    {
        return SR::RefCast<T>(object->AddComponent(SR::TypeOf<T>()));
    }
    // Compares each axis with a tolerance of 1e-5, for values that may pick up rounding on their
    // way through a transform or a body.
    static bool Near(const Vector3& a, const Vector3& b)
    {
        return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f && std::abs(a.z - b.z) < 1e-5f;
    }

    framework_test::PhysicsWorld m_World;
    Ref<ME::GameObject> m_Root;
    Ref<Game::ScreenSizeUiScale> m_Scale;
    Ref<ME::Material> m_Material;
};

// Each member on a new inactive holder under the root: the scene before it wakes, and the check
// after its first frame.
TEST_F(SetterComponentsTest, EachSetterAppliesItsValueWhenItStarts)
{
    struct Case
    {
        const char* name;
        // Works in two stages: the outer function fills the holder and returns a check, which
        // holds references to the objects it made. The loop can then run the same check before and
        // after waking.
        std::function<std::function<bool()>(const Ref<ME::GameObject>&)> build;
    };
    const Case cases[] = {
        {"air drag scaled by a mass of 2",
         [&](const Ref<ME::GameObject>& holder) {
             // The mass multiplies both values: 0.25 * 2 = 0.5 and 0.5 * 2 = 1.0. These are exact
             // in binary, so the check can use plain equality.
             Add<ME::Rigidbody>(holder)->set_mass(2.0f);
             Ref<Game::AirDrag> drag = AddScript<Game::AirDrag>(holder);
             Ref<ME::GameObject> off = MakeGameObject("Inactive", holder);
             Ref<Game::AirDrag> skipped = AddScript<Game::AirDrag>(off);
             // The drag on the inactive child has to keep its 0, which shows that the setter
             // passes over inactive children.
             off->SetActive(false);
             Ref<Tarnwell::SetAirDrag> setter = AddScript<Tarnwell::SetAirDrag>(holder);
             setter->linearDrag = 0.25f;
             setter->quadraticDrag = 0.5f;
             setter->scaleByMass = true;
             return std::function<bool()>([=] {
                 return drag->linearDrag == 0.5f && drag->quadraticDrag == 1.0f && skipped->linearDrag == 0.0f;
             });
         }},
        {"air drag as set",
         [&](const Ref<ME::GameObject>& holder) {
             // The same two values without scaleByMass arrive unchanged, so the scaling above
             // comes from that switch.
             Ref<Game::AirDrag> drag = AddScript<Game::AirDrag>(holder);
             Ref<Tarnwell::SetAirDrag> setter = AddScript<Tarnwell::SetAirDrag>(holder);
             setter->linearDrag = 0.25f;
             setter->quadraticDrag = 0.5f;
             return std::function<bool()>([=] { return drag->linearDrag == 0.25f && drag->quadraticDrag == 0.5f; });
         }},
        {"child material",
         [&](const Ref<ME::GameObject>& holder) {
             // The child's name matters: the setter looks for a child by name, and a later test
             // shows that one called Other is not accepted.
             Ref<ME::Renderer> renderer = Add<ME::MeshRenderer>(MakeGameObject("Model", holder));
             // Kept in the fixture so that TearDown can destroy it, which is also why the check
             // below captures this.
             m_Material = SR::New<ME::Material>(Ref<ME::Shader>());
             AddScript<Tarnwell::SetChildMaterial>(holder)->material = m_Material;
             return std::function<bool()>([=, this] { return renderer->get_sharedMaterial().Get() == m_Material.Get(); });
         }},
        {"centre of mass",
         [&](const Ref<ME::GameObject>& holder) {
             Ref<ME::Rigidbody> body = Add<ME::Rigidbody>(holder);
             Ref<ME::GameObject> point = MakeGameObject("Point", holder);
             // The setter sits on the point and the body on its parent. The holder has no offset,
             // turn or scale, so the expected centre equals the point's local position.
             point->get_transform()->set_localPosition(Vector3{0.0f, -0.5f, 0.2f});
             AddScript<Tarnwell::SetCenterOfMass>(point);
             return std::function<bool()>([=] { return Near(body->get_centerOfMass(), Vector3{0.0f, -0.5f, 0.2f}); });
         }},
        {"line positions",
         [&](const Ref<ME::GameObject>& holder) {
             holder->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});
             Ref<ME::LineRenderer> line = Add<ME::LineRenderer>(holder);
             // Both positions are in world space. The child's local position would be (3, 3, 3),
             // so a setter that copied local values would fail.
             MakeGameObject("End", holder)->get_transform()->set_position(Vector3{4.0f, 5.0f, 6.0f});
             AddScript<Tarnwell::SetLinePositions>(holder);
             return std::function<bool()>([=] {
                 // The points are read from the native renderer, so the check sees what really
                 // reached the engine.
                 const auto& native = *static_cast<::LineRenderer*>(static_cast<::Object*>(line->EngineObjectGetNativePointer()));
                 return native.GetPositions().size() == 2u && native.GetPositions()[0] == Vector3f(1.0f, 2.0f, 3.0f) &&
                        native.GetPositions()[1] == Vector3f(4.0f, 5.0f, 6.0f);
             });
         }},
        {"canvas reference height",
         [&](const Ref<ME::GameObject>& holder) {
             Ref<ME::UI::CanvasScaler> scaler = Add<ME::UI::CanvasScaler>(holder);
             // The width must stay 800. The height is not the scaler's own 600 scaled, which would
             // give 900; the expected 1620 is 1.5 * 1080.
             scaler->set_referenceResolution(ME::Vector2{800.0f, 600.0f});
             AddScript<Tarnwell::SetCanvasReferenceHeight>(holder);
             return std::function<bool()>([=] {
                 return scaler->get_referenceResolution().x == 800.0f && scaler->get_referenceResolution().y == 1620.0f;
             });
         }},
        {"UI scale",
         [&](const Ref<ME::GameObject>& holder) {
             AddScript<Tarnwell::SetUiScale>(holder);
             // Scales x and y by 1.5 and leaves z at 1.
             return std::function<bool()>([=] { return Near(holder->get_transform()->get_localScale(), Vector3{1.5f, 1.5f, 1.0f}); });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> holder = MakeGameObject("Holder", m_Root);
        holder->SetActive(false);
        std::function<bool()> applied = c.build(holder);
        // Must fail before waking. Otherwise a value that happened to be there already would let
        // the case pass with a setter that does nothing.
        EXPECT_FALSE(applied());
        holder->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
        EXPECT_TRUE(applied());
    }
}

TEST_F(SetterComponentsTest, ScaleSettersApplyAgainOnEnableOnlyWhenAsked)
{
    for (bool again : {false, true})
    {
        SCOPED_TRACE(again);
        Ref<ME::GameObject> holder = MakeGameObject("Scaled", m_Root);
        holder->SetActive(false);
        Ref<Tarnwell::SetUiScale> setter = AddScript<Tarnwell::SetUiScale>(holder);
        // Decides whether enabling applies the value again. The first application on start happens
        // either way, as the check before the scale changes shows.
        setter->applyOnEnable = again;
        holder->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        EXPECT_TRUE(Near(holder->get_transform()->get_localScale(), Vector3{1.5f, 1.5f, 1.0f}));
        // The source changes while the setter stays as it was. After enabling again the holder
        // becomes (2, 2, 1) with the option on, and keeps (1.5, 1.5, 1) with it off.
        m_Scale->Scale = 2.0f;
        setter->set_enabled(false);
        setter->set_enabled(true);
        Tarnwell::DeferredCallQueue::Drain();
        EXPECT_TRUE(Near(holder->get_transform()->get_localScale(),
                         again ? Vector3{2.0f, 2.0f, 1.0f} : Vector3{1.5f, 1.5f, 1.0f}));
        // Put back for the second pass, whose first check expects 1.5 again.
        m_Scale->Scale = 1.5f;
    }
}

TEST_F(SetterComponentsTest, ASetterWhoseSourceWasDestroyedLeavesItsTargetAndWarnsOnce)
{
    Ref<ME::GameObject> holder = MakeGameObject("Scaled", m_Root);
    holder->SetActive(false);
    Ref<Tarnwell::SetUiScale> setter = AddScript<Tarnwell::SetUiScale>(holder);
    // Needed here, because without it enabling would not try to apply anything and no warning
    // could appear.
    setter->applyOnEnable = true;
    holder->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    // Removes the scale component while its object and the holder beneath it live on, so the
    // setter is left with a source it once found.
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Scale.Get()), false);
    // A scale the setter could not have produced, since it leaves z at 1, so any write would show.
    holder->get_transform()->set_localScale(Vector3{3.0f, 3.0f, 3.0f});
    TakeLog();
    // Two rounds of enabling, of which the first may warn and the second must stay silent.
    for (int i = 0; i < 2; ++i)
    {
        setter->set_enabled(false);
        setter->set_enabled(true);
        Tarnwell::DeferredCallQueue::Drain();
    }
    EXPECT_TRUE(Near(holder->get_transform()->get_localScale(), Vector3{3.0f, 3.0f, 3.0f}));
    const std::string log = TakeLog();
    const size_t first = log.find(Tarnwell::UiScaleSetterBase::kSourceGone);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(Tarnwell::UiScaleSetterBase::kSourceGone, first + 1), std::string::npos) << log;
}

TEST_F(SetterComponentsTest, MissingPartsAndUnnamedChildren)
{
    // Without the named child the material setter warns and changes nothing.
    Ref<ME::GameObject> holder = MakeGameObject("Lonely", m_Root);
    Ref<ME::Renderer> renderer = Add<ME::MeshRenderer>(MakeGameObject("Other", holder));
    // The holder is already active, so the setter starts in the frame below without the usual
    // activation step.
    AddScript<Tarnwell::SetChildMaterial>(holder);
    TakeLog();
    Frame();
    EXPECT_NE(TakeLog().find(Tarnwell::SetChildMaterial::kNoChild), std::string::npos);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), nullptr);

    // A scale setter whose source was never found fails its apply step with the framework's report.
    Ref<ME::GameObject> alone = MakeGameObject("Alone");
    alone->SetActive(false);
    AddScript<Tarnwell::SetUiScale>(alone);
    alone->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    const std::string log = TakeLog();
    // The log has to name the type that was not found as well as the exception that followed.
    EXPECT_NE(log.find("ScreenSizeUiScale"), std::string::npos) << log;
    EXPECT_NE(log.find("NullReferenceException"), std::string::npos) << log;
}

TEST_F(SetterComponentsTest, GraphicColorCopiesItsColourOrTheSelectablesHighlight)
{
    Ref<ME::GameObject> button = MakeGameObject("Button", m_Root);
    Ref<ME::UI::Button> selectable = Add<ME::UI::Button>(button);
    // The colour block is read, changed and set back as a whole, since the change is made on a
    // local variable.
    ME::UI::StateColors colors = selectable->get_colors();
    colors.set_highlightedColor(ME::Color{0.1f, 0.2f, 0.3f, 1.0f});
    selectable->set_colors(colors);
    // The image is on the setter's own object and the button on its parent, so the two lookups
    // have to search in different places.
    Ref<ME::GameObject> label = MakeGameObject("Label", button);
    label->SetActive(false);
    Ref<ME::UI::Image> image = Add<ME::UI::Image>(label);
    Ref<Tarnwell::SetGraphicColor> setter = AddScript<Tarnwell::SetGraphicColor>(label);
    setter->color = ME::Color{1.0f, 0.5f, 0.25f, 1.0f};
    label->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    ASSERT_EQ(setter->graphic.Get(), image.Get());
    ASSERT_EQ(setter->selectable.Get(), selectable.Get());
    // The green parts differ, 0.2 for the highlight and 0.5 for the setter's own colour, so one
    // channel is enough to tell which was copied.
    setter->ApplyHighlightColor();
    EXPECT_EQ(image->get_color().g, 0.2f);
    // Going back to 0.5 shows that applying the highlight did not overwrite the setter's stored
    // colour.
    setter->ApplyColor();
    EXPECT_EQ(image->get_color().g, 0.5f);
}

} // namespace
