// Reads the input as the stored data of a wheel collider (first byte: bit 0 the byte-swapped read),
// then copies the result onto a wheel of an active body and sets it up as loading does, and runs
// the wheels' part of a fixed step. Whatever the bytes, what reaches the vehicle is usable: a
// radius, suspension distance and wheel mass of at least 0.00001, travel limits that are not NaN
// from a target position in 0 ... 1.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Vehicle.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"

#include <cmath>
#include <cstdint>

namespace
{
void Check(const WheelCollider& wheel)
{
    const float target = wheel.GetSuspensionSpring().targetPosition;
    fuzz::Require(target >= 0.0f && target <= 1.0f);
    const Rigidbody* body = wheel.GetAttachedRigidbody();
    if (body == nullptr || body->GetVehicle() == nullptr || wheel.GetSlot() < 0)
        return;
    const PhysicsKit::VehicleWheelSettings& settings = body->GetVehicle()->wheel(uint32_t(wheel.GetSlot()));
    fuzz::Require(settings.enabled);
    fuzz::Require(settings.wheel.radius >= 0.00001f);
    fuzz::Require(settings.wheel.mass >= 0.00001f);
    fuzz::Require(!std::isnan(settings.suspension.maxCompression) && !std::isnan(settings.suspension.maxDroop));
    fuzz::Require(settings.suspension.sprungMass >= 0.00001f);
    UpdateWheelVehicles(0.02f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartPhysicsForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 1) != 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const TypeTree tree = StoredTreeOf<WheelCollider, WheelCollider>(false);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", "Rigidbody", nullptr);
        if (WheelCollider* wheel = ReadOntoComponent<WheelCollider>(input, kind, tree, gameObject))
            Check(*wheel);
        DestroyObjectHighLevel(&gameObject);
    }
    return 0;
}
