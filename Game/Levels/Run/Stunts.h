#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The stunt records a run collects: made by the stunt detectors, kept by the stunt ledger.
namespace Game
{

class Stunt : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Stunt, System::Object, "Game", "Stunt")
    Stunt() = default;
    explicit Stunt(int32_t stuntPoints) : points(stuntPoints) {}

    MIREL_FIELD(int32_t, points) = 0;
};

// A jump of at least one whole second.
class AirTimeStunt : public Stunt
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AirTimeStunt, Stunt, "Game", "AirTimeStunt")
    AirTimeStunt() = default;
    AirTimeStunt(int32_t stuntPoints, int32_t wholeSeconds, float secondsAirborne)
        : Stunt(stuntPoints), seconds(wholeSeconds), airTime(secondsAirborne)
    {
    }

    // Whole seconds airborne, the fraction dropped.
    MIREL_FIELD(int32_t, seconds) = 0;
    MIREL_FIELD(float, airTime) = 0.0f;
};

class FlipStunt : public Stunt
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FlipStunt, Stunt, "Game", "FlipStunt")
    FlipStunt() = default;
    explicit FlipStunt(int32_t stuntPoints) : Stunt(stuntPoints) {}
};

class FrontFlipStunt : public FlipStunt
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FrontFlipStunt, FlipStunt, "Game", "FrontFlipStunt")
    FrontFlipStunt() = default;
    explicit FrontFlipStunt(int32_t stuntPoints) : FlipStunt(stuntPoints) {}
};

class BackFlipStunt : public FlipStunt
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BackFlipStunt, FlipStunt, "Game", "BackFlipStunt")
    BackFlipStunt() = default;
    explicit BackFlipStunt(int32_t stuntPoints) : FlipStunt(stuntPoints) {}
};

// The record of one rotation stunt in the positive direction, as other code names it.
using PositiveRotationRecord = FrontFlipStunt;

// A fixed-value stunt of the scene's trigger components; of no stunt kind.
class TriggerStunt : public Stunt
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TriggerStunt, Stunt, "Game", "TriggerStunt")
    TriggerStunt() = default;
    explicit TriggerStunt(int32_t stuntPoints) : Stunt(stuntPoints) {}
};

} // namespace Game
