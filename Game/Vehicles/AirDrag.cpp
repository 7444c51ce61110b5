/*
 * Both behaviours collect their bodies in Start and push them against their motion in the fixed
 * step, sharing AirDragVector for the amount. Bodies are checked for being alive at each use,
 * since they can be destroyed after Start.
 */
#include "Game/Vehicles/AirDrag.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace ME = MirelEngine;

ME::Vector3 AirDragVector(ME::Vector3 velocity, float linearDrag, float quadraticDrag)
{
    const float speed = velocity.Vector3Magnitude();
    // At speed 10 with coefficients 0.1 and 0.02 the length is 0.1 * 10 + 0.02 * 100 = 3.
    return ME::Vector3Negate(velocity.Vector3Normalized()) * (linearDrag * speed + quadraticDrag * speed * speed);
}

void AirDrag::Start()
{
    body = GetComponent<ME::Rigidbody>();
}

void AirDrag::FixedUpdate()
{
    if (linearDrag == 0.0f && quadraticDrag == 0.0f)
        return;
    // A body destroyed with its part leaves nothing to slow.
    if (!IsAlive(body.Get()))
        return;
    body->AddForce(AirDragVector(body->get_velocity(), linearDrag, quadraticDrag),
                   asAcceleration ? ME::ForceMode::Acceleration : ME::ForceMode::Force);
}

void AirDragGroup::Start()
{
    // The search starts at the root, so this component may sit anywhere in the hierarchy; bodies
    // added later are not picked up.
    bodies = get_transform()->get_root()->GetComponentsInChildren<ME::Rigidbody>();
}

void AirDragGroup::FixedUpdate()
{
    if ((linearDrag == 0.0f && quadraticDrag == 0.0f) || bodies.IsNull())
        return;
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
    {
        Ref<ME::Rigidbody> b = (*bodies)[i];
        // Parts that broke off and were destroyed stay in the list taken at start-up.
        if (!IsAlive(b.Get()))
            continue;
        ME::Vector3 force = AirDragVector(b->get_velocity(), linearDrag, quadraticDrag);
        // Force mode divides by mass, so a drag of 3 on a mass of 2 is sent as 6 and still slows
        // the body by 3.
        if (asAcceleration)
            force = force * b->get_mass();
        b->AddForce(force, ME::ForceMode::Force);
    }
}

} // namespace Game
