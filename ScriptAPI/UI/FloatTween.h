/*
 * Interpolates a float from a start to a target value and sends each result to its listeners. The
 * owner sets the values and adds a callback; whoever drives the tween then calls TweenValue with
 * the elapsed fraction. The record keeps no progress of its own.
 */
#pragma once

#include "ScriptAPI/UI/ColorTween.h"

// A float tween record for the UI library's TweenRunner (the dropdown's fade). Main thread only.
namespace MirelEngine::UI
{

class FloatTweenCallback final : public SerializedEventT<float>
{
    MIREL_CLASS(FloatTweenCallback, SerializedEventT<float>, "MirelEngine.UI", "FloatTweenCallback")
};

struct FloatTween
{
    MIREL_VALUE_TYPE(FloatTween, "MirelEngine.UI", "FloatTween")
    MIREL_FIELD_F(Ref<FloatTweenCallback>, m_Target, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_StartValue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_TargetValue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Duration, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_IgnoreTimeScale, Mirel::ScriptRuntime::kFieldPrivate);

    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

    // Does nothing until a callback has been added. The fraction is clamped first: from 1 to 0, a
    // fraction of 0.25 sends 0.75, and 1.5 counts as 1 and sends 0.
    void TweenValue(float floatPercentage)
    {
        if (!ValidTarget())
            return;
        m_Target->Invoke(m_StartValue + (m_TargetValue - m_StartValue) * ClampFraction(floatPercentage));
    }
    void AddOnChangedCallback(Ref<FloatTweenCallback::Action> callback)
    {
        // The event is created with the first callback, so a tween without listeners holds a null
        // target, which is what ValidTarget tests.
        if (m_Target.IsNull())
            m_Target = Mirel::ScriptRuntime::New<FloatTweenCallback>();
        m_Target->AddRuntimeListener(callback);
    }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
    bool ValidTarget() const { return !m_Target.IsNull(); }
};

} // namespace MirelEngine::UI
