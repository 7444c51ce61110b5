#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The building input's touch settings, edited in the level scene: how far a finger moves before a
// drag to build or a long press that moves a joint counts as a move (in centimetres on the screen,
// at least a number of pixels), and how long that long press lasts. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The move tolerance as stored: centimetres on the screen, and the fewest pixels it may come to.
class MoveToleranceSetting final : public System::Object
{
    MIREL_CLASS(MoveToleranceSetting, System::Object, "Game", "MoveToleranceSetting")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    MIREL_FIELD(float, inCentimeters) = 0.14f;
    MIREL_FIELD(float, minimumInPixels) = 10.0f;
};

// The joint-movement settings as stored: the long press's duration in seconds, and a second value
// that nothing reads.
class JointMovementSetting final : public System::Object
{
    MIREL_CLASS(JointMovementSetting, System::Object, "Game", "JointMovementSetting")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    MIREL_FIELD(float, longPressDuration) = 0.4f;
    MIREL_FIELD(float, secondValue) = 0.25f;
};

// GetMoveTolerance's answer: the tolerance in pixels and the two settings it came from.
struct MoveTolerance
{
    MIREL_VALUE_TYPE(MoveTolerance, "Game", "MoveTolerance")
    MIREL_FIELD(float, inPixels) = 0.0f;
    MIREL_FIELD(float, inCentimeters) = 0.0f;
    MIREL_FIELD(float, minimumInPixels) = 0.0f;
};

class BuildInputSettings : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildInputSettings, Tarnwell::InjectableBehaviour, "Game", "BuildInputSettings")
    BuildInputSettings();

    MIREL_FIELD(Ref<MoveToleranceSetting>, moveTolerance);
    MIREL_FIELD(Ref<JointMovementSetting>, jointMovement);

    // inCentimeters times the screen's pixels per centimetre, raised to minimumInPixels.
    MoveTolerance GetMoveTolerance();
    // The long press's duration.
    float GetJointMovementValue();
    MIREL_METHOD(GetMoveTolerance)
    MIREL_METHOD(GetJointMovementValue)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
