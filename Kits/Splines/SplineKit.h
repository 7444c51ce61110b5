#pragma once

// The spline and loft kit's map: which class does what, and the names the kit's shapes half uses
// for the same classes and fields. The classes grow in place under the names on the left; the
// names on the right are what the shapes half calls them.
//
//   SplineShape               DavoShape            the shape component, its list of curves
//     byLength, selectedCurve                      interpolateByLength, selectedSpline
//     makeMesh, stepDistance                       meshEnabled, meshStep
//     material1, material2, material3              capMaterial, bottomMaterial, sideMaterial
//     BuildMesh, BuildFillMesh, BuildTube/Box/RibbonMesh, Conform (SplineShapeMesh.cpp)  (same names)
//     SampleCurve, SampleCurveTwist                Interpolate, InterpolateTwist (shape forms)
//     CalculateLengths                             RecalcLength
//     MakeShape, GetMatrix, PrepareFirstSpline, DoUpdate, GetFrameMatrix, GetRotation,
//     ArcHandleFactor, FindNearestPoint(XZ), AutoCurve(Range), ScaleSplines, SetSplineFromPoints,
//     Set/Get/MoveKnot*, AddKnot, AppendKnots, AddSplineFromPoints, Centre/Scale/MoveShape,
//     Move/RotateSpline, SetSplineHeight/Twist/Steps, FindHandleIds, MultiplyVector,
//     CalcLength, GetSplineLength, axis (kAxis*), animLoopMode (kLoop*), the stored settingX
//     fields, GetHelpURL, Help, NoOperation, LimitHandles, SetSplineFromWorldPoints,
//     CopyKnotValues                               (same names)
//   The lofts' tools call the shape's services by these names:
//     RebuildSplines, SetSplineKnots, GetTotalLength      AutoCurve(), SetSplineFromPoints, CalcLength
//     ApplyShapeMaterials, BuildShapeMesh                 ApplyMaterials, BuildMesh (BuildFillMesh)
//     FindNearestPointWorld                               (same name)
//     height, buildBackCap, fillOffset, mapCapUVs        fillHeight, closeBottom, meshPivot, generateUVs
//     buildTangents, shapeMesh, vertexList, uvList       calcTangents, mesh, fillVertices, fillUVs
//     backTriangles, capUVOffset/Rotation/Scale          bottomTriangles, uvOffset, uvRotate, uvScale
//     LoftObject CloneToNewObject                         LoftObject::CloneNew
//   Tools/PathDrawTool (ShapeDrawTool, PathDrawTool, PathMeshDrawTool) set the shape's section
//     sizes sectionWidth, sectionHeight and tubeSize, its section offset strandOffset, and the
//     spline's option flag constantSpeed
//   DavoShapeArc, DavoShapeCircle, DavoShapeEllipse, DavoShapeHelix, DavoShapeLine, DavoShapeNGon,
//   DavoShapeRectangle, ZazoRavivIdiz (the star)     primitives (ShapePrimitives.h)
//   Spline                    DavoSpline           one curve: knots, closed flag, length tables
//     Interpolate             InterpCurve3D        point at alpha in [0, 1] (by length or knot)
//     InterpolateTwist        InterpCurve3D(twist) the same with the twist
//     InterpolateExtended     Interpolate          point with straight ends / wrapping
//     TwistAt                 GetTwist             twist at a fraction of the length
//     CalculateLength         CalcLength           rebuilds the tables and `length`
//     Bezier of the knot      InterpSegment        point of one segment
//     Copy, Contains, Area, CosineLerp, Centre, Reverse, SetHeight, SetTwist, animations,
//     offset, rotate, scale, reverse, userIndex, splineAnim                 (same names)
//     constantSpeed, subdivs, twistMode            (same names on both sides)
//   SplineKnot                DavoKnot             one knot
//     position, handleIn, handleOut                p, invec, outvec
//     segmentLength, lengthAtEnd                   seglength, length
//     option, materialId                           the knot's bool option, tag
//     sampleLengths, samplePoints                  lengths, points
//     Bezier, Interpolate                          Interpolate, InterpolateCS
//   KnotAnimationCurves       DavoKnotAnim         nine key curves of one knot
//     Evaluate, AddKeys, MoveKeys, RemoveKeys      GetState, AddKey, MoveKey, RemoveKey
//   DavoSplineAnim, DavoVector3Track, DavoAnimatedKnot   poses and handle tracks (SplineAnimation.h)
//   LoftObject                DavoShapeLoft        the loft component and its mesh assembly
//     frameDelta, frameMatrix                      delta, tm
//     Copy                                         CopyFields
//     GetPathFrame(.., 0)     GetDeformFrame       the level frame
//     Clone, CloneNew, CreateCopy                  (same names; Clone shares the arrays)
//     RefreshLayers, settingFloat1..12, gizmoSetting1..4, gizmoColour, gizmoScale, settingLists
//                                                  RefreshLayers and the unnamed settings
//   LoftLayerBase             DavoLoftLayerBase    the layers' base
//     SurfacePointAt                               GetPos
//   MatrixHelpers             DavoMatrix           in-place 4x4 edits
//     ClearTranslation, SetTranslation             NoTrans, SetTrans
//     SetTranslationRotation, GetTranslation       SetTR, GetTrans
//     SetFromArray, Scale, FromRows, LookAt, Translate, Rotate(X/Y/Z)      (same names)
//     SetRollMatrix                                DavoShapeUtils.RotateZMatrix (the in-place form)
//   DavoShapeUtils (SplineMeshUtility.h)           ComponentLabels, ComponentNames, PathLayerIndex,
//                                                  RotateZMatrix (same names)
//   SplineMeshUtility         DavoMeshUtils        mesh and math helpers
//     CalculateMeshTangents                        BuildTangents
//     PointBounds (array), Extents (list)          Extents
//     BezierPoint, Wave, LargestAxis, MaxOf3, MaxAbsComponent, FindNearest, GetMesh,
//     GetSharedMesh                                (same names)
//     Triangulate             DavoTriangulator.Triangulate     the caps' ear clipping (the lofts'
//                                                  TriangulateOutline too)
//     BuildCap                DavoCapTriangulator.BuildCap     caps of closed splines; the
//                                                  (shape, spline, ..) form is the shape's outline filler
//   Import/DavoXmlReader, DavoShapeXmlImporter, DavoSvgConverter, DavoOsmImporter  the readers
//   LoftSection               DavoLoftLayerEntry   one section (path record) of a layer
//     shapeName, position, alignToFirst, points, uvs, size, boundsMin, boundsMax, strips
//                                                  name, the unnamed float and bool, the two
//                                                  references, the first three Vector3s, items
//   LoftMaterial              DavoLoftMaterialEntry   one material table entry
//     colourByPathParam, colourOffset, colourR..A  colorMode, the colour offset, red..alphaCurve
//   OnLoft/DavoWalkLoft, DavoWalkLoftSmooth, DavoLoftScatter   walkers and copies on a path layer;
//                             GetPos and GetPosFrame are SurfacePointAt and SurfaceFrame
//   DavoLoftTerrainCarve      BuildOutlineSpline (with SplineShape OutlineSegmentLength, OutlineLengthSteps,
//                             OutlineSpline, BuildOutline), the strip and band rows and colliders, Carve,
//                             SmoothHeights and the saved heights; DavoSpline.Interpolate is
//                             InterpolateExtended there
//
//   Hose/Hose, HoseAttachment  the tube between two objects; component menu entry "Kits/Hose"
//   Keyed/KeyedControl        KeyedControl, KeyedFloatControl, FloatKey, VectorKey; the vector
//                             control is DavoVector3Track (times, keys, GetVector, *Keys edits)
//   Tools/Md5Digest, Tools/CornerBox, Import/GeoPathReader   digests, the corner box and the
//                             six-vector record, geographic paths (over DavoXmlReader::Walk)
//   PathFollower (Movers/DavoFollowers.h)          the nearest-point follower
//   Tools/TiledScreenshot, Tools/ImageUploadRoutine  tiled captures as TGA or JPEG (through the
//                             game's TiledScreenshot::jpegEncoder) and their https upload
//
// Alpha by knot has one lookup (Spline::LocateByKnot) and two readings (KnotAlpha): a curve and
// its shape read it as a fraction of the knot count, on open curves too, so every alpha from
// (n - 1) / n to 1 lands on an open curve's last knot; the lofts read their paths and sections as
// a fraction of the segment count.
namespace Kits::Splines
{
} // namespace Kits::Splines
