/*
 * Checks script transforms against the engine's own: parenting, child order and name paths, moving
 * and turning, and calls on a destroyed object. Each test gets its transforms from the fixture's
 * Make, which creates a game object, notes its instance id and returns the managed twin; TearDown
 * destroys by id whatever still exists. Vectors are compared within a tolerance and rotations
 * without regard to sign. One test also registers a small script assembly, to reach the parent
 * setter through a class named RectTransform.
 */
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace transform_tests
{
namespace
{
using MirelEngine::Quaternion;
using MirelEngine::Space;
using MirelEngine::Vector3;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;
using ScriptTransform = MirelEngine::Transform;

// A script class of the name the parent setter warns for; its twins are bound by hand below.
class RectTransform : public MirelEngine::Transform
{
    MIREL_CLASS(RectTransform, MirelEngine::Transform, "MirelEngine", "RectTransform")
};

void RegisterTransformTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<RectTransform>(image);
}

// An absolute bound. Near 10, the largest coordinate set here, neighbouring floats are about 1e-6
// apart, so rounding stays well below it.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// The same rotation, either sign.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and
    // negating one only flips its sign. A 90 degree difference gives about 0.707 and fails;
    // differences up to about 1.6 degrees pass.
    EXPECT_NEAR(std::abs(MirelEngine::QuaternionDot(actual, expected)), 1.0f, kTolerance) << what;
}

class ScriptTransformTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Ids are kept instead of pointers because a test may already have destroyed an object;
        // the lookup then gives null and the id is skipped.
        for (InstanceID id : m_Made)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
    }

    // The managed twin of a new game object's transform.
    Ref<ScriptTransform> Make(const char* name)
    {
        GameObject& gameObject = CreateGameObjectFromScript(name);
        // Added at the end, so m_Made.back() is the newest object, which the destroyed-receiver
        // test relies on.
        m_Made.push_back(gameObject.GetInstanceID());
        return Ref<ScriptTransform>::FromObject(ObjectToScriptingObject(&gameObject.GetTransform()));
    }

    static std::string NameOf(const Ref<ScriptTransform>& transform)
    {
        // A stand-alone word for null lets failed lookups sit in the same tables as names, and
        // keeps get_name from being called on a null reference.
        return transform.IsNull() ? "(null)" : Mirel::ScriptRuntime::ToUTF8(transform->get_name().Get());
    }

    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptTransformTest, ParentSetterKeepsTheWorldPoseSetParentFalseTheLocalValues)
{
    Ref<ScriptTransform> parent = Make("Parent");
    ASSERT_EQ(parent.GetObject()->GetRuntimeClass(), ScriptTransform::StaticClass());
    // Offset, turn and scale all differ from the identity, so keeping the world pose and keeping
    // the local values give different results.
    parent->set_position(Vector3{10.0f, 0.0f, 0.0f});
    parent->set_rotation(MirelEngine::QuaternionEuler(0.0f, 90.0f, 0.0f));
    parent->set_localScale(Vector3{2.0f, 2.0f, 2.0f});

    Ref<ScriptTransform> kept = Make("Kept");
    kept->set_position(Vector3{1.0f, 2.0f, 3.0f});
    // To stay at (1, 2, 3) in the world, the local position has to become (-1.5, 1, -4.5) and the
    // local scale 0.5.
    kept->set_parent(parent);
    EXPECT_TRUE(kept->get_parent() == parent);
    ExpectNear(kept->get_position(), Vector3{1.0f, 2.0f, 3.0f}, "world position kept");
    ExpectSameRotation(kept->get_rotation(), MirelEngine::QuaternionIdentity(), "world rotation kept");
    ExpectNear(kept->get_lossyScale(), Vector3{1.0f, 1.0f, 1.0f}, "world scale kept");

    Ref<ScriptTransform> local = Make("Local");
    local->set_position(Vector3{1.0f, 2.0f, 3.0f});
    local->SetParent(parent, false);
    ExpectNear(local->get_localPosition(), Vector3{1.0f, 2.0f, 3.0f}, "local position kept");
    ExpectSameRotation(local->get_localRotation(), MirelEngine::QuaternionIdentity(), "local rotation kept");
    // Scaled by 2, (1, 2, 3) is (2, 4, 6); turned 90 degrees about y it is (6, 4, -2); with the
    // parent's offset it ends at (16, 4, -2).
    ExpectNear(local->get_position(), parent->TransformPoint(Vector3{1.0f, 2.0f, 3.0f}), "moved with the parent");

    // Back to a root, keeping the world pose again; the world matrix is the inverse of its inverse.
    const Vector3 before = local->get_position();
    // Without a parent, local and world values are the same, so the local position must change
    // from (1, 2, 3) to (16, 4, -2).
    local->TransformSetParentKeepWorld(nullptr);
    EXPECT_TRUE(local->get_parent().IsNull());
    ExpectNear(local->get_position(), before, "world position kept when unparented");
    const MirelEngine::Matrix4x4 toWorld = parent->get_localToWorldMatrix();
    const MirelEngine::Matrix4x4 toLocal = parent->get_worldToLocalMatrix();
    // The round trip needs an invertible matrix, which the parent's non-zero scale provides.
    ExpectNear(toLocal.Matrix4x4MultiplyPoint(toWorld.Matrix4x4MultiplyPoint(before)), before,
               "matrices invert each other");
}

TEST_F(ScriptTransformTest, ChildrenByIndexPathAndEnumeration)
{
    Ref<ScriptTransform> root = Make("Root");
    Ref<ScriptTransform> arm = Make("Arm");
    Ref<ScriptTransform> hand = Make("Hand");
    Ref<ScriptTransform> leg = Make("Leg");
    // Arm is attached before Leg, which gives them the sibling indices 0 and 1 used below.
    arm->SetParent(root, true);
    leg->SetParent(root, true);
    hand->SetParent(arm, true);
    static_cast<::Transform*>(hand->EngineObjectGetNativePointer())->GetGameObject().SetActive(false);

    EXPECT_EQ(root->get_childCount(), 2);
    EXPECT_EQ(NameOf(root->GetChild(1)), "Leg");
    const std::pair<std::string, std::string> outOfBounds{"MirelException", "Transform child out of bounds"};
    // Valid indices run from 0 to the count less one, so with two children index 2 is the first
    // one past the end.
    EXPECT_EQ(Raised([&] { root->GetChild(root->get_childCount()); }), outOfBounds);
    EXPECT_EQ(Raised([&] { root->GetChild(-1); }), outOfBounds);

    // Paths of names: inactive children are found, ".." is the parent, "" the transform itself.
    const struct
    {
        const char* path;
        const char* found;
    } cases[] = {{"Arm/Hand", "Hand"}, {"Leg", "Leg"}, {"Arm/..", "Root"}, {"", "Root"}, {"Hand", "(null)"},
                 {"Arm/Nothing", "(null)"}};
    for (const auto& c : cases)
    {
        // Both lookups must agree on every path. A bare "Hand" finds nothing because a name is
        // matched against direct children only; the grandchild needs "Arm/Hand".
        EXPECT_EQ(NameOf(root->Find(System::String::New(c.path))), c.found) << c.path;
        EXPECT_EQ(NameOf(root->TransformFindChild(System::String::New(c.path))), c.found) << c.path;
    }

    EXPECT_TRUE(hand->get_root() == root);
    EXPECT_TRUE(root->get_root() == root);
    EXPECT_TRUE(hand->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(hand));
    // A null argument raises; it is not answered with false.
    EXPECT_EQ(Raised([&] { hand->IsChildOf(nullptr); }).first, "NullReferenceException");

    // The order goes from Arm, Leg to Leg, Arm and back again, and the enumeration below expects
    // it restored.
    leg->SetAsFirstSibling();
    EXPECT_EQ(leg->GetSiblingIndex(), 0);
    leg->SetSiblingIndex(1);
    EXPECT_EQ(arm->GetSiblingIndex(), 0);

    // The enumerator reads the count at each step and the child at the index when asked.
    std::vector<std::string> seen;
    Ref<System::Collections::IEnumerator> children = root->TransformGetEnumerator();
    // The enumerator starts before the first child, so MoveNext has to succeed before get_Current
    // is read. Reset returns it to that place.
    while (children->MoveNext())
        seen.push_back(NameOf(Ref<ScriptTransform>::FromObject(children->get_Current().GetObject())));
    EXPECT_EQ(seen, (std::vector<std::string>{"Arm", "Leg"}));
    children->Reset();
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(NameOf(Ref<ScriptTransform>::FromObject(children->get_Current().GetObject())), "Arm");
    EXPECT_FALSE(hand->GetEnumerator()->MoveNext());

    // Detached children become roots where they stand.
    root->set_position(Vector3{0.0f, 5.0f, 0.0f});
    // The root's offset makes Arm's world position differ from its local one, so a detach that
    // kept the local values would show.
    const Vector3 armAt = arm->get_position();
    root->DetachChildren();
    EXPECT_EQ(root->get_childCount(), 0);
    EXPECT_TRUE(arm->get_parent().IsNull());
    ExpectNear(arm->get_position(), armAt, "detached in place");
}

TEST_F(ScriptTransformTest, TranslateAndRotateInOwnAndWorldAxes)
{
    Ref<ScriptTransform> body = Make("Body");
    // A scale other than 1 shows whether a move in own axes picks it up: the step of 1 below would
    // become 3.
    body->set_localScale(Vector3{3.0f, 3.0f, 3.0f});
    body->TransformSetEulerAngles(Vector3{0.0f, 90.0f, 0.0f});
    ExpectNear(body->TransformGetEulerAngles(), Vector3{0.0f, 90.0f, 0.0f}, "euler angles");
    // A quarter turn about y takes +z to +x and +x to -z, and leaves y alone.
    ExpectNear(body->TransformGetForward(), Vector3{1.0f, 0.0f, 0.0f}, "forward");
    ExpectNear(body->TransformGetRight(), Vector3{0.0f, 0.0f, -1.0f}, "right");
    ExpectNear(body->TransformGetUp(), Vector3{0.0f, 1.0f, 0.0f}, "up");

    // World axes add the vector as it is; own axes rotate it, without the scale.
    body->TransformTranslate(Vector3{0.0f, 0.0f, 1.0f}, Space::World);
    ExpectNear(body->get_position(), Vector3{0.0f, 0.0f, 1.0f}, "translate world");
    // Its own z now points along world x, so the step leads from (0, 0, 1) to (1, 0, 1).
    body->TransformTranslateSelf(Vector3{0.0f, 0.0f, 1.0f});
    ExpectNear(body->get_position(), Vector3{1.0f, 0.0f, 1.0f}, "translate self");

    // Turned 90 degrees about x first, its own y axis is not the world's: the two turns end apart.
    Ref<ScriptTransform> own = Make("Own");
    Ref<ScriptTransform> world = Make("World");
    for (const Ref<ScriptTransform>& t : {own, world})
        t->set_rotation(MirelEngine::QuaternionEuler(90.0f, 0.0f, 0.0f));
    own->TransformRotateSelf(Vector3{0.0f, 90.0f, 0.0f});
    world->TransformRotate(Vector3{0.0f, 90.0f, 0.0f}, Space::World);
    const Quaternion x90 = MirelEngine::QuaternionEuler(90.0f, 0.0f, 0.0f);
    const Quaternion y90 = MirelEngine::QuaternionEuler(0.0f, 90.0f, 0.0f);
    // The right-hand factor is applied first. A turn about an own axis therefore multiplies on the
    // right, and one about a world axis on the left.
    ExpectSameRotation(own->get_rotation(), x90 * y90, "about its own y");
    ExpectSameRotation(world->get_rotation(), y90 * x90, "about the world y");
    // With x at 90 degrees, turns about y and z share one axis and many triples describe the same
    // rotation; the expected one has z at 0.
    ExpectNear(world->TransformGetEulerAngles(), Vector3{90.0f, 90.0f, 0.0f}, "world turn in degrees");

    // Axis and angle: in own space the axis is turned first.
    Ref<ScriptTransform> spun = Make("Spun");
    spun->set_rotation(x90);
    // After the turn about x, its own y axis lies along world z, so this spins it about world z.
    spun->TransformRotateAxisAngleSelf(Vector3{0.0f, 1.0f, 0.0f}, 90.0f);
    ExpectSameRotation(spun->get_rotation(), x90 * y90, "axis in own space");
    // Sets the rotation outright, which drops the spin above and gives both forms the same start.
    spun->set_rotation(x90);
    spun->TransformRotateAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 90.0f, Space::World);
    ExpectSameRotation(spun->get_rotation(), y90 * x90, "axis in world space");

    // Around a point: position and rotation turn together; around its own position only the rotation.
    Ref<ScriptTransform> orbit = Make("Orbit");
    orbit->set_position(Vector3{2.0f, 0.0f, 0.0f});
    orbit->TransformRotateAround(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 90.0f);
    ExpectNear(orbit->get_position(), Vector3{0.0f, 0.0f, -2.0f}, "orbited");
    ExpectSameRotation(orbit->get_rotation(), y90, "turned with the orbit");
    // The offset from the point is zero, so there is nothing to swing round and only the rotation
    // changes.
    orbit->TransformRotateAround(orbit->get_position(), Vector3{0.0f, 1.0f, 0.0f}, -90.0f);
    ExpectNear(orbit->get_position(), Vector3{0.0f, 0.0f, -2.0f}, "own position stays");
    ExpectSameRotation(orbit->get_rotation(), MirelEngine::QuaternionIdentity(), "turned back");

    // Looking at a point turns forward towards it; at its own position nothing changes.
    orbit->TransformLookAtDefaultUp(Vector3{0.0f, 0.0f, 5.0f});
    ExpectNear(orbit->TransformGetForward(), Vector3{0.0f, 0.0f, 1.0f}, "looks at the point");
    // The direction to its own position has no length, so no rotation can be derived from it and
    // the earlier one must stay.
    orbit->TransformLookAtDefaultUp(orbit->get_position());
    ExpectNear(orbit->TransformGetForward(), Vector3{0.0f, 0.0f, 1.0f}, "no direction, no turn");
    ExpectNear(orbit->InverseTransformPoint(orbit->TransformPoint(Vector3{1.0f, 2.0f, 3.0f})), Vector3{1.0f, 2.0f, 3.0f},
               "point round trip");
}

TEST_F(ScriptTransformTest, RectTransformParentSetterWarnsOnceAndStillReparents)
{
    // The assembly is registered under the name it is then opened by, and both come before the
    // first RectTransform is made.
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("ScriptAPITransformTests.dll", &RegisterTransformTestAssembly);
    ASSERT_NE(Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(),
                                                            "ScriptAPITransformTests.dll"),
              nullptr);
    Ref<ScriptTransform> parent = Make("Canvas");
    Ref<ScriptTransform> plain = Make("Plain");
    RectTransform* rect = Mirel::ScriptRuntime::New<RectTransform>();
    // With Plain's id and native pointer, rect becomes a second managed handle on the same native
    // transform, so a parent set through rect can be read through plain.
    rect->m_InstanceID = plain->m_InstanceID;
    rect->m_CachedPtr = plain->m_CachedPtr;

    // Declared after the setup, so that only what the parent setters log is compared.
    LogCapture log;
    rect->set_parent(parent);
    EXPECT_TRUE(plain->get_parent() == parent);
    EXPECT_EQ(CountOf(log.Text(), "SetParent method"), 1u) << log.Text();
    log.Clear();
    // The same native transform through a plain Transform handle logs nothing: the warning depends
    // on the managed class of the receiver.
    plain->set_parent(nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ScriptTransformTest, DestroyedReceiverRaisesNullReference)
{
    Ref<ScriptTransform> gone = Make("Gone");
    ::Object* gameObject = FindObjectInInstanceIDMap(m_Made.back());
    DestroyObjectHighLevel(gameObject);
    // The reference still holds its managed object; comparing equal to null reports that the
    // native one is gone.
    EXPECT_TRUE(gone == nullptr);
    // A value read, a count and a method without a result are tried, since each has to check its
    // receiver. TearDown later finds no object for this id and skips it.
    for (const auto& call : std::vector<std::function<void()>>{[&] { gone->get_position(); }, [&] { gone->get_childCount(); },
                                                               [&] { gone->TransformTranslateSelf(Vector3{}); }})
        EXPECT_EQ(Raised(call).first, "NullReferenceException");
}
} // namespace
} // namespace transform_tests
