#include "Game/UI/Input/BuildInputSettings.h"

#include "Game/UI/Scaling/ScreenMetrics.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

BuildInputSettings::BuildInputSettings()
{
    moveTolerance = SR::New<MoveToleranceSetting>();
    jointMovement = SR::New<JointMovementSetting>();
}

MoveTolerance BuildInputSettings::GetMoveTolerance()
{
    MoveTolerance result;
    result.inCentimeters = moveTolerance->inCentimeters;
    result.minimumInPixels = moveTolerance->minimumInPixels;
    result.inPixels = result.inCentimeters * ScreenMetrics::PixelsPerCentimetre();
    // A tolerance that is not a number (a broken setting) falls to the minimum as well.
    if (!(result.inPixels >= result.minimumInPixels))
        result.inPixels = result.minimumInPixels;
    return result;
}

float BuildInputSettings::GetJointMovementValue()
{
    return jointMovement->longPressDuration;
}

} // namespace Game
