#pragma once

#include <cstdint>

// The joint settings records as they cross an internal call by reference
// ("MirelEngine.JointMotor&", "MirelEngine.JointDrive&"): layout only, like the value types of
// BindingValueTypes.h. The script side's records and the engine's stored ones assert their
// layouts against these field for field.
namespace Mirel::ScriptRuntime
{
namespace BindingLayouts
{

// Target velocity in degrees per second, force limit, free spin (nonzero: on).
struct BindingJointMotor
{
    float targetVelocity;
    float force;
    int32_t freeSpin;
};

struct BindingJointDrive
{
    float positionSpring;
    float positionDamper;
    float maximumForce;
};

static_assert(sizeof(BindingJointMotor) == 12 && sizeof(BindingJointDrive) == 12);

} // namespace BindingLayouts

using BindingLayouts::BindingJointDrive;
using BindingLayouts::BindingJointMotor;

} // namespace Mirel::ScriptRuntime
