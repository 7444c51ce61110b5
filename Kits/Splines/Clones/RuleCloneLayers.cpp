/*
 * Bends a rule-based sequence along a path: one layer follows a layer of another loft, the other a
 * curve of a spline shape. PrepareBuild hands the path's length to PrepareSequence, which picks
 * the copies and sizes the arrays; BuildMesh then sets the state shared by the whole build and
 * lets LayOutSequence pass each vertex through Deform. Deform turns the vertex's distance into a
 * path parameter, samples a point and a direction there, and Place puts the cross-section on it.
 * The spline layer can afterwards drape the finished vertices onto a collider.
 */
#include "Kits/Splines/Clones/RuleCloneLayers.h"

#include "Kits/Splines/Clones/CloneLayout.h"
#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"

#include <algorithm>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kLastCross = 0.99999f;
constexpr ME::Vector3 kRollAxis{0.0f, 0.0f, 1.0f};

// The frame applies first, then `before`. The z of q is dropped because the sampled point already
// stands at that distance; keeping it would move the vertex along the path twice.
ME::Vector3 Place(const ME::Matrix4x4& before, ME::Vector3 point, ME::Quaternion r, ME::Vector3 q)
{
    ME::Matrix4x4 frame;
    MatrixHelpers::SetTranslationRotation(frame, point, r);
    return (before * frame).Matrix4x4MultiplyPoint3x4(ME::Vector3{q.x, q.y, 0.0f});
}

} // namespace

// ---- RuleCloneAlongLayer

RuleCloneAlongLayer::RuleCloneAlongLayer()
{
    crossCurve = FlatCurve(0.0f);
}

bool RuleCloneAlongLayer::CanBuild()
{
    return switchedOn && Alive(Ref<ME::Object>(surfaceLoft.Get())) && layerIndex >= 0 && sourceObjects->Count() > 0;
}

bool RuleCloneAlongLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    // Returning here leaves the sequence and arrays of the previous preparation untouched.
    if (layerIndex < 0 || !Alive(Ref<ME::Object>(surfaceLoft.Get())) || sourceObjects->Count() == 0)
        return false;
    PrepareSequence(OnLoft::PathLayerAt(surfaceLoft, layerIndex)->builtPathLength);
    return true;
}

int32_t RuleCloneAlongLayer::BuildMesh(const Ref<LoftObject>&, int32_t vertexBase)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    // Taken once per build because Deform runs for each vertex.
    invLength = 1.0f / followed->LayerLength();
    pathToLayer = surfaceLoft->get_transform()->get_localToWorldMatrix() * get_transform()->get_worldToLocalMatrix();
    roll = ME::QuaternionIdentity();
    StartSequenceBuild();
    LayOutSequence(vertexBase, [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    return vertexBase;
}

ME::Vector3 RuleCloneAlongLayer::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    // The distance d is added to z after this rotation, so a source measured along x lies along
    // the path when the source rotation turns its x onto z.
    const ME::Vector3 p = sourceMatrix.Matrix4x4MultiplyPoint3x4(v);
    // The distance is not scaled: doubled copies overlap by half.
    const ME::Vector3 q = ME::Vector3{s.x * p.x, s.y * p.y, s.z * p.z + d} + o;
    // A q.z of 5 on a length of 20 with a start of 0.1 gives 0.35.
    const float alpha = q.z * invLength + alphaStart;
    // The cap applies to the fixed part alone; the curve's value is added after it.
    float cross = std::min(crossAlpha, kLastCross);
    if (crossCurveOn)
        cross += crossCurve->Evaluate(alpha);
    const float step = tangentStep * 0.001f;
    const float twist = twistOn ? twistAmount * twistCurve->Evaluate(alpha) : 0.0f;
    ME::Vector3 point;
    ME::Quaternion r;
    if (useFrame)
    {
        ME::Vector3 ahead, up, acrossDir, forward;
        point = followed->SurfaceFrame(surfaceLoft, ahead, up, acrossDir, forward, cross, alpha, step);
        roll = ME::QuaternionLookRotationUp(forward, up);
        r = roll * ME::Quaternion::AngleAxis(twist + 180.0f, kRollAxis);
    }
    else
    {
        ME::Vector3 ahead;
        point = followed->SurfacePoint(surfaceLoft, ahead, cross, alpha, step);
        roll = ME::Quaternion::AngleAxis(twist, kRollAxis);
        ME::Vector3 dir = ahead - point;
        // A tilt of 0 flattens the direction, so copies stay level on a slope; 1 follows the slope
        // fully.
        dir.y *= tilt;
        // The limit is on the squared length, so it catches directions shorter than 0.00001. The
        // previous vertex's direction then stands in, which makes the result depend on the order
        // in which vertices are laid out.
        if (ME::Vector3SqrMagnitudeStatic(dir) < 1e-10f)
            dir = lastDirection;
        lastDirection = dir;
        // The right-hand factor acts first: the copy rolls about its own z axis and is then turned
        // toward the path.
        r = ME::QuaternionLookRotation(dir) * roll;
    }
    return Place(pathToLayer, point, r, q);
}

// Compares object identity with the followed layer; an unset loft or a negative index depends on
// nothing, and testing for these first keeps the list access from failing.
bool RuleCloneAlongLayer::DependsOnA(const Ref<System::Object>& layer, int32_t)
{
    if (!Alive(Ref<ME::Object>(surfaceLoft.Get())) || layerIndex < 0)
        return false;
    return (*surfaceLoft->layers)[layerIndex].GetObject() == layer.GetObject();
}

bool RuleCloneAlongLayer::DependsOnB(const Ref<System::Object>& loft, int32_t)
{
    return Alive(Ref<ME::Object>(surfaceLoft.Get())) && surfaceLoft.GetObject() == loft.GetObject();
}

Ref<ME::Component> RuleCloneAlongLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    FollowSurfaceLoft(*this, CopyLayerTo(*this, target), target);
    return nullptr;
}

void RuleCloneAlongLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

// ---- RuleCloneAlongSpline

bool RuleCloneAlongSpline::CanBuild()
{
    return switchedOn && Alive(Ref<ME::Object>(pathShape.Get())) && !pathShape->splines.IsNull() &&
           sourceObjects->Count() > 0;
}

bool RuleCloneAlongSpline::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    if (!Alive(Ref<ME::Object>(pathShape.Get())) || sourceObjects->Count() == 0)
        return false;
    PrepareSequence(pathShape->Curve(curveIndex)->length);
    return true;
}

int32_t RuleCloneAlongSpline::BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase)
{
    // Moves the followed curve so that its first knot falls on the first knot of curve 0: starts
    // at (0,0,0) and (5,0,0) give (-5,0,0). For curve 0 itself the shift is zero.
    snapOffset = snapToFirstCurve ? pathShape->GetKnotPos(0, 0) - pathShape->GetKnotPos(curveIndex, 0)
                                  : ME::Vector3Zero();
    StartSequenceBuild();
    LayOutSequence(vertexBase, [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    if (conformOn)
    {
        // Must follow the layout, since the lowest point is taken from the bent vertices.
        lowestY = Clones::LowestY(*verts);
        Conform(loft);
    }
    return vertexBase;
}

ME::Vector3 RuleCloneAlongSpline::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    const ME::Vector3 p = sourceMatrix.Matrix4x4MultiplyPoint3x4(v);
    // The distance scales with the vertex: scaled copies still touch end to end.
    const ME::Vector3 q = ME::Vector3{s.x * p.x, s.y * p.y, s.z * (p.z + d)} + o;
    const SplineShape& shape = *pathShape;
    const Ref<Spline> curve = shape.Curve(curveIndex);
    // With scale 2, p.z 0.5, d 3 and no offset, q.z is 7; on a curve of length 28 that adds 0.25
    // to the start.
    const float t = q.z / curve->length + alphaStart;
    float twist = 0.0f;
    const ME::Vector3 point = shape.SampleCurveTwist(curveIndex, shape.byLength, twist, t) + snapOffset;
    const ME::Vector3 ahead = shape.SampleCurve(curveIndex, shape.byLength, t + tangentStep * 0.001f) + snapOffset;
    // Only the twist lookup uses this value: at t 1.25 an open curve reads the twist at 1, while
    // the point itself is sampled with t as it is.
    const float tc = curve->closed ? Wrap(t) : ME::MathfClamp01(t);
    roll = ME::Quaternion::AngleAxis(twistAmount * twistCurve->Evaluate(tc) + twist, kRollAxis);
    ME::Vector3 dir = ahead - point;
    dir.y *= tilt;
    return Place(ME::Matrix4x4GetIdentity(), point, ME::QuaternionLookRotation(dir) * roll, q);
}

void RuleCloneAlongSpline::Conform(const Ref<LoftObject>& loft)
{
    // The drape gets the addresses of the two height fields, so the arrays last from one build to
    // the next. An amount of 0.5 under a loft blend of 0.5 gives a weight of 0.25.
    Clones::Drape drape{&baseHeights, &lastHeights, lowestY, rayHeight, rayLength, conformOffset,
                        conformAmount * loft->conformBlend};
    // Runs before the target is tested, so the heights are recorded from undraped vertices even
    // when there is nothing to drape onto.
    Clones::PrepareDrape(drape, *verts);
    if (Alive(Ref<ME::Object>(conformTarget.Get())))
        conformCollider = conformTarget->GetComponent<ME::Collider>();
    if (!Alive(Ref<ME::Object>(conformTarget.Get())) || !Alive(Ref<ME::Object>(conformCollider.Get())))
        return;
    Clones::DrapeOnto(drape, *verts, conformCollider, get_transform()->get_localToWorldMatrix());
}

Ref<ME::Component> RuleCloneAlongSpline::CopyTo(const Ref<ME::GameObject>& target)
{
    CopyLayerTo(*this, target);
    return nullptr;
}

// Clearing the target leaves the old collider in its field; Conform does not use it, because it
// tests the target as well.
void RuleCloneAlongSpline::SetConformTarget(const Ref<ME::GameObject>& target)
{
    conformTarget = target;
    if (Alive(Ref<ME::Object>(target.Get())))
        conformCollider = target->GetComponent<ME::Collider>();
}

void RuleCloneAlongSpline::Help()
{
    Clones::OpenHelp(kHelpPage);
}

} // namespace Kits::Splines
