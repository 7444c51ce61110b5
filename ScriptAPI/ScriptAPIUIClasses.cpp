#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/ColorTween.h"
#include "ScriptAPI/UI/FloatTween.h"
#include "ScriptAPI/UI/IndexedSet.h"
#include "ScriptAPI/UI/Layout/AspectRatioFitter.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"
#include "ScriptAPI/UI/Layout/ContentSizeFitter.h"
#include "ScriptAPI/UI/Layout/GridLayoutGroup.h"
#include "ScriptAPI/UI/Layout/HorizontalLayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/Layout/LayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/Layout/LinearLayoutGroup.h"
#include "ScriptAPI/UI/Layout/VerticalLayoutGroup.h"
#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/ObjectPool.h"
#include "ScriptAPI/UI/Masks/RectClipperRegistry.h"
#include "ScriptAPI/UI/TweenRunner.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/VertexHelper.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIUIClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The canvas UI's shared containers: the indexed set and the object and list pools.
    Mirel::ScriptRuntime::RegisterGenericClass<UI::IndexedSet>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::ObjectPool>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::ListPool>(image);
    // The canvas UI's behaviour base, its rebuild stages and elements, the clippers and the pass.
    RegisterClass<UI::UIBehaviour>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::CanvasUpdate>(image);
    RegisterClass<UI::ICanvasElement>(image);
    RegisterClass<UI::IRectClipper>(image);
    RegisterClass<UI::RectClipperRegistry>(image);
    RegisterClass<UI::CanvasUpdateRegistry>(image);
    RegisterClass<UI::VertexHelper>(image);
    // The canvas UI's colour and float tweens and the runner that plays them as coroutines.
    Mirel::ScriptRuntime::RegisterEnum<UI::ColorTweenMode>(image);
    RegisterClass<UI::ColorTweenCallback>(image);
    RegisterClass<UI::ColorTween>(image);
    RegisterClass<UI::FloatTweenCallback>(image);
    RegisterClass<UI::FloatTween>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::TweenRunner>(image);
    // The canvas UI's layout: the input and driver interfaces, the layout element, the rebuild
    // entries and the size query.
    RegisterClass<UI::ILayoutInput>(image);
    RegisterClass<UI::ILayoutDriver>(image);
    RegisterClass<UI::IChildLayoutDriver>(image);
    RegisterClass<UI::ISelfLayoutDriver>(image);
    RegisterClass<UI::ILayoutIgnorer>(image);
    RegisterClass<UI::LayoutElement>(image);
    RegisterClass<UI::LayoutRebuildEntry>(image);
    RegisterClass<UI::LayoutQuery>(image);
    // The layout groups and the two fitters.
    RegisterClass<UI::LayoutGroup>(image);
    RegisterClass<UI::LinearLayoutGroup>(image);
    RegisterClass<UI::HorizontalLayoutGroup>(image);
    RegisterClass<UI::VerticalLayoutGroup>(image);
    RegisterClass<UI::GridLayoutGroup>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::FitMode>(image);
    RegisterClass<UI::ContentSizeFitter>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::AspectMode>(image);
    RegisterClass<UI::AspectRatioFitter>(image);
    // The canvas scaler and its rules.
    Mirel::ScriptRuntime::RegisterEnum<UI::ScaleMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScreenMatchMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::PhysicalUnit>(image);
    RegisterClass<UI::CanvasScaler>(image);
}
} // namespace MirelEngine
