#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// The kit's colour library: CIE XYZ (white Y = 100), CIE L*a*b* and HSV records, the conversions
// between them and the engine's sRGB colour (single-precision throughout), the CIE76 distance, and
// a table of 1166 named colours, converted to L*a*b* at first use, with the name of the colour
// nearest to a given one. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class ColorXyz final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ColorXyz, System::Object, "Kits.MeshModelling", "ColorXyz")
    ColorXyz() = default;
    ColorXyz(float cx, float cy, float cz)
        : x(cx)
        , y(cy)
        , z(cz)
    {
    }
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    MIREL_FIELD(float, z) = 0.0f;
    static Ref<ColorXyz> FromRgb(float r, float g, float b);
    static Ref<ColorXyz> FromRgb(MirelEngine::Color c);
    Ref<System::String> ToString() override;
};

class ColorLab final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ColorLab, System::Object, "Kits.MeshModelling", "ColorLab")
    ColorLab() = default;
    ColorLab(float l, float a, float b)
        : lStar(l)
        , aStar(a)
        , bStar(b)
    {
    }
    MIREL_FIELD(float, lStar) = 0.0f;
    MIREL_FIELD(float, aStar) = 0.0f;
    MIREL_FIELD(float, bStar) = 0.0f;
    static Ref<ColorLab> FromXyz(const Ref<ColorXyz>& c);
    static Ref<ColorLab> FromRgb(MirelEngine::Color c);
    Ref<System::String> ToString() override;
};

class ColorHsv final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ColorHsv, System::Object, "Kits.MeshModelling", "ColorHsv")
    ColorHsv() = default;
    ColorHsv(float hue, float saturation, float value)
        : h(hue)
        , s(saturation)
        , v(value)
    {
    }
    // The hue as given, saturation and value scaled.
    ColorHsv(float hue, float saturation, float value, float scale)
        : h(hue)
        , s(saturation * scale)
        , v(value * scale)
    {
    }
    MIREL_FIELD(float, h) = 0.0f;
    MIREL_FIELD(float, s) = 0.0f;
    MIREL_FIELD(float, v) = 0.0f;
    static Ref<ColorHsv> FromRgb(MirelEngine::Color c);
    // Signed: hue in turns, saturation and value as they are, other minus this.
    float Difference(const Ref<ColorHsv>& other) const;
    Ref<System::String> ToString() override;
};

class ColorConversion final : public System::Object
{
    MIREL_CLASS(ColorConversion, System::Object, "Kits.MeshModelling", "ColorConversion")
    using NameTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<ColorLab>>;

    static constexpr int32_t kNamedColorCount = 1166;
    static constexpr const char* kNoNameText = "Unnamed";

    // Equal only when the difference is zero.
    static bool ExactlyEqual(float a, float b);
    static Ref<ColorXyz> RgbToXyz(float r, float g, float b);
    static Ref<ColorXyz> RgbToXyz(MirelEngine::Color c);
    static Ref<ColorLab> XyzToLab(const Ref<ColorXyz>& c);
    static Ref<ColorLab> RgbToLab(float r, float g, float b, float scale);
    static float ColorDistance(const Ref<ColorLab>& p, const Ref<ColorLab>& q);
    // Hues are expected in [0, 360): no wrapping.
    static MirelEngine::Color HsvToRgb(float h, float s, float v);
    static MirelEngine::Color HsvToRgb(const Ref<ColorHsv>& c);
    static Ref<ColorHsv> RgbToHsv(MirelEngine::Color c);
    // Of equally near table colours the earliest row wins.
    static Ref<System::String> NearestColorName(MirelEngine::Color c);
    // Built at first use and never changed.
    static Ref<NameTable> NamedColors();

    MIREL_STATIC_FIELD_F(Ref<NameTable>, namedColors, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Kits::MeshModelling
