#pragma once

#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <cstdint>

// MirelEngine.UI.CanvasScaler: sits on a root canvas and sets, every frame, how many screen pixels
// one canvas unit covers (the scale factor) and how many sprite pixels make one canvas unit (the
// reference pixels per unit). A screen-space canvas takes a constant factor, a factor from the
// screen size against a reference resolution, or one from the screen's physical density; a
// world-space canvas takes the dynamic pixels per unit. The canvas is written only when a value
// changes, because a new scale factor makes it rebuild its geometry. Subclasses replace a rule by
// overriding it and write through the two change-only setters. Main thread only.
namespace MirelEngine::UI
{

enum class ScaleMode : int32_t
{
    ConstantPixelSize = 0,
    ScaleWithScreenSize = 1,
    ConstantPhysicalSize = 2,
};
MIREL_ENUM(ScaleMode, "MirelEngine.UI", "ScaleMode")
MIREL_ENUM_VALUES(ScaleMode, {"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                  {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize},
                  {"ConstantPhysicalSize", ScaleMode::ConstantPhysicalSize})

enum class ScreenMatchMode : int32_t
{
    MatchWidthOrHeight = 0,
    Expand = 1,
    Shrink = 2,
};
MIREL_ENUM(ScreenMatchMode, "MirelEngine.UI", "ScreenMatchMode")
MIREL_ENUM_VALUES(ScreenMatchMode, {"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                  {"Expand", ScreenMatchMode::Expand}, {"Shrink", ScreenMatchMode::Shrink})

enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};
MIREL_ENUM(PhysicalUnit, "MirelEngine.UI", "PhysicalUnit")
MIREL_ENUM_VALUES(PhysicalUnit, {"Centimeters", PhysicalUnit::Centimeters},
                  {"Millimeters", PhysicalUnit::Millimeters}, {"Inches", PhysicalUnit::Inches},
                  {"Points", PhysicalUnit::Points}, {"Picas", PhysicalUnit::Picas})

class CanvasScaler : public UIBehaviour
{
    MIREL_CLASS(CanvasScaler, UIBehaviour, "MirelEngine.UI", "CanvasScaler")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Canvas Scaler", 101>)

    static constexpr float kNeutralScaleFactor = 1.0f;
    static constexpr float kNeutralReferencePixelsPerUnit = 100.0f;

    MIREL_FIELD_F(ScaleMode, m_ScaleMode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"Determines how UI elements in the Canvas are scaled.">) =
        ScaleMode::ConstantPixelSize;
    MIREL_FIELD_F(float, m_ReferencePixelsPerUnit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will "
                                       "cover one unit in the UI.">) = 100.0f;
    MIREL_FIELD_F(float, m_ScaleFactor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"Scales all UI elements in the Canvas by this factor.">) = 1.0f;
    MIREL_FIELD_F(Vector2, m_ReferenceResolution, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"The resolution the UI layout is designed for. If the screen resolution is "
                                       "larger, the UI will be scaled up, and if it's smaller, the UI will be scaled "
                                       "down. This is done in accordance with the Screen Match Mode.">) =
        Vector2{800.0f, 600.0f};
    MIREL_FIELD_F(ScreenMatchMode, m_ScreenMatchMode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"A mode used to scale the canvas area if the aspect ratio of the current "
                                       "resolution doesn't fit the reference resolution.">) =
        ScreenMatchMode::MatchWidthOrHeight;
    MIREL_FIELD_F(float, m_MatchWidthOrHeight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Range<0.0f, 1.0f>,
                  MirelEngine::Tooltip<"Determines if the scaling is using the width or height as reference, or a mix "
                                       "in between.">) = 0.0f;
    MIREL_FIELD_F(PhysicalUnit, m_PhysicalUnit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"The physical unit to specify positions and sizes in.">) = PhysicalUnit::Points;
    MIREL_FIELD_F(float, m_FallbackScreenDPI, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"The DPI to assume if the screen DPI is not known.">) = 96.0f;
    MIREL_FIELD_F(float, m_DefaultSpriteDPI, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting "
                                       "that matches the 'Reference Pixels Per Unit' setting.">) = 96.0f;
    MIREL_FIELD_F(float, m_DynamicPixelsPerUnit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  MirelEngine::Tooltip<"The amount of pixels per unit to use for dynamically created bitmaps in the "
                                       "UI, such as Text.">) = 1.0f;

    // The canvas on the same object, fetched on enable; the values last written to it.
    MIREL_FIELD_F(Ref<Canvas>, m_Canvas, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_PrevScaleFactor, Mirel::ScriptRuntime::kFieldPrivate) = kNeutralScaleFactor;
    MIREL_FIELD_F(float, m_PrevReferencePixelsPerUnit, Mirel::ScriptRuntime::kFieldPrivate) =
        kNeutralReferencePixelsPerUnit;

    // Setters store only; the next frame applies.
    ScaleMode get_uiScaleMode() { return m_ScaleMode; }
    void set_uiScaleMode(ScaleMode value) { m_ScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    // Kept at 0.01 or above.
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    // A component within 0.00001 of zero becomes 0.00001 with its sign, so the screen ratios stay
    // finite.
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    PhysicalUnit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    void set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = value; }
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }
    MIREL_METHOD(get_uiScaleMode)
    MIREL_METHOD(set_uiScaleMode)
    MIREL_METHOD(get_referencePixelsPerUnit)
    MIREL_METHOD(set_referencePixelsPerUnit)
    MIREL_METHOD(get_scaleFactor)
    MIREL_METHOD(set_scaleFactor)
    MIREL_METHOD(get_referenceResolution)
    MIREL_METHOD(set_referenceResolution)
    MIREL_METHOD(get_screenMatchMode)
    MIREL_METHOD(set_screenMatchMode)
    MIREL_METHOD(get_matchWidthOrHeight)
    MIREL_METHOD(set_matchWidthOrHeight)
    MIREL_METHOD(get_physicalUnit)
    MIREL_METHOD(set_physicalUnit)
    MIREL_METHOD(get_fallbackScreenDPI)
    MIREL_METHOD(set_fallbackScreenDPI)
    MIREL_METHOD(get_defaultSpriteDPI)
    MIREL_METHOD(set_defaultSpriteDPI)
    MIREL_METHOD(get_dynamicPixelsPerUnit)
    MIREL_METHOD(set_dynamicPixelsPerUnit)

    // Units of the physical unit in one inch; 1 for a stored value outside the five units.
    static float UnitsPerInch(PhysicalUnit unit);

    void Update() { ApplyScale(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

    // Chooses and runs a rule; only a live root canvas is scaled.
    virtual void ApplyScale();
    virtual void ApplyWorldSpace();
    virtual void ApplyConstantPixelSize();
    virtual void ApplyScreenSizeScale();
    virtual void ApplyPhysicalSize();
    MIREL_METHOD(ApplyScale)
    MIREL_METHOD(ApplyWorldSpace)
    MIREL_METHOD(ApplyConstantPixelSize)
    MIREL_METHOD(ApplyScreenSizeScale)
    MIREL_METHOD(ApplyPhysicalSize)

    // Write the value to the canvas only when it differs from the last one written.
    void UICanvasScalerSetScaleFactor(float value);
    void UICanvasScalerSetReferencePixelsPerUnit(float value);
    MIREL_METHOD(UICanvasScalerSetScaleFactor)
    MIREL_METHOD(UICanvasScalerSetReferencePixelsPerUnit)
};

} // namespace MirelEngine::UI
