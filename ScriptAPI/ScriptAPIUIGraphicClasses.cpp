#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/UI/Effects/BaseMeshEffect.h"
#include "ScriptAPI/UI/Masks/ClipRectMath.h"
#include "ScriptAPI/UI/FontData.h"
#include "ScriptAPI/UI/FontUpdateTracker.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/GraphicRegistry.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Masks/MaskInterfaces.h"
#include "ScriptAPI/UI/Masks/MaskUtility.h"
#include "ScriptAPI/UI/Effects/Outline.h"
#include "ScriptAPI/UI/Effects/PositionAsUV1.h"
#include "ScriptAPI/UI/RawImage.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"
#include "ScriptAPI/UI/Effects/Shadow.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "ScriptAPI/UI/Text.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIUIGraphicClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The canvas UI: drawn elements and their modifiers, the per-canvas graphic sets, labels;
    // stencil masks with their shared stencil materials, rectangle masks and the clip arithmetic;
    // buttons with their click event.
    RegisterClass<UI::IMeshModifier>(image);
    RegisterClass<UI::IMaterialModifier>(image);
    RegisterClass<UI::Graphic>(image);
    RegisterClass<UI::GraphicRegistry>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::StencilOp>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::CompareFunction>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::ColorWriteMask>(image);
    RegisterClass<UI::MatEntry>(image);
    RegisterClass<UI::StencilMaterial>(image);
    RegisterClass<UI::IStencilMaskable>(image);
    RegisterClass<UI::IRectClippable>(image);
    RegisterClass<UI::CullChangedEvent>(image);
    RegisterClass<UI::MaskAwareGraphic>(image);
    RegisterClass<UI::FontData>(image);
    RegisterClass<UI::Text>(image);
    RegisterClass<UI::FontUpdateTracker>(image);
    RegisterClass<UI::BaseMeshEffect>(image);
    RegisterClass<UI::Shadow>(image);
    RegisterClass<UI::Outline>(image);
    RegisterClass<UI::PositionAsUV1>(image);
    RegisterClass<UI::Mask>(image);
    RegisterClass<UI::MaskUtility>(image);
    RegisterClass<UI::CanvasRectResolver>(image);
    RegisterClass<UI::RectMask2D>(image);
    RegisterClass<UI::ClipRectMath>(image);
    RegisterClass<UI::RawImage>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ImageType>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::FillMethod>(image);
    RegisterClass<UI::Image>(image);
}
} // namespace MirelEngine
