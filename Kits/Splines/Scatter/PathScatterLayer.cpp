/*
 * Strews copies of one mesh along a curve of pathShape and can then drape the result onto a
 * collider. PrepareBuild reads the mesh and sizes the arrays that BuildMesh fills, so it has to
 * run first. BuildMesh takes each copy's random values from DrawCopy, samples the curve at that
 * place and a little ahead to get a heading, and writes the placed vertices. Draping works on the
 * finished vertices of all copies together: the lowest point is found first, then Conform uses it.
 * Update moves scroll, which shifts every copy's place at the next build.
 */
#include "Kits/Splines/Scatter/PathScatterLayer.h"

#include "Kits/Splines/Clones/CloneLayout.h"
#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/Scatter/ScatterDraws.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// In thousandths of the curve, so the second sample lies at least 0.0001 ahead. With a step of 0
// both samples would coincide and give no heading.
constexpr float kSmallestAheadStep = 0.1f;
}

PathScatterLayer::PathScatterLayer()
{
    // Both curves are made here so that turning on useDensityCurve or twistOn finds one to read.
    densityCurve = FlatCurve(1.0f);
    twistCurve = FlatCurve(0.0f);
}

bool PathScatterLayer::CanBuild()
{
    return switchedOn && Alive(Ref<ME::Object>(sourceMesh.Get())) && Alive(Ref<ME::Object>(pathShape.Get()));
}

bool PathScatterLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    if (!sourceMesh.IsNull())
    {
        sourceVertices = sourceMesh->get_vertices();
        sourceUVs = sourceMesh->get_uv();
        sourceTriangles = sourceMesh->get_triangles();
    }
    // With no live mesh both totals stay 0 and the outputs are sized for nothing.
    if (Alive(Ref<ME::Object>(sourceMesh.Get())))
    {
        vertexTotal = copyCount * sourceVertices->GetLength();
        indexTotal = copyCount * sourceTriangles->GetLength();
    }
    Fit(verts, vertexTotal);
    Fit(uvs, vertexTotal);
    Fit(tris, indexTotal);
    return true;
}

int32_t PathScatterLayer::BuildMesh(const Ref<LoftObject>& loft, int32_t a)
{
    if (pathShape.IsNull())
        return a;
    const SplineShape& shape = *pathShape;
    const Ref<Spline> curve = shape.Curve(pathCurve);
    inverseLength = 1.0f / curve->length;
    aheadStep = std::max(aheadStep, kSmallestAheadStep);
    // Applied to both curve samples, so the heading already includes pathRotation and pathScale.
    const ME::Matrix4x4 path = ME::Matrix4x4::TRS(pathOffset, ME::QuaternionEulerVector(pathRotation), pathScale);
    const ME::Matrix4x4 toLayer =
        pathShape->get_transform()->get_localToWorldMatrix() * get_transform()->get_worldToLocalMatrix();
    ME::Random::set_seed(randomSeed);
    // Shifts the chosen curve so that its first knot lands on that of curve 0: knots at (1, 0, 0)
    // and (4, 0, 2) give (-3, 0, -2). For curve 0 itself the shift is zero.
    const ME::Vector3 align = alignToFirstCurve ? shape.GetKnotPos(0, 0) - shape.GetKnotPos(pathCurve, 0) : ME::Vector3Zero();
    // With no copies the source arrays are not touched; they are null until PrepareBuild has read
    // a mesh.
    const int32_t vertexCount = copyCount > 0 ? sourceVertices->GetLength() : 0;
    const int32_t indexCount = copyCount > 0 ? sourceTriangles->GetLength() : 0;
    for (int32_t c = 0; c < copyCount; ++c)
    {
        const Scatter::CopyDraw draw = Scatter::DrawCopy(*this);
        const float t = draw.along;
        float w = 0.0f;
        // Also sets w, the curve's own twist at t, which is used only when twistOn is set.
        const ME::Vector3 p = path.Matrix4x4MultiplyPoint3x4(shape.SampleCurveTwist(pathCurve, shape.byLength, w, t) + align);
        const ME::Vector3 ahead =
            path.Matrix4x4MultiplyPoint3x4(shape.SampleCurve(pathCurve, shape.byLength, t + aheadStep * 0.001f) + align);
        ME::Quaternion r = draw.jitter;
        if (twistOn)
        {
            // t can pass 1, as with scroll 0.8 and a draw of 0.5. A closed curve carries on at
            // 0.3, while an open one holds the value at its end.
            const float e = curve->closed ? Clones::RepeatOne(t) : ME::MathfClamp01(t);
            // Twist amount 90, a curve value of 0.5 and w of 10 roll the copy by 55 degrees. As
            // the right factor, the roll turns the mesh about its own Z axis before the jitter
            // does.
            r = r * ME::Quaternion::AngleAxis(twistAmount * twistCurve->Evaluate(e) + w, ME::Vector3{0.0f, 0.0f, 1.0f});
        }
        ME::Vector3 travel = ahead - p;
        travel.y *= tilt;
        const ME::Quaternion look = ME::QuaternionLookRotationUp(travel, ME::Vector3{0.0f, 1.0f, 0.0f});
        const ME::Matrix4x4 placement = toLayer * ME::Matrix4x4::TRS(p, look * r, draw.scale);
        const int32_t base = c * vertexCount;
        for (int32_t j = 0; j < vertexCount; ++j)
        {
            (*verts)[base + j] = placement.Matrix4x4MultiplyPoint3x4((*sourceVertices)[j] + offset);
            (*uvs)[base + j] = (*sourceUVs)[j];
        }
        // Each copy owns a block of indexCount entries: with 36 indices, copy 2 starts at entry
        // 72.
        for (int32_t i = 0; i < indexCount; ++i)
            (*tris)[c * indexCount + i] = a + base + (*sourceTriangles)[i];
    }
    if (conform)
    {
        // Has to follow the copy loop and precede Conform: the value is taken over all placed
        // copies and goes into the drape.
        FindLowestPoint(verts);
        Conform(loft, verts);
    }
    return a;
}

void PathScatterLayer::FindLowestPoint(const Ref<PointArray>& vertices)
{
    lowestPoint = Clones::LowestY(*vertices);
}

void PathScatterLayer::PrepareConform(const Ref<PointArray>& vertices)
{
    const Clones::Drape drape{&conformOffsets, &lastHeights, lowestPoint, 0.0f, 0.0f, 0.0f, 0.0f};
    Clones::PrepareDrape(drape, *vertices);
    // Looked up again at each build, so a collider replaced on the target is picked up. A dead
    // target leaves the old reference, which is why Conform tests the target as well.
    if (Alive(Ref<ME::Object>(conformTarget.Get())))
        conformCollider = conformTarget->GetComponent<ME::Collider>();
}

void PathScatterLayer::Conform(const Ref<LoftObject>& loft, const Ref<PointArray>& vertices)
{
    PrepareConform(vertices);
    // Without a target and its collider the vertices stay where BuildMesh put them.
    if (!Alive(Ref<ME::Object>(conformTarget.Get())) || !Alive(Ref<ME::Object>(conformCollider.Get())))
        return;
    // The loft's conformBlend scales the layer's own amount: 0.5 and 0.5 give 0.25.
    const Clones::Drape drape{&conformOffsets, &lastHeights, lowestPoint, rayStartHeight, rayDistance,
                              conformHeightOffset, conformAmount * loft->conformBlend};
    Clones::DrapeOnto(drape, *vertices, conformCollider, get_transform()->get_localToWorldMatrix());
}

void PathScatterLayer::SetConformTarget(const Ref<ME::GameObject>& target)
{
    // Takes effect at the next build, since no rebuild is asked for here. A null target is stored
    // too and stops the draping.
    conformTarget = target;
    if (Alive(Ref<ME::Object>(target.Get())))
        conformCollider = target->GetComponent<ME::Collider>();
}

Ref<ME::Component> PathScatterLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    CopyLayerTo(*this, target);
    // The result is null even when a copy was made, so callers cannot reach the copy through it.
    return nullptr;
}

void PathScatterLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

void PathScatterLayer::Update()
{
    // Zero speed leaves early, which spares a rebuild in every frame.
    if (!ME::Application::get_isPlaying() || !switchedOn || scrollSpeed == 0.0f)
        return;
    scroll = Clones::RepeatOne(scroll + scrollSpeed * inverseLength * ME::Time::get_deltaTime());
    Ref<LoftObject> loft = get_gameObject()->GetComponent<LoftObject>();
    if (Alive(Ref<ME::Object>(loft.Get())))
        loft->rebuild = true;
}

} // namespace Kits::Splines
