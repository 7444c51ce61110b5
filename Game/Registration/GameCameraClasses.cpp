#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/EditorIconMarker.h"
#include "Game/Bridge/GridHintMarker.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Vehicles/Controls/VerticalNegativeButtonHold.h"
#include "Game/Online/ConditionSource.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Presentation/Camera/BuildCameraMode.h"
#include "Game/Presentation/Camera/CameraAnchor.h"
#include "Game/Presentation/Camera/CameraMode.h"
#include "Game/Presentation/Camera/CameraNudge.h"
#include "Game/Presentation/Camera/CameraRegionMarker.h"
#include "Game/Levels/Views/ConditionViews.h"
#include "Game/Presentation/Camera/CurveCameraMover.h"
#include "Game/Presentation/Camera/DriveCameraMode.h"
#include "Game/Presentation/Camera/PinchRecognizer.h"
#include "Game/Presentation/Camera/PinchZoomInput.h"
#include "Game/Presentation/SceneSetters.h"
#include "Game/Presentation/Camera/TargetCameraMode.h"
#include "Game/Presentation/VectorUtility.h"
#include "Game/UI/Input/DragInertia.h"
#include "Game/Vehicles/Controls/DriveInputService.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Bridge/Input/JointPicker.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"

namespace Game
{
void RegisterGameCameraClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The camera: the joint editor's busy flag it reads, the drag inertia, the mode contract and
    // base, the three modes with the driving camera's anchor, the region marker and the controller.
    Mirel::ScriptRuntime::RegisterClass<JointLinkRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<JointMoveSelection>(image);
    Mirel::ScriptRuntime::RegisterClass<JointEditing>(image);
    Mirel::ScriptRuntime::RegisterClass<DragInertia>(image);
    Mirel::ScriptRuntime::RegisterClass<ICameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<TargetCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveCameraMode>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraAnchor>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraRegionMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildCameraController>(image);
    Mirel::ScriptRuntime::RegisterClass<CameraNudge>(image);
    // The destruction, explosion, visual and image effects and the water, a unit of their own.
    RegisterGameEffectsClasses(image);
    // The scene setters and the step snapping.
    Mirel::ScriptRuntime::RegisterClass<Presentation::VectorUtility>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::QualityLevelSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ScreenOrientationSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::RenderQueueEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::RenderQueueSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ParentCameraLensCopier>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ShaderPreloader>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::AnimatorStatePlayer>(image);
    // The screen-area calibration.
    Mirel::ScriptRuntime::RegisterClass<Presentation::CurveCameraMover>(image);
    // The pinch and its gesture.
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchGesture>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchRecognizer>(image);
    Presentation::PinchRecognizer::ConnectToolbox();
    Mirel::ScriptRuntime::RegisterClass<Presentation::PinchZoomInput>(image);
    // The condition-bound interface elements and the bridge restart.
    Mirel::ScriptRuntime::RegisterClass<Online::ConditionSource>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ConditionFader>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::ConditionView>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::QueryView>(image);
    Mirel::ScriptRuntime::RegisterClass<Presentation::BridgeRestartAction>(image);

    // Small building components: the driving input's on-screen buttons with the holder of the
    // second, the grid hint marker and the editor icon with its kinds.
    Mirel::ScriptRuntime::RegisterClass<VirtualButton>(image);
    Mirel::ScriptRuntime::RegisterClass<DriveInputService>(image);
    Mirel::ScriptRuntime::RegisterClass<VerticalNegativeButtonHold>(image);
    Mirel::ScriptRuntime::RegisterClass<GridHintMarker>(image);
    Mirel::ScriptRuntime::RegisterEnum<EditorIconKind>(image);
    Mirel::ScriptRuntime::RegisterClass<EditorIconMarker>(image);
}
} // namespace Game
