/*
 * Converts colours between sRGB, XYZ, L*a*b* and HSV, and finds the table name nearest to a
 * colour. The static functions of ColorConversion do the arithmetic, and the records' FromRgb and
 * FromXyz methods forward to them. L*a*b* is always reached through XYZ, and the name search
 * compares colours there by straight-line distance. The name table is the one piece of shared
 * state, filled on the first request. Alpha is ignored on the way in and set to 1 on the way out.
 */
#include "Kits/MeshModelling/ColorConversion.h"

#include "Kits/MeshModelling/ColorNameTable.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Color;

namespace
{
Ref<System::String> RecordText(float a, float b, float c)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", double(a), double(b), double(c));
    return Ref<System::String>(System::String::New(text));
}

// Undoes the sRGB transfer curve: a straight line near black, a power curve above it. The matrix
// in RgbToXyz holds only for linear components.
float Linear(float c)
{
    return c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
}

// The cube root used by L*a*b*, replaced near zero by a line that meets it at about 0.207. For
// black the result is 0.13793103, which makes L* come out as 116 * 0.13793103 - 16, or about 0.
float LabCurve(float t)
{
    return t > 0.008856f ? std::pow(t, 0.33333334f) : 7.787f * t + 0.13793103f;
}
} // namespace

Ref<ColorXyz> ColorXyz::FromRgb(float r, float g, float b)
{
    return ColorConversion::RgbToXyz(r, g, b);
}

Ref<ColorXyz> ColorXyz::FromRgb(Color c)
{
    return ColorConversion::RgbToXyz(c);
}

Ref<System::String> ColorXyz::ToString()
{
    return RecordText(x, y, z);
}

Ref<ColorLab> ColorLab::FromXyz(const Ref<ColorXyz>& c)
{
    return ColorConversion::XyzToLab(c);
}

Ref<ColorLab> ColorLab::FromRgb(Color c)
{
    return FromXyz(ColorXyz::FromRgb(c));
}

Ref<System::String> ColorLab::ToString()
{
    return RecordText(lStar, aStar, bStar);
}

Ref<ColorHsv> ColorHsv::FromRgb(Color c)
{
    return ColorConversion::RgbToHsv(c);
}

// The three terms are summed with their signs and can cancel: from (90, 0.5, 0.5) to (180, 0.25,
// 0.5) gives 0.25 - 0.25 = 0, so zero does not prove equality.
float ColorHsv::Difference(const Ref<ColorHsv>& other) const
{
    return (other->h / 360.0f - h / 360.0f) + (other->s - s) + (other->v - v);
}

Ref<System::String> ColorHsv::ToString()
{
    return RecordText(h, s, v);
}

// No positive float lies below denorm_min, so only a difference of exactly zero passes; a NaN on
// either side gives false.
bool ColorConversion::ExactlyEqual(float a, float b)
{
    return std::fabs(a - b) < std::numeric_limits<float>::denorm_min();
}

Ref<ColorXyz> ColorConversion::RgbToXyz(float r, float g, float b)
{
    r = Linear(r) * 100.0f;
    g = Linear(g) * 100.0f;
    b = Linear(b) * 100.0f;
    return Ref<ColorXyz>(SR::New<ColorXyz>(0.4124f * r + 0.3576f * g + 0.1805f * b,
                                           0.2126f * r + 0.7152f * g + 0.0722f * b,
                                           0.0193f * r + 0.1192f * g + 0.9505f * b));
}

Ref<ColorXyz> ColorConversion::RgbToXyz(Color c)
{
    return RgbToXyz(c.r, c.g, c.b);
}

// Dividing by the D65 white point makes white come out near L* 100 with a* and b* near 0.
Ref<ColorLab> ColorConversion::XyzToLab(const Ref<ColorXyz>& c)
{
    const float fx = LabCurve(c->x / 95.047f);
    const float fy = LabCurve(c->y / 100.0f);
    const float fz = LabCurve(c->z / 108.883f);
    return Ref<ColorLab>(SR::New<ColorLab>(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)));
}

Ref<ColorLab> ColorConversion::RgbToLab(float r, float g, float b, float scale)
{
    Ref<ColorLab> lab = XyzToLab(RgbToXyz(r / scale, g / scale, b / scale));
    const float inverse = 1.0f / scale;
    lab->lStar = lab->lStar * inverse;
    lab->aStar = lab->aStar * inverse;
    lab->bStar = lab->bStar * inverse;
    return lab;
}

float ColorConversion::ColorDistance(const Ref<ColorLab>& p, const Ref<ColorLab>& q)
{
    const float dl = p->lStar - q->lStar;
    const float da = p->aStar - q->aStar;
    const float db = p->bStar - q->bStar;
    return std::sqrt(dl * dl + da * da + db * db);
}

Color ColorConversion::HsvToRgb(float h, float s, float v)
{
    if (s == 0.0f)
        return Color{v, v, v, 1.0f};
    // The hue circle has six sectors of 60 degrees; f is the position within one. Hue 90 with s
    // and v at 1 gives sector 1, f = 0.5 and q = 0.5, hence (0.5, 1, 0).
    const float sector = h / 60.0f;
    const float i = std::floor(sector);
    const float f = sector - i;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (int32_t(i))
    {
        case 0: return Color{v, t, p, 1.0f};
        case 1: return Color{q, v, p, 1.0f};
        case 2: return Color{p, v, t, 1.0f};
        case 3: return Color{p, q, v, 1.0f};
        case 4: return Color{t, p, v, 1.0f};
        default: return Color{v, p, q, 1.0f};
    }
}

Color ColorConversion::HsvToRgb(const Ref<ColorHsv>& c)
{
    return HsvToRgb(c->h, c->s, c->v);
}

Ref<ColorHsv> ColorConversion::RgbToHsv(Color c)
{
    const float mn = std::fmin(std::fmin(c.r, c.g), c.b);
    const float mx = std::fmax(std::fmax(c.r, c.g), c.b);
    // Black has no saturation or hue, and returning here avoids dividing by zero.
    if (mx == 0.0f)
        return Ref<ColorHsv>(SR::New<ColorHsv>(0.0f, 0.0f, 0.0f));
    const float d = mx - mn;
    const float s = d / mx;
    float hue = 0.0f;
    if (ExactlyEqual(c.r, mx))
    {
        // Greys come this way, since red equals the maximum; their 0 / 0 yields NaN, which is
        // turned into hue 0.
        hue = (c.g - c.b) / d;
        if (std::isnan(hue))
            hue = 0.0f;
    }
    else if (ExactlyEqual(c.g, mx))
        hue = 2.0f + (c.b - c.r) / d;
    else
        hue = 4.0f + (c.r - c.g) / d;
    float h = hue * 60.0f;
    // With red largest and blue above green the hue is negative: (1, 0, 0.5) gives -30, stored as
    // 330.
    if (h < 0.0f)
        h += 360.0f;
    return Ref<ColorHsv>(SR::New<ColorHsv>(h, s, mx));
}

Ref<ColorConversion::NameTable> ColorConversion::NamedColors()
{
    if (namedColors.IsNull())
    {
        Ref<NameTable> table(NameTable::New());
        // The rows hold percentages, so 50 becomes 0.5 before conversion.
        for (const NamedColorRow& row : kNamedColorRows)
            table->Add(Ref<System::String>(System::String::New(row.name)),
                       XyzToLab(RgbToXyz(float(row.r) / 100.0f, float(row.g) / 100.0f, float(row.b) / 100.0f)));
        // Published only once filled, so an exception during the loop leaves the field null and
        // the next call starts again.
        namedColors = table;
    }
    return namedColors;
}

// Scans the whole table. A NaN component makes every distance NaN, no comparison succeeds, and the
// placeholder name is returned.
Ref<System::String> ColorConversion::NearestColorName(Color c)
{
    Ref<ColorLab> lab = XyzToLab(RgbToXyz(c));
    float best = std::numeric_limits<float>::infinity();
    Ref<System::String> name(System::String::New(kNoNameText));
    NamedColors()->ForEach([&](const Ref<System::String>& entry, const Ref<ColorLab>& value) {
        const float d = std::fabs(ColorDistance(lab, value));
        if (d < best)
        {
            best = d;
            name = entry;
        }
    });
    return name;
}

} // namespace Kits::MeshModelling
