#pragma once

#include "Game/Vehicles/Controls/IDriveInput.h"
#include "ScriptAPI/Core/Component.h"

// A driving input with no one at the controls: the throttle held fully open and no air control.
// A scene that starts its own run (a bridge preset that drives) names it as its input settings'
// source, so that its vehicles drive over the bridge as a player holding the throttle would. Main
// thread.
namespace Game
{

class FullThrottleInput final : public MirelEngine::MonoBehaviour, public IDriveInput
{
    MIREL_CLASS(FullThrottleInput, MirelEngine::MonoBehaviour, "Game", "FullThrottleInput")
    MIREL_IMPLEMENTS(IDriveInput)

    float get_Throttle() override { return 1.0f; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

} // namespace Game
