/*
 * Does four-component vector maths for scripts and converts between the three vector sizes. The
 * fourth component is treated like the others: it counts in lengths, dot products and comparisons,
 * and no function here divides by it. As in the smaller types, == is tolerant and object equality
 * is per component, while the hash sits in a static function that takes plain floats so that other
 * types can call it.
 */
#pragma once

#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Vector4: four floats, copied by value, the layout of "MirelEngine.Vector4&". Inline
// arithmetic without allocation; there is no != of its own. Any thread.
namespace MirelEngine
{

struct Vector4
{
    MIREL_VALUE_TYPE(Vector4, "MirelEngine", "Vector4")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
    MIREL_FIELD(float, w);

    // Indices 0 to 3 are x, y, z and w in declaration order, counted from the address of x.
    float Vector4GetItem(int32_t index) const { return ComponentAt<4>(&x, index, "Invalid Vector4 index!"); }
    void Vector4SetItem(int32_t index, float value) { ComponentAt<4>(&x, index, "Invalid Vector4 index!") = value; }
    float Vector4Magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    float Vector4SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    bool Vector4EqualsObject(System::Object* other) const
    {
        const Vector4* that = UnboxExactly<Vector4>(other);
        return that != nullptr && FloatEqualsExact(x, that->x) && FloatEqualsExact(y, that->y) &&
               FloatEqualsExact(z, that->z) && FloatEqualsExact(w, that->w);
    }
    int32_t Vector4GetHashCode() const { return Vector4Hash(x, y, z, w); }
    Ref<System::String> Vector4ToString() const { return FormatComponents({x, y, z, w}); }

    // The hash of four floats, shared by the four-component types.
    static int32_t Vector4Hash(float x, float y, float z, float w)
    {
        // y, z and w each get a different shift, so exchanging two components normally changes the
        // hash. The order of the arguments therefore matters to callers.
        return FloatBits(x) ^ HashShiftLeft(FloatBits(y), 2) ^ HashShiftRight(FloatBits(z), 2) ^
               HashShiftRight(FloatBits(w), 1);
    }
};
static_assert(sizeof(Vector4) == 16);
// Tying the first and last fields, together with the size of 16, leaves y and z only the two slots
// between them.
MIREL_BINDING_SAME_FIELD(Vector4, x, Mirel::ScriptRuntime::BindingVector4, x);
MIREL_BINDING_SAME_FIELD(Vector4, w, Mirel::ScriptRuntime::BindingVector4, w);

inline Vector4 Vector4Ctor(float x, float y, float z, float w) { return Vector4{x, y, z, w}; }
inline Vector4 Vector4Ctor3(float x, float y, float z) { return Vector4{x, y, z, 0.0f}; }
inline Vector4 Vector4Zero() { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
inline float Vector4Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Vector4SqrMagnitudeStatic(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
inline Vector4 Vector4Add(Vector4 a, Vector4 b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 Vector4Subtract(Vector4 a, Vector4 b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 Vector4MultiplyScalar(Vector4 a, float d) { return Vector4{a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 Vector4DivideScalar(Vector4 a, float d) { return Vector4{a.x / d, a.y / d, a.z / d, a.w / d}; }
inline bool Vector4Equals(Vector4 a, Vector4 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    // A NaN in a component makes the sum NaN and the comparison false, so such a vector does not
    // even equal itself.
    return dw * dw + (dz * dz + (dx * dx + dy * dy)) < kVectorEqualityThresholdSq;
}
// w becomes 0, not 1, so a caller that needs a homogeneous point has to set w itself.
inline Vector4 Vector3ToVector4(Vector3 v) { return Vector4{v.x, v.y, v.z, 0.0f}; }
// Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3).
inline Vector3 Vector4ToVector3(Vector4 v) { return Vector3{v.x, v.y, v.z}; }
inline Vector4 Vector2ToVector4(Vector2 v) { return Vector4{v.x, v.y, 0.0f, 0.0f}; }

inline Vector4 operator+(Vector4 a, Vector4 b) { return Vector4Add(a, b); }
inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4Subtract(a, b); }
// The scalar goes on the right only; unlike the smaller types, there is no overload here for float
// * Vector4.
inline Vector4 operator*(Vector4 a, float d) { return Vector4MultiplyScalar(a, d); }
inline Vector4 operator/(Vector4 a, float d) { return Vector4DivideScalar(a, d); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4Equals(a, b); }
// Vector4 has no != of its own; the rewritten negation of == would be one.
bool operator!=(Vector4 a, Vector4 b) = delete;

} // namespace MirelEngine
