/*
 * Drives the script-side bodies, colliders and joints and checks the result on the engine
 * components, on the physics kit joints behind them, or by reading the value back through the
 * script class. The fixture builds a native component, TwinOf hands out its script object, and a
 * test then writes through one side and reads through the other. Forces need a physics step before
 * a velocity shows them, while velocity changes and stored properties are read at once. Where a
 * script setter takes a bool, the tests call the bound member directly to send an integer such as
 * 7. The last test destroys its objects first and expects the same exception from each listed
 * call.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/Joint.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;

// Exception class name and message in the pair form that Raised returns, so one comparison checks
// both.
const std::pair<std::string, std::string> kNullReference{"NullReferenceException", ""};

// Script bodies, colliders and joints over the engine's components, with a physics manager in its
// slot for each test.
class ScriptBodyAndJointTest : public dynamicstest::PhysicsManagerFixture
{
protected:
    // Meshes belong to no game object, so the fixture destroys them itself, and does so before the
    // base teardown runs.
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        PhysicsManagerFixture::TearDown();
    }

    // A unit box body on a new root game object, gravity off so that only the test moves it.
    GameObject& NewBody(const char* name, const Vector3f& position)
    {
        // The returned reference belongs to a game object made by the base fixture, so a test that
        // destroys it early has to take it out of the fixture's list first.
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransform().SetPosition(position);
        // These checks are EXPECT and not ASSERT because a fatal assertion returns without a value
        // and so cannot be used in a function that returns a reference.
        EXPECT_NE(AddComponent(gameObject, ::BoxCollider::kClassID), nullptr);
        EXPECT_NE(AddComponent(gameObject, ::Rigidbody::kClassID), nullptr);
        // Works on the component just added. NativeOf dereferences what it finds, so this line has
        // to come after the Rigidbody is attached.
        NativeOf<::Rigidbody>(gameObject).SetUseGravity(false);
        return gameObject;
    }

    // Looks the component up by the class id of Native. The game object must already carry one,
    // because the pointer is dereferenced without a check.
    template <class Native>
    static Native& NativeOf(GameObject& gameObject)
    {
        return *static_cast<Native*>(gameObject.QueryComponentByClassId(Native::kClassID));
    }

    // Attaches a new component and returns it as its own type. The reference is the component that
    // was just created, not one found by a lookup, so it stays right even if the object already
    // has others of its class.
    template <class Native>
    Native& Add(GameObject& gameObject)
    {
        Component* component = AddComponent(gameObject, Native::kClassID);
        EXPECT_NE(component, nullptr);
        return static_cast<Native&>(*component);
    }

    // The component's managed twin as the script class.
    template <class Script>
    static Ref<Script> TwinOf(::Object& native)
    {
        // The script object comes from the native one, so a test can compare twins by pointer to
        // tell whether two reads gave the same object.
        return Ref<Script>::FromObject(ObjectToScriptingObject(&native));
    }

    // Produces a mesh outside any game object and records it for TearDown. A test must not destroy
    // the mesh itself, or it would be destroyed twice.
    Mesh& NewMesh()
    {
        Mesh& mesh = static_cast<Mesh&>(*ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(&mesh);
        return mesh;
    }

private:
    // Meshes made by NewMesh, in order of creation and owned by the fixture until TearDown.
    std::vector<Mesh*> m_Meshes;
};

// A set from scripts with a value other than 0 or 1 is still true.
constexpr int32_t kOddTrue = 7;

// The position bit set first acts as the witness: a setter that overwrote the whole mask would
// lose it. FreezePositionX is 2 and the three rotation bits add up to 112, so freezing gives 114
// and clearing gives 2 again.
TEST_F(ScriptBodyAndJointTest, FreezeRotationSetsAndClearsOnlyTheRotationBits)
{
    ::Rigidbody& native = NativeOf<::Rigidbody>(NewBody("body", Vector3f(0.0f, 0.0f, 0.0f)));
    Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(native);
    ASSERT_FALSE(body.IsNull());

    body->set_constraints(ME::RigidbodyConstraints::FreezePositionX);
    EXPECT_EQ(native.GetConstraints(), 2u);
    body->set_freezeRotation(true);
    EXPECT_EQ(native.GetConstraints(), 114u);
    body->set_freezeRotation(false);
    EXPECT_EQ(native.GetConstraints(), 2u);
    // The script setter takes a bool and cannot carry a 7, so the bound member is called directly.
    // The result is again 2 + 112 = 114, which shows that the 7 is read as true and not mixed into
    // the mask.
    ME::Rigidbody::s_SetFreezeRotation(body.Get(), kOddTrue);
    EXPECT_EQ(native.GetConstraints(), 114u);
}

TEST_F(ScriptBodyAndJointTest, BodyStateReachesTheEngineAndComesBack)
{
    ::Rigidbody& native = NativeOf<::Rigidbody>(NewBody("body", Vector3f(1.0f, 2.0f, 3.0f)));
    Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(native);

    body->set_mass(4.0f);
    EXPECT_EQ(body->get_mass(), 4.0f);
    // A mass of zero is not stored as given: it is raised to the smallest accepted mass, 1e-7.
    body->set_mass(0.0f);
    EXPECT_EQ(body->get_mass(), 1e-7f);
    body->set_drag(0.5f);
    EXPECT_EQ(native.GetDrag(), 0.5f);

    // Booleans: any nonzero value sets.
    ME::Rigidbody::s_SetUseGravity(body.Get(), kOddTrue);
    EXPECT_TRUE(body->get_useGravity());
    body->set_useGravity(false);
    EXPECT_FALSE(native.GetUseGravity());
    // A negative value counts as true as well, so the native side has to test for nonzero and not
    // for greater than zero.
    ME::Rigidbody::s_SetIsKinematic(body.Get(), -1);
    EXPECT_TRUE(native.GetIsKinematic());
    EXPECT_TRUE(body->get_isKinematic());
    body->set_isKinematic(false);
    EXPECT_FALSE(body->get_isKinematic());

    // A frozen position axis drops that component of the velocity.
    body->set_constraints(ME::RigidbodyConstraints::FreezePositionY);
    // With Y frozen, (1, 2, 3) is stored as (1, 0, 3). The drop happens in the setter, as no
    // physics step runs in this test.
    body->set_velocity(ME::Vector3Ctor(1.0f, 2.0f, 3.0f));
    const ME::Vector3 velocity = body->get_velocity();
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(velocity.y, 0.0f);
    EXPECT_EQ(velocity.z, 3.0f);
    body->set_constraints(ME::RigidbodyConstraints::None);
    body->set_angularVelocity(ME::Vector3Ctor(0.0f, 0.5f, 0.0f));
    EXPECT_NEAR(body->get_angularVelocity().y, 0.5f, 1e-6f);

    // The centre of mass is given in the body's own space. The body still stands at y = 2, since
    // no step has moved it, so the world centre lies at 2 + 1 = 3.
    body->set_centerOfMass(ME::Vector3Ctor(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(body->get_centerOfMass().y, 1.0f, 1e-6f);
    EXPECT_NEAR(body->get_worldCenterOfMass().y, 3.0f, 1e-5f);
    body->set_position(ME::Vector3Ctor(5.0f, 6.0f, 7.0f));
    EXPECT_NEAR(body->get_position().x, 5.0f, 1e-6f);
    EXPECT_NEAR(native.GetPosition().z, 7.0f, 1e-6f);
    // A quaternion and its negation describe the same rotation, so w may be 1 or -1 for an
    // unrotated body.
    EXPECT_NEAR(std::abs(body->get_rotation().w), 1.0f, 1e-6f);

    body->Sleep();
    EXPECT_TRUE(native.IsSleeping());
    body->WakeUp();
    EXPECT_FALSE(native.IsSleeping());
}

TEST_F(ScriptBodyAndJointTest, ForceOverloadsPassTheirFixedValues)
{
    // Four bodies at the same place relative to their explosions, far enough apart not to touch.
    struct Case
    {
        // Goes into the failure message, and also names the game object made for the case.
        const char* name;
        std::function<void(ME::Rigidbody&, const ME::Vector3&)> push;
    };
    // The first two entries must give the same push, which pins the defaults of the short
    // overload. The other two each change one argument, so a difference in the result comes from
    // that argument.
    const Case cases[] = {
        {"three arguments", [](ME::Rigidbody& b, const ME::Vector3& p) { b.AddExplosionForce(20.0f, p, 5.0f); }},
        {"explicit defaults",
         [](ME::Rigidbody& b, const ME::Vector3& p) { b.AddExplosionForce(20.0f, p, 5.0f, 0.0f, ME::ForceMode::Force); }},
        {"upwards modifier", [](ME::Rigidbody& b, const ME::Vector3& p) { b.AddExplosionForce(20.0f, p, 5.0f, 1.0f); }},
        {"acceleration",
         [](ME::Rigidbody& b, const ME::Vector3& p) { b.AddExplosionForce(20.0f, p, 5.0f, 0.0f, ME::ForceMode::Acceleration); }},
    };
    // Keeps the bodies in the order of the cases, because the checks after the step pick them by
    // index.
    std::vector<::Rigidbody*> natives;
    for (int i = 0; i < 4; ++i)
    {
        ::Rigidbody& native = NativeOf<::Rigidbody>(NewBody(cases[i].name, Vector3f(20.0f * float(i), 0.0f, 0.0f)));
        // A mass other than 1 is needed here: with a mass of 1, Force and Acceleration would give
        // the same velocity and the last case would prove nothing.
        native.SetMass(2.0f);
        Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(native);
        // Each explosion sits 1.5 to the left of its body, within the radius of 5, so the push
        // goes towards positive x. For i = 2 the body is at x = 40 and the explosion at 38.5.
        cases[i].push(*body, ME::Vector3Ctor(20.0f * float(i) - 1.5f, 0.0f, 0.0f));
        // A force reaches the velocity only through the step.
        EXPECT_EQ(native.GetVelocity().x, 0.0f) << cases[i].name;
        natives.push_back(&native);
    }
    // One step applies the forces of all four bodies, so their velocities cover the same time and
    // can be compared with each other.
    manager->FixedUpdate();
    const Vector3f plain = natives[0]->GetVelocity();
    EXPECT_GT(plain.x, 0.0f);
    // Without an upwards modifier an explosion at the body's own height pushes sideways alone.
    // Gravity would break this exact zero, which is why NewBody turns it off.
    EXPECT_EQ(plain.y, 0.0f);
    EXPECT_NEAR(natives[1]->GetVelocity().x, plain.x, 1e-7f);
    EXPECT_EQ(natives[1]->GetVelocity().y, 0.0f);
    // Body and explosion are level, so upward speed can come from the modifier of 1 and from
    // nothing else.
    EXPECT_GT(natives[2]->GetVelocity().y, 0.0f);
    // An acceleration ignores the mass of 2.
    EXPECT_NEAR(natives[3]->GetVelocity().x, plain.x * 2.0f, 1e-5f);

    // The other overloads: force mode 0 by default, a torque from its three components.
    ::Rigidbody& native = NativeOf<::Rigidbody>(NewBody("pushed", Vector3f(0.0f, 40.0f, 0.0f)));
    Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(native);
    body->AddForce(ME::Vector3Ctor(0.0f, 0.0f, 1.0f));
    body->AddForceAtPosition(ME::Vector3Ctor(1.0f, 0.0f, 0.0f), body->get_worldCenterOfMass());
    // Both forces are still waiting for a step, so the velocity is untouched. This shows that the
    // overloads without a mode use Force and not an immediate mode.
    EXPECT_EQ(native.GetVelocity().z, 0.0f);
    body->AddForce(ME::Vector3Ctor(0.0f, 0.0f, 1.0f), ME::ForceMode::VelocityChange);
    // VelocityChange acts at once and ignores the mass. The value is exactly 1 because the earlier
    // force of 1 along z has not been applied yet.
    EXPECT_EQ(native.GetVelocity().z, 1.0f);
    body->AddTorque(0.0f, 2.0f, 0.0f, ME::ForceMode::VelocityChange);
    EXPECT_NEAR(native.GetAngularVelocity().y, 2.0f, 1e-5f);
}

TEST_F(ScriptBodyAndJointTest, MovesRefuseARotationThatIsNotUnitLength)
{
    ::Rigidbody& native = NativeOf<::Rigidbody>(NewBody("body", Vector3f(0.0f, 0.0f, 0.0f)));
    Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(native);
    LogCapture log;
    // This quaternion has length 2. It stands for no rotation once normalised, so the message
    // comes from the length check and not from the direction.
    body->MoveRotation(ME::QuaternionCtor(0.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_NE(log.Text().find("Rotation quaternions must be unit length."), std::string::npos) << log.Text();
    // Emptied so that the last check sees what the two valid moves log, and not the message
    // expected above.
    log.Clear();
    body->MoveRotation(ME::QuaternionIdentity());
    body->MovePosition(ME::Vector3Ctor(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ScriptBodyAndJointTest, AHingeMotorFromScriptsReachesTheLiveJoint)
{
    GameObject& gameObject = NewBody("wheel", Vector3f(0.0f, 0.0f, 0.0f));
    Mirel::HingeJoint& native = Add<Mirel::HingeJoint>(gameObject);
    // The kit joint has to exist as soon as the component is added, since the test reads the drive
    // from it without running a step.
    ASSERT_NE(native.GetKitJoint(), nullptr);
    Ref<ME::HingeJoint> hinge = TwinOf<ME::HingeJoint>(native);
    ASSERT_FALSE(hinge.IsNull());

    // The motor is a plain value: changes to this local copy reach the joint through set_motor and
    // not before.
    ME::JointMotor motor = hinge->get_motor();
    motor.set_targetVelocity(90.0f);
    motor.m_Force = 50.0f;
    motor.m_FreeSpin = kOddTrue;
    hinge->set_motor(motor);

    const auto& revolute = static_cast<const PhysicsKit::RevoluteJoint&>(*native.GetKitJoint());
    // Scripts give degrees per second, the kit takes radians per second with the opposite sign: 90
    // becomes -pi/2, about -1.5707964.
    EXPECT_EQ(revolute.getDriveVelocity(), -1.5707964f);
    EXPECT_EQ(revolute.getDriveForceLimit(), 50.0f);
    // The kit keeps free spin as a flag bit, so the 7 has to turn into that one bit here.
    EXPECT_NE(revolute.getRevoluteJointFlags() & PhysicsKit::kRevoluteDriveFreespin, 0u);
    const ME::JointMotor stored = hinge->get_motor();
    EXPECT_EQ(stored.m_TargetVelocity, 90.0f);
    EXPECT_EQ(stored.m_Force, 50.0f);
    // The component keeps the integer as it was given. Reading back 7 and not 1 shows that it is
    // turned into a truth value for the kit alone.
    EXPECT_EQ(stored.m_FreeSpin, kOddTrue);

    hinge->set_breakForce(25.0f);
    EXPECT_EQ(native.GetBreakForce(), 25.0f);
}

TEST_F(ScriptBodyAndJointTest, AConfigurableJointTakesItsTargetAndYDrive)
{
    GameObject& gameObject = NewBody("slider", Vector3f(0.0f, 0.0f, 0.0f));
    Mirel::ConfigurableJoint& native = Add<Mirel::ConfigurableJoint>(gameObject);
    ASSERT_NE(native.GetKitJoint(), nullptr);
    Ref<ME::ConfigurableJoint> joint = TwinOf<ME::ConfigurableJoint>(native);

    ME::JointDrive drive = joint->get_yDrive();
    // A new joint's drive starts with the largest float as its force limit, which in effect leaves
    // it unlimited.
    EXPECT_EQ(drive.m_MaximumForce, std::numeric_limits<float>::max());
    drive.set_positionSpring(100.0f);
    drive.m_PositionDamper = 3.0f;
    // The whole drive is written back, so the maximum force read above goes along unchanged with
    // the new spring and damper.
    joint->set_yDrive(drive);
    EXPECT_EQ(joint->get_yDrive().get_positionSpring(), 100.0f);
    EXPECT_EQ(native.GetYDrive().positionDamper, 3.0f);
    // Read from the live kit joint, so the test fails if set_yDrive stores the drive in the
    // component but does not pass it on. Spring arrives as stiffness, damper as damping.
    const PhysicsKit::D6JointDrive kitDrive =
        static_cast<const PhysicsKit::D6Joint&>(*native.GetKitJoint()).getDrive(PhysicsKit::kD6DriveY);
    EXPECT_EQ(kitDrive.stiffness, 100.0f);
    EXPECT_EQ(kitDrive.damping, 3.0f);

    joint->set_targetPosition(ME::Vector3Ctor(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(native.GetTargetPosition().y, 2.0f);
}

TEST_F(ScriptBodyAndJointTest, ColliderShapesReadAndWriteTheirStoredValues)
{
    // This object carries no Rigidbody. The box, sphere and capsule share it, and each twin must
    // still reach its own component.
    GameObject& gameObject = NewGameObject("shapes");
    Ref<ME::BoxCollider> box = TwinOf<ME::BoxCollider>(Add<::BoxCollider>(gameObject));
    box->set_center(ME::Vector3Ctor(1.0f, 0.0f, 0.0f));
    box->set_size(ME::Vector3Ctor(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(box->get_center().x, 1.0f);
    EXPECT_EQ(box->get_size().z, 4.0f);

    Ref<ME::SphereCollider> sphere = TwinOf<ME::SphereCollider>(Add<::SphereCollider>(gameObject));
    sphere->set_center(ME::Vector3Ctor(0.0f, 2.0f, 0.0f));
    sphere->set_radius(1.5f);
    EXPECT_EQ(sphere->get_center().y, 2.0f);
    EXPECT_EQ(sphere->get_radius(), 1.5f);

    ::CapsuleCollider& nativeCapsule = Add<::CapsuleCollider>(gameObject);
    Ref<ME::CapsuleCollider> capsule = TwinOf<ME::CapsuleCollider>(nativeCapsule);
    capsule->set_center(ME::Vector3Ctor(0.0f, 0.0f, 3.0f));
    capsule->set_radius(0.25f);
    capsule->set_height(2.5f);
    EXPECT_EQ(capsule->get_center().z, 3.0f);
    EXPECT_EQ(capsule->get_radius(), 0.25f);
    EXPECT_EQ(capsule->get_height(), 2.5f);
    // Compared with the native getter and not with a number, so the test does not depend on which
    // axis is the default.
    EXPECT_EQ(capsule->get_direction(), nativeCapsule.GetDirection());

    // The wheel goes on a child of an object that has a body, unlike the other shapes, which sit
    // on an object without one.
    GameObject& car = NewBody("car", Vector3f(0.0f, 10.0f, 0.0f));
    GameObject& wheelObject = NewGameObject("wheel", &car);
    Ref<ME::WheelCollider> wheel = TwinOf<ME::WheelCollider>(Add<::WheelCollider>(wheelObject));
    wheel->set_center(ME::Vector3Ctor(0.0f, -0.5f, 0.0f));
    wheel->set_radius(0.4f);
    EXPECT_EQ(wheel->get_center().y, -0.5f);
    EXPECT_EQ(wheel->get_radius(), 0.4f);
}

TEST_F(ScriptBodyAndJointTest, AMeshColliderHandsItsMeshToScriptsAndBack)
{
    GameObject& gameObject = NewGameObject("terrain");
    ::MeshCollider& native = Add<::MeshCollider>(gameObject);
    Ref<ME::MeshCollider> collider = TwinOf<ME::MeshCollider>(native);
    // A collider without a mesh hands scripts a null reference and raises nothing.
    EXPECT_TRUE(collider->get_sharedMesh().IsNull());

    Mesh& mesh = NewMesh();
    Ref<ME::Mesh> scriptMesh = TwinOf<ME::Mesh>(mesh);
    ASSERT_FALSE(scriptMesh.IsNull());
    collider->set_sharedMesh(scriptMesh);
    EXPECT_EQ(native.GetSharedMesh(), &mesh);
    // Pointer equality: the getter must return the twin that already exists for the mesh, not a
    // second script object for it.
    EXPECT_EQ(collider->get_sharedMesh().Get(), scriptMesh.Get());
    // Null is a valid value here and clears the mesh. It also leaves the collider without a
    // pointer to the mesh by the time TearDown destroys it.
    collider->set_sharedMesh(nullptr);
    EXPECT_EQ(native.GetSharedMesh(), nullptr);

    // Convex: any nonzero value sets.
    ME::MeshCollider::s_SetConvex(collider.Get(), kOddTrue);
    EXPECT_TRUE(native.GetConvex());
    collider->set_convex(false);
    EXPECT_FALSE(native.GetConvex());
}

// Every member of a destroyed body, and a member of each other class, raises before it touches
// anything; so does a null receiver.
TEST_F(ScriptBodyAndJointTest, DestroyedOrNullReceiversRaiseNullReferenceWithoutAMessage)
{
    // The twins are collected while the natives are alive, because TwinOf needs the native object
    // to find its script object.
    GameObject& gameObject = NewBody("gone", Vector3f(0.0f, 0.0f, 0.0f));
    Ref<ME::Rigidbody> body = TwinOf<ME::Rigidbody>(NativeOf<::Rigidbody>(gameObject));
    Ref<ME::BoxCollider> box = TwinOf<ME::BoxCollider>(NativeOf<::BoxCollider>(gameObject));
    Ref<ME::SphereCollider> sphere = TwinOf<ME::SphereCollider>(Add<::SphereCollider>(gameObject));
    Ref<ME::CapsuleCollider> capsule = TwinOf<ME::CapsuleCollider>(Add<::CapsuleCollider>(gameObject));
    Ref<ME::MeshCollider> mesh = TwinOf<ME::MeshCollider>(Add<::MeshCollider>(gameObject));
    Ref<ME::HingeJoint> hinge = TwinOf<ME::HingeJoint>(Add<Mirel::HingeJoint>(gameObject));
    Ref<ME::ConfigurableJoint> configurable = TwinOf<ME::ConfigurableJoint>(Add<Mirel::ConfigurableJoint>(gameObject));
    // The wheel's object is a child of the doomed one, so it goes down together with its parent
    // and needs no destroy call of its own.
    GameObject& wheelObject = NewGameObject("wheel", &gameObject);
    Ref<ME::WheelCollider> wheel = TwinOf<ME::WheelCollider>(Add<::WheelCollider>(wheelObject));
    // Taken out of the fixture's list before the destruction, so that no dangling pointer is left
    // there for the teardown.
    std::erase(gameObjects, &gameObject);
    DestroyObjectHighLevel(&gameObject);
    // The reference still holds its script object, but compares equal to null once the native is
    // gone. That is what lets the calls below be made through it at all.
    ASSERT_TRUE(body == nullptr);

    const ME::Vector3 v = ME::Vector3Ctor(1.0f, 0.0f, 0.0f);
    // The lambdas capture the references above by reference, so they must run within this test.
    // The entries with a null receiver call the bound member directly, as there is no script
    // object to call a method on.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"velocity", [&] { body->get_velocity(); }},
        {"set velocity", [&] { body->set_velocity(v); }},
        {"angularVelocity", [&] { body->get_angularVelocity(); }},
        {"set angularVelocity", [&] { body->set_angularVelocity(v); }},
        {"set drag", [&] { body->set_drag(1.0f); }},
        {"mass", [&] { body->get_mass(); }},
        {"set mass", [&] { body->set_mass(1.0f); }},
        {"useGravity", [&] { body->get_useGravity(); }},
        {"set useGravity", [&] { body->set_useGravity(true); }},
        {"isKinematic", [&] { body->get_isKinematic(); }},
        {"set isKinematic", [&] { body->set_isKinematic(true); }},
        {"set freezeRotation", [&] { body->set_freezeRotation(true); }},
        {"set constraints", [&] { body->set_constraints(ME::RigidbodyConstraints::FreezeAll); }},
        {"centerOfMass", [&] { body->get_centerOfMass(); }},
        {"set centerOfMass", [&] { body->set_centerOfMass(v); }},
        {"worldCenterOfMass", [&] { body->get_worldCenterOfMass(); }},
        {"position", [&] { body->get_position(); }},
        {"set position", [&] { body->set_position(v); }},
        {"rotation", [&] { body->get_rotation(); }},
        {"MovePosition", [&] { body->MovePosition(v); }},
        {"MoveRotation", [&] { body->MoveRotation(ME::QuaternionIdentity()); }},
        {"Sleep", [&] { body->Sleep(); }},
        {"WakeUp", [&] { body->WakeUp(); }},
        {"AddForce", [&] { body->AddForce(v); }},
        {"AddTorque", [&] { body->AddTorque(v, ME::ForceMode::Impulse); }},
        {"AddForceAtPosition", [&] { body->AddForceAtPosition(v, v); }},
        {"AddExplosionForce", [&] { body->AddExplosionForce(1.0f, v, 1.0f); }},
        {"box size", [&] { box->get_size(); }},
        {"sphere radius", [&] { sphere->set_radius(1.0f); }},
        {"capsule direction", [&] { capsule->get_direction(); }},
        {"mesh", [&] { mesh->get_sharedMesh(); }},
        {"set mesh", [&] { mesh->set_sharedMesh(nullptr); }},
        {"wheel radius", [&] { wheel->get_radius(); }},
        {"hinge motor", [&] { hinge->get_motor(); }},
        {"set hinge motor", [&] { hinge->set_motor(ME::JointMotor{}); }},
        {"break force", [&] { hinge->set_breakForce(1.0f); }},
        {"y drive", [&] { configurable->set_yDrive(ME::JointDrive{}); }},
        {"target position", [&] { configurable->set_targetPosition(v); }},
        {"null body", [] { ME::Rigidbody::s_GetMass(nullptr); }},
        {"null joint", [] { ME::Joint::s_SetBreakForce(nullptr, 1.0f); }},
        {"null collider", [] { ME::CapsuleCollider::s_GetHeight(nullptr); }},
    };
    // A failed entry does not stop the loop, and its name tells which member raised something else
    // or nothing.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Raised(call), kNullReference) << name;
}
} // namespace
