/*
 * Bends copies of source meshes along one curve of a spline shape and can then drop them onto a
 * collider. The shared work sits in templates that read both layer classes by field name, with an
 * objectLayer flag for the rules in which they differ. PrepareBuild reads the sources and sizes
 * the output arrays; BuildMesh sets the frame state through StartBuild, has LayOutPieces call
 * Deform for the vertices, and runs Conform last, on the finished vertices. Both steps derive the
 * layout from the layer's fields, so those must not change in between.
 */
#include "Kits/Splines/Clones/CloneAlongSpline.h"

#include "Kits/Splines/Clones/CloneLayout.h"
#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Clones::PieceLayout;

namespace
{
// A step of 0 would put the look-ahead point on the vertex's own curve point and leave no
// direction to face.
constexpr float kSmallestTangentStep = 0.1f;
constexpr float kQuarterTurn = 1.5707964f;

bool IsSet(const Ref<ME::Object>& object)
{
    return Alive(object);
}

// Looks at the sources only, not at the switches: a layer whose one source is switched off still
// passes.
template <class Layer>
bool AnySource(Layer& layer)
{
    return IsSet(Ref<ME::Object>(layer.startSource.Get())) || IsSet(Ref<ME::Object>(layer.middleSource.Get())) ||
           IsSet(Ref<ME::Object>(layer.endSource.Get()));
}

// Measured on the shape itself, so pathScale has no part in it. Needs a living pathShape.
template <class Layer>
float CurveLength(Layer& layer)
{
    return layer.pathShape->Curve(layer.curveIndex)->length;
}

// The object layer scales its gaps and adds the global offset; the mesh layer does neither.
template <class Layer>
PieceLayout LayoutOf(Layer& layer, bool objectLayer, const ME::Vector3& globalOffset)
{
    PieceLayout layout;
    const float g = layer.globalScale;
    const auto spec = [&](bool on, const Ref<ME::Object>& source, const Ref<ClonePiece>& piece, ME::Vector3 scale,
                          ME::Vector3 offset) {
        Clones::PieceSpec s;
        // A section that is off or has no living source takes no part, though its piece pointer is
        // still filled in.
        s.active = on && IsSet(source);
        s.piece = piece.Get();
        s.scale = scale * g;
        // Offsets grow with the section: scale 2 and globalScale 3 make 6, so an offset of 0.5
        // becomes 3.
        s.offset = ME::Vector3Scale(offset + globalOffset, s.scale);
        return s;
    };
    layout.start = spec(layer.startOn, Ref<ME::Object>(layer.startSource.Get()), layer.startPiece, layer.startScale,
                        layer.startOffset);
    layout.middle = spec(layer.middleOn, Ref<ME::Object>(layer.middleSource.Get()), layer.middlePiece,
                         layer.middleScale, layer.middleOffset);
    layout.end = spec(layer.endOn, Ref<ME::Object>(layer.endSource.Get()), layer.endPiece, layer.endScale,
                      layer.endOffset);
    layout.repeatCount = layer.repeatCount;
    layout.axis = layer.axis;
    const float gapScale = objectLayer ? g : 1.0f;
    layout.startGap = layer.startGap * gapScale;
    layout.middleGap = layer.middleGap * gapScale;
    layout.endGap = layer.endGap * gapScale;
    return layout;
}

// Settles the repeat count first, because the totals and the per-record arrays below are computed
// from it.
template <class Layer>
void SizeOutputs(Layer& layer, PieceLayout& layout, bool objectLayer)
{
    if (layout.middle.active && layer.fillFraction != 0.0f && Alive(Ref<ME::Object>(layer.pathShape.Get())))
    {
        const ME::Vector3 size = layout.middle.piece->bounds.BoundsGetSize();
        // For the object layer, a size of 1.5 at scale 2 with a gap of 0.5 and globalScale 1 gives
        // a step of 3.5; half of a curve 70 long then takes 35 / 3.5 = 10 copies.
        const float step =
            objectLayer ? Clones::AxisOf(ME::Vector3Scale(layout.middle.scale, size), layer.axis) +
                              layer.middleGap * layer.globalScale
                        : Clones::AxisOf(ME::Vector3Scale(layout.middle.scale, size + ME::Vector3{1, 1, 1} * layer.middleGap),
                                         layer.axis);
        // Written back to the layer as well, because BuildMesh makes its own layout from the
        // fields and must arrive at the count the arrays were sized for.
        layer.repeatCount = Clones::FillCount(CurveLength(layer) * layer.fillFraction, step);
        layout.repeatCount = layer.repeatCount;
    }
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    Clones::CountPieces(layout, vertexTotal, indexTotal);
    if (objectLayer)
        Clones::SizeRecordOutputs(layout);
    Fit(layer.verts, vertexTotal);
    Fit(layer.uvs, vertexTotal);
    Fit(layer.tris, indexTotal);
}

// The axis turn, rotation, curve placement and snap of a build.
template <class Layer>
void StartBuild(Layer& layer)
{
    // Raised on the field itself, so the layer keeps the new value after the build.
    layer.tangentStep = std::max(layer.tangentStep, kSmallestTangentStep);
    // Brings the chosen source axis onto z, which DeformOnCurve reads as the distance along the
    // curve. Axis 2, like any value other than 0 and 1, keeps the identity.
    layer.axisMatrix = ME::Matrix4x4GetIdentity();
    if (layer.axis == 0)
        MatrixHelpers::RotateY(layer.axisMatrix, -kQuarterTurn);
    else if (layer.axis == 1)
        MatrixHelpers::RotateX(layer.axisMatrix, -kQuarterTurn);
    layer.rotationQ = ME::QuaternionEulerVector(layer.rotation);
    // Applied to the sampled curve points, not to the source vertices, so scaling the path leaves
    // the cross-section of the copies at its size.
    layer.placement = ME::Matrix4x4::TRS(layer.pathOffset, ME::QuaternionEulerVector(layer.pathRotation), layer.pathScale);
    // Puts this curve's first knot on that of curve 0. It is added before the placement, so it is
    // measured in the shape's space: knots at (0, 0, 0) and (5, 0, 2) give (-5, 0, -2).
    layer.snapOffset = layer.snapToFirstCurve ? layer.pathShape->GetKnotPos(0, 0) - layer.pathShape->GetKnotPos(layer.curveIndex, 0)
                                              : ME::Vector3Zero();
}

// The curve frame of a source vertex; `objectLayer` turns by rotationQ after the roll.
template <class Layer>
ME::Vector3 DeformOnCurve(Layer& layer, ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d, bool objectLayer)
{
    const ME::Vector3 p = layer.axisMatrix.Matrix4x4MultiplyPoint3x4(v);
    // d moves the copy to its place in the run, on the same z that carries the source's own
    // length.
    const ME::Vector3 q = ME::Vector3{s.x * p.x, s.y * p.y, s.z * p.z + d} + o;
    const SplineShape& shape = *layer.pathShape;
    // Turns distance into a curve parameter: z 5 on a curve 20 long with alphaStart 0.1 gives 0.25
    // + 0.1 = 0.35.
    const float t = q.z / CurveLength(layer) + layer.alphaStart;
    float twist = 0.0f;
    const ME::Vector3 point = layer.placement.Matrix4x4MultiplyPoint(
        shape.SampleCurveTwist(layer.curveIndex, shape.byLength, twist, t) + layer.snapOffset);
    const ME::Vector3 ahead = layer.placement.Matrix4x4MultiplyPoint(
        shape.SampleCurve(layer.curveIndex, shape.byLength, t + layer.tangentStep * 0.001f) + layer.snapOffset);
    // Only the twist curve gets this limited parameter: on an open curve 1.25 reads as 1, on a
    // closed one it wraps round. The position samples above take t as it is.
    const float tc = shape.Curve(layer.curveIndex)->closed ? Wrap(t) : ME::MathfClamp01(t);
    // While this is off, roll keeps the value BuildMesh gave it, and the curve's own twist goes
    // unused.
    if (layer.twistOn)
    {
        // The curve's own twist is added unscaled: amount 90, curve value 0.5 and own twist 10
        // turn by 55 about z.
        layer.roll = ME::Quaternion::AngleAxis(layer.twistAmount * layer.twistCurve->Evaluate(tc) + twist,
                                               ME::Vector3{0.0f, 0.0f, 1.0f});
        // The start value from BuildMesh, which held rotationQ, has just been replaced, so the
        // rotation is multiplied in again.
        if (!objectLayer)
            layer.roll = layer.rotationQ * layer.roll;
    }
    ME::Vector3 dir = ahead - point;
    // A tilt of 1 follows the slope and 0 keeps the copies level: (2, 1, 0) becomes (2, 0, 0).
    dir.y *= layer.tilt;
    const ME::Quaternion look = ME::QuaternionLookRotation(dir);
    // Quaternion products do not commute: this is look * roll * rotationQ, while the mesh layer
    // with twist on amounts to look * rotationQ * roll.
    const ME::Quaternion r = objectLayer ? look * layer.roll * layer.rotationQ : look * layer.roll;
    ME::Matrix4x4 frame;
    MatrixHelpers::SetTranslationRotation(frame, point, r);
    // z is 0 because the distance along the curve has already gone into point; passing q.z would
    // count it twice.
    return frame.Matrix4x4MultiplyPoint3x4(ME::Vector3{q.x, q.y, 0.0f});
}

template <class Layer>
void ConformLayer(Layer& layer, const Ref<LoftObject>& loft)
{
    // The height arrays go in by address so that PrepareDrape can replace them. A conformAmount of
    // 0.5 and a conformBlend of 0.5 give a weight of 0.25.
    Clones::Drape drape{&layer.baseHeights, &layer.lastHeights, layer.lowestY, layer.rayHeight, layer.rayLength,
                        layer.conformOffset, layer.conformAmount * loft->conformBlend};
    // Runs before the target test, so the base heights come from vertices that have not been
    // draped in this build.
    Clones::PrepareDrape(drape, *layer.verts);
    if (Alive(Ref<ME::Object>(layer.conformTarget.Get())))
        layer.conformCollider = layer.conformTarget->template GetComponent<ME::Collider>();
    if (!Alive(Ref<ME::Object>(layer.conformTarget.Get())) || !Alive(Ref<ME::Object>(layer.conformCollider.Get())))
        return;
    Clones::DrapeOnto(drape, *layer.verts, layer.conformCollider, layer.get_transform()->get_localToWorldMatrix());
}

// A target that is not alive leaves the old collider in its field; ConformLayer tests the target
// too and drapes nothing then.
template <class Layer>
void SetTarget(Layer& layer, const Ref<ME::GameObject>& target)
{
    layer.conformTarget = target;
    if (Alive(Ref<ME::Object>(target.Get())))
        layer.conformCollider = target->GetComponent<ME::Collider>();
}

template <class Layer>
bool CanBuildOnCurve(Layer& layer)
{
    return layer.switchedOn && Alive(Ref<ME::Object>(layer.pathShape.Get())) && !layer.pathShape->splines.IsNull() &&
           AnySource(layer);
}
} // namespace

// ---- ObjectCloneAlongSpline

ObjectCloneAlongSpline::ObjectCloneAlongSpline()
{
    // Flat at 0, so twistAmount adds nothing until the curve is edited.
    twistCurve = FlatCurve(0.0f);
    // PrepareBuild clears the pieces and the material list without a null test, so they must exist
    // from the start.
    startPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    middlePiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    endPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    materials = CloneMaterialList::New();
}

bool ObjectCloneAlongSpline::CanBuild()
{
    return CanBuildOnCurve(*this);
}

bool ObjectCloneAlongSpline::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    if (!Alive(Ref<ME::Object>(pathShape.Get())) || !AnySource(*this))
        return false;
    // ReadObject appends to these lists and adds to triangleCount; without the clearing each build
    // would pile its records on the last. Sections that are switched off are cleared too and so
    // report no sub-meshes.
    materials->Clear();
    for (ClonePiece* piece : {startPiece.Get(), middlePiece.Get(), endPiece.Get()})
    {
        piece->subMeshes->Clear();
        piece->triangleCount = 0;
    }
    // The order start, middle, end fixes the material indices, and RecordTriangles walks the
    // sections the same way. The two match as long as each source has one material per sub-mesh.
    if (startOn && IsSet(Ref<ME::Object>(startSource.Get())))
        startPiece->ReadObject(startSource, true, materials);
    if (middleOn && IsSet(Ref<ME::Object>(middleSource.Get())))
        middlePiece->ReadObject(middleSource, true, materials);
    // With false, an end object lacking a renderer or materials is accepted and adds no
    // sub-meshes, where the other two sections throw.
    if (endOn && IsSet(Ref<ME::Object>(endSource.Get())))
        endPiece->ReadObject(endSource, false, materials);
    materialCount = materials->Count();
    PieceLayout layout = LayoutOf(*this, true, globalOffset);
    SizeOutputs(*this, layout, true);
    return true;
}

int32_t ObjectCloneAlongSpline::BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase)
{
    if (Alive(Ref<ME::Object>(pathShape.Get())))
    {
        StartBuild(*this);
        roll = ME::QuaternionIdentity();
        const PieceLayout layout = LayoutOf(*this, true, globalOffset);
        // No common index array is passed: this layer hands out its triangles per sub-mesh through
        // GetSubMeshTriangles.
        Clones::LayOutPieces(layout, vertexBase, *verts, *uvs, nullptr,
                             [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    }
    if (conformOn)
    {
        // Must precede Conform, which measures the base heights from it.
        lowestY = Clones::LowestY(*verts);
        Conform(loft);
    }
    return vertexBase;
}

ME::Vector3 ObjectCloneAlongSpline::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    return DeformOnCurve(*this, v, s, o, d, true);
}

void ObjectCloneAlongSpline::Conform(const Ref<LoftObject>& loft)
{
    ConformLayer(*this, loft);
}

int32_t ObjectCloneAlongSpline::GetSubMeshCount()
{
    return materials->Count();
}

Ref<ME::Material> ObjectCloneAlongSpline::GetSubMeshMaterial(int32_t subMesh)
{
    return (*materials)[subMesh];
}

Ref<LoftLayerBase::IndexArray> ObjectCloneAlongSpline::GetSubMeshTriangles(int32_t subMesh)
{
    // The piece pointers are all that RecordTriangles reads, so scales, gaps and counts stay at
    // their defaults.
    PieceLayout layout;
    layout.start.piece = startPiece.Get();
    layout.middle.piece = middlePiece.Get();
    layout.end.piece = endPiece.Get();
    return Clones::RecordTriangles(layout, startOn, middleOn, subMesh);
}

Ref<ME::Component> ObjectCloneAlongSpline::CopyTo(const Ref<ME::GameObject>& target)
{
    CopyLayerTo(*this, target);
    return nullptr;
}

void ObjectCloneAlongSpline::SetConformTarget(const Ref<ME::GameObject>& target)
{
    SetTarget(*this, target);
}

void ObjectCloneAlongSpline::Help()
{
    Clones::OpenHelp(kHelpPage);
}

// ---- MeshCloneAlongSpline

MeshCloneAlongSpline::MeshCloneAlongSpline()
{
    twistCurve = FlatCurve(0.0f);
    startPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    middlePiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    endPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
}

bool MeshCloneAlongSpline::CanBuild()
{
    return CanBuildOnCurve(*this);
}

// Reads each living source even if its section is off; LayoutOf keeps such sections out of the
// totals. ReadMesh overwrites its fields instead of adding to them, so nothing is cleared first.
bool MeshCloneAlongSpline::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    for (auto [source, piece] : {std::pair{startSource, startPiece}, std::pair{middleSource, middlePiece},
                                 std::pair{endSource, endPiece}})
        if (IsSet(Ref<ME::Object>(source.Get())))
            piece->ReadMesh(source);
    PieceLayout layout = LayoutOf(*this, false, ME::Vector3Zero());
    SizeOutputs(*this, layout, false);
    return true;
}

// Relies on the living pathShape that CanBuild asks for and does not test it again.
int32_t MeshCloneAlongSpline::BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase)
{
    StartBuild(*this);
    // This is the roll in use while twistOn is off.
    roll = rotationQ;
    const PieceLayout layout = LayoutOf(*this, false, ME::Vector3Zero());
    Clones::LayOutPieces(layout, vertexBase, *verts, *uvs, tris.Get(),
                         [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    if (conformOn)
    {
        lowestY = Clones::LowestY(*verts);
        Conform(loft);
    }
    return vertexBase;
}

ME::Vector3 MeshCloneAlongSpline::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    return DeformOnCurve(*this, v, s, o, d, false);
}

void MeshCloneAlongSpline::Conform(const Ref<LoftObject>& loft)
{
    ConformLayer(*this, loft);
}

Ref<ME::Component> MeshCloneAlongSpline::CopyTo(const Ref<ME::GameObject>& target)
{
    CopyLayerTo(*this, target);
    return nullptr;
}

void MeshCloneAlongSpline::SetConformTarget(const Ref<ME::GameObject>& target)
{
    SetTarget(*this, target);
}

void MeshCloneAlongSpline::Help()
{
    Clones::OpenHelp(kHelpPage);
}

} // namespace Kits::Splines
