/*
 * Bends copies of a start, a repeated middle and an end piece along the path of one layer of a
 * loft. PrepareBuild reads the sources, settles the repeat count and sizes the output arrays;
 * BuildMesh then refreshes the matrices and has LayOutPieces run the vertices through Deform,
 * which samples the followed surface and places each point there. PrepareBuild has to come first,
 * since BuildMesh relies on the sizes and the repeat count it left in the layer. The object layer
 * keeps its triangles by material, while the mesh layer fills one index array. Both share the
 * templates below, which reach the fields by name, so a field renamed in one class must be renamed
 * in the other.
 */
#include "Kits/Splines/Clones/CloneAlongLayer.h"

#include "Kits/Splines/Clones/CloneLayout.h"
#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Clones::PieceLayout;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Deform multiplies the tangent step by 0.001, so the step handed to the surface samplers is at
// least 0.0001 and never zero.
constexpr float kSmallestTangentStep = 0.1f;
// The object layer keeps the cross position inside the followed section.
constexpr float kLastCross = 0.99999f;

// Compares object identity, not contents: true only when the entry at layerIndex is the very layer
// asked about. A loft that is not alive or a negative index means no dependency, and both are
// tested before the list is indexed.
template <class Layer>
bool FollowsLayer(Layer& layer, const Ref<System::Object>& obj)
{
    if (!Alive(Ref<ME::Object>(layer.surfaceLoft.Get())) || layer.layerIndex < 0)
        return false;
    return (*layer.surfaceLoft->layers)[layer.layerIndex].GetObject() == obj.GetObject();
}

template <class Layer>
bool FollowsLoft(Layer& layer, const Ref<System::Object>& obj)
{
    return Alive(Ref<ME::Object>(layer.surfaceLoft.Get())) && layer.surfaceLoft.GetObject() == obj.GetObject();
}

// The layout of the three pieces with this layer's scales, offsets and (scaled) gaps.
template <class Layer>
PieceLayout LayoutOf(Layer& layer, bool startSet, bool middleSet, bool endSet)
{
    PieceLayout layout;
    const float g = layer.globalScale;
    const auto spec = [&](bool active, const Ref<ClonePiece>& piece, ME::Vector3 scale, ME::Vector3 offset) {
        Clones::PieceSpec s;
        s.active = active;
        s.piece = piece.Get();
        s.scale = scale * g;
        // The offset is scaled by the piece's final scale, which already includes the global one.
        // With globalScale 2, a piece scale of 1.5, an offset of 1 and a globalOffset of 0.5, the
        // scale is 3 and the offset (1 + 0.5) * 3 = 4.5.
        s.offset = ME::Vector3Scale(offset + layer.globalOffset, s.scale);
        return s;
    };
    // A piece takes part only when its switch is on and its source is set; the caller passes the
    // second half because the two layers hold different source types.
    layout.start = spec(layer.startOn && startSet, layer.startPiece, layer.startScale, layer.startOffset);
    layout.middle = spec(layer.middleOn && middleSet, layer.middlePiece, layer.middleScale, layer.middleOffset);
    layout.end = spec(layer.endOn && endSet, layer.endPiece, layer.endScale, layer.endOffset);
    layout.repeatCount = layer.repeatCount;
    layout.axis = layer.axis;
    // Gaps follow the global scale alone, so changing one piece's own scale leaves the spacing as
    // it was.
    layout.startGap = layer.startGap * g;
    layout.middleGap = layer.middleGap * g;
    layout.endGap = layer.endGap * g;
    return layout;
}

// Repeat count from the followed path and the totals; then the outputs sized.
template <class Layer>
void SizeOutputs(Layer& layer, PieceLayout& layout, bool records)
{
    // A fill fraction of zero leaves the repeat count as the user set it; any other value replaces
    // it.
    if (layout.middle.active && layer.fillFraction != 0.0f)
    {
        Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(layer.surfaceLoft, layer.layerIndex);
        if (Alive(Ref<ME::Object>(followed->pathShape.Get())))
        {
            const ME::Vector3 size = layout.middle.piece->bounds.BoundsGetSize();
            // The piece scale already holds the global scale, but the layer's gap does not, hence
            // the extra factor. With globalScale 2, a piece scale of 1.5, a size of 2 along the
            // axis and a gap of 1, the step is 3 * 2 + 1 * 2 = 8.
            const float step = Clones::AxisOf(ME::Vector3Scale(layout.middle.scale, size), layer.axis) +
                               layer.middleGap * layer.globalScale;
            // Stored in the layer as well as in the layout: BuildMesh makes a fresh layout from
            // the layer's fields and must arrive at the same count the arrays were sized for.
            layer.repeatCount = Clones::FillCount(followed->builtPathLength * layer.fillFraction, step);
            layout.repeatCount = layer.repeatCount;
        }
    }
    // Counting waits until the repeat count is settled; totals taken earlier would size the arrays
    // for a different number of copies than BuildMesh lays out.
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    Clones::CountPieces(layout, vertexTotal, indexTotal);
    if (records)
        Clones::SizeRecordOutputs(layout);
    Fit(layer.verts, vertexTotal);
    Fit(layer.uvs, vertexTotal);
    Fit(layer.tris, indexTotal);
}

// The followed layer, the path-to-layer matrix and the source rotation of a build.
template <class Layer>
Ref<SweptSectionLayer> StartBuild(Layer& layer)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(layer.surfaceLoft, layer.layerIndex);
    layer.invLength = 1.0f / followed->LayerLength();
    // The raised value is written back to the field, so a smaller setting does not survive the
    // first build.
    layer.tangentStep = std::max(layer.tangentStep, kSmallestTangentStep);
    layer.pathToLayer = layer.surfaceLoft->get_transform()->get_localToWorldMatrix() *
                        layer.get_transform()->get_worldToLocalMatrix();
    // Starts again from identity, so the matrix holds this build's source rotation and nothing
    // from the last one. The angles are converted because Rotate is given radians.
    layer.sourceMatrix = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Rotate(layer.sourceMatrix, layer.sourceRotation.x * kDegreesToRadians,
                          layer.sourceRotation.y * kDegreesToRadians, layer.sourceRotation.z * kDegreesToRadians);
    layer.rotationQ = ME::QuaternionEulerVector(layer.rotation);
    return followed;
}

// The source point moved along the path and its path parameter and cross position.
template <class Layer>
ME::Vector3 SourcePoint(Layer& layer, ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d, float crossLimit,
                        float& alpha, float& cross)
{
    const ME::Vector3 p = layer.sourceMatrix.Matrix4x4MultiplyPoint3x4(v);
    // Rotation comes first, then scale, then the shift d along the path and the offset. Z is the
    // distance along the path: a rotated z of 1.5 with scale 2, d 10 and offset 0.5 gives 13.5,
    // which on a path of length 50 with alphaStart 0.1 is an alpha of 0.37.
    const ME::Vector3 q = ME::Vector3{s.x * p.x, s.y * p.y, s.z * p.z + d} + o;
    alpha = q.z * layer.invLength + layer.alphaStart;
    // The object layer passes kLastCross, so a cross position of 1 becomes 0.99999; the mesh layer
    // passes its own crossAlpha, which leaves the value unchanged. The curve is added after this
    // limit.
    cross = std::min(layer.crossAlpha, crossLimit);
    if (layer.crossCurveOn)
        cross += layer.crossCurve->Evaluate(alpha);
    return q;
}

// Only x and y of the bent point are used, as offsets inside the frame at the surface point. Its z
// has already been spent on the path parameter, and using it here would move the vertex along the
// path twice.
ME::Vector3 Place(const ME::Matrix4x4& pathToLayer, ME::Vector3 point, ME::Quaternion r, ME::Vector3 q)
{
    ME::Matrix4x4 frame;
    MatrixHelpers::SetTranslationRotation(frame, point, r);
    return (pathToLayer * frame).Matrix4x4MultiplyPoint3x4(ME::Vector3{q.x, q.y, 0.0f});
}

bool IsSet(const Ref<ME::Object>& object)
{
    return Alive(object);
}
} // namespace

// ---- ObjectCloneAlongLayer

ObjectCloneAlongLayer::ObjectCloneAlongLayer()
{
    // Flat curves at zero add no cross shift and no twist until someone edits them.
    crossCurve = FlatCurve(0.0f);
    twistCurve = FlatCurve(0.0f);
    startPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    middlePiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    endPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    materials = CloneMaterialList::New();
}

bool ObjectCloneAlongLayer::CanBuild()
{
    // The piece switches are not consulted: one set source is enough, even if its piece is
    // switched off and so stays out of the layout.
    return switchedOn && Alive(Ref<ME::Object>(surfaceLoft.Get())) && layerIndex >= 0 &&
           (IsSet(Ref<ME::Object>(startSource.Get())) || IsSet(Ref<ME::Object>(middleSource.Get())) ||
            IsSet(Ref<ME::Object>(endSource.Get())));
}

bool ObjectCloneAlongLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    const bool startSet = IsSet(Ref<ME::Object>(startSource.Get()));
    const bool middleSet = IsSet(Ref<ME::Object>(middleSource.Get()));
    const bool endSet = IsSet(Ref<ME::Object>(endSource.Get()));
    // Refuses before anything is cleared, so the pieces, materials and arrays of the last build
    // stay as they were.
    if (layerIndex < 0 || !Alive(Ref<ME::Object>(surfaceLoft.Get())) || (!startSet && !middleSet && !endSet))
        return false;
    materials->Clear();
    // All three pieces are emptied, not just those about to be read. GetSubMeshTriangles hands
    // over all three without active flags, so a skipped piece must not keep records from an
    // earlier build.
    for (ClonePiece* piece : {startPiece.Get(), middlePiece.Get(), endPiece.Get()})
    {
        piece->subMeshes->Clear();
        piece->triangleCount = 0;
    }
    if (startOn && startSet)
        startPiece->ReadObject(startSource, true, materials);
    if (middleOn && middleSet)
        middlePiece->ReadObject(middleSource, true, materials);
    if (endOn && endSet)
        endPiece->ReadObject(endSource, false, materials);
    // Taken after the reads, because the three pieces gather their materials into this one shared
    // list.
    materialCount = materials->Count();
    PieceLayout layout = LayoutOf(*this, startSet, middleSet, endSet);
    SizeOutputs(*this, layout, true);
    return true;
}

int32_t ObjectCloneAlongLayer::BuildMesh(const Ref<LoftObject>&, int32_t vertexBase)
{
    // Called for the fields it sets, not for the layer it returns: Deform reads the inverse
    // length, the matrices and the rotation, which would otherwise date from an earlier build.
    StartBuild(*this);
    // Built anew from the fields, so sources, switches and scales must not change between
    // PrepareBuild and this call, or the layout would no longer match the array sizes.
    const PieceLayout layout = LayoutOf(*this, IsSet(Ref<ME::Object>(startSource.Get())),
                                        IsSet(Ref<ME::Object>(middleSource.Get())), IsSet(Ref<ME::Object>(endSource.Get())));
    // No index array is passed, because this layer's triangles are kept per submesh and fetched
    // through GetSubMeshTriangles.
    Clones::LayOutPieces(layout, vertexBase, *verts, *uvs, nullptr,
                         [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    return vertexBase;
}

ME::Vector3 ObjectCloneAlongLayer::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    float alpha = 0.0f;
    float cross = 0.0f;
    const ME::Vector3 q = SourcePoint(*this, v, s, o, d, kLastCross, alpha, cross);
    const float step = tangentStep * 0.001f;
    ME::Vector3 point;
    ME::Quaternion r;
    if (useFrame)
    {
        ME::Vector3 ahead, up, acrossDir, forward;
        point = followed->SurfaceFrame(surfaceLoft, ahead, up, acrossDir, forward, cross, alpha, step);
        lastLook = ME::QuaternionLookRotationUp(forward, up);
        // Half a turn about the travel direction, plus the twist when on.
        const float roll = (twistOn ? twistAmount * twistCurve->Evaluate(alpha) : 0.0f) + 180.0f;
        // The order matters: the surface frame first, then the user's rotation, then the roll
        // about the resulting z axis. With a twistAmount of 90 and a curve value of 0.5 the roll
        // is 45 + 180 = 225 degrees.
        r = lastLook * rotationQ * ME::Quaternion::AngleAxis(roll, ME::Vector3{0.0f, 0.0f, 1.0f});
    }
    else
    {
        ME::Vector3 ahead;
        point = followed->SurfacePoint(surfaceLoft, ahead, cross, alpha, step);
        ME::Quaternion t = rotationQ;
        if (twistOn)
            t = t * ME::Quaternion::AngleAxis(twistAmount * twistCurve->Evaluate(alpha), ME::Vector3{0.0f, 0.0f, 1.0f});
        ME::Vector3 dir = ahead - point;
        // Tilt scales how far the piece leans with the slope: at 0 a direction of (0, 3, 4)
        // becomes (0, 0, 4) and the piece stays level, at 1 it follows the path fully.
        dir.y *= tilt;
        // A direction shorter than about 0.00001 gives no usable look rotation, so the last good
        // one is reused. It is kept in the layer from vertex to vertex, which makes the result
        // depend on the order in which vertices are laid out.
        if (ME::Vector3SqrMagnitudeStatic(dir) < 1e-10f)
            dir = lastDirection;
        lastDirection = dir;
        r = ME::QuaternionLookRotation(dir) * t;
    }
    return Place(pathToLayer, point, r, q);
}

bool ObjectCloneAlongLayer::DependsOnA(const Ref<System::Object>& layer, int32_t)
{
    return FollowsLayer(*this, layer);
}

bool ObjectCloneAlongLayer::DependsOnB(const Ref<System::Object>& loft, int32_t)
{
    return FollowsLoft(*this, loft);
}

// There is one submesh per collected material, so count and indices are those of the last
// PrepareBuild that got as far as reading its sources.
int32_t ObjectCloneAlongLayer::GetSubMeshCount()
{
    return materials->Count();
}

Ref<ME::Material> ObjectCloneAlongLayer::GetSubMeshMaterial(int32_t subMesh)
{
    return (*materials)[subMesh];
}

Ref<LoftLayerBase::IndexArray> ObjectCloneAlongLayer::GetSubMeshTriangles(int32_t subMesh)
{
    // Only the piece pointers are filled in; scales, offsets and gaps shape vertices and are left
    // at their defaults for this triangle lookup.
    PieceLayout layout;
    layout.start.piece = startPiece.Get();
    layout.middle.piece = middlePiece.Get();
    layout.end.piece = endPiece.Get();
    return Clones::RecordTriangles(layout, startOn, middleOn, subMesh);
}

Ref<ME::Component> ObjectCloneAlongLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    // The copy is made first and then passed to FollowSurfaceLoft together with the original and
    // the target, so that its loft reference can be settled for its new owner.
    Ref<ObjectCloneAlongLayer> copy = CopyLayerTo(*this, target);
    FollowSurfaceLoft(*this, copy, target);
    return Ref<ME::Component>(copy.Get());
}

void ObjectCloneAlongLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

// ---- MeshCloneAlongLayer

MeshCloneAlongLayer::MeshCloneAlongLayer()
{
    crossCurve = FlatCurve(0.0f);
    twistCurve = FlatCurve(0.0f);
    startPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    middlePiece = Ref<ClonePiece>(SR::New<ClonePiece>());
    endPiece = Ref<ClonePiece>(SR::New<ClonePiece>());
}

bool MeshCloneAlongLayer::CanBuild()
{
    return switchedOn && Alive(Ref<ME::Object>(surfaceLoft.Get())) && layerIndex >= 0 &&
           (IsSet(Ref<ME::Object>(startSource.Get())) || IsSet(Ref<ME::Object>(middleSource.Get())) ||
            IsSet(Ref<ME::Object>(endSource.Get())));
}

bool MeshCloneAlongLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    const bool startSet = IsSet(Ref<ME::Object>(startSource.Get()));
    const bool middleSet = IsSet(Ref<ME::Object>(middleSource.Get()));
    const bool endSet = IsSet(Ref<ME::Object>(endSource.Get()));
    // Each set source is read even when its piece is switched off; the switches take effect later,
    // in the layout, where an inactive piece is left out.
    if (startSet)
        startPiece->ReadMesh(startSource);
    if (middleSet)
        middlePiece->ReadMesh(middleSource);
    if (endSet)
        endPiece->ReadMesh(endSource);
    PieceLayout layout = LayoutOf(*this, startSet, middleSet, endSet);
    // No record outputs are sized here: this layer has no per-material records and needs just the
    // vertex, uv and index arrays.
    SizeOutputs(*this, layout, false);
    return true;
}

int32_t MeshCloneAlongLayer::BuildMesh(const Ref<LoftObject>&, int32_t vertexBase)
{
    StartBuild(*this);
    const PieceLayout layout = LayoutOf(*this, IsSet(Ref<ME::Object>(startSource.Get())),
                                        IsSet(Ref<ME::Object>(middleSource.Get())), IsSet(Ref<ME::Object>(endSource.Get())));
    // Unlike the object layer, this one passes its index array, so the triangles are written in
    // the same pass as the vertices and with the same vertexBase.
    Clones::LayOutPieces(layout, vertexBase, *verts, *uvs, tris.Get(),
                         [&](ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d) { return Deform(v, s, o, d); });
    return vertexBase;
}

ME::Vector3 MeshCloneAlongLayer::Deform(ME::Vector3 v, ME::Vector3 s, ME::Vector3 o, float d)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    float alpha = 0.0f;
    float cross = 0.0f;
    const ME::Vector3 q = SourcePoint(*this, v, s, o, d, crossAlpha, alpha, cross);
    const float step = tangentStep * 0.001f;
    ME::Vector3 point;
    ME::Quaternion r;
    if (useFrame)
    {
        ME::Vector3 ahead, up, acrossDir, forward;
        point = followed->SurfaceFrame(surfaceLoft, ahead, up, acrossDir, forward, cross, alpha, step);
        lastLook = ME::QuaternionLookRotationUp(forward, up);
        // No half turn is added in this layer, so without twist the piece stands as the surface
        // frame and the user's rotation leave it.
        r = lastLook * rotationQ;
        if (twistOn)
            r = r * ME::Quaternion::AngleAxis(twistAmount * twistCurve->Evaluate(alpha), ME::Vector3{0.0f, 0.0f, 1.0f});
    }
    else
    {
        ME::Vector3 ahead;
        point = followed->SurfacePoint(surfaceLoft, ahead, cross, alpha, step);
        lastRoll = rotationQ;
        if (twistOn)
            lastRoll = lastRoll *
                       ME::Quaternion::AngleAxis(twistAmount * twistCurve->Evaluate(alpha), ME::Vector3{0.0f, 0.0f, 1.0f});
        ME::Vector3 dir = ahead - point;
        dir.y *= tilt;
        r = ME::QuaternionLookRotation(dir) * lastRoll;
    }
    return Place(pathToLayer, point, r, q);
}

bool MeshCloneAlongLayer::DependsOnA(const Ref<System::Object>& layer, int32_t)
{
    return FollowsLayer(*this, layer);
}

bool MeshCloneAlongLayer::DependsOnB(const Ref<System::Object>& loft, int32_t)
{
    return FollowsLoft(*this, loft);
}

Ref<ME::Component> MeshCloneAlongLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    FollowSurfaceLoft(*this, CopyLayerTo(*this, target), target);
    return nullptr;
}

// Sets one source: 0 is the start, 1 the middle, 2 the end, and any other number changes nothing.
// It returns the layer itself so calls can be chained. The mesh is not read here but at the next
// PrepareBuild.
Ref<MeshCloneAlongLayer> MeshCloneAlongLayer::SetSource(const Ref<ME::Mesh>& mesh, int32_t which)
{
    if (which == 0)
        startSource = mesh;
    else if (which == 1)
        middleSource = mesh;
    else if (which == 2)
        endSource = mesh;
    return Ref<MeshCloneAlongLayer>(this);
}

void MeshCloneAlongLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

} // namespace Kits::Splines
