#pragma once

#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The kit's shape component: a list of curves in the object's local space and the settings of
// the mesh it can build of them. The lofts sample its curves through SampleCurve, which wraps a
// closed curve and continues an open one straight past its ends. Main thread.
namespace MirelEngine
{
class AnimationCurve;
class Collider;
class GameObject;
class Mesh;
} // namespace MirelEngine

namespace Kits::Splines
{

class SplineShape : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SplineShape, MirelEngine::MonoBehaviour, "Kits.Splines", "SplineShape")
    using SplineList = System::Collections::Generic::List<Ref<Spline>>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using UVList = System::Collections::Generic::List<MirelEngine::Vector2>;
    using IndexList = System::Collections::Generic::List<int32_t>;
    // The plane primitives are drawn in (`axis`), and the animation clock's loop modes.
    static constexpr int32_t kAxisX = 0, kAxisY = 1, kAxisZ = 2;
    static constexpr int32_t kLoopRepeat = 0, kLoopClamp = 1, kLoopPingPong = 2;
    static constexpr float kCircleHandleFactor = 0.5517862f;
    static constexpr int32_t kMeshFill = 0, kMeshTube = 1, kMeshBox = 2, kMeshRibbon = 3;
    // One mesh's vertex limit (16-bit indices); a build needing more is refused.
    static constexpr int32_t kMaxMeshVertices = 65535;
    // Samples of a fill outline at most; the step is stretched to fit.
    static constexpr int32_t kMaxFillSamples = 1500;
    static constexpr const char* kHelpAddress = "https://mirel.example/kits/splines/help?page=";
    static constexpr const char* kHelpPage = "shape";
    // Logged by FindHandleIds when no spline holds the flat index.
    static constexpr const char* kHandleNotFound = "Shape handle index not found";

    // The one-entry cache of ArcHandleFactor.
    MIREL_STATIC_FIELD(float, lastArcFactor) = 0.0f;
    MIREL_STATIC_FIELD(float, lastArcAngle) = -9999.0f;
    // Samples of OutlineSegmentLength.
    MIREL_STATIC_FIELD(int32_t, OutlineLengthSteps) = 5;

    MIREL_FIELD(int32_t, axis) = kAxisY;
    // Stored settings: kept with their defaults; nothing in the kit reads them.
    MIREL_FIELD(MirelEngine::Color, settingColour1){1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, settingColour2){0.1f, 0.1f, 0.1f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, settingColour3){0.0f, 1.0f, 0.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, settingColour4){1.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, settingColour5){0.1f, 0.1f, 0.2f, 0.5f};
    MIREL_FIELD(float, settingFloat1) = 10.0f;
    // Shape builders clear it; the map importer sets settingFlag4 and settingFlag10.
    MIREL_FIELD(bool, settingFlag1) = true;
    MIREL_FIELD(bool, settingFlag2) = true;
    MIREL_FIELD(bool, settingFlag3) = true;
    MIREL_FIELD(bool, settingFlag4) = false;
    MIREL_FIELD(bool, settingFlag5) = true;
    MIREL_FIELD(bool, settingFlag6) = true;
    MIREL_FIELD(bool, settingFlag7) = false;
    MIREL_FIELD(int32_t, settingValue1) = 0;
    MIREL_FIELD(MirelEngine::Vector3, settingVector1){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(int32_t, settingValue2) = 0;
    MIREL_FIELD(int64_t, settingValue11) = 0;

    MIREL_FIELD(Ref<SplineList>, splines);
    MIREL_FIELD(int32_t, settingValue3) = 0;
    MIREL_FIELD(int32_t, settingValue4) = 0;
    MIREL_FIELD(bool, settingFlag8) = true;
    // Stored gizmo sizes.
    MIREL_FIELD(float, settingFloat2) = 0.08f;
    MIREL_FIELD(float, settingFloat3) = 0.15f;
    MIREL_FIELD(float, settingFloat4) = 88.0f;
    MIREL_FIELD(float, settingFloat5) = 0.0039f;
    MIREL_FIELD(bool, settingFlag9) = true;
    MIREL_FIELD(int32_t, settingValue5) = 0;
    MIREL_FIELD(bool, settingFlag10) = false;
    MIREL_FIELD(int32_t, settingValue6) = 0;
    // Curves are read by arc length when set, else by knot count.
    MIREL_FIELD(bool, byLength) = true;
    MIREL_FIELD(int32_t, selectedCurve) = 0;
    // 0 the filled outline; 1 to 3 the other mesh kinds.
    MIREL_FIELD(int32_t, meshType) = 0;
    // The fill's cap, bottom and side materials; the other kinds use the first only.
    MIREL_FIELD(Ref<MirelEngine::Material>, material1);
    MIREL_FIELD(Ref<MirelEngine::Material>, material2);
    MIREL_FIELD(Ref<MirelEngine::Material>, material3);
    MIREL_FIELD(bool, makeMesh) = false;
    // Meshes sample the curve every stepDistance x 0.1.
    MIREL_FIELD(float, stepDistance) = 1.0f;
    // The fill: an outline cap, extruded fillHeight along `axis` into walls and a bottom.
    MIREL_FIELD(bool, closeBottom) = true;
    MIREL_FIELD(bool, calcTangents) = false;
    MIREL_FIELD(bool, generateUVs) = true;
    // UVs in units instead of fractions of the knots' box.
    MIREL_FIELD(bool, physicalUVs) = false;
    MIREL_FIELD(float, fillHeight) = 0.0f;
    MIREL_FIELD(int32_t, settingInt1) = 1;
    MIREL_FIELD(int32_t, settingInt2) = 4;
    MIREL_FIELD(float, settingFloat6) = 0.1f;
    MIREL_FIELD(int32_t, settingValue7) = 0;
    MIREL_FIELD(float, settingFloat7) = 100.0f;
    MIREL_FIELD(int32_t, settingValue8) = 0;
    MIREL_FIELD(MirelEngine::Vector3, meshPivot){};
    MIREL_FIELD(MirelEngine::Vector2, uvOffset){};
    // Degrees.
    MIREL_FIELD(MirelEngine::Vector2, uvRotate){};
    MIREL_FIELD(MirelEngine::Vector2, uvScale){1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector2, sideUVOffset){};
    MIREL_FIELD(MirelEngine::Vector2, sideUVRotate){};
    MIREL_FIELD(MirelEngine::Vector2, sideUVScale){1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector2, uvOffset3){};
    MIREL_FIELD(MirelEngine::Vector2, uvRotate3){};
    MIREL_FIELD(MirelEngine::Vector2, uvScale3){1.0f, 1.0f};
    MIREL_FIELD(int32_t, settingValue9) = 0;
    MIREL_FIELD(bool, flipFaces) = false;
    MIREL_FIELD(bool, useHeightCurve) = false;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, heightCurve);
    MIREL_FIELD(float, heightCurveOffset) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    // The fill's working lists, cleared at every build.
    MIREL_FIELD(Ref<PointList>, fillVertices);
    MIREL_FIELD(Ref<UVList>, fillUVs);
    MIREL_FIELD(Ref<IndexList>, capTriangles);
    MIREL_FIELD(Ref<IndexList>, bottomTriangles);
    MIREL_FIELD(Ref<IndexList>, sideTriangles);
    // Tubes, boxes and ribbons: a section swept along the curve by one or more strands.
    MIREL_FIELD(Ref<PointArray>, crossSection);
    MIREL_FIELD(int32_t, tubeSides) = 8;
    MIREL_FIELD(int32_t, settingValue10) = 0;
    MIREL_FIELD(float, twistInUse) = 0.0f;
    MIREL_FIELD(int32_t, strands) = 1;
    MIREL_FIELD(float, tubeSize) = 0.1f;
    MIREL_FIELD(float, strandOffset) = 0.0f;
    MIREL_FIELD(float, uvAroundScale) = 1.0f;
    MIREL_FIELD(float, uvLengthScale) = 1.0f;
    MIREL_FIELD(float, uvSpin) = 0.0f;
    // The alpha range swept: meshStart .. meshStart + meshLength (kept in 0..1).
    MIREL_FIELD(float, meshLength) = 1.0f;
    MIREL_FIELD(float, meshStart) = 0.0f;
    MIREL_FIELD(float, settingFloat8) = 20.0f;
    MIREL_FIELD(float, twistTurns) = 0.0f;
    MIREL_FIELD(float, sectionRadiusAdd) = 0.0f;
    MIREL_FIELD(float, strandAngle) = 0.0f;
    MIREL_FIELD(float, sectionAngle) = 0.0f;
    MIREL_FIELD(int32_t, meshSegments) = 0;
    MIREL_FIELD(bool, caps) = false;
    // Reused while a build needs the same sizes; entries a build skips keep their contents.
    MIREL_FIELD(Ref<PointArray>, meshVertices);
    MIREL_FIELD(Ref<UVArray>, meshUVs);
    MIREL_FIELD(Ref<IndexArray>, meshTriangles);
    MIREL_FIELD(MirelEngine::Matrix4x4, axisMatrix){};
    MIREL_FIELD(int32_t, tubeUpAxis) = kAxisY;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleCurveX);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleCurveY);
    MIREL_FIELD(bool, separateScaleCurves) = false;
    MIREL_FIELD(float, sectionWidth) = 0.2f;
    MIREL_FIELD(float, sectionHeight) = 0.2f;
    MIREL_FIELD(Ref<FloatArray>, boxSectionU);
    MIREL_FIELD(int32_t, ribbonAxis) = kAxisX;
    MIREL_FIELD(int32_t, ribbonSegments) = 1;
    // Stands in for an empty fill sub-mesh.
    MIREL_FIELD(Ref<IndexArray>, emptyTriangles);
    // Draping: vertices dropped onto the target's collider, keeping their height above minY.
    MIREL_FIELD(bool, conform) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    MIREL_FIELD(Ref<FloatArray>, conformOffsets);
    MIREL_FIELD(Ref<FloatArray>, conformHeights);
    MIREL_FIELD(float, conformAmount) = 1.0f;
    MIREL_FIELD(float, raycastStartHeight) = 0.0f;
    MIREL_FIELD(float, raycastDistance) = 10.0f;
    MIREL_FIELD(float, conformOffset) = 0.0f;
    MIREL_FIELD(float, minY) = 0.0f;
    MIREL_FIELD(float, settingFloat9) = 1.0f;
    // Factor on automatically computed handle lengths.
    MIREL_FIELD(float, smoothness) = 0.75f;
    MIREL_FIELD(bool, openOutline) = false;
    MIREL_FIELD(bool, drawnShape) = false;
    MIREL_FIELD(bool, defaultShape) = false;
    MIREL_FIELD(float, defaultRadius) = 1.0f;
    // The animation clock: `animCycleTime` is `animTime` mapped by the loop mode.
    MIREL_FIELD(float, animTime) = 0.0f;
    MIREL_FIELD(bool, animate) = false;
    MIREL_FIELD(float, animSpeed) = 1.0f;
    MIREL_FIELD(float, animCycleTime) = 0.0f;
    MIREL_FIELD(float, animPeriod) = 1.0f;
    MIREL_FIELD(int32_t, animLoopMode) = kLoopRepeat;
    MIREL_FIELD(bool, animateInLateUpdate) = false;
    MIREL_FIELD(MirelEngine::Vector3, tubeUp){0.0f, 1.0f, 0.0f};
    // Zero until a tube, box or ribbon build sets them; GetFrameMatrix pre-multiplies by the first.
    MIREL_FIELD(MirelEngine::Matrix4x4, sectionMatrix){};
    MIREL_FIELD(MirelEngine::Matrix4x4, frameMatrix){};

    SplineShape();

    // The mesh of `meshType` on this object (filter, renderer and mesh made on first use);
    // nothing while makeMesh is off or without curves.
    void BuildMesh();
    void ResetMesh();
    void ClearMesh();
    void ApplyMaterials();
    void BuildFillMesh();
    void BuildTubeSection(float radius);
    void BuildBoxSection(float width, float height);
    void BuildRibbonSection(float width);
    // A build whose counts would be zero or exceed one mesh leaves the mesh as it was, warned.
    void BuildTubeMesh();
    void BuildTubeMeshNow() { BuildTubeMesh(); }
    void BuildBoxMesh();
    void BuildRibbonMesh();
    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);
    void FindMinY(const Ref<PointArray>& vertices);
    void PrepareConform(const Ref<PointArray>& vertices);
    // Heights only: x and z stay. Nothing without a live target and collider.
    void Conform(const Ref<PointArray>& vertices);

    // Builds the shape's knots; the base draws a closed circle of `defaultRadius`.
    virtual void MakeShape();
    // The name of the component's help page.
    virtual Ref<System::String> GetHelpURL();
    // Opens kHelpAddress followed by GetHelpURL.
    void Help();
    MIREL_METHOD(Help)
    void RebuildShape() { MakeShape(); }
    // Turns a drawing in the XY plane into the plane of `axis`.
    MirelEngine::Matrix4x4 GetMatrix() const;
    // Spline 0 (created when there is none), emptied and open.
    Ref<Spline> PrepareFirstSpline();
    void Awake();
    void Update();
    void LateUpdate();
    // Advances the clock and plays the spline poses and handle tracks.
    void DoUpdate();
    float GetSplineLength(int32_t spline) const;
    // Every spline's length anew; their sum.
    float CalcLength();
    float CalcSplineLength(int32_t spline);
    // The point at alpha and a rotation looking towards alpha2 (past an open spline's ends: along
    // the straight continuation's direction), rolled by the twist of the last sample.
    MirelEngine::Vector3 InterpolateFrame(int32_t spline, float alpha, float alpha2, bool byLength, float& twist,
                                          MirelEngine::Quaternion& rotation) const;
    // FindNearestPoint for a world point: the result and the point ahead in world space.
    MirelEngine::Vector3 FindNearestPointWorld(MirelEngine::Vector3 point, int32_t iterations, int32_t& knot,
                                               MirelEngine::Vector3& ahead, float& alpha);
    MirelEngine::Vector3 FindNearestPointWorldXZ(MirelEngine::Vector3 point, int32_t iterations, int32_t& knot,
                                                 MirelEngine::Vector3& ahead, float& alpha);
    // Faces from the later sample back to the earlier one.
    MirelEngine::Quaternion GetRotation(int32_t spline, float alpha) const;
    // The frame of the selected spline at alpha, pre-multiplied by `sectionMatrix`; kept in
    // `frameMatrix`.
    MirelEngine::Matrix4x4 GetFrameMatrix(float alpha);
    // The handle length factor of one cubic approximating a unit arc of the angle (radians).
    static float ArcHandleFactor(float angle);
    // The nearest point of spline index (the last one for an index past the list), measured in
    // 3D or in the XZ plane.
    MirelEngine::Vector3 FindNearestPoint(int32_t spline, MirelEngine::Vector3 point, int32_t iterations,
                                          int32_t& knot, MirelEngine::Vector3& ahead, float& alpha) const;
    MirelEngine::Vector3 FindNearestPointXZ(MirelEngine::Vector3 point, int32_t iterations, int32_t& knot,
                                            MirelEngine::Vector3& ahead, float& alpha) const;

    int32_t CurveCount() const { return splines.IsNull() ? 0 : splines->Count(); }
    Ref<Spline> Curve(int32_t index) const { return (*splines)[index]; }

    // Any alpha; a curve index past the list samples the end of curve 0.
    MirelEngine::Vector3 SampleCurve(int32_t curve, bool byLength, float alpha) const;
    MirelEngine::Vector3 SampleCurveTwist(int32_t curve, bool byLength, float& twist, float alpha) const;
    // The point of the selected curve nearest to a shape-space point: a scan in steps of 0.01,
    // then `iterations` (0..5) passes of tenfold finer steps around the best alpha; the point
    // ahead is 0.01 further on, straight past an open curve's end.
    MirelEngine::Vector3 FindNearestPoint(MirelEngine::Vector3 point, int32_t iterations, int32_t& knot,
                                          MirelEngine::Vector3& ahead, float& alpha) const;
    // Every curve's tables and length anew.
    void CalculateLengths();
    // Handles from the knot positions (opposite, parallel to the line between the neighbouring
    // midpoints, `smoothness` long in halves of it), then the curve's length, which it returns.
    float AutoCurve(const Ref<Spline>& spline) const;
    // Spline i's knots become the points (handles from AutoCurve); nothing for a bad index.
    void SetSplineFromPoints(int32_t spline, const Ref<PointArray>& points, bool closed);
    // The same for world points, taken into the shape's space first.
    void SetSplineFromWorldPoints(int32_t spline, const Ref<PointArray>& points, bool closed);
    // Each knot of spline i (0 < i < count) takes the tag of the knot of spline i - 1 at its index.
    void CopyKnotValues(int32_t spline);
    // Editing. Operations returning a length leave the tables valid; the others leave them stale
    // until CalcLength. Guarded index operations do nothing for an index out of range.
    void SetSplineHeight(int32_t spline, float y);
    void SetSplineTwist(int32_t spline, float twist);
    // The knots moved so that their mean is the origin, then scaled and scaled per axis.
    void CentreShape(float scale, MirelEngine::Vector3 factors) { CentreShape(0, scale, factors); }
    void CentreShape(int32_t start, float scale, MirelEngine::Vector3 factors);
    // The knots and their animation tracks scaled; returns the new total length.
    float ScaleShape(float factor) { return ScaleShape(0, factor); }
    float ScaleShape(int32_t start, float factor);
    float ScaleShape(MirelEngine::Vector3 factors);
    float MoveShape(MirelEngine::Vector3 offset);
    void MoveSpline(int32_t spline, bool recalc, MirelEngine::Vector3 offset);
    // Euler angles in degrees.
    void RotateSpline(int32_t spline, bool recalc, MirelEngine::Vector3 euler);
    float SetSplineSteps(int32_t spline, int32_t steps);
    MirelEngine::Vector3 GetKnotPos(int32_t spline, int32_t knot) const { return Curve(spline)->Knot(knot)->position; }
    MirelEngine::Vector3 GetKnotInVec(int32_t spline, int32_t knot) const { return Curve(spline)->Knot(knot)->handleIn; }
    MirelEngine::Vector3 GetKnotOutVec(int32_t spline, int32_t knot) const { return Curve(spline)->Knot(knot)->handleOut; }
    float SetKnotPos(int32_t spline, int32_t knot, MirelEngine::Vector3 p);
    float SetKnot(int32_t spline, int32_t knot, MirelEngine::Vector3 p, MirelEngine::Vector3 invec,
                  MirelEngine::Vector3 outvec);
    // Moves the point with its handles.
    float MoveKnot(int32_t spline, int32_t knot, MirelEngine::Vector3 p);
    void AutoCurve();
    float AutoCurve(int32_t spline) { return AutoCurve(Curve(spline)); }
    // AutoCurve over knots start..end - 1 (closed) or start..end - 2 (open); a start below 1
    // changes nothing. Returns the spline's length.
    float AutoCurveRange(const Ref<Spline>& spline, int32_t start, int32_t end) const;
    float AddSplineFromPoints(const Ref<PointArray>& points, bool closed);
    float AppendKnots(int32_t spline, const Ref<PointArray>& points);
    float AddKnot(int32_t spline, MirelEngine::Vector3 p);
    // The spline, knot and handle of a flat handle index (three per knot over all splines).
    bool FindHandleIds(int32_t index, const Ref<DavoAnimatedKnot>& target) const;
    // The length of segment knot between alphas a0 and a1 on the curve moved sideways (x-z
    // plane) by offset, over OutlineLengthSteps chords.
    static float OutlineSegmentLength(const Ref<Spline>& spline, int32_t knot, float a0, float a1, float offset);
    // A new spline beside spline i (DavoLoftTerrainCarve::BuildOutlineSpline), appended; its length.
    static float OutlineSpline(const Ref<SplineShape>& shape, int32_t spline, bool halve, float offset);
    static void BuildOutline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve, float offset);
    static MirelEngine::Vector3 MultiplyVector(MirelEngine::Vector3 v, float f) { return v * f; }
    // Shortens the handles of segment k (knot k to k + 1) when together they reach past the
    // next knot: the longer side is rebuilt along the other's handle point, both scaled by factor.
    // Lengths go stale.
    static void LimitHandles(const Ref<Spline>& spline, int32_t knot, float factor);
    // The knots of splines start.. multiplied by scale, then per axis by factors; no new lengths.
    void ScaleSplines(int32_t start, float scale, MirelEngine::Vector3 factors);
    // Declared last; does nothing.
    void NoOperation() {}

private:
    MirelEngine::Vector3 Nearest(int32_t spline, MirelEngine::Vector3 point, int32_t iterations, bool flat,
                                 int32_t& knot, MirelEngine::Vector3& ahead, float& alpha) const;
    MirelEngine::Vector3 Sample(int32_t curve, bool byLength, float* twist, float alpha) const;
};

} // namespace Kits::Splines
