/*
 * Draws editing meshes immediately from the render callback, after a test that lets only the
 * overlay camera through. The item drawer walks a list that other code fills, choosing a material
 * and matrix for each sub-mesh. The line drawer works in two stages: DrawLines builds a mesh and
 * keeps it in lineMeshes, and OnRenderObject draws that list again at every accepted render until
 * ClearLines hands the meshes back to the pool. Awake must have made the line material before any
 * line shows.
 */
#include "Kits/MeshModelling/Display/OverlayDrawing.h"

#include "Kits/MeshModelling/MeshDefaults.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"

#include <string>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}

void DestroyNowIfAlive(const Ref<ME::Object>& object)
{
    if (Alive(object))
        ME::Object::ObjectDestroyImmediateOneArg(object);
}

void LogLine(const std::string& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(text)));
}
} // namespace

// --- The overlay camera ---

bool OverlayCamera::Accepts(const Ref<ME::Camera>& camera, int32_t requiredFlags)
{
    // A missing camera is the caller's null-reference error, as for any script.
    Ref<ME::GameObject> object = camera->get_gameObject();
    const int32_t flags = int32_t(object->get_hideFlags());
    // Every required bit must be set, while extra bits do no harm: with 13 required, flags 15 pass
    // (15 & 13 = 13) and flags 12 fail (12 & 13 = 12).
    if ((requiredFlags & flags) != requiredFlags)
        return false;
    return camera->get_name()->ToUTF8() == kName;
}

// --- RenderItem ---

Ref<RenderItem> RenderItem::Create(Ref<ME::Mesh> mesh, Ref<MaterialArray> materials)
{
    Ref<RenderItem> item = ME::ScriptableObject::CreateInstance<RenderItem>();
    item->mesh = mesh;
    item->materials = materials;
    return item;
}

Ref<RenderItem> RenderItem::Create(Ref<ME::Mesh> mesh, Ref<ME::Material> material)
{
    // One entry is enough for a mesh with several sub-meshes, because DrawItems clamps the
    // material index to the last entry.
    Ref<MaterialArray> one(MaterialArray::New(1));
    (*one)[0] = material;
    return Create(mesh, one);
}

Ref<RenderItem> RenderItem::Create()
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    mesh->set_name(Text(kMeshName));
    mesh->set_hideFlags(ME::HideFlags::DontSaveInEditor);
    mesh->MarkDynamic();
    // The typed null selects the single-material overload, so materials is a one-entry array and
    // not null. Until a caller sets a real material, DrawItems logs the sub-mesh as having no
    // usable one.
    Ref<RenderItem> item = Create(mesh, Ref<ME::Material>());
    item->set_hideFlags(ME::HideFlags::DontSaveInEditor);
    return item;
}

void RenderItem::DestroyNow(Ref<RenderItem> item)
{
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(item));
}

// The mesh may already have been destroyed elsewhere, hence the check. Because the mesh goes with
// its item, two items must not share one.
void RenderItem::OnDestroy()
{
    DestroyNowIfAlive(Ref<ME::Object>(mesh));
}

// --- RenderItemDrawer ---

void RenderItemDrawer::OnRenderObject()
{
    if (!OverlayCamera::Accepts(ME::Camera::get_current(), requiredCameraFlags))
        return;
    DrawItems();
}

void RenderItemDrawer::DrawItems()
{
    for (int32_t i = 0; i < drawList->get_Count(); ++i)
    {
        Ref<RenderItem> item = drawList->get_Item(i);
        if (item->materials.IsNull())
        {
            LogLine(std::string(kNoMaterialsLog) + get_name()->ToUTF8());
            continue;
        }
        if (!Alive(Ref<ME::Object>(item->mesh)))
        {
            LogLine(kNoMeshLog);
            continue;
        }
        const int32_t materialCount = item->materials->GetLength();
        const int32_t subMeshes = item->mesh->get_subMeshCount();
        for (int32_t j = 0; j < subMeshes; ++j)
        {
            // With two materials and four sub-meshes, j = 0, 1, 2, 3 picks entries 0, 1, 1, 1.
            Ref<ME::Material> material = (*item->materials)[DebugLineDrawer::ClampInt(j, 0, materialCount - 1)];
            // SetPass has to succeed before DrawMeshNow, which draws with whatever pass was
            // activated last; skipping the sub-mesh keeps it from appearing in the previous one's
            // material.
            if (!Alive(Ref<ME::Object>(material)) || !material->SetPass(0))
            {
                LogLine(kNoPassLog);
                continue;
            }
            // The matrix is read at each draw, so the overlay follows a moving object without a
            // rebuild. A destroyed transform falls back to identity just as a null one does.
            const ME::Matrix4x4 matrix = Alive(Ref<ME::Object>(item->sourceTransform))
                                             ? item->sourceTransform->get_localToWorldMatrix()
                                             : ME::Matrix4x4GetIdentity();
            ME::Graphics::DrawMeshNow(item->mesh, matrix, j);
        }
    }
}

// Items still listed belong to the drawer at this point; destroying each one also destroys its
// mesh through RenderItem::OnDestroy.
void RenderItemDrawer::OnDestroy()
{
    for (int32_t i = 0; i < drawList->get_Count(); ++i)
        DestroyNowIfAlive(Ref<ME::Object>(drawList->get_Item(i)));
}

// --- DebugLineDrawer ---

void DebugLineDrawer::Awake()
{
    // A surplus copy is only scheduled for destruction here, so the rest of Awake still runs for
    // it and its OnDestroy later releases the material made below.
    ClaimInstance();
    get_gameObject()->set_hideFlags(ME::HideFlags(OverlayCamera::kRequiredFlags));
    lineMaterial = Ref<ME::Material>(SR::New<ME::Material>(ME::Shader::Find(Text(kShaderName))));
    lineMaterial->set_name(Text(kMaterialName));
    lineMaterial->SetColor(Text(kColorProperty), ME::Color{1.0f, 1.0f, 1.0f, 1.0f});
    lineMaterial->set_hideFlags(ME::HideFlags(MeshDefaults::kHiddenObjectFlags));
}

void DebugLineDrawer::OnEnable()
{
    SetInstance();
    // One mesh is made now and at most eight wait in the queue; meshes held in lineMeshes don't
    // count towards that limit. The null callback makes Empty destroy meshes directly.
    meshPool = MeshPool::Create(1, 8, Ref<MeshPool::CreateCallback>(MeshPool::CreateCallback::Bind<&CreatePooledMesh>()),
                                Ref<MeshPool::DestroyCallback>());
}

void DebugLineDrawer::OnDisable()
{
    // This reaches queued meshes only. Those in lineMeshes stay until ClearLines or OnDestroy.
    if (!meshPool.IsNull())
        meshPool->Empty();
}

void DebugLineDrawer::OnDestroy()
{
    for (int32_t i = 0; i < lineMeshes->get_Count(); ++i)
        DestroyNowIfAlive(Ref<ME::Object>(lineMeshes->get_Item(i)));
    DestroyNowIfAlive(Ref<ME::Object>(lineMaterial));
}

Ref<ME::Mesh> DebugLineDrawer::CreatePooledMesh()
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    mesh->set_hideFlags(ME::HideFlags(MeshDefaults::kHiddenObjectFlags));
    mesh->set_name(Text(kPooledMeshName));
    return mesh;
}

void DebugLineDrawer::DrawLines(Ref<PointArray> points, Ref<ColorArray> colors)
{
    // Covers a call that arrives before OnEnable has made the pool.
    if (meshPool.IsNull())
        meshPool = MeshPool::Create(1, 4, Ref<MeshPool::CreateCallback>(MeshPool::CreateCallback::Bind<&CreatePooledMesh>()),
                                    Ref<MeshPool::DestroyCallback>());
    Ref<ME::Mesh> mesh = meshPool->Take();
    // A recycled mesh still holds its previous lines.
    mesh->Clear();
    mesh->set_name(Text(kLineMeshName + std::to_string(mesh->EngineObjectGetInstanceID())));
    mesh->MarkDynamic();

    const int32_t n = points->GetLength();
    const int32_t colorCount = colors->GetLength();
    Ref<ME::Mesh::IndexArray> indices(ME::Mesh::IndexArray::New(n));
    Ref<ColorArray> vertexColors(ColorArray::New(n));
    // Integer division gives both ends of a line the same colour: six points and two colours use
    // colour entries 0, 0, 1, 1, 0, 0.
    for (int32_t i = 0; i < n; ++i)
    {
        (*indices)[i] = i;
        // No colours at all is the index error of the first lookup, not a division by zero.
        (*vertexColors)[i] = (*colors)[colorCount == 0 ? 0 : (i / 2) % colorCount];
    }
    // Vertices go in first, since the indices, uv and colours set afterwards must fit the vertex
    // count.
    mesh->set_vertices(points);
    mesh->set_subMeshCount(1);
    mesh->SetIndices(indices, ME::MeshTopology::Lines, 0);
    mesh->set_uv(Ref<ME::Mesh::Vector2Array>(ME::Mesh::Vector2Array::New(mesh->get_vertexCount())));
    mesh->set_colors(vertexColors);
    mesh->set_hideFlags(ME::HideFlags(MeshDefaults::kHiddenObjectFlags));
    lineMeshes->Add(mesh);
}

// Returning ten meshes to an empty queue of size eight keeps eight and destroys two.
void DebugLineDrawer::ClearLines()
{
    for (int32_t i = 0; i < lineMeshes->get_Count(); ++i)
        meshPool->Give(lineMeshes->get_Item(i));
    lineMeshes->Clear();
}

void DebugLineDrawer::OnRenderObject()
{
    if (!Alive(Ref<ME::Object>(lineMaterial)))
        return;
    if (!OverlayCamera::Accepts(ME::Camera::get_current(), requiredCameraFlags))
        return;
    // One pass serves all the line meshes, as their colours are stored per vertex and the
    // material's own colour is white.
    lineMaterial->SetPass(0);
    for (int32_t i = 0; i < lineMeshes->get_Count(); ++i)
    {
        Ref<ME::Mesh> mesh = lineMeshes->get_Item(i);
        if (!Alive(Ref<ME::Object>(mesh)))
            break;
        // Zero offset and identity rotation mean that the points given to DrawLines are taken as
        // world positions.
        ME::Graphics::DrawMeshNow(mesh, ME::Vector3{0.0f, 0.0f, 0.0f}, ME::QuaternionIdentity(), 0);
    }
}
} // namespace Kits::MeshModelling
