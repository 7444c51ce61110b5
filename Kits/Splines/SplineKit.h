#pragma once

// The spline and loft kit's map: which class does what, and the names the kit's shapes half uses
// for the same classes and fields. The classes grow in place under the names on the left; the
// names on the right are what the shapes half calls them.
//
//   SplineShape               DavoShape            the shape component, its list of curves
//   Spline                    DavoSpline           one curve: knots, closed flag, length tables
//     Interpolate             InterpCurve3D        point at alpha in [0, 1] (by length or knot)
//     InterpolateTwist        InterpCurve3D(twist) the same with the twist
//     InterpolateExtended     Interpolate          point with straight ends / wrapping
//     TwistAt                 GetTwist             twist at a fraction of the length
//     CalculateLength         CalcLength           rebuilds the tables and `length`
//     constantSpeed, subdivs, twistMode            (same names on both sides)
//   SplineKnot                DavoKnot             one knot
//     position, handleIn, handleOut                p, invec, outvec
//     segmentLength, lengthAtEnd                   seglength, length
//     sampleLengths, samplePoints                  lengths, points
//     Bezier, Interpolate                          Interpolate, InterpolateCS
//   KnotAnimationCurves       DavoKnotAnim         nine key curves of one knot
//     Evaluate, AddKeys, MoveKeys, RemoveKeys      GetState, AddKey, MoveKey, RemoveKey
//   LoftObject                DavoShapeLoft        the loft component and its mesh assembly
//   LoftLayerBase             DavoLoftLayerBase    the layers' base
//     SurfacePointAt                               GetPos
//   MatrixHelpers                                  in-place 4x4 edits
//
// Alpha by knot is one rule for the whole kit (Spline::LocateByKnot): a fraction of the knot
// count, on open curves too, so every alpha from (n - 1) / n to 1 lands on an open curve's last
// knot.
namespace Kits::Splines
{
} // namespace Kits::Splines
