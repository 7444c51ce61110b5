#include "Game/Vehicles/VehicleBody.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"

namespace Game
{
namespace ME = MirelEngine;

VehicleBody::VehicleBody() : InjectableBehaviour()
{
    wheels = WheelList::New();
}

Ref<Tarnwell::DependencySet> VehicleBody::DeclareDependencies()
{
    return Empty();
}

void VehicleBody::ComputeTotalMass()
{
    float sum = 0.0f;
    Ref<System::TypeArrayOf<ME::Rigidbody>> bodies =
        get_transform()->get_root()->GetComponentsInChildren<ME::Rigidbody>();
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>((*bodies)[i].Get())))
            sum += (*bodies)[i]->get_mass();
    totalMass = sum;
}

ME::Vector2 VehicleBody::GetLocalVelocity()
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(body.Get())))
        return ME::Vector2{0.0f, 0.0f};
    const ME::Vector3 local = get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyVector(body->get_velocity());
    return ME::Vector2{-local.x * 0.5f, local.y * 0.5f};
}

ME::Vector2 VehicleBody::ForwardDirection()
{
    const ME::Vector3 right = get_transform()->TransformDirection(ME::Vector3{1.0f, 0.0f, 0.0f});
    return GridMath::WorldToGrid(-right).Vector2Normalized();
}

float VehicleBody::ComputeDriveForce(Ref<VehicleWheel>)
{
    return 0.0f;
}

} // namespace Game
