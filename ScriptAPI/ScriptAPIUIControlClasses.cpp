#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/DrivenRectTracker.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "ScriptAPI/UI/Controls/DefaultControlFactory.h"
#include "ScriptAPI/UI/Controls/Dropdown.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/Controls/SlideDirection.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/Controls/ToggleGroup.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIUIControlClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The canvas UI's toggle with its value-changed event; static batching.
    Mirel::ScriptRuntime::RegisterEnum<UI::ToggleEffect>(image);
    RegisterClass<UI::ToggleValueEvent>(image);
    RegisterClass<UI::ToggleGroup>(image);
    RegisterClass<UI::Toggle>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::SlideDirection>(image);
    RegisterClass<DrivenRectTracker>(image);
    RegisterClass<UI::ScrollbarValueEvent>(image);
    RegisterClass<UI::Scrollbar>(image);
    RegisterClass<UI::SliderValueEvent>(image);
    RegisterClass<UI::Slider>(image);
    // The dropdown with its options, rows and index event.
    RegisterClass<UI::DropdownOption>(image);
    RegisterClass<UI::DropdownOptionList>(image);
    RegisterClass<UI::IndexEvent>(image);
    RegisterClass<UI::DropdownItem>(image);
    RegisterClass<UI::Dropdown>(image);
    // The ready-made control hierarchies and the sprites they are given.
    RegisterClass<UI::DefaultControlFactory::Resources>(image);
    RegisterClass<UI::DefaultControlFactory>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScrollMovement>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScrollbarVisibility>(image);
    RegisterClass<UI::ScrollRectValueEvent>(image);
    RegisterClass<UI::ScrollRect>(image);
    RegisterClass<MeshInstance>(image);
    RegisterClass<SubMeshInstance>(image);
    RegisterClass<StaticBatchingUtility>(image);
    RegisterClass<StaticBatchCombiner>(image);
}
} // namespace MirelEngine
