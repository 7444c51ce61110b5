/*
 * Registers the driving controls, the control schemes, the hold buttons with their press bridge,
 * and a few advertisement hooks. The groups go into one image in a fixed sequence, with the
 * control and input types ahead of the schemes and the press listener ahead of the buttons and the
 * bridge.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Online/Ads/AdResultHooks.h"
#include "Game/UI/Input/GesturePressBridge.h"
#include "Game/UI/Input/IPressListener.h"
#include "Game/Vehicles/Controls/DriveHoldButton.h"
#include "Game/Vehicles/Controls/LevelDriveHold.h"
#include "Game/Vehicles/Controls/ValueRamp.h"
#include "Game/Vehicles/Controls/VehicleControl.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Game/Vehicles/Controls/VehicleControlSchemes.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/ViewProviders.h"

namespace Game
{
// By the order in GameClassAreas.h the vehicle and camera areas have already run, so the on-screen
// driving buttons registered with the camera are in the image by now. For the same reason, a class
// in those areas cannot have its base here.
void RegisterGameDriveClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The driving controls and their two axes.
    Mirel::ScriptRuntime::RegisterClass<ValueRamp>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleControl>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleControlInput>(image);
    // The control schemes the vehicle reads them through.
    Mirel::ScriptRuntime::RegisterClass<VehicleControlSchemeBase>(image);
    // A new scheme needs a line of its own, below the scheme base.
    Mirel::ScriptRuntime::RegisterClass<DriveOnlyScheme>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveReversedTiltScheme>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveTiltScheme>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveDoubledScheme>(image);
    // The drive button and the press bridge for the gesture kit's fingers.
    Mirel::ScriptRuntime::RegisterClass<IPressListener>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveHoldButton>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelDriveHold>(image);
    Mirel::ScriptRuntime::RegisterClass<GesturePressBridge>(image);
    // The hooks beside the advertisement result receiver.
    Mirel::ScriptRuntime::RegisterClass<Online::AdButtonForwarder>(image);
    // The hooks in this group are declared in the Online namespace, hence the qualified names.
    Mirel::ScriptRuntime::RegisterClass<Online::AdOfferButtonForwarder>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::KeyedStateSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::IntFieldText>(image);
}
} // namespace Game
