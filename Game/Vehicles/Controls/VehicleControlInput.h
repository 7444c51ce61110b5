#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/VehicleControl.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The player's driving controls turned into two smoothed axes once a frame: drive (forward and
// backward) and tilt (one way and the other; the tilt pair also answers to its keys). On-screen
// buttons set a control's pressed flag, other code may feed an analogue value per pair, and each
// control ramps up while held. Where both controls of a pair are held the negative one wins; once
// both are let go the axis falls back to 0 at the released side's decay rate. The control schemes
// hand the axes to the vehicle. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using ControlPressedHandler = Mirel::ScriptRuntime::Delegate<void()>;
using ControlPressedEvent = Mirel::ScriptRuntime::Event<void()>;

class VehicleControlInput : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleControlInput, Tarnwell::InjectableBehaviour, "Game", "VehicleControlInput")
    VehicleControlInput();

    MIREL_FIELD(Ref<VehicleControl>, forwardControl);
    MIREL_FIELD(Ref<VehicleControl>, backwardControl);
    MIREL_FIELD(Ref<VehicleControl>, tiltPositiveControl);
    MIREL_FIELD(Ref<VehicleControl>, tiltNegativeControl);
    MIREL_FIELD_F(ControlPressedEvent, ForwardPressed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ControlPressedEvent, BackwardPressed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, driveAxis, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, tiltAxis, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(bool, forwardHeld, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, backwardHeld, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, externalDrive, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, externalTilt, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    void add_ForwardPressed(Ref<ControlPressedHandler> handler) { ForwardPressed += handler.Get(); }
    void remove_ForwardPressed(Ref<ControlPressedHandler> handler) { ForwardPressed -= handler.Get(); }
    void add_BackwardPressed(Ref<ControlPressedHandler> handler) { BackwardPressed += handler.Get(); }
    void remove_BackwardPressed(Ref<ControlPressedHandler> handler) { BackwardPressed -= handler.Get(); }
    MIREL_METHOD(add_ForwardPressed)
    MIREL_METHOD(remove_ForwardPressed)
    MIREL_METHOD(add_BackwardPressed)
    MIREL_METHOD(remove_BackwardPressed)

    // In [-1, 1] after every update; a value set from outside lasts until the next one.
    float get_driveAxis() { return driveAxis; }
    void set_driveAxis(float value) { driveAxis = value; }
    float get_tiltAxis() { return tiltAxis; }
    void set_tiltAxis(float value) { tiltAxis = value; }
    bool get_forwardHeld() { return forwardHeld; }
    void set_forwardHeld(bool value) { forwardHeld = value; }
    bool get_backwardHeld() { return backwardHeld; }
    void set_backwardHeld(bool value) { backwardHeld = value; }
    // Above 0 holds the positive control of the pair, below 0 the negative one; the size does not
    // scale the axis.
    float get_externalDrive() { return externalDrive; }
    void set_externalDrive(float value) { externalDrive = value; }
    float get_externalTilt() { return externalTilt; }
    void set_externalTilt(float value) { externalTilt = value; }
    MIREL_METHOD(get_driveAxis)
    MIREL_METHOD(set_driveAxis)
    MIREL_METHOD(get_tiltAxis)
    MIREL_METHOD(set_tiltAxis)
    MIREL_METHOD(get_forwardHeld)
    MIREL_METHOD(set_forwardHeld)
    MIREL_METHOD(get_backwardHeld)
    MIREL_METHOD(set_backwardHeld)
    MIREL_METHOD(get_externalDrive)
    MIREL_METHOD(set_externalDrive)
    MIREL_METHOD(get_externalTilt)
    MIREL_METHOD(set_externalTilt)

    // One frame of the engine's frame time.
    void Update();
    // One frame of the given length.
    void UpdateBy(float deltaTime);
    MIREL_METHOD(UpdateBy)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    static float StepAxis(float axis, const Ref<VehicleControl>& positive, const Ref<VehicleControl>& negative,
                          float deltaTime);
};

} // namespace Game
