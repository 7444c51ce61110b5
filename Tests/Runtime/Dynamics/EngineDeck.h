#pragma once

// The kit's loaded bridge deck (Tests/Platform/PhysicsKit/DeckScene.h) built of engine components:
// a game object per plank and load with a Rigidbody and a BoxCollider, planks joined end to end by
// breakable HingeJoints and hinged to the world at both ends of each lane. Shared by the engine's
// step benchmark and tests; everything is made in one fixed order. Needs the classes registered and
// a physics manager in its slot.
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Platform/PhysicsKit/DeckScene.h"

#include <vector>

namespace deck
{

struct EngineDeck
{
    std::vector<GameObject*> gameObjects;
    std::vector<Rigidbody*> bodies;

    Rigidbody& AddBox(const char* name, const PhysicsKit::Vec3& centre, const PhysicsKit::Vec3& half, float density)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(Vector3f(centre.x, centre.y, centre.z));
        auto& body = *static_cast<Rigidbody*>(AddComponent(gameObject, Rigidbody::kClassID));
        auto& box = *static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID));
        box.SetSize(Vector3f(2.0f * half.x, 2.0f * half.y, 2.0f * half.z));
        body.SetMass(density * 8.0f * half.x * half.y * half.z);
        body.SetAngularDrag(0.0f);
        body.GetActor()->setSolverIterationCounts(kSolverIterations);
        gameObjects.push_back(&gameObject);
        bodies.push_back(&body);
        return body;
    }

    static void Hinge(Rigidbody& body, Rigidbody* connected, float anchorX)
    {
        auto& hinge = *static_cast<Mirel::HingeJoint*>(AddComponent(body.GetGameObject(), Mirel::HingeJoint::kClassID));
        hinge.SetConnectedBody(PPtr<Rigidbody>(connected != nullptr ? connected->GetInstanceID() : 0));
        hinge.SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
        hinge.SetAnchor(Vector3f(anchorX, 0.0f, 0.0f));
        hinge.SetBreakForce(kBreakForce);
        // The connected body is taken by a new kit joint.
        hinge.ReleaseJoint();
        hinge.Create();
    }

    void Build()
    {
        for (int lane = 0; lane < kLanes; ++lane)
        {
            Rigidbody* previous = nullptr;
            for (int plank = 0; plank < kPlanks; ++plank)
            {
                Rigidbody& body = AddBox("plank", PlankCentre(lane, plank), kPlankHalf, kPlankDensity);
                Hinge(body, previous, -kPlankHalf.x);
                previous = &body;
            }
            Hinge(*previous, nullptr, kPlankHalf.x);
        }
        for (int load = 0; load < kLoads; ++load)
            AddBox("load", LoadCentre(load), kLoadHalf, kLoadDensity);
    }

    // Hinges still on the planks.
    int Hinges() const
    {
        int count = 0;
        for (GameObject* gameObject : gameObjects)
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                count += gameObject->GetComponentClassIDAtIndex(i) == Mirel::HingeJoint::kClassID ? 1 : 0;
        }
        return count;
    }

    void Release()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
        bodies.clear();
    }
};

} // namespace deck
