#pragma once

#include "Kits/Splines/SplineShape.h"
#include "ScriptAPI/Core/Transform.h"

#include <cstdint>

// Ready-made shapes: each fills the shape's first spline from a few parameters, drawn in the XY
// plane and placed by the shape's `axis`; out-of-range parameters are clamped and stored back.
// Main thread.
namespace Kits::Splines
{

class DavoShapeArc : public SplineShape
{
    MIREL_CLASS(DavoShapeArc, SplineShape, "Kits.Splines", "DavoShapeArc")

    // Degrees; a start past the end wraps through 360.
    MIREL_FIELD(float, from) = 0.0f;
    MIREL_FIELD(float, to) = 270.0f;
    MIREL_FIELD(float, radius) = 1.0f;
    // Closes the arc through the centre.
    MIREL_FIELD(bool, pie) = false;

    void MakeShape() override;
};

class DavoShapeCircle : public SplineShape
{
    MIREL_CLASS(DavoShapeCircle, SplineShape, "Kits.Splines", "DavoShapeCircle")

    MIREL_FIELD(float, radius) = 1.0f;

    void MakeShape() override;
};

class DavoShapeHelix : public SplineShape
{
    MIREL_CLASS(DavoShapeHelix, SplineShape, "Kits.Splines", "DavoShapeHelix")

    MIREL_FIELD(float, radius1) = 1.0f;
    MIREL_FIELD(float, radius2) = 0.75f;
    MIREL_FIELD(float, height) = 0.0f;
    MIREL_FIELD(float, turns) = 1.0f;
    // Eases the rise: above 0 fast first, below 0 slow first.
    MIREL_FIELD(float, bias) = 0.0f;
    MIREL_FIELD(float, adjust) = 0.4f;
    MIREL_FIELD(bool, clockwise) = true;
    // 3..100.
    MIREL_FIELD(int32_t, pointsPerTurn) = 8;

    void MakeShape() override;
};

class DavoShapeLine : public SplineShape
{
    MIREL_CLASS(DavoShapeLine, SplineShape, "Kits.Splines", "DavoShapeLine")

    // At least 2.
    MIREL_FIELD(int32_t, points) = 2;
    MIREL_FIELD(float, length) = 1.0f;
    // Heading in degrees.
    MIREL_FIELD(float, direction) = 0.0f;
    // When alive, the line runs to this object instead.
    MIREL_FIELD(Ref<MirelEngine::Transform>, end);

    void MakeShape() override;
};

class DavoShapeEllipse : public SplineShape
{
    MIREL_CLASS(DavoShapeEllipse, SplineShape, "Kits.Splines", "DavoShapeEllipse")

    // Extents along the second and the first axis.
    MIREL_FIELD(float, width) = 1.0f;
    MIREL_FIELD(float, length) = 1.0f;

    void MakeShape() override;
};

class DavoShapeNGon : public SplineShape
{
    MIREL_CLASS(DavoShapeNGon, SplineShape, "Kits.Splines", "DavoShapeNGon")

    // The corner radius, or the inscribed one with `scribe`.
    MIREL_FIELD(float, radius) = 1.0f;
    MIREL_FIELD(float, fillet) = 0.0f;
    // 3..100.
    MIREL_FIELD(int32_t, sides) = 6;
    // Every corner gets circular handles.
    MIREL_FIELD(bool, circular) = false;
    MIREL_FIELD(bool, scribe) = false;

    void MakeShape() override;
};

class DavoShapeRectangle : public SplineShape
{
    MIREL_CLASS(DavoShapeRectangle, SplineShape, "Kits.Splines", "DavoShapeRectangle")

    MIREL_FIELD(float, width) = 1.0f;
    MIREL_FIELD(float, length) = 1.0f;
    MIREL_FIELD(float, fillet) = 0.0f;

    void MakeShape() override;
};

// The star.
class ZazoRavivIdiz : public SplineShape
{
    MIREL_CLASS(ZazoRavivIdiz, SplineShape, "Kits.Splines", "ZazoRavivIdiz")

    // The tips (odd points) and the points between them (even).
    MIREL_FIELD(float, radius1) = 2.0f;
    MIREL_FIELD(float, radius2) = 1.0f;
    // 3..100.
    MIREL_FIELD(int32_t, points) = 6;
    // Degrees the even points turn, -180..180.
    MIREL_FIELD(float, distortion) = 0.0f;
    MIREL_FIELD(float, fillet1) = 0.0f;
    MIREL_FIELD(float, fillet2) = 0.0f;

    void MakeShape() override;
};

} // namespace Kits::Splines
