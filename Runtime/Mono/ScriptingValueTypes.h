#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// The engine's stored value types seen through the binding structs that internal calls take by
// reference. The typed internal-call table only matches a script call site whose function type is
// spelled alike, so natives are entered with binding-struct parameters: either spelled so
// directly (and read through ScriptingValue) or written over the engine's types and entered
// through ScriptingNative<&Function>, which takes the binding structs and hands on the same
// addresses as the engine's types.
using ScriptingVector2 = Mirel::ScriptRuntime::BindingVector2;
using ScriptingVector3 = Mirel::ScriptRuntime::BindingVector3;
using ScriptingQuaternion = Mirel::ScriptRuntime::BindingQuaternion;
using ScriptingMatrix4x4 = Mirel::ScriptRuntime::BindingMatrix4x4;
using ScriptingColor = Mirel::ScriptRuntime::BindingColor;
using ScriptingColor32 = Mirel::ScriptRuntime::BindingColor32;
using ScriptingRect = Mirel::ScriptRuntime::BindingRect;
using ScriptingBounds = Mirel::ScriptRuntime::BindingBounds;

namespace scripting_value_types_detail
{
using namespace Mirel::ScriptRuntime;
MIREL_BINDING_SAME_SIZE(Vector2f, BindingVector2);
MIREL_BINDING_SAME_FIELD(Vector2f, x, BindingVector2, x);
MIREL_BINDING_SAME_FIELD(Vector2f, y, BindingVector2, y);
MIREL_BINDING_SAME_SIZE(Vector3f, BindingVector3);
MIREL_BINDING_SAME_FIELD(Vector3f, x, BindingVector3, x);
MIREL_BINDING_SAME_FIELD(Vector3f, y, BindingVector3, y);
MIREL_BINDING_SAME_FIELD(Vector3f, z, BindingVector3, z);
MIREL_BINDING_SAME_SIZE(Quaternionf, BindingQuaternion);
MIREL_BINDING_SAME_FIELD(Quaternionf, x, BindingQuaternion, x);
MIREL_BINDING_SAME_FIELD(Quaternionf, y, BindingQuaternion, y);
MIREL_BINDING_SAME_FIELD(Quaternionf, z, BindingQuaternion, z);
MIREL_BINDING_SAME_FIELD(Quaternionf, w, BindingQuaternion, w);
MIREL_BINDING_SAME_SIZE(Matrix4x4f, BindingMatrix4x4);
MIREL_BINDING_SAME_FIELD(Matrix4x4f, m_Data, BindingMatrix4x4, m);
MIREL_BINDING_SAME_SIZE(ColorRGBAf, BindingColor);
MIREL_BINDING_SAME_FIELD(ColorRGBAf, r, BindingColor, r);
MIREL_BINDING_SAME_FIELD(ColorRGBAf, g, BindingColor, g);
MIREL_BINDING_SAME_FIELD(ColorRGBAf, b, BindingColor, b);
MIREL_BINDING_SAME_FIELD(ColorRGBAf, a, BindingColor, a);
MIREL_BINDING_SAME_SIZE(ColorRGBA32, BindingColor32);
MIREL_BINDING_SAME_FIELD(ColorRGBA32, r, BindingColor32, r);
MIREL_BINDING_SAME_FIELD(ColorRGBA32, g, BindingColor32, g);
MIREL_BINDING_SAME_FIELD(ColorRGBA32, b, BindingColor32, b);
MIREL_BINDING_SAME_FIELD(ColorRGBA32, a, BindingColor32, a);
MIREL_BINDING_SAME_SIZE(Rectf, BindingRect);
MIREL_BINDING_SAME_FIELD(Rectf, x, BindingRect, x);
MIREL_BINDING_SAME_FIELD(Rectf, y, BindingRect, y);
MIREL_BINDING_SAME_FIELD(Rectf, width, BindingRect, width);
MIREL_BINDING_SAME_FIELD(Rectf, height, BindingRect, height);
MIREL_BINDING_SAME_SIZE(AABB, BindingBounds);
MIREL_BINDING_SAME_FIELD(AABB, m_Center, BindingBounds, center);
MIREL_BINDING_SAME_FIELD(AABB, m_Extent, BindingBounds, extents);
} // namespace scripting_value_types_detail

// The engine type behind each binding struct.
template <class Binding>
struct ScriptingEngineValue;
template <>
struct ScriptingEngineValue<ScriptingVector2> { using Type = Vector2f; };
template <>
struct ScriptingEngineValue<ScriptingVector3> { using Type = Vector3f; };
template <>
struct ScriptingEngineValue<ScriptingQuaternion> { using Type = Quaternionf; };
template <>
struct ScriptingEngineValue<ScriptingMatrix4x4> { using Type = Matrix4x4f; };
template <>
struct ScriptingEngineValue<ScriptingColor> { using Type = ColorRGBAf; };
template <>
struct ScriptingEngineValue<ScriptingColor32> { using Type = ColorRGBA32; };
template <>
struct ScriptingEngineValue<ScriptingRect> { using Type = Rectf; };
template <>
struct ScriptingEngineValue<ScriptingBounds> { using Type = AABB; };

// The value a by-reference parameter points at, as the engine's type (the layouts are asserted
// equal above).
template <class Binding>
typename ScriptingEngineValue<Binding>::Type& ScriptingValue(Binding* value)
{
    return *reinterpret_cast<typename ScriptingEngineValue<Binding>::Type*>(value);
}
template <class Binding>
const typename ScriptingEngineValue<Binding>::Type& ScriptingValue(const Binding* value)
{
    return *reinterpret_cast<const typename ScriptingEngineValue<Binding>::Type*>(value);
}

// A native's parameter as the script side spells it: pointers to the engine's value types become
// pointers to their binding structs; everything else stays as it is.
template <class T>
struct ScriptingParameter
{
    using Type = T;
    static T ToEngine(T value) { return value; }
};
#define MIREL_SCRIPTING_VALUE_PARAMETER(Engine, Binding)                                                       \
    template <>                                                                                              \
    struct ScriptingParameter<Engine*>                                                                       \
    {                                                                                                        \
        using Type = Binding*;                                                                               \
        static Engine* ToEngine(Binding* value) { return &ScriptingValue(value); }                           \
    };                                                                                                       \
    template <>                                                                                              \
    struct ScriptingParameter<const Engine*>                                                                 \
    {                                                                                                        \
        using Type = const Binding*;                                                                         \
        static const Engine* ToEngine(const Binding* value) { return &ScriptingValue(value); }               \
    };
MIREL_SCRIPTING_VALUE_PARAMETER(Vector2f, ScriptingVector2)
MIREL_SCRIPTING_VALUE_PARAMETER(Vector3f, ScriptingVector3)
MIREL_SCRIPTING_VALUE_PARAMETER(Quaternionf, ScriptingQuaternion)
MIREL_SCRIPTING_VALUE_PARAMETER(Matrix4x4f, ScriptingMatrix4x4)
MIREL_SCRIPTING_VALUE_PARAMETER(ColorRGBAf, ScriptingColor)
MIREL_SCRIPTING_VALUE_PARAMETER(ColorRGBA32, ScriptingColor32)
MIREL_SCRIPTING_VALUE_PARAMETER(Rectf, ScriptingRect)
MIREL_SCRIPTING_VALUE_PARAMETER(AABB, ScriptingBounds)
#undef MIREL_SCRIPTING_VALUE_PARAMETER

template <auto Native>
struct ScriptingNativeAdapter;
template <class R, class... A, R (*Native)(A...)>
struct ScriptingNativeAdapter<Native>
{
    static R Call(typename ScriptingParameter<A>::Type... arguments)
    {
        return Native(ScriptingParameter<A>::ToEngine(arguments)...);
    }
};

// The function to enter for a native written over the engine's value types:
//   RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_position",
//                        ScriptingNative<&Transform_INTERNAL_get_position>);
template <auto Native>
inline constexpr auto* ScriptingNative = &ScriptingNativeAdapter<Native>::Call;

// The function type a script call site uses for a native of type F.
template <class F>
struct ScriptingFunctionType;
template <class R, class... A>
struct ScriptingFunctionType<R(A...)>
{
    using Type = R(typename ScriptingParameter<A>::Type...);
};
