#pragma once

#include "Platform/ScriptRuntime/ManagedObject.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

// What the value types share: the bits of a float for hash codes, the class library's float
// equality for the exact comparisons with a boxed value, the text forms and the index errors.
namespace MirelEngine
{

inline int32_t FloatBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

// Arithmetic right shift, left shift without overflow: the hash codes' mixing steps.
inline int32_t HashShiftLeft(int32_t value, int bits)
{
    return int32_t(uint32_t(value) << bits);
}
inline int32_t HashShiftRight(int32_t value, int bits)
{
    return value >> bits;
}

// Equal values are equal (0 equals -0), and NaN equals NaN.
inline bool FloatEqualsExact(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The value inside a boxed T, or null when the object is not a boxed value of exactly that type.
template <class T>
const T* UnboxExactly(System::Object* boxed)
{
    if (boxed == nullptr || boxed->GetRuntimeClass() != T::StaticClass())
        return nullptr;
    return static_cast<const T*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(boxed));
}

// "(a, b, c)" with each component in the fixed-point form of one decimal.
Ref<System::String> FormatComponents(std::initializer_list<float> components);
// The same with each component in a numeric format ("F3", "N2", "E", "G"); an empty or unknown
// format keeps the default.
Ref<System::String> FormatComponents(std::initializer_list<float> components, const System::String* format);
// "(a, b, c, d)" of bytes.
Ref<System::String> FormatBytes(std::initializer_list<uint8_t> components);

[[noreturn]] void RaiseIndexOutOfRange(const char* message);

// Component index of a record of Count floats starting at first; any other index raises
// IndexOutOfRangeException with the type's message and touches nothing.
template <int Count, class Float>
Float& ComponentAt(Float* first, int32_t index, const char* message)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(Count))
        RaiseIndexOutOfRange(message);
    return first[index];
}

} // namespace MirelEngine
