#include "Game/Registration/GameClassAreas.h"

#include "Game/LevelState/LevelFlowList.h"
#include "Game/Levels/Flow/HighlightTargets.h"
#include "Game/Levels/Flow/TutorialTarget.h"
#include "Game/Store/StoreOperationRequest.h"
#include "Game/UI/Fading/CanvasGroupSwitchByValue.h"
#include "Game/UI/Scaling/StretchToParent.h"
#include "Game/UI/Text/TextFormatters.h"
#include "Game/UI/Text/TextVariables.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KeyedValues.h"

namespace Game
{
void RegisterGameTextClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The keyed text variables over the level flow's list, their triggers, the view's converter,
    // the forwarder's receiver and the marker.
    RegisterClass<LevelFlowList>(image);
    RegisterClass<ListTextVariable>(image);
    RegisterClass<ArgumentTextVariable>(image);
    RegisterClass<ObservableTextVariable>(image);
    RegisterClass<TextValueConverter>(image);
    RegisterClass<ViewTextVariable>(image);
    RegisterClass<ListFallbackTrigger>(image);
    RegisterClass<ListValueTrigger>(image);
    RegisterClass<ArgumentFallbackTrigger>(image);
    RegisterClass<ArgumentValueTrigger>(image);
    RegisterClass<ObservableFallbackTrigger>(image);
    RegisterClass<ObservableValueTrigger>(image);
    RegisterClass<IValueReceiver>(image);
    RegisterClass<SourceForwarder>(image);
    RegisterClass<TextVariableMarker>(image);
    // The formatters, the switch by value, the stretch and the store's request.
    RegisterClass<UpperCaseTextFormatter>(image);
    RegisterClass<DisplayTextFormatter>(image);
    RegisterClass<DateTextFormatter>(image);
    RegisterClass<IntTextFormatter>(image);
    RegisterClass<FloatTextFormatter>(image);
    RegisterClass<CanvasGroupSwitchByValue>(image);
    RegisterClass<StretchToParent>(image);
    RegisterClass<StoreOperationRequest>(image);
    // The tutorial's registry and target base, and the highlight targets.
    RegisterClass<TutorialRegistry>(image);
    RegisterClass<TutorialTarget>(image);
    RegisterClass<UiHighlightTarget>(image);
    RegisterClass<WorldHighlightTarget>(image);
}
} // namespace Game
