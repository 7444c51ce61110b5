/*
 * Places copyCount copies of a source object's mesh on a swept layer of another loft, keeping the
 * indices of each sub-mesh apart. PrepareBuild has GatherSource read the mesh and materials, then
 * sizes the outputs; BuildMesh must follow it, since it writes into those arrays without resizing
 * them. Vertices and UVs of all copies share one pair of arrays, while indices go to one
 * CloneSubMesh record per sub-mesh. BuildMesh also stores inverseLength, which Update needs to
 * scroll the pattern at a speed measured along the path.
 */
#include "Kits/Splines/Scatter/MultiMaterialSurfaceScatterLayer.h"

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
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

MultiMaterialSurfaceScatterLayer::MultiMaterialSurfaceScatterLayer()
{
    materials = CloneMaterialList::New();
    densityCurve = FlatCurve(1.0f);
    subMeshes = CloneSubMeshList::New();
}

bool MultiMaterialSurfaceScatterLayer::CanBuild()
{
    // layerIndex starts at -1, so a new layer does not build until a layer of the surface loft is
    // chosen.
    return switchedOn && Alive(Ref<ME::Object>(surfaceLoft.Get())) && layerIndex >= 0 &&
           Alive(Ref<ME::Object>(source.Get()));
}

bool MultiMaterialSurfaceScatterLayer::DependsOnA(const Ref<System::Object>& layer, int32_t)
{
    if (!Alive(Ref<ME::Object>(surfaceLoft.Get())) || layerIndex < 0)
        return false;
    return (*surfaceLoft->layers)[layerIndex].GetObject() == layer.GetObject();
}

bool MultiMaterialSurfaceScatterLayer::DependsOnB(const Ref<System::Object>& loft, int32_t)
{
    return Alive(Ref<ME::Object>(surfaceLoft.Get())) && surfaceLoft.GetObject() == loft.GetObject();
}

int32_t MultiMaterialSurfaceScatterLayer::GetSubMeshCount()
{
    // The count comes from the materials, not from the records, so both lists are paired by index:
    // material 1 goes with record 1.
    return materials->Count();
}

Ref<ME::Material> MultiMaterialSurfaceScatterLayer::GetSubMeshMaterial(int32_t subMesh)
{
    return (*materials)[subMesh];
}

Ref<LoftLayerBase::IndexArray> MultiMaterialSurfaceScatterLayer::GetSubMeshTriangles(int32_t subMesh)
{
    // PrepareBuild makes this array and BuildMesh fills it, so it is complete only after both have
    // run.
    return (*subMeshes)[subMesh]->outputTriangles;
}

void MultiMaterialSurfaceScatterLayer::GatherSource()
{
    materialCount = 0;
    triangleTotal = 0;
    materials->Clear();
    // A dead source leaves the records of an earlier call in place; PrepareBuild then gives each
    // of them an empty output.
    if (!Alive(Ref<ME::Object>(source.Get())))
        return;
    Ref<ME::Mesh> mesh = source->GetComponent<ME::MeshFilter>()->get_sharedMesh();
    sourceVertices = mesh->get_vertices();
    sourceUVs = mesh->get_uv();
    sourceMaterials = source->GetComponent<ME::Renderer>()->get_sharedMaterials();
    if (sourceMaterials.IsNull())
        return;
    // A material that fills two slots is added twice, because the position in the list is what
    // ties it to a sub-mesh.
    materialCount += sourceMaterials->GetLength();
    for (const Ref<ME::Material>& m : *sourceMaterials)
        materials->Add(m);
    subMeshes->Clear();
    for (int32_t j = 0; j < mesh->get_subMeshCount(); ++j)
    {
        Ref<CloneSubMesh> record(SR::New<CloneSubMesh>());
        record->sourceTriangles = mesh->GetTriangles(j);
        // Counts indices, not triangles: sub-meshes of 30 and 6 indices give 36.
        triangleTotal += record->sourceTriangles->GetLength();
        subMeshes->Add(record);
    }
}

bool MultiMaterialSurfaceScatterLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    // Must come first, as every size below is worked out from what it reads.
    GatherSource();
    const bool scattering = Alive(Ref<ME::Object>(source.Get())) && scatterOn;
    const int32_t copies = scattering ? copyCount : 0;
    const int32_t vertexTotal = scattering ? copies * sourceVertices->GetLength() : 0;
    // With 3 copies, sub-meshes of 30 and 6 indices get outputs of 90 and 18.
    for (int32_t r = 0; r < subMeshes->Count(); ++r)
    {
        CloneSubMesh& record = *(*subMeshes)[r];
        // Switched off, the records keep no triangles of vertices that are no longer there.
        record.outputTriangles = IndexArray::New(copies * record.sourceTriangles->GetLength());
    }
    Fit(verts, vertexTotal);
    Fit(uvs, vertexTotal);
    Fit(tris, copies * triangleTotal);
    return true;
}

int32_t MultiMaterialSurfaceScatterLayer::BuildMesh(const Ref<LoftObject>&, int32_t firstVertex)
{
    Ref<SweptSectionLayer> followed = OnLoft::PathLayerAt(surfaceLoft, layerIndex);
    inverseLength = 1.0f / followed->LayerLength();
    const ME::Matrix4x4 toLayer =
        surfaceLoft->get_transform()->get_localToWorldMatrix() * get_transform()->get_worldToLocalMatrix();
    // Starting from the same seed makes each copy repeat its draws, so a rebuild asked for by
    // Update slides the pattern along instead of reshuffling it.
    ME::Random::set_seed(randomSeed);
    // Switched off, the preparation sized everything for no copy.
    if (copyCount < 1 || !scatterOn)
        return firstVertex;
    // The position runs on from copy to copy within a build, so a build that did not start at 0
    // would write past the end of the output.
    for (int32_t r = 0; r < subMeshes->Count(); ++r)
        (*subMeshes)[r]->writePosition = 0;
    const int32_t vertexCount = sourceVertices->GetLength();
    for (int32_t c = 0; c < copyCount; ++c)
    {
        const Scatter::CopyDraw draw = Scatter::DrawCopy(*this);
        ME::Vector3 ahead, normal;
        const ME::Vector3 p = followed->SurfacePointUp(surfaceLoft, ahead, normal, draw.across, draw.along, 0.001f);
        // In look * surface * draw.jitter the rightmost turn acts first: jitter, then the tip from
        // up onto the normal, then this half turn, which takes (0, 1, 0) to (0, -1, 0), and last
        // the heading.
        ME::Quaternion surface = ME::Quaternion::AngleAxis(180.0f, ME::Vector3{0.0f, 0.0f, 1.0f});
        if (alignToSurface)
            surface = surface * ME::Quaternion::FromToRotation(ME::Vector3{0.0f, 1.0f, 0.0f}, normal);
        ME::Vector3 travel = ahead - p;
        // Scales only the climb of the heading: 0 keeps it level, 1 follows the slope, and 0.5
        // turns (0, 2, 4) into (0, 1, 4).
        travel.y *= tilt;
        const ME::Quaternion look = ME::QuaternionLookRotationUp(travel, ME::Vector3{0.0f, 1.0f, 0.0f});
        const ME::Matrix4x4 placement = toLayer * ME::Matrix4x4::TRS(p, look * surface * draw.jitter, draw.scale);
        const int32_t base = c * vertexCount;
        // offset is added before the placement, so it is scaled and turned with the copy.
        for (int32_t j = 0; j < vertexCount; ++j)
        {
            (*verts)[base + j] = placement.Matrix4x4MultiplyPoint3x4((*sourceVertices)[j] + offset);
            (*uvs)[base + j] = (*sourceUVs)[j];
        }
        for (int32_t r = 0; r < subMeshes->Count(); ++r)
        {
            CloneSubMesh& record = *(*subMeshes)[r];
            // Source indices count from 0 within one copy. With firstVertex 100 and 24 vertices
            // per copy, index 5 of copy 2 becomes 100 + 48 + 5 = 153.
            for (int32_t index : *record.sourceTriangles)
                (*record.outputTriangles)[record.writePosition++] = firstVertex + base + index;
        }
    }
    return firstVertex;
}

Ref<ME::Component> MultiMaterialSurfaceScatterLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    FollowSurfaceLoft(*this, CopyLayerTo(*this, target), target);
    return nullptr;
}

void MultiMaterialSurfaceScatterLayer::Help()
{
    Clones::OpenHelp(kHelpPage);
}

void MultiMaterialSurfaceScatterLayer::Update()
{
    if (!ME::Application::get_isPlaying() || !switchedOn || scrollSpeed == 0.0f)
        return;
    // inverseLength is 0 until the first build, so the scroll stands still until then. On a path
    // 50 long, speed 2 adds 0.04 per second.
    scroll = Clones::RepeatOne(scroll + scrollSpeed * inverseLength * ME::Time::get_deltaTime());
    // The loft to rebuild is the one on this layer's own object, not surfaceLoft.
    Ref<LoftObject> loft = get_gameObject()->GetComponent<LoftObject>();
    if (Alive(Ref<ME::Object>(loft.Get())))
        loft->rebuild = true;
}

} // namespace Kits::Splines
