#pragma once

// A test-only 2D joint component, as the engine registers no joint class: a weld from its game
// object's rigid body to another body (or the ground) at an anchor, with break limits, that counts
// what its bodies tell it and records the joint-break messages its game object receives.
#include "Platform/PhysicsKit2D/PhysicsKit2DTypes.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

class Rigidbody2D;

class TestJoint2D : public Component, public Joint2DHooks
{
    MIREL_DECLARE_OBJECT_CLASS(TestJoint2D, Component, 321)

public:
    explicit TestJoint2D(MemoryLabel label) : Component(label) {}
    ~TestJoint2D() override;

    void InitializeAfterLoad(int awakeMode) override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    Component& GetJointComponent() override { return *this; }
    float GetBreakForce() const override { return breakForce; }
    float GetBreakTorque() const override { return breakTorque; }
    PhysicsKit2D::Joint* GetLibraryJoint() const override { return m_Joint; }
    void RecreateJoint() override;
    void OnBodyDestroyed(Rigidbody2D& body) override;

    // Set before the component is added to an active object; null joins the ground body.
    Rigidbody2D* connected = nullptr;
    // The weld's anchor, from the own body's origin in world units.
    Vector2f anchorOffset{0.0f, 0.0f};
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    int32_t recreations = 0;
    int32_t bodiesDestroyed = 0;

    // Every "OnJointBreak2D" received by a test joint's game object: the receiver's name and the
    // joint passed; and a test's action run on each.
    struct Break
    {
        std::string receiver;
        const Object* joint = nullptr;
    };
    static std::vector<Break>& Breaks();
    static std::function<void(TestJoint2D& receiver)>& OnBreak();

private:
    void CreateLibraryJoint();
    void DestroyLibraryJoint();

    PhysicsKit2D::Joint* m_Joint = nullptr;
};

// Adds the class record and its message handler: after the class list, before the registry is
// built.
void RegisterTestJoint2D();
