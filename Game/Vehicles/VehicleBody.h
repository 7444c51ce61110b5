#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// The component on a vehicle's main rigid body: its handling settings, its wheels, its masses and
// its grounded state, and the drive request each wheel asks of it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleWheel;

// The player's driving input as a vehicle reads it: a throttle from -1 (braking) to 1 and the
// three air-control inputs.
class IDriveInput
{
    MIREL_INTERFACE(IDriveInput, "Game", "IDriveInput")
    virtual float get_Throttle() = 0;
    virtual float get_AirMove() = 0;
    virtual float get_AirRotate() = 0;
    virtual float get_AirTorque() = 0;
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)

protected:
    ~IDriveInput() = default;
};

class VehicleBody : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleBody, Tarnwell::InjectableBehaviour, "Game", "VehicleBody")
    VehicleBody();

    using WheelList = System::Collections::Generic::List<Ref<VehicleWheel>>;

    MIREL_FIELD(float, maxDriveSpeed) = 100.0f;
    MIREL_FIELD(float, acceleration) = 1.0f;
    MIREL_FIELD(float, maxHorizontalAcceleration) = 20.0f;
    MIREL_FIELD(float, rollingResistance) = 0.5f;
    MIREL_FIELD(Ref<WheelList>, wheels);
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(Ref<IDriveInput>, input);
    MIREL_FIELD(bool, isBraking) = false;
    MIREL_FIELD(int32_t, drivenWheelCount) = 0;
    MIREL_FIELD(float, bridgeInteractionMass) = 0.0f;
    MIREL_FIELD(float, initialMass) = 0.0f;
    MIREL_FIELD(float, totalMass) = 0.0f;

    void AddWheel(Ref<VehicleWheel> wheel) { wheels->Add(wheel); }
    void RemoveWheel(Ref<VehicleWheel> wheel)
    {
        for (int32_t i = 0; i < wheels->Count(); ++i)
            if ((*wheels)[i].Get() == wheel.Get())
            {
                wheels->RemoveAt(i);
                return;
            }
    }
    int32_t WheelCount() { return wheels->Count(); }
    MIREL_METHOD(AddWheel)
    MIREL_METHOD(RemoveWheel)
    MIREL_METHOD(WheelCount)

    // The sum of the rigid bodies' masses under the vehicle's root.
    void ComputeTotalMass();
    // The body's velocity in its own axes, in grid units.
    MirelEngine::Vector2 GetLocalVelocity();
    // The vehicle's forward direction in grid space.
    MirelEngine::Vector2 ForwardDirection();
    // The signed drive acceleration the wheel is to transmit.
    float ComputeDriveForce(Ref<VehicleWheel> wheel);
    MIREL_METHOD(ComputeTotalMass)
    MIREL_METHOD(GetLocalVelocity)
    MIREL_METHOD(ForwardDirection)
    MIREL_METHOD(ComputeDriveForce)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
