/*
 * Lets scripts read and change meshes and the mesh a MeshFilter refers to. Each call turns its
 * managed receiver into the native object through Self, then forwards to it; array data is passed
 * as a pointer to the first element, and mesh results are wrapped as managed objects again.
 */
#include "Runtime/Mono/InternalCalls/MeshBindings.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
// Array elements are handed to the mesh as native vectors and colours without conversion, so the
// layouts have to match.
static_assert(sizeof(Vector3f) == 12 && sizeof(ColorRGBAf) == 16, "scripts pass vectors and colours as plain floats");

// The callers use the result without a null test, so they rely on the conversion to deal with a
// missing native object.
template <class T>
T* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<T>(&self);
}

int32_t Mesh_get_vertexCount(ManagedObject* self)
{
    return int32_t(Self<Mesh>(self)->GetVertexCount());
}

int32_t Mesh_get_blendShapeCount(ManagedObject* self)
{
    return int32_t(Self<Mesh>(self)->GetBlendShapeData().channels.size());
}

// The managed side sizes the array from the vertex count; one of another length is refused.
void Mesh_Internal_GetVertices(ManagedObject* self, ScriptingArray* vertices)
{
    Mesh* mesh = Self<Mesh>(self);
    const uint32_t count = mesh->GetVertexCount();
    // GetVertices gets only a pointer and no length, so this test is what keeps its write inside
    // the array. A null array is refused here too, with a logged error and no exception.
    if (vertices == nullptr || uint32_t(GetScriptingArrayLength(vertices)) != count)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Mesh.vertices: the array does not hold %u vertices.", count);
        return;
    }
    // An empty array has no element 0 to take the address of.
    if (count != 0)
        mesh->GetVertices(static_cast<Vector3f*>(ScriptingArrayElementPtr(vertices, 0, sizeof(Vector3f))));
}

void Mesh_set_colors(ManagedObject* self, ScriptingArray* colors)
{
    Mesh* mesh = Self<Mesh>(self);
    // A null and an empty array both become a null pointer with count 0. The length is not
    // compared with the vertex count here; SetColors receives it as given.
    const int32_t count = colors == nullptr ? 0 : GetScriptingArrayLength(colors);
    const auto* values = count == 0 ? nullptr : static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf)));
    mesh->SetColors(values, uint32_t(count));
}

// Asks for the filter's mesh instance, while get_sharedMesh asks for the shared mesh, so the two
// calls need not return the same object.
ManagedObject* MeshFilter_get_mesh(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<MeshFilter>(self)->GetMeshInstance());
}

ManagedObject* MeshFilter_get_sharedMesh(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<MeshFilter>(self)->GetSharedMesh());
}

// By instance id; a null mesh clears the reference.
void MeshFilter_set_sharedMesh(ManagedObject* self, ManagedObject* mesh)
{
    // Only the id is read from the argument; unlike the receiver, the mesh is not turned into a
    // native pointer here.
    Self<MeshFilter>(self)->SetSharedMesh(mesh != nullptr ? ScriptingObjectGetInstanceId(mesh) : InstanceID(0));
}
} // namespace

void RegisterMeshBindings()
{
    RegisterInternalCall("MirelEngine.Mesh::get_vertexCount", &Mesh_get_vertexCount);
    RegisterInternalCall("MirelEngine.Mesh::get_blendShapeCount", &Mesh_get_blendShapeCount);
    RegisterInternalCall("MirelEngine.Mesh::Internal_GetVertices", &Mesh_Internal_GetVertices);
    RegisterInternalCall("MirelEngine.Mesh::set_colors", &Mesh_set_colors);
    RegisterInternalCall("MirelEngine.MeshFilter::get_mesh", &MeshFilter_get_mesh);
    RegisterInternalCall("MirelEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh);
    RegisterInternalCall("MirelEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh);
}
