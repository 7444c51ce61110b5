/*
 * Provides the float colour used for arithmetic and the byte colour used for compact storage, with
 * conversions between them. Operators forward to the named functions, so both spellings give the
 * same result. Arithmetic treats alpha like the other channels and never clamps; values are
 * brought into range only by ColorLerp's factor and by ColorToColor32. Comparison through == is
 * tolerant, by way of Vector4, while ColorEqualsObject is exact.
 */
#pragma once

#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.Color (four floats, not clamped) and MirelEngine.Color32 (four bytes): the layouts
// of "MirelEngine.Color&" and "MirelEngine.Color32&". Inline arithmetic without allocation; the
// colour-space conversions go through Mathf's internal calls. Any thread.
namespace MirelEngine
{
struct Color32;

struct Color
{
    MIREL_VALUE_TYPE(Color, "MirelEngine", "Color")
    MIREL_FIELD(float, r);
    MIREL_FIELD(float, g);
    MIREL_FIELD(float, b);
    MIREL_FIELD(float, a);

    // A weighted sum whose weights add up to 1, so white gives 1 and pure green 0.587. Alpha has
    // no part in it.
    float ColorGrayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    Color ColorLinear() const
    {
        // Only red, green and blue go through the curve; alpha is passed on unchanged, here and in
        // ColorGamma.
        return Color{Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
    }
    Color ColorGamma() const
    {
        return Color{Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
    }
    // Alpha is ignored.
    float ColorMaxComponent() const { return MathfMax(MathfMax(r, g), b); }
    // Null or a boxed value of another type gives false. Two colours that == accepts as close can
    // still differ here.
    bool ColorEqualsObject(System::Object* other) const
    {
        const Color* that = UnboxExactly<Color>(other);
        return that != nullptr && FloatEqualsExact(r, that->r) && FloatEqualsExact(g, that->g) &&
               FloatEqualsExact(b, that->b) && FloatEqualsExact(a, that->a);
    }
    // Same hash as a Vector4 holding these four channels in order.
    int32_t ColorGetHashCode() const { return Vector4::Vector4Hash(r, g, b, a); }
    Ref<System::String> ColorToString() const;
};
static_assert(sizeof(Color) == 16);
// Checking the first and last channel is enough: with four floats in 16 bytes, g and b can only
// lie between them.
MIREL_BINDING_SAME_FIELD(Color, r, Mirel::ScriptRuntime::BindingColor, r);
MIREL_BINDING_SAME_FIELD(Color, a, Mirel::ScriptRuntime::BindingColor, a);

struct Color32
{
    MIREL_VALUE_TYPE(Color32, "MirelEngine", "Color32")
    MIREL_FIELD(uint8_t, r);
    MIREL_FIELD(uint8_t, g);
    MIREL_FIELD(uint8_t, b);
    MIREL_FIELD(uint8_t, a);

    Ref<System::String> Color32ToString() const { return FormatBytes({r, g, b, a}); }
};
static_assert(sizeof(Color32) == 4);
MIREL_BINDING_SAME_FIELD(Color32, r, Mirel::ScriptRuntime::BindingColor32, r);
MIREL_BINDING_SAME_FIELD(Color32, a, Mirel::ScriptRuntime::BindingColor32, a);

inline Color ColorCtor(float r, float g, float b, float a) { return Color{r, g, b, a}; }
// Opaque: alpha is set to 1.
inline Color ColorCtorRgb(float r, float g, float b) { return Color{r, g, b, 1.0f}; }
inline Color ColorRed() { return Color{1.0f, 0.0f, 0.0f, 1.0f}; }
inline Color ColorGreen() { return Color{0.0f, 1.0f, 0.0f, 1.0f}; }
inline Color ColorBlue() { return Color{0.0f, 0.0f, 1.0f, 1.0f}; }
inline Color ColorWhite() { return Color{1.0f, 1.0f, 1.0f, 1.0f}; }
inline Color ColorBlack() { return Color{0.0f, 0.0f, 0.0f, 1.0f}; }
// Not pure (1, 1, 0): green is 235/255 and blue 4/255.
inline Color ColorYellow() { return Color{1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
inline Color ColorCyan() { return Color{0.0f, 1.0f, 1.0f, 1.0f}; }
inline Color ColorMagenta() { return Color{1.0f, 0.0f, 1.0f, 1.0f}; }
inline Color ColorGray() { return Color{0.5f, 0.5f, 0.5f, 1.0f}; }
inline Color ColorGrey() { return Color{0.5f, 0.5f, 0.5f, 1.0f}; }
// Black with zero alpha, so a blend from here to white passes through half-transparent grey, (0.5,
// 0.5, 0.5, 0.5).
inline Color ColorClear() { return Color{0.0f, 0.0f, 0.0f, 0.0f}; }

inline Color ColorLerp(const Color& a, const Color& b, float t)
{
    // Clamping keeps the blend between the two colours: t = 2 acts as 1. From 0.2 to 0.6 at t =
    // 0.25 a channel becomes 0.3. A NaN t makes all channels NaN.
    t = MathfClamp01(t);
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Alpha is added too, so two opaque colours give alpha 2 until something clamps it.
inline Color ColorAdd(const Color& a, const Color& b) { return Color{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline Color ColorSubtract(const Color& a, const Color& b) { return Color{a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
// Alpha scales as well: an opaque colour times 0.5 becomes half transparent.
inline Color ColorMultiplyScalar(const Color& a, float d) { return Color{a.r * d, a.g * d, a.b * d, a.a * d}; }
// No test for zero: floating-point division then gives infinity, or NaN for a zero channel.
inline Color ColorDivideScalar(const Color& a, float d) { return Color{a.r / d, a.g / d, a.b / d, a.a / d}; }
inline Vector4 ColorToVector4(const Color& c) { return Vector4{c.r, c.g, c.b, c.a}; }
// Tolerant over all four channels.
inline bool ColorEquals(const Color& a, const Color& b) { return Vector4Equals(ColorToVector4(a), ColorToVector4(b)); }
// The negation of ==, so a NaN channel makes it true.
inline bool ColorNotEquals(const Color& a, const Color& b) { return !ColorEquals(a, b); }

// Each channel clamped to [0, 1] (NaN stays NaN), times 255, truncated, low eight bits kept: so
// 0.5 gives 127 and NaN gives 0.
Color32 ColorToColor32(const Color& c);
inline Color32 Color32Ctor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color32{r, g, b, a}; }
// Maps 0 to 0, 51 to 0.2 and 255 to 1, so the result always lies in [0, 1].
Color Color32ToColor(const Color32& c);

inline Color operator+(const Color& a, const Color& b) { return ColorAdd(a, b); }
inline Color operator-(const Color& a, const Color& b) { return ColorSubtract(a, b); }
inline Color operator*(const Color& a, float d) { return ColorMultiplyScalar(a, d); }
inline Color operator/(const Color& a, float d) { return ColorDivideScalar(a, d); }
inline bool operator==(const Color& a, const Color& b) { return ColorEquals(a, b); }
inline bool operator!=(const Color& a, const Color& b) { return ColorNotEquals(a, b); }

} // namespace MirelEngine
