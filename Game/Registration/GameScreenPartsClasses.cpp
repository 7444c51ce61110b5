#include "Game/Registration/GameClassAreas.h"

#include "Game/UI/Lists/NotifyingScrollControls.h"
#include "Game/UI/ProgressMarker.h"
#include "Game/UI/Scaling/CameraCanvasScale.h"
#include "Game/UI/SceneHelperComponents.h"
#include "Game/Utilities/StreamUtility.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameScreenPartsClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The notifying scroll view and scroll bar.
    Mirel::ScriptRuntime::RegisterClass<NotifyingScrollRect>(image);
    Mirel::ScriptRuntime::RegisterClass<NotifyingScrollbar>(image);
    // The small scene components, the markers and settings, and the stream copy.
    Mirel::ScriptRuntime::RegisterClass<PersistentSingleInstance>(image);
    Mirel::ScriptRuntime::RegisterClass<ParticleEffectSpawner>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefabChildInstance>(image);
    Mirel::ScriptRuntime::RegisterClass<GuiStyleSet>(image);
    Mirel::ScriptRuntime::RegisterClass<AlternatingTexts>(image);
    Mirel::ScriptRuntime::RegisterClass<LocalOffsetMover>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<ActionMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<ActionPairMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<ScreenStateSetting>(image);
    Mirel::ScriptRuntime::RegisterClass<StreamUtility>(image);
    // The progress marker with its slider value.
    Mirel::ScriptRuntime::RegisterClass<FloatValue>(image);
    Mirel::ScriptRuntime::RegisterClass<SliderFloatValue>(image);
    Mirel::ScriptRuntime::RegisterClass<ProgressMarker>(image);
    // The canvas scale from the main camera and the cross-camera followers.
    Mirel::ScriptRuntime::RegisterClass<CanvasScaleFromCamera>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldPointFollower>(image);
    Mirel::ScriptRuntime::RegisterClass<TargetFollower>(image);
}
} // namespace Game
