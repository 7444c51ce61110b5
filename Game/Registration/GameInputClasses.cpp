#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/BuildingTouchInput.h"
#include "Game/Bridge/Input/JointPicker.h"
#include "Game/Bridge/Input/JointSelectionEffect.h"
#include "Game/Bridge/LevelSetupRoutine.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/Bridge/QualityLevel.h"
#include "Game/Presentation/Camera/CameraRectSetter.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/UI/Input/BuildInputSettings.h"
#include "Game/UI/Input/DpiInputHelper.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Game/UI/Input/InputModeHelper.h"
#include "Game/UI/Input/InputSources.h"
#include "Game/UI/Input/InputState.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Game/UI/Input/SetDragTolerance.h"
#include "Game/UI/Input/SetLongPressTolerance.h"
#include "Game/UI/Scaling/ScreenMetrics.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameInputClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The input answers the controller reads: the mouse and keyboard sources, the input mode and
    // the display's density.
    Mirel::ScriptRuntime::RegisterClass<MouseInputSource>(image);
    Mirel::ScriptRuntime::RegisterClass<KeyboardInputSource>(image);
    Mirel::ScriptRuntime::RegisterClass<InputModeHelper>(image);
    Mirel::ScriptRuntime::RegisterClass<DpiInputHelper>(image);
    // Screen metrics: pixels per centimetre, the building input's move tolerance with its stored
    // records, and the interface's scale by the display's width.
    Mirel::ScriptRuntime::RegisterClass<ScreenMetrics>(image);
    Mirel::ScriptRuntime::RegisterClass<MoveToleranceSetting>(image);
    Mirel::ScriptRuntime::RegisterClass<JointMovementSetting>(image);
    Mirel::ScriptRuntime::RegisterClass<MoveTolerance>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildInputSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<SetDragTolerance>(image);
    Mirel::ScriptRuntime::RegisterClass<SetLongPressTolerance>(image);
    Mirel::ScriptRuntime::RegisterClass<ScreenSizeUiScale>(image);
    // The calibrated screen rectangle every camera draws into.
    Mirel::ScriptRuntime::RegisterClass<CameraRectSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<DynamicFrameRate>(image);
    // The controller's scene services and the level set-up: the quality levels and the record
    // search's predicate.
    Mirel::ScriptRuntime::RegisterEnum<QualityLevel>(image);
    Mirel::ScriptRuntime::RegisterClass<CapturedRecordMatch>(image);
    // The test car's root marker (the least of the vehicle damage's bridge mass).
    Mirel::ScriptRuntime::RegisterClass<VehicleBridgeMass>(image);
    // The building input: what it reads of the run evaluation, the input answers, the camera
    // view, the input itself, and the input settings with the driving input they hand out.
    Mirel::ScriptRuntime::RegisterClass<ILinkLimit>(image);
    Mirel::ScriptRuntime::RegisterClass<InputHelpers>(image);
    // The input layer's state records, their holder, the input-state service, the player slots, the
    // debug spawn key and the pointer-over-UI test.
    Mirel::ScriptRuntime::RegisterClass<_Mouse>(image);
    Mirel::ScriptRuntime::RegisterClass<_Keyboard>(image);
    Mirel::ScriptRuntime::RegisterClass<KeyboardAndMouseInputState>(image);
    Mirel::ScriptRuntime::RegisterClass<KeyboardAndMouseStateHolder>(image);
    Mirel::ScriptRuntime::RegisterClass<InputStateService>(image);
    Mirel::ScriptRuntime::RegisterClass<PlayerSlotMap>(image);
    Mirel::ScriptRuntime::RegisterClass<DebugSpawnKey>(image);
    Mirel::ScriptRuntime::RegisterClass<PointerOverUiCheck>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingTouchInput>(image);
    Mirel::ScriptRuntime::RegisterClass<JointPicker>(image);
    Mirel::ScriptRuntime::RegisterClass<JointSelectionEffect>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraView>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingInput>(image);
    Mirel::ScriptRuntime::RegisterClass<IDriveInput>(image);
    Mirel::ScriptRuntime::RegisterClass<InputSettingsHolder>(image);
}
} // namespace Game
