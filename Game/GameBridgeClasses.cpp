#include "Game/GameClassAreas.h"

#include "Game/Bridge/BridgeContactDamping.h"
#include "Game/Bridge/BridgeElement.h"
#include "Game/Bridge/BridgeEntryStore.h"
#include "Game/Bridge/BridgeInteractionMass.h"
#include "Game/Bridge/BridgeJoint.h"
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BridgeLinkOverlapCheck.h"
#include "Game/Bridge/BridgeTypes.h"
#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/BridgePreset.h"
#include "Game/Bridge/BuiltInBridges.h"
#include "Game/Bridge/CalendarWeek.h"
#include "Game/Bridge/CanAffordMore.h"
#include "Game/Bridge/DeckLinkRules.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/ImpactMass.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/BuildingTouchInput.h"
#include "Game/Bridge/Input/JointPicker.h"
#include "Game/Bridge/Input/JointSelectionEffect.h"
#include "Game/Bridge/Input/DeckRules.h"
#include "Game/Bridge/JointTargetOscillator.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Bridge/ModelBytesHelper.h"
#include "Game/Bridge/PartMaterialSettings.h"
#include "Game/Bridge/PartRecordComparer.h"
#include "Game/Bridge/QualityLevel.h"
#include "Game/Bridge/StressColourBuffer.h"
#include "Game/Bridge/StressDisplay.h"
#include "Game/Bridge/UndoAction.h"
#include "Game/Levels/Flow/LevelSetupRoutine.h"
#include "Game/Presentation/CameraRectSetter.h"
#include "Game/Presentation/CameraView.h"
#include "Game/Presentation/ScreenMetrics.h"
#include "Game/Replay/RendererUtility.h"
#include "Game/UI/BuildInputSettings.h"
#include "Game/UI/SetDragTolerance.h"
#include "Game/UI/SetLongPressTolerance.h"
#include "Game/UI/DpiInputHelper.h"
#include "Game/UI/InputHelpers.h"
#include "Game/UI/ScreenSizeUiScale.h"
#include "Game/UI/InputModeHelper.h"
#include "Game/UI/InputSources.h"
#include "Game/UI/InputState.h"
#include "Game/UI/PointerOverUiCheck.h"
#include "Game/Utilities/DynamicFrameRate.h"
#include "Game/Vehicles/IDriveInput.h"
#include "Game/Vehicles/InputSettingsHolder.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameBridgeClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The bridge hub: the grid, the part kinds, the material table, the parts' base with the joint
    // and the link, the controller, the undo button's action and the
    // renderer helper of the parts' highlight.
    Mirel::ScriptRuntime::RegisterClass<GridMath>(image);
    Mirel::ScriptRuntime::RegisterEnum<PartMaterial>(image);
    Mirel::ScriptRuntime::RegisterEnum<LinkRole>(image);
    Mirel::ScriptRuntime::RegisterClass<PartMaterialSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<RendererUtility>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeElement>(image);
    Mirel::ScriptRuntime::RegisterClass<JointConnection>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeJoint>(image);
    // What a link reads of the run evaluation and the vehicle registry, and its stress display.
    Mirel::ScriptRuntime::RegisterClass<ICanAffordMore>(image);
    Mirel::ScriptRuntime::RegisterClass<IBridgeContactDamping>(image);
    Mirel::ScriptRuntime::RegisterClass<StressDisplay>(image);
    // What a link reads of a vehicle that hits it, and the impact mass of other bodies.
    Mirel::ScriptRuntime::RegisterClass<IBridgeInteractionMass>(image);
    Mirel::ScriptRuntime::RegisterClass<ImpactMass>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLink>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialCountTable>(image);
    // Removal's undo history and the part records' comparer.
    Mirel::ScriptRuntime::RegisterClass<BuildUndoAction>(image);
    Mirel::ScriptRuntime::RegisterClass<UndoEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildUndoHistory>(image);
    Mirel::ScriptRuntime::RegisterClass<PartRecordComparer>(image);
    // The saved bridges' files: their bytes and their store, and the level's built-in bridges.
    Mirel::ScriptRuntime::RegisterClass<ModelBytesHelper>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeEntryStore>(image);
    Mirel::ScriptRuntime::RegisterClass<BuiltInBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<BuiltInBridges>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgePreset>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingController>(image);
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::UndoAction>(image);
    // Placement: the deck test's thresholds, its segments and rules, and the overlap check.
    Mirel::ScriptRuntime::RegisterClass<DeckRules>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckSegment>(image);
    Mirel::ScriptRuntime::RegisterClass<DeckLinkRules>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgeLinkOverlapCheck>(image);
    // The bridge's simulation: the stress colour cache's entries, the frame-rate governor the
    // controller steps and the input answers it reads.
    Mirel::ScriptRuntime::RegisterClass<StressColourBuffer>(image);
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
    // The joint target oscillator of level mechanisms and the analytics' calendar week.
    Mirel::ScriptRuntime::RegisterClass<JointTargetOscillator>(image);
    Mirel::ScriptRuntime::RegisterClass<CalendarWeek>(image);
}
} // namespace Game
