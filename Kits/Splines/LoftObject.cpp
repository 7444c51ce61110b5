/*
 * Turns the buildable layers of one game object into a single mesh. One pass prepares the layers
 * and totals their vertices and sub-meshes, a second writes each layer into the shared arrays at a
 * running offset, and a third hands over materials and triangles. `rebuild` gates the whole build,
 * and the static list of enabled lofts is searched afterwards for those that depend on the result.
 * The path frames are separate from this but keep state as well: the last rotation carries over to
 * later calls. Cloning copies the fields first and then cuts the references the two lofts must not
 * share.
 */
#include "Kits/Splines/LoftObject.h"

#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// A kept array of exactly `length` elements: replaced by a new zeroed one only when missing or of
// another length.
} // namespace

LoftObject::LoftObject()
{
    placeholderTriangles = IndexArray::New(3);
    // GatherLayers passes this list on without a null check, so it has to exist before the first
    // build.
    foundLayers = LayerList::New();
    settingLists = ObjectArray::New(3);
}

void LoftObject::OnEnable()
{
    if (enabledLofts.IsNull())
        enabledLofts = LoftList::New();
    enabledLofts->Add(Ref<LoftObject>(this));
}

void LoftObject::OnDisable()
{
    for (int32_t i = 0; !enabledLofts.IsNull() && i < enabledLofts->Count(); ++i)
        if (enabledLofts->get_Item(i).Get() == this)
        {
            enabledLofts->RemoveAt(i);
            return;
        }
}

void LoftObject::GatherLayers()
{
    GetComponents<LoftLayerBase>(foundLayers);
    const int32_t count = foundLayers->Count();
    // An array of the right length is refilled in place, so anyone holding the same array sees the
    // new layers.
    if (layers.IsNull() || layers->GetLength() != count)
        layers = LayerArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*layers)[i] = foundLayers->get_Item(i);
}

void LoftObject::RefreshLayers()
{
    GatherLayers();
    for (int32_t i = 0; i < layers->GetLength(); ++i)
        (*layers)[i]->FindShapesByName();
}

void LoftObject::BuildLoftMesh()
{
    if (!rebuild)
        return;
    GatherLayers();
    const int32_t layerCount = layers->GetLength();
    // The request is still set at this point, so a loft without layers builds at the first call
    // after one is added.
    if (layerCount == 0)
        return;
    // A missing or destroyed mesh is replaced by a new one, even if the filter already holds a
    // mesh; that one is left alone, as another object may be using it.
    if (!Alive(Ref<ME::Object>(mesh.Get())))
    {
        Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
        if (!Alive(Ref<ME::Object>(filter.Get())))
            filter = get_gameObject()->AddComponent<ME::MeshFilter>();
        filter->set_sharedMesh(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
        // A renderer of any kind will do; a mesh renderer is added only when there is none.
        if (!Alive(Ref<ME::Object>(GetComponent<ME::Renderer>().Get())))
            get_gameObject()->AddComponent<ME::MeshRenderer>();
        mesh = filter->get_sharedMesh();
    }
    // Cleared before the layers run, so a request made during the build survives it. It also means
    // a loft stopped by the vertex limit below waits for a new request.
    if (!realtime)
        rebuild = false;

    const Ref<LoftObject> self(this);
    int32_t materialTotal = 0;
    int32_t vertexTotal = 0;
    // CanBuild is asked again in each of the three passes. Its answer must not change within a
    // build, or the totals taken here would no longer match the offsets used later.
    for (int32_t i = 0; i < layerCount; ++i)
    {
        LoftLayerBase& layer = *(*layers)[i];
        if (!layer.CanBuild())
            continue;
        layer.PrepareBuild(self, i);
        materialTotal += layer.GetSubMeshCount();
        vertexTotal += layer.GetVertexCount();
    }
    // 65535 vertices still pass and 65536 do not. The return comes before the mesh is touched, so
    // the previous one stays on show.
    if (vertexTotal > kMaxVertices)
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kTooManyVertices)));
        return;
    }
    Fit(vertices, vertexTotal);
    Fit(uvs, vertexTotal);
    if (useColours)
        Fit(colours, vertexTotal);

    int32_t firstVertex = 0;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        LoftLayerBase& layer = *(*layers)[i];
        if (!layer.CanBuild())
            continue;
        layer.BuildMesh(self, firstVertex);
        if (useColours)
            layer.CopyVertexArrays(vertices, uvs, colours, firstVertex);
        else
            layer.CopyVertexArrays(vertices, uvs, firstVertex);
        // The step is the layer's vertex count, not what BuildMesh returned. Layers of 40 and 60
        // vertices start at 0 and 40 and fill the 100 elements fitted above.
        firstVertex += layer.GetVertexCount();
    }

    // The old triangles go first, so that none of them can point past the end of a shorter vertex
    // array. The sub-mesh count has to be set before SetTriangles addresses the sub-meshes.
    mesh->Clear();
    mesh->set_subMeshCount(materialTotal);
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    if (useColours)
        mesh->set_colors(colours);
    vertexCount = vertices->GetLength();
    triangleIndexCount = 0;
    Fit(materials, materialTotal);

    int32_t subMeshBase = 0;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        LoftLayerBase& layer = *(*layers)[i];
        if (!layer.CanBuild())
            continue;
        const int32_t count = layer.GetSubMeshCount();
        for (int32_t m = 0; m < count; ++m)
        {
            (*materials)[subMeshBase + m] = layer.GetSubMeshMaterial(m);
            Ref<IndexArray> triangles = layer.GetSubMeshTriangles(m);
            // Fewer than three indices make no triangle. The sub-mesh still gets the placeholder,
            // which keeps sub-mesh and material numbers in step; the placeholder's indices are not
            // counted.
            const bool usable = !triangles.IsNull() && triangles->GetLength() > 2;
            mesh->SetTriangles(usable ? triangles : placeholderTriangles, subMeshBase + m);
            triangleIndexCount += triangles.IsNull() ? 0 : triangles->GetLength();
        }
        // Layers with 1 and 3 sub-meshes take the numbers 0 and 1 to 3.
        subMeshBase += count;
    }

    // Normals come first because tangents are defined relative to them.
    mesh->RecalculateNormals();
    if (buildTangents)
        SplineMeshUtility::CalculateMeshTangents(mesh);
    if (optimize)
        mesh->Optimize();
    if (recalcBounds)
        mesh->RecalculateBounds();
    Ref<ME::Renderer> renderer = GetComponent<ME::Renderer>();
    if (Alive(Ref<ME::Object>(renderer.Get())))
        renderer->set_sharedMaterials(materials);
    if (updateCollider)
    {
        meshCollider = GetComponent<ME::MeshCollider>();
        if (Alive(Ref<ME::Object>(meshCollider.Get())))
        {
            // The mesh object is the same from build to build, so the collider is emptied first to
            // make the second assignment a real change.
            meshCollider->set_sharedMesh(nullptr);
            meshCollider->set_sharedMesh(mesh);
        }
    }
    RebuildDependants();
}

void LoftObject::RebuildDependants()
{
    // The flag is shared by all lofts. A dependant's own build ends up here and returns at once,
    // so two lofts that follow each other do not call back and forth without end.
    if (rebuildingDependants)
        return;
    rebuildingDependants = true;
    const Ref<System::Object> self(this);
    // By index: a dependant's build does not enable or disable lofts.
    for (int32_t i = 0; !enabledLofts.IsNull() && i < enabledLofts->Count(); ++i)
    {
        Ref<LoftObject> other = enabledLofts->get_Item(i);
        if (other.Get() == this || !Alive(Ref<ME::Object>(other.Get())))
            continue;
        if (other->DependsOnB(self, 0))
            other->BuildLoftMesh();
    }
    rebuildingDependants = false;
}

bool LoftObject::DependsOnA(const Ref<System::Object>& first, int32_t second)
{
    for (int32_t i = 0; !layers.IsNull() && i < layers->GetLength(); ++i)
        if ((*layers)[i]->DependsOnA(first, second))
        {
            rebuild = true;
            break;
        }
    // The answer is the flag, not the match: a loft already due for rebuild, as a realtime one
    // stays, answers true even when no layer depends on the arguments.
    return rebuild;
}

bool LoftObject::DependsOnB(const Ref<System::Object>& first, int32_t second)
{
    // A loft that never built has not gathered its layers yet.
    if (layers.IsNull())
        GatherLayers();
    for (int32_t i = 0; i < layers->GetLength(); ++i)
        if ((*layers)[i]->DependsOnB(first, second))
        {
            rebuild = true;
            break;
        }
    return rebuild;
}

bool LoftObject::DependsOnC(const Ref<System::Object>& first, int32_t second)
{
    for (int32_t i = 0; !layers.IsNull() && i < layers->GetLength(); ++i)
        if ((*layers)[i]->DependsOnC(first, second))
        {
            rebuild = true;
            break;
        }
    return rebuild;
}

ME::Matrix4x4 LoftObject::PathFrame(const Spline& spline, bool byLength, float alpha, float verticalScale,
                                    ME::Vector3* carriedUp)
{
    int32_t knot = -1;
    ME::Vector3 p;
    ME::Vector3 q;
    if (spline.closed)
    {
        // Brings any alpha into one lap: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        alpha -= std::floor(alpha);
        p = spline.Interpolate(byLength, knot, alpha, KnotAlpha::OfSegments);
        // The look-ahead wraps too: with a delta of 0.001, alpha 0.9995 looks at 0.0005, so the
        // direction stays continuous across the seam.
        q = spline.Interpolate(byLength, knot, std::fmod(alpha + frameDelta, 1.0f), KnotAlpha::OfSegments);
    }
    else
    {
        p = spline.InterpolateExtended(byLength, knot, alpha, KnotAlpha::OfSegments);
        q = spline.InterpolateExtended(byLength, knot, alpha + frameDelta, KnotAlpha::OfSegments);
    }
    const ME::Vector3 direction{q.x - p.x, (q.y - p.y) * verticalScale, q.z - p.z};
    ME::Quaternion rotation = lastRotation;
    // A step shorter than about 0.00001 gives no usable direction, so the rotation of the previous
    // call is kept.
    if (ME::Vector3SqrMagnitudeStatic(direction) >= 9.9999994e-11f)
        rotation = ME::QuaternionLookRotationUp(direction, carriedUp != nullptr ? *carriedUp : up);
    MatrixHelpers::SetTranslationRotation(frameMatrix, p, rotation);
    lastRotation = rotation;
    if (carriedUp != nullptr)
    {
        // The double cross product removes the part of the up vector that lies along the path. For
        // tangent (0, 0.6, 0.8) and up (0, 1, 0) it gives (0, 0.64, -0.48). This runs after the
        // rotation is chosen, so the change takes effect from the next row, and it uses the path's
        // unscaled direction.
        const ME::Vector3 tangent = ME::Vector3NormalizeStatic(q - p);
        *carriedUp = ME::Vector3Cross(ME::Vector3Cross(tangent, *carriedUp), tangent);
    }
    return frameMatrix;
}

ME::Matrix4x4 LoftObject::GetPathFrame(const Ref<Spline>& spline, bool byLength, float alpha, float verticalScale)
{
    return PathFrame(*spline, byLength, alpha, verticalScale, nullptr);
}

ME::Matrix4x4 LoftObject::GetPathFrameCarriedUp(const Ref<Spline>& spline, bool byLength, ME::Vector3& upVector,
                                                float alpha, float verticalScale)
{
    return PathFrame(*spline, byLength, alpha, verticalScale, &upVector);
}

// References are copied as they are, so afterwards both lofts point to the same mesh, layers and
// arrays until the caller separates them, as MakeCopy does.
void LoftObject::Copy(const Ref<LoftObject>& source, const Ref<LoftObject>& target)
{
    LoftLayerBase::CopyPublicFields(Ref<System::Object>(source.Get()), Ref<System::Object>(target.Get()));
}

// A vertical scale of 0 flattens only the direction; the position keeps its height. Where the path
// runs straight up, nothing is left of the direction and the last rotation stays.
ME::Matrix4x4 LoftObject::GetDeformFrame(const Ref<Spline>& spline, bool byLength, float alpha)
{
    return PathFrame(*spline, byLength, alpha, 0.0f, nullptr);
}

Ref<LoftObject> LoftObject::Clone()
{
    return MakeCopy(true);
}

Ref<LoftObject> LoftObject::CloneNew()
{
    return MakeCopy(false);
}

Ref<LoftObject> LoftObject::MakeCopy(bool shareArrays)
{
    const std::string name = get_gameObject()->get_name()->ToUTF8() + kCloneSuffix;
    Ref<ME::GameObject> copy(SR::New<ME::GameObject>(System::String::New(name.c_str())));
    Ref<LoftObject> loft = copy->AddComponent<LoftObject>();
    Copy(Ref<LoftObject>(this), loft);
    // The copy makes its own mesh. Shared arrays are written by both lofts' builds, so only a
    // copy that is meant to mirror this loft keeps them.
    loft->mesh = nullptr;
    // GatherLayers refills an array of matching length in place, so a shared one would put the
    // copy's layers into this loft.
    loft->layers = nullptr;
    loft->foundLayers = LayerList::New();
    if (!shareArrays)
    {
        loft->vertices = nullptr;
        loft->uvs = nullptr;
        loft->colours = nullptr;
    }
    loft->materials = nullptr;
    // The layers must be on the new object before its build below, which gathers them from there.
    // A layer that does not override CopyTo adds nothing.
    GatherLayers();
    for (int32_t i = 0; i < layers->GetLength(); ++i)
        (*layers)[i]->CopyTo(copy);
    // The copied flag may be false, as in a non-realtime loft that has already built, and the
    // build would then return at once.
    loft->rebuild = true;
    loft->BuildLoftMesh();
    return loft;
}

} // namespace Kits::Splines
