#pragma once

#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/IDriveInput.h"

// The driving input a vehicle finds on itself: it forwards the input source that the game's input
// settings select for their input kind, keeping the values last read. Until a source is selected
// (or when the settings have none for their kind) every member reads 0. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleInputRelay : public Tarnwell::InjectableBehaviour, public IDriveInput
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleInputRelay, Tarnwell::InjectableBehaviour, "Game", "VehicleInputRelay")
    MIREL_IMPLEMENTS(IDriveInput)
    VehicleInputRelay() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<IDriveInput>, source);
    MIREL_FIELD(Ref<InputSettingsHolder>, inputSettings);
    MIREL_FIELD(float, throttle) = 0.0f;
    MIREL_FIELD(float, airMove) = 0.0f;
    MIREL_FIELD(float, airRotate) = 0.0f;
    MIREL_FIELD(float, airTorque) = 0.0f;

    float get_Throttle() override { return throttle = Read(&IDriveInput::get_Throttle); }
    float get_AirMove() override { return airMove = Read(&IDriveInput::get_AirMove); }
    float get_AirRotate() override { return airRotate = Read(&IDriveInput::get_AirRotate); }
    float get_AirTorque() override { return airTorque = Read(&IDriveInput::get_AirTorque); }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)

    // The settings, then their source.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SelectSource();
    MIREL_METHOD(SelectSource)

private:
    float Read(float (IDriveInput::*member)());
};

} // namespace Game
