/*
 * Fills one vertex, UV and index array with copies of a mesh set at random places on another
 * loft's swept layer. PrepareBuild caches the mesh arrays and sizes the outputs, and BuildMesh
 * relies on both. For each copy BuildMesh takes one set of draws, asks the followed layer for the
 * surface point, a point ahead and the normal, and turns these into a placement matrix. Update
 * changes only scroll and flags the host loft, so the movement shows at the next build.
 */
#include "Kits/Splines/Scatter/SurfaceScatterLayer.h"

#include "Kits/Splines/Clones/CloneLayout.h"
#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/Scatter/ScatterDraws.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

SurfaceScatterLayer::SurfaceScatterLayer()
{
    densityCurve = FlatCurve(1.0f);
}

bool SurfaceScatterLayer::CanBuild()
{
    // A new layer has layerIndex -1 and so does not build until one is chosen.
    return switchedOn && Alive(Ref<ME::Object>(sourceMesh.Get())) && Alive(Ref<ME::Object>(surfaceLoft.Get())) &&
           layerIndex >= 0;
}

bool SurfaceScatterLayer::DependsOnB(const Ref<System::Object>& loft, int32_t)
{
    // Compares object identity, so only the very loft being followed counts, not one with equal
    // settings.
    return Alive(Ref<ME::Object>(surfaceLoft.Get())) && surfaceLoft.GetObject() == loft.GetObject();
}

bool SurfaceScatterLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    const bool meshAlive = Alive(Ref<ME::Object>(sourceMesh.Get()));
    if (!meshAlive && !Alive(Ref<ME::Object>(surfaceLoft.Get())) && layerIndex < 0)
        return false;
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    if (meshAlive)
    {
        sourceVertices = sourceMesh->get_vertices();
        sourceUVs = sourceMesh->get_uv();
        sourceTriangles = sourceMesh->get_triangles();
        // 4 copies of a mesh with 24 vertices and 36 indices need 96 vertices and 144 indices.
        vertexTotal = copyCount * sourceVertices->GetLength();
        indexTotal = copyCount * sourceTriangles->GetLength();
    }
    Fit(verts, vertexTotal);
    Fit(uvs, vertexTotal);
    Fit(tris, indexTotal);
    return true;
}

int32_t SurfaceScatterLayer::BuildMesh(const Ref<LoftObject>&, int32_t a)
{
    if (surfaceLoft.IsNull() && layerIndex < 0)
        return a;
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    inverseLength = 1.0f / followed->LayerLength();
    const ME::Matrix4x4 toLayer =
        surfaceLoft->get_transform()->get_localToWorldMatrix() * get_transform()->get_worldToLocalMatrix();
    ME::Random::set_seed(randomSeed);
    // Stands after inverseLength is set, so Update has a current value even when no copy is made.
    if (copyCount < 1)
        return a;
    const int32_t vertexCount = sourceVertices->GetLength();
    const int32_t indexCount = sourceTriangles->GetLength();
    for (int32_t c = 0; c < copyCount; ++c)
    {
        // Takes all of a copy's random values in one fixed order. One more draw anywhere in this
        // loop would change every later copy.
        const Scatter::CopyDraw draw = Scatter::DrawCopy(*this);
        ME::Vector3 ahead, normal;
        const ME::Vector3 p = followed->SurfacePointUp(surfaceLoft, ahead, normal, draw.across, draw.along, 0.001f);
        ME::Quaternion surface = ME::Quaternion::AngleAxis(180.0f, ME::Vector3{0.0f, 0.0f, 1.0f});
        if (alignToSurface)
            surface = surface * ME::Quaternion::FromToRotation(ME::Vector3{0.0f, 1.0f, 0.0f}, normal);
        ME::Vector3 travel = ahead - p;
        travel.y *= tilt;
        // A heading shorter than about 0.00001 gives the look rotation nothing to turn to, so +Z
        // stands in. This happens when tilt is 0 on a vertical stretch: (0, 0.2, 0) becomes zero.
        if (alignToSurface && ME::Vector3SqrMagnitudeStatic(travel) < 1e-10f)
            travel = ME::Vector3{0.0f, 0.0f, 1.0f};
        const ME::Quaternion look = ME::QuaternionLookRotationUp(travel, ME::Vector3{0.0f, 1.0f, 0.0f});
        // Scale acts first, then the turns from right to left, then the move to p.
        const ME::Matrix4x4 placement = toLayer * ME::Matrix4x4::TRS(p, look * surface * draw.jitter, draw.scale);
        const int32_t base = c * vertexCount;
        // An offset of (0, 1, 0) on a copy scaled by 2 shifts it by 2 along its own turned up
        // axis, as the offset goes in before the placement.
        for (int32_t j = 0; j < vertexCount; ++j)
        {
            (*verts)[base + j] = placement.Matrix4x4MultiplyPoint3x4((*sourceVertices)[j] + offset);
            (*uvs)[base + j] = (*sourceUVs)[j];
        }
        // Adds the start of this layer's vertices and of this copy's block: a = 10, copy 1 and 24
        // vertices turn index 3 into 37.
        for (int32_t i = 0; i < indexCount; ++i)
            (*tris)[c * indexCount + i] = a + base + (*sourceTriangles)[i];
    }
    return a;
}

Ref<ME::Component> SurfaceScatterLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    FollowSurfaceLoft(*this, CopyLayerTo(*this, target), target);
    return nullptr;
}

void SurfaceScatterLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

void SurfaceScatterLayer::Update()
{
    // Scrolling runs only in play mode, so the copies stay put while editing.
    if (!ME::Application::get_isPlaying() || !switchedOn || scrollSpeed == 0.0f)
        return;
    // Dividing by the path length keeps the speed along the surface the same on short and long
    // paths: speed 0.1 on a length of 20 adds 0.005 per second.
    scroll = Clones::RepeatOne(scroll + scrollSpeed * inverseLength * ME::Time::get_deltaTime());
    Ref<LoftObject> loft = get_gameObject()->GetComponent<LoftObject>();
    if (Alive(Ref<ME::Object>(loft.Get())))
        loft->rebuild = true;
}

} // namespace Kits::Splines
