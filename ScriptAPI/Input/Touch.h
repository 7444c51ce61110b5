#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstddef>
#include <cstdint>

// MirelEngine.Touch: one touch of the frame, copied out of the shell's touch table as one block.
// A plain value; any thread may read a copy.
namespace MirelEngine
{

// The platform's touch phases, as the shell publishes them.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};
MIREL_ENUM(TouchPhase, "MirelEngine", "TouchPhase")

// Filled only where the platform reports a touch type, else Direct. The desktop player's mouse
// comes as a touch of its own type.
enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
    Mouse = 3,
};
MIREL_ENUM(TouchType, "MirelEngine", "TouchType")

// Seventeen four-byte fields, packed, in the shell's order. Only some have getters; the rest are
// carried along in copies.
struct Touch
{
    MIREL_VALUE_TYPE(Touch, "MirelEngine", "Touch")
    // The touch's slot in the shell's 128-slot table; the same from its beginning to its end.
    MIREL_FIELD_F(int32_t, m_FingerId, Mirel::ScriptRuntime::kFieldPrivate);
    // Screen pixels.
    MIREL_FIELD_F(Vector2, m_Position, Mirel::ScriptRuntime::kFieldPrivate);
    // The platform's location in the view, before conversion.
    MIREL_FIELD_F(Vector2, m_RawPosition, Mirel::ScriptRuntime::kFieldPrivate);
    // Screen pixels moved since the touch was last delivered; (0, 0) when it begins.
    MIREL_FIELD_F(Vector2, m_PositionDelta, Mirel::ScriptRuntime::kFieldPrivate);
    // Seconds between the touch's events since it was last delivered; 0 when it begins.
    MIREL_FIELD_F(float, m_TimeDelta, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_TapCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(TouchPhase, m_Phase, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(TouchType, m_Type, Mirel::ScriptRuntime::kFieldPrivate);
    // 1 when the touch begins, until the platform reports a force.
    MIREL_FIELD_F(float, m_Pressure, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_maximumPossiblePressure, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Radius, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_RadiusVariance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_AltitudeAngle, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_AzimuthAngle, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t TouchGetFingerId() const { return m_FingerId; }
    Vector2 TouchGetPosition() const { return m_Position; }
    Vector2 TouchGetDeltaPosition() const { return m_PositionDelta; }
    float TouchGetDeltaTime() const { return m_TimeDelta; }
    TouchPhase TouchGetPhase() const { return m_Phase; }
    TouchType TouchGetType() const { return m_Type; }
};
static_assert(sizeof(Touch) == 68);
MIREL_BINDING_SAME_SIZE(Touch, Mirel::ScriptRuntime::BindingTouch);
MIREL_BINDING_SAME_FIELD(Touch, m_FingerId, Mirel::ScriptRuntime::BindingTouch, fingerId);
MIREL_BINDING_SAME_FIELD(Touch, m_Position, Mirel::ScriptRuntime::BindingTouch, position);
MIREL_BINDING_SAME_FIELD(Touch, m_RawPosition, Mirel::ScriptRuntime::BindingTouch, rawPosition);
MIREL_BINDING_SAME_FIELD(Touch, m_PositionDelta, Mirel::ScriptRuntime::BindingTouch, positionDelta);
MIREL_BINDING_SAME_FIELD(Touch, m_TimeDelta, Mirel::ScriptRuntime::BindingTouch, timeDelta);
MIREL_BINDING_SAME_FIELD(Touch, m_TapCount, Mirel::ScriptRuntime::BindingTouch, tapCount);
MIREL_BINDING_SAME_FIELD(Touch, m_Phase, Mirel::ScriptRuntime::BindingTouch, phase);
MIREL_BINDING_SAME_FIELD(Touch, m_Type, Mirel::ScriptRuntime::BindingTouch, type);
MIREL_BINDING_SAME_FIELD(Touch, m_Pressure, Mirel::ScriptRuntime::BindingTouch, pressure);
MIREL_BINDING_SAME_FIELD(Touch, m_maximumPossiblePressure, Mirel::ScriptRuntime::BindingTouch, maximumPossiblePressure);
MIREL_BINDING_SAME_FIELD(Touch, m_Radius, Mirel::ScriptRuntime::BindingTouch, radius);
MIREL_BINDING_SAME_FIELD(Touch, m_RadiusVariance, Mirel::ScriptRuntime::BindingTouch, radiusVariance);
MIREL_BINDING_SAME_FIELD(Touch, m_AltitudeAngle, Mirel::ScriptRuntime::BindingTouch, altitudeAngle);
MIREL_BINDING_SAME_FIELD(Touch, m_AzimuthAngle, Mirel::ScriptRuntime::BindingTouch, azimuthAngle);

} // namespace MirelEngine
