#include "ScriptAPI/UI/Layout/CanvasScaler.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"

#include <algorithm>
#include <cmath>

namespace MirelEngine::UI
{
namespace
{
constexpr float kMinimumScaleFactor = 0.01f;
constexpr float kSmallestReference = 0.00001f;

float AwayFromZero(float value)
{
    if (value > -kSmallestReference && value < kSmallestReference)
        return value >= 0.0f ? kSmallestReference : -kSmallestReference;
    return value;
}
} // namespace

void CanvasScaler::set_scaleFactor(float value)
{
    m_ScaleFactor = std::max(kMinimumScaleFactor, value);
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{AwayFromZero(value.x), AwayFromZero(value.y)};
}

float CanvasScaler::UnitsPerInch(PhysicalUnit unit)
{
    switch (unit)
    {
    case PhysicalUnit::Centimeters: return 2.54f;
    case PhysicalUnit::Millimeters: return 25.4f;
    case PhysicalUnit::Inches: return 1.0f;
    case PhysicalUnit::Points: return 72.0f;
    case PhysicalUnit::Picas: return 6.0f;
    }
    return 1.0f;
}

void CanvasScaler::OnEnable()
{
    m_Canvas = GetComponent<Canvas>();
    ApplyScale();
}

void CanvasScaler::OnDisable()
{
    // Back to the canvas's neutral values.
    UICanvasScalerSetScaleFactor(kNeutralScaleFactor);
    UICanvasScalerSetReferencePixelsPerUnit(kNeutralReferencePixelsPerUnit);
}

void CanvasScaler::ApplyScale()
{
    if (!EngineObjectIsAlive(m_Canvas) || !m_Canvas->get_isRootCanvas())
        return;
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        ApplyWorldSpace();
        return;
    }
    switch (m_ScaleMode)
    {
    case ScaleMode::ConstantPixelSize: ApplyConstantPixelSize(); break;
    case ScaleMode::ScaleWithScreenSize: ApplyScreenSizeScale(); break;
    case ScaleMode::ConstantPhysicalSize: ApplyPhysicalSize(); break;
    }
}

void CanvasScaler::ApplyWorldSpace()
{
    UICanvasScalerSetScaleFactor(m_DynamicPixelsPerUnit);
    UICanvasScalerSetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyConstantPixelSize()
{
    UICanvasScalerSetScaleFactor(m_ScaleFactor);
    UICanvasScalerSetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyScreenSizeScale()
{
    const float width = float(Screen::get_width());
    const float height = float(Screen::get_height());
    const float widthRatio = width / m_ReferenceResolution.x;
    const float heightRatio = height / m_ReferenceResolution.y;
    float scale = 0.0f;
    switch (m_ScreenMatchMode)
    {
    case ScreenMatchMode::MatchWidthOrHeight:
    {
        // Blended in log space, so a match of 0.5 gives the geometric mean of the two ratios.
        const float logWidth = std::log(widthRatio) / std::log(2.0f);
        const float logHeight = std::log(heightRatio) / std::log(2.0f);
        const float t = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
        scale = std::pow(2.0f, logWidth + (logHeight - logWidth) * t);
        break;
    }
    case ScreenMatchMode::Expand: scale = std::min(widthRatio, heightRatio); break;
    case ScreenMatchMode::Shrink: scale = std::max(widthRatio, heightRatio); break;
    }
    UICanvasScalerSetScaleFactor(scale);
    UICanvasScalerSetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyPhysicalSize()
{
    float dpi = Screen::get_dpi();
    if (dpi == 0.0f)
        dpi = m_FallbackScreenDPI;
    const float unitsPerInch = UnitsPerInch(m_PhysicalUnit);
    UICanvasScalerSetScaleFactor(dpi / unitsPerInch);
    UICanvasScalerSetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * unitsPerInch / m_DefaultSpriteDPI);
}

// A null canvas here (a subclass writing without one) raises NullReferenceException.
void CanvasScaler::UICanvasScalerSetScaleFactor(float value)
{
    if (value == m_PrevScaleFactor)
        return;
    m_Canvas->set_scaleFactor(value);
    m_PrevScaleFactor = value;
}

void CanvasScaler::UICanvasScalerSetReferencePixelsPerUnit(float value)
{
    if (value == m_PrevReferencePixelsPerUnit)
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_PrevReferencePixelsPerUnit = value;
}

} // namespace MirelEngine::UI
