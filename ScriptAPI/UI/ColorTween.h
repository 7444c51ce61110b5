#pragma once

#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/Math/Color.h"

#include <algorithm>
#include <cstdint>

// The UI library's value tweens, played as coroutines by a TweenRunner: a record of start,
// target, duration and time base that pushes the interpolated value into its callback event.
// They share nothing with the game's own tween kit. Main thread only.
namespace MirelEngine::UI
{
using Mirel::ScriptRuntime::Ref;

inline float ClampFraction(float fraction)
{
    return std::clamp(fraction, 0.0f, 1.0f);
}

// Which channels of a colour tween move.
enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};
MIREL_ENUM(ColorTweenMode, "MirelEngine.UI", "ColorTweenMode")
MIREL_ENUM_VALUES(ColorTweenMode, {"All", ColorTweenMode::All}, {"RGB", ColorTweenMode::RGB},
                  {"Alpha", ColorTweenMode::Alpha})

class ColorTweenCallback final : public SerializedEventT<Color>
{
    MIREL_CLASS(ColorTweenCallback, SerializedEventT<Color>, "MirelEngine.UI", "ColorTweenCallback")
};

// A colour tween record, copied on assignment; the runner plays its own copy.
struct ColorTween
{
    MIREL_VALUE_TYPE(ColorTween, "MirelEngine.UI", "ColorTween")
    MIREL_FIELD_F(Ref<ColorTweenCallback>, m_Target, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Color, m_StartColor, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Color, m_TargetColor, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ColorTweenMode, m_TweenMode, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Duration, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_IgnoreTimeScale, Mirel::ScriptRuntime::kFieldPrivate);

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(const Color& value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(const Color& value) { m_TargetColor = value; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

    // The colour at the fraction (clamped to 0..1), with the channels the mode holds still kept at
    // the start colour; nothing without a callback.
    void TweenValue(float floatPercentage)
    {
        if (!ValidTarget())
            return;
        const float t = ClampFraction(floatPercentage);
        Color c{m_StartColor.r + (m_TargetColor.r - m_StartColor.r) * t,
                m_StartColor.g + (m_TargetColor.g - m_StartColor.g) * t,
                m_StartColor.b + (m_TargetColor.b - m_StartColor.b) * t,
                m_StartColor.a + (m_TargetColor.a - m_StartColor.a) * t};
        if (m_TweenMode == ColorTweenMode::Alpha)
        {
            c.r = m_StartColor.r;
            c.g = m_StartColor.g;
            c.b = m_StartColor.b;
        }
        else if (m_TweenMode == ColorTweenMode::RGB)
            c.a = m_StartColor.a;
        m_Target->Invoke(c);
    }
    void AddOnChangedCallback(Ref<ColorTweenCallback::Action> callback)
    {
        if (m_Target.IsNull())
            m_Target = Mirel::ScriptRuntime::New<ColorTweenCallback>();
        m_Target->AddRuntimeListener(callback);
    }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
    bool ValidTarget() const { return !m_Target.IsNull(); }
};

} // namespace MirelEngine::UI
