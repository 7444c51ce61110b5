/*
 * Moves mesh data between managed arrays or lists and native meshes, and serves the mesh
 * references of filters and renderers. Incoming data is reduced to a borrowed pointer and a count
 * and then handed to the mesh's setters; outgoing data is written into a newly made managed array.
 * The calls that move vertex channels or indices ask CanAccess first, so for an unreadable mesh a
 * getter logs an error and returns an empty array, and a setter logs and changes nothing. Native
 * pointers are resolved anew in each call and not kept.
 */
#include "Runtime/Mono/InternalCalls/Graphics/MeshBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Array storage is read and written below as these types without conversion, so the sizes must
// match the managed elements: three floats are 12 bytes, four floats 16, and four colour bytes 4.
static_assert(sizeof(Vector3f) == 12 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4,
              "scripts pass vectors and colours as plain floats and bytes");
// Bone weights are copied as raw blocks in both directions, which works only while both layouts
// agree.
static_assert(sizeof(BoneInfluence) == 32, "a script bone weight is the mesh's skin record");
// Sixteen floats make 64 bytes and six make 24; bind poses and combine matrices are copied on that
// basis.
static_assert(sizeof(Matrix4x4f) == 64 && sizeof(AABB) == 24, "matrices and bounds cross as plain floats");

// Two- and four-component vectors are handled as float pointers here, so their element sizes are
// spelled out: 2 * 4 = 8 and 4 * 4 = 16.
constexpr int kVector2Size = 8;
constexpr int kVector4Size = 16;

// Resolves a receiver of the wanted class and raises the null-reference exception when it is null
// or destroyed. The callers therefore dereference the result at once.
template <class T>
T* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<T>(&self);
}

// --- The access guard ---

// True when scripts may touch the mesh's data; otherwise logs the call's message with the mesh's
// name, as an error of no source file and no object.
bool CanAccess(const Mesh& mesh, const char* format)
{
    if (mesh.IsReadable())
        return true;
    const char* name = mesh.GetName();
    // Room for the text and the terminator. The name replaces the two characters of %s, so this is
    // slightly more than needed: the uv message has 37 characters, and with the name Cube the size
    // is 37 + 4 + 1 = 42 while 39 characters are written.
    const size_t size = std::strlen(format) + std::strlen(name) + 1;
    std::string message(size, '\0');
    // Cuts the string to the length snprintf reports, which drops the spare zero characters from
    // the end.
    message.resize(size_t(std::snprintf(message.data(), size, format, name)));
    LogMessage(message.c_str(), 0, "", 0, kLogError, 0, 0, 0);
    return false;
}

// CanAccess supplies one argument, the mesh name, so each of these formats must hold exactly one
// %s and no other conversion.
constexpr const char* kVerticesMessage = "Not allowed to access vertices on mesh '%s'";
constexpr const char* kNormalsMessage = "Not allowed to access normals on mesh '%s'";
constexpr const char* kTangentsMessage = "Not allowed to access tangents on mesh '%s'";
constexpr const char* kUVMessage = "Not allowed to access uv on mesh '%s'";
constexpr const char* kColorsMessage = "Not allowed to access colors on mesh '%s'";
constexpr const char* kTrianglesMessage = "Not allowed to access triangles on mesh '%s'";

// --- Arrays and lists in ---

// The elements a setter hands the engine: a null array or list is no data and count 0.
struct ElementsIn
{
    // Points into the managed array's own storage and is not owned. It is meant for use within the
    // current call.
    const void* data = nullptr;
    uint32_t count = 0;
};

// The element size comes from the caller and has to match the array type named in the registered
// signature.
ElementsIn ArrayElements(ScriptingArray* array, int elementSize)
{
    // Null and empty arrays end the same way, with no data, so the address of element 0 is not
    // asked for when there is no such element.
    const int32_t length = array != nullptr ? GetScriptingArrayLength(array) : 0;
    if (length <= 0)
        return {};
    return {ScriptingArrayElementPtr(array, 0, elementSize), uint32_t(length)};
}

// A count of elements of the array's storage, refused (logged, false) when the array holds fewer
// or elements of another size than the call reads: the engine would read past the storage.
bool CheckStorage(ScriptingArray* array, int32_t count, int elementSize, const char* member)
{
    const int32_t length = array != nullptr ? GetScriptingArrayLength(array) : 0;
    // A null array counts as length 0 with the expected element size, so it passes only for a
    // count of 0.
    const int32_t size = array != nullptr ? ScriptingArrayGetElementSize(ScriptingObjectGetClass(reinterpret_cast<ManagedObject*>(array))) : elementSize;
    // For an array of 8, a count of 5 passes while 9 and -1 are refused. With a count of 0 the
    // element size is not compared, because nothing will be read.
    if (count >= 0 && count <= length && (count == 0 || size == elementSize))
        return true;
    LogFormatted(kLogError, __FILE__, __LINE__,
                 "Mesh.%s: %d elements of %d bytes were asked for; the array holds %d of %d bytes.", member, count,
                 elementSize, length, size);
    return false;
}

// A generic list's used elements: its backing array and its count, which must lie within that
// array. A null list is no data; a list object whose count is beyond its storage, or that is not
// a list, is refused (false).
bool ListElements(ManagedObject* list, int elementSize, const char* member, ElementsIn& out)
{
    // Cleared first, so a null or refused list leaves no stale pointer in the caller's record.
    out = {};
    if (list == nullptr)
        return true;
    // The class is checked before the fields are read, since the next step treats the object's
    // memory as a list's.
    if (!IsScriptingGenericList(ScriptingObjectGetClass(list)))
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Mesh.%s: the argument is not a list.", member);
        return false;
    }
    const ScriptingListFields* fields = GetScriptingListFields(list);
    // The list's items array may be longer than its count: with 8 slots and 5 used, only the first
    // 5 elements are handed on.
    if (!CheckStorage(fields->items, fields->count, elementSize, member))
        return false;
    if (fields->count > 0)
        out = {ScriptingArrayElementPtr(fields->items, 0, elementSize), uint32_t(fields->count)};
    return true;
}

// --- Arrays out ---

RuntimeClass* ElementClass(RuntimeClass* CommonScriptingClasses::*entry)
{
    // The pointer to member selects the entry, so a getter names its element class as, for
    // example, &CommonScriptingClasses::vector3.
    return GetCommonScriptingClasses().*entry;
}

// A new array of count elements of the class, filled by fill(destination) unless empty.
template <class Fill>
ScriptingArray* NewFilledArray(RuntimeClass* elementClass, int elementSize, uint32_t count, Fill fill)
{
    // The array is made even for a count of 0, so scripts get an empty array and not null. Only
    // the call to fill is skipped then.
    ScriptingArray* array = ScriptingArrayNew(elementClass, elementSize, int32_t(count));
    if (count != 0)
        fill(ScriptingArrayElementPtr(array, 0, elementSize));
    return array;
}

// A channel with data: present and backed by the vertex buffer.
bool HasChannelData(const Mesh& mesh, int channel)
{
    // A declared channel is not enough: the buffer may be absent or the mesh may have no vertices.
    // The getters return an empty array in those cases without logging.
    const VertexData& data = mesh.GetVertexData();
    return data.HasChannel(channel) && data.GetDataPtr() != nullptr && mesh.GetVertexCount() != 0;
}

// Copies a channel stored as floats of the wanted dimension straight from the vertex buffer (one
// block when the stream holds nothing else) and answers true; any other format is left to the
// mesh's converting readers.
bool CopyFloatChannel(const Mesh& mesh, int channel, int dimension, void* out)
{
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // Refused before anything is written, so the caller can still fill the whole output through a
    // converting reader. A three-float channel asked for as two components ends here.
    if (info.format != kChannelFormatFloat || info.dimension != dimension)
        return false;
    const uint8_t* source = data.GetChannelPointer(channel);
    const size_t stride = data.GetChannelStride(channel);
    const size_t size = size_t(dimension) * sizeof(float);
    const size_t count = mesh.GetVertexCount();
    // The stride equals the element size only when the channel's values lie back to back, and then
    // one copy covers them all.
    if (stride == size)
    {
        std::memcpy(out, source, count * size);
        return true;
    }
    auto* destination = static_cast<uint8_t*>(out);
    // Interleaved data is gathered element by element. For positions in a 24-byte vertex, element
    // 2 is read from byte 48 past the channel start and written to byte 24 of the output.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(destination + i * size, source + i * stride, size);
    return true;
}

ScriptingArray* IndexArray(const dynamic_array<uint32_t>& indices)
{
    // Indices are unsigned in the engine and signed in scripts; the copy keeps their bits, so
    // values up to 2147483647 read the same on both sides.
    return NewFilledArray(ScriptingGetCoreClasses().int32, sizeof(int32_t), uint32_t(indices.size()),
                          [&](void* out) { std::memcpy(out, indices.data(), indices.size() * sizeof(uint32_t)); });
}

// A mesh instance id as the engine's mesh: null for 0, a missing object or another class.
Mesh* MeshFromInstanceID(InstanceID id)
{
    // Id 0 means no mesh and is not looked up. The class test must come before the cast, because
    // an instance id can belong to an object of another class.
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

// --- Creation and state ---

// The managed mesh under construction gets a new native mesh of its own.
void Mesh_Internal_Create(ManagedObject* mono)
{
    // The native mesh is given default values before it is bound to the managed object, and
    // initialised after that.
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    BindManagedTwin(mono, mesh);
    mesh->InitializeAfterLoad(4);
}

void Mesh_Clear(ManagedObject* self, int32_t keepVertexLayout)
{
    // The flag arrives as a script boolean in 32 bits. CanAccess is not asked here, so the call
    // also reaches unreadable meshes.
    Self<Mesh>(self)->Clear(ScriptingBoolToBool(keepVertexLayout));
}

int32_t Mesh_get_isReadable(ManagedObject* self)
{
    // Registered for both isReadable and canAccess, so the two managed properties give the same
    // answer.
    return BoolToScriptingBool(Self<Mesh>(self)->IsReadable());
}

// --- Vertex channels ---

ScriptingArray* Mesh_get_vertices(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    // Fetched before the checks because the empty result needs the element class as well.
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::vector3);
    // The access test runs first: an unreadable mesh logs an error, while a readable mesh without
    // positions gives an empty array silently.
    if (!CanAccess(mesh, kVerticesMessage) || !HasChannelData(mesh, kShaderChannelVertex))
        return ScriptingArrayNew(klass, sizeof(Vector3f), 0);
    return NewFilledArray(klass, sizeof(Vector3f), mesh.GetVertexCount(),
                          [&](void* out) {
                              // Float positions of three components are copied straight across;
                              // other formats are converted by GetVertices into the same output.
                              if (!CopyFloatChannel(mesh, kShaderChannelVertex, 3, out))
                                  mesh.GetVertices(static_cast<Vector3f*>(out));
                          });
}

// The common end of the array and the list setter, so both treat the same elements alike.
void SetVertices(Mesh& mesh, const ElementsIn& in)
{
    mesh.SetVertices(static_cast<const Vector3f*>(in.data), in.count);
}

void Mesh_set_vertices(ManagedObject* self, ScriptingArray* vertices)
{
    Mesh& mesh = *Self<Mesh>(self);
    // A null array arrives as count 0 and is still passed on to the mesh, so assigning null is not
    // the same as making no call.
    if (CanAccess(mesh, kVerticesMessage))
        SetVertices(mesh, ArrayElements(vertices, sizeof(Vector3f)));
}

void Mesh_SetVerticesInternal(ManagedObject* self, ManagedObject* list)
{
    Mesh& mesh = *Self<Mesh>(self);
    ElementsIn in;
    // The guard comes first, so an unreadable mesh gives one error and its list is not examined. A
    // null list goes on as count 0, whereas a refused list leaves the mesh unchanged.
    if (CanAccess(mesh, kVerticesMessage) && ListElements(list, sizeof(Vector3f), "vertices", in))
        SetVertices(mesh, in);
}

ScriptingArray* Mesh_get_normals(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::vector3);
    // Works as for the positions, with the normal channel and its own message.
    if (!CanAccess(mesh, kNormalsMessage) || !HasChannelData(mesh, kShaderChannelNormal))
        return ScriptingArrayNew(klass, sizeof(Vector3f), 0);
    return NewFilledArray(klass, sizeof(Vector3f), mesh.GetVertexCount(),
                          [&](void* out) {
                              if (!CopyFloatChannel(mesh, kShaderChannelNormal, 3, out))
                                  mesh.GetNormals(static_cast<Vector3f*>(out));
                          });
}

void Mesh_set_normals(ManagedObject* self, ScriptingArray* normals)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kNormalsMessage))
        return;
    // The array is looked at only after the guard. Null gives count 0, which still reaches
    // SetNormals.
    const ElementsIn in = ArrayElements(normals, sizeof(Vector3f));
    mesh.SetNormals(static_cast<const Vector3f*>(in.data), in.count);
}

void Mesh_SetNormalsInternal(ManagedObject* self, ManagedObject* list)
{
    Mesh& mesh = *Self<Mesh>(self);
    ElementsIn in;
    // The name given here appears in the error when the list is refused.
    if (CanAccess(mesh, kNormalsMessage) && ListElements(list, sizeof(Vector3f), "normals", in))
        mesh.SetNormals(static_cast<const Vector3f*>(in.data), in.count);
}

ScriptingArray* Mesh_get_tangents(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::vector4);
    if (!CanAccess(mesh, kTangentsMessage) || !HasChannelData(mesh, kShaderChannelTangent))
        return ScriptingArrayNew(klass, kVector4Size, 0);
    return NewFilledArray(klass, kVector4Size, mesh.GetVertexCount(),
                          [&](void* out) {
                              // Tangents have four floats, so the direct copy applies only to a
                              // channel of dimension 4; others go through GetTangents.
                              if (!CopyFloatChannel(mesh, kShaderChannelTangent, 4, out))
                                  mesh.GetTangents(static_cast<float*>(out));
                          });
}

void Mesh_set_tangents(ManagedObject* self, ScriptingArray* tangents)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kTangentsMessage))
        return;
    const ElementsIn in = ArrayElements(tangents, kVector4Size);
    // The count is in tangents, not floats: 10 tangents stand for 40 floats behind the pointer.
    mesh.SetTangents(static_cast<const float*>(in.data), in.count);
}

void Mesh_SetTangentsInternal(ManagedObject* self, ManagedObject* list)
{
    Mesh& mesh = *Self<Mesh>(self);
    ElementsIn in;
    // Same path as the array setter once the list's count has been checked against its storage.
    if (CanAccess(mesh, kTangentsMessage) && ListElements(list, kVector4Size, "tangents", in))
        mesh.SetTangents(static_cast<const float*>(in.data), in.count);
}

// Texture coordinate set `index` as two components per vertex.
ScriptingArray* GetUVs(ManagedObject* self, int index)
{
    const Mesh& mesh = *Self<Mesh>(self);
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::vector2);
    // The sets occupy consecutive channels from kShaderChannelTexCoord0, so index 3 reads the
    // channel three places after it.
    if (!CanAccess(mesh, kUVMessage) || !HasChannelData(mesh, kShaderChannelTexCoord0 + index))
        return ScriptingArrayNew(klass, kVector2Size, 0);
    return NewFilledArray(klass, kVector2Size, mesh.GetVertexCount(),
                          [&](void* out) {
                              // A set stored with three or four components fails the direct copy
                              // and is read by GetUV, which is asked for two.
                              if (!CopyFloatChannel(mesh, kShaderChannelTexCoord0 + index, 2, out))
                                  mesh.GetUV(index, static_cast<float*>(out), 2);
                          });
}

ScriptingArray* Mesh_get_uv(ManagedObject* self)
{
    // Managed names start at uv without a number, so the index is one less than the number in the
    // name: uv2 is set 1 and uv4 is set 3.
    return GetUVs(self, 0);
}
ScriptingArray* Mesh_get_uv2(ManagedObject* self)
{
    return GetUVs(self, 1);
}
ScriptingArray* Mesh_get_uv3(ManagedObject* self)
{
    return GetUVs(self, 2);
}
ScriptingArray* Mesh_get_uv4(ManagedObject* self)
{
    return GetUVs(self, 3);
}

void SetUVs(ManagedObject* self, int index, ScriptingArray* uvs)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kUVMessage))
        return;
    const ElementsIn in = ArrayElements(uvs, kVector2Size);
    // Takes the index of the coordinate set, not the channel number that the getter computes. The
    // 2 is the number of floats per vertex.
    mesh.SetVertexChannelChecked(index, static_cast<const float*>(in.data), 2, in.count);
}

void Mesh_set_uv(ManagedObject* self, ScriptingArray* uvs)
{
    SetUVs(self, 0, uvs);
}
void Mesh_set_uv2(ManagedObject* self, ScriptingArray* uvs)
{
    SetUVs(self, 1, uvs);
}

// No receiver: the list's backing array as it is.
ScriptingArray* Mesh_ExtractListData(ManagedObject* list)
{
    // The class test protects the field read below; null and objects that are not lists both give
    // null.
    if (list == nullptr || !IsScriptingGenericList(ScriptingObjectGetClass(list)))
        return nullptr;
    // The array's length is the list's capacity and may exceed the number of used elements, so a
    // reader needs the count too, as Mesh_SetUVsInternal takes it.
    return GetScriptingListFields(list)->items;
}

// Dimensions 2 to 4 only; anything else is ignored before the guard. The count must lie within
// the array, whose elements must be of the dimension.
void Mesh_SetUVsInternal(ManagedObject* self, ScriptingArray* uvs, int32_t index, int32_t dimension, int32_t count)
{
    if (dimension < 2 || dimension > 4)
        return;
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kUVMessage))
        return;
    if (uvs == nullptr)
    {
        // The script's count is ignored for a null array, and the set is given no data and 0
        // elements.
        mesh.SetVertexChannelChecked(index, nullptr, dimension, 0);
        return;
    }
    // Dimensions 2, 3 and 4 give 8, 12 and 16 bytes. An array of three-component vectors passed
    // with dimension 2 is therefore refused for any count above 0.
    const int elementSize = dimension * int(sizeof(float));
    if (!CheckStorage(uvs, count, elementSize, "SetUVs"))
        return;
    // CheckStorage has already ruled out negative counts, so the cast to unsigned below keeps the
    // value. A count of 0 passes no pointer.
    const void* data = count > 0 ? ScriptingArrayElementPtr(uvs, 0, elementSize) : nullptr;
    mesh.SetVertexChannelChecked(index, static_cast<const float*>(data), dimension, uint32_t(count));
}

void Mesh_INTERNAL_get_bounds(ManagedObject* self, AABB* bounds)
{
    *bounds = Self<Mesh>(self)->GetBounds();
}

ScriptingArray* Mesh_get_colors(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::color);
    // Both colour getters test the same channel; they differ only in the element type they return.
    if (!CanAccess(mesh, kColorsMessage) || !HasChannelData(mesh, kShaderChannelColor))
        return ScriptingArrayNew(klass, sizeof(ColorRGBAf), 0);
    // There is no direct copy for colours: GetColors writes them as four floats each.
    return NewFilledArray(klass, sizeof(ColorRGBAf), mesh.GetVertexCount(),
                          [&](void* out) { mesh.GetColors(static_cast<ColorRGBAf*>(out)); });
}

void Mesh_set_colors(ManagedObject* self, ScriptingArray* colors)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    const ElementsIn in = ArrayElements(colors, sizeof(ColorRGBAf));
    // Elements are four floats each here, while Mesh_set_colors32 takes four bytes each; both
    // change the mesh's colours.
    mesh.SetColors(static_cast<const ColorRGBAf*>(in.data), in.count);
}

ScriptingArray* Mesh_get_colors32(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    RuntimeClass* klass = ElementClass(&CommonScriptingClasses::color32);
    if (!CanAccess(mesh, kColorsMessage) || !HasChannelData(mesh, kShaderChannelColor))
        return ScriptingArrayNew(klass, sizeof(ColorRGBA32), 0);
    // Each result element is 4 bytes, a quarter of what the float getter returns for a vertex.
    return NewFilledArray(klass, sizeof(ColorRGBA32), mesh.GetVertexCount(),
                          [&](void* out) { mesh.GetColors32(static_cast<ColorRGBA32*>(out)); });
}

void Mesh_set_colors32(ManagedObject* self, ScriptingArray* colors)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    const ElementsIn in = ArrayElements(colors, sizeof(ColorRGBA32));
    mesh.SetColors32(static_cast<const ColorRGBA32*>(in.data), in.count);
}

void Mesh_SetColors32Internal(ManagedObject* self, ManagedObject* list)
{
    Mesh& mesh = *Self<Mesh>(self);
    ElementsIn in;
    // A list of float colours is refused here when it has elements, because they are 16 bytes and
    // not 4.
    if (CanAccess(mesh, kColorsMessage) && ListElements(list, sizeof(ColorRGBA32), "colors32", in))
        mesh.SetColors32(static_cast<const ColorRGBA32*>(in.data), in.count);
}

// --- Whole mesh ---

void Mesh_RecalculateBounds(ManagedObject* self)
{
    Mesh& mesh = *Self<Mesh>(self);
    // Also guarded, with a message naming the call instead of a channel.
    if (CanAccess(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}

void Mesh_RecalculateNormals(ManagedObject* self)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (CanAccess(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

// Nothing to do; not even the receiver is looked at.
void Mesh_Optimize(ManagedObject*)
{
}

// --- Indices and sub-meshes ---

ScriptingArray* Mesh_get_triangles(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    // The list starts empty and is filled only when access is allowed, so a refused call returns
    // an empty array and not null.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (CanAccess(mesh, kTrianglesMessage))
        mesh.GetTriangles(indices);
    return IndexArray(indices);
}

// The mesh is left with one sub-mesh, of these triangles.
void Mesh_set_triangles(ManagedObject* self, ScriptingArray* triangles)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kTrianglesMessage))
        return;
    const ElementsIn in = ArrayElements(triangles, sizeof(int32_t));
    // The count is set before the triangles are stored in sub-mesh 0, so that sub-mesh exists even
    // on a mesh that had none. Other sub-meshes are dropped.
    mesh.SetSubMeshCount(1);
    // Null triangles arrive as count 0. The flag tells the mesh that collision data built from the
    // old triangles is out of date.
    mesh.SetTriangles(in.data, in.count, 0, kPrimitiveTriangles, Mesh::kMarkCollisionStale);
}

ScriptingArray* Mesh_GetTriangles(ManagedObject* self, int32_t subMesh)
{
    const Mesh& mesh = *Self<Mesh>(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // No range check is made here. A negative index turns into a very large one, -1 into
    // 4294967295, and goes on to the mesh like that.
    if (CanAccess(mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        mesh.GetSubMeshTriangles(indices, uint32_t(subMesh));
    return IndexArray(indices);
}

// Used by both the array and the list form, so a script sees the same error from either.
constexpr const char* kSetTrianglesMessage = "Not allowed to call SetTriangles() on mesh '%s'";

void Mesh_SetTriangles(ManagedObject* self, ScriptingArray* triangles, int32_t subMesh)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, kSetTrianglesMessage))
        return;
    const ElementsIn in = ArrayElements(triangles, sizeof(int32_t));
    // Replaces one sub-mesh and leaves the number of sub-meshes as it is, unlike
    // Mesh_set_triangles. The count is in indices, so two triangles give 6.
    mesh.SetTriangles(in.data, in.count, uint32_t(subMesh), kPrimitiveTriangles, Mesh::kMarkCollisionStale);
}

void Mesh_SetTrianglesInternal(ManagedObject* self, ManagedObject* list, int32_t subMesh)
{
    Mesh& mesh = *Self<Mesh>(self);
    ElementsIn in;
    // Elements must be 4 bytes wide to pass the list check, which matches the 32-bit indices the
    // array form takes.
    if (CanAccess(mesh, kSetTrianglesMessage) && ListElements(list, sizeof(int32_t), "triangles", in))
        mesh.SetTriangles(in.data, in.count, uint32_t(subMesh), kPrimitiveTriangles, Mesh::kMarkCollisionStale);
}

ScriptingArray* Mesh_GetIndices(ManagedObject* self, int32_t subMesh)
{
    const Mesh& mesh = *Self<Mesh>(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (CanAccess(mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        mesh.GetIndices(indices, uint32_t(subMesh));
    // The indices are copied into the managed array before the temporary list is released at the
    // end of the call.
    return IndexArray(indices);
}

void Mesh_SetIndices(ManagedObject* self, ScriptingArray* indices, int32_t topology, int32_t subMesh)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (!CanAccess(mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        return;
    const ElementsIn in = ArrayElements(indices, sizeof(int32_t));
    // Uses the same native call as the triangle setters, with the script's topology value in place
    // of kPrimitiveTriangles.
    mesh.SetTriangles(in.data, in.count, uint32_t(subMesh), topology, Mesh::kMarkCollisionStale);
}

int32_t Mesh_GetTopology(ManagedObject* self, int32_t subMesh)
{
    const Mesh& mesh = *Self<Mesh>(self);
    // The cast lets one comparison catch both ends: -1 becomes 4294967295 and fails like any index
    // past the last sub-mesh.
    if (uint32_t(subMesh) >= mesh.GetSubMeshCount())
    {
        LogMessage("Failed getting topology. Submesh index is out of bounds.", 0, "", 0, kLogError, 0, 0, 0);
        return 0;
    }
    return mesh.GetSubMesh(uint32_t(subMesh)).topology;
}

int32_t Mesh_get_vertexCount(ManagedObject* self)
{
    return int32_t(Self<Mesh>(self)->GetVertexCount());
}

int32_t Mesh_get_subMeshCount(ManagedObject* self)
{
    return int32_t(Self<Mesh>(self)->GetSubMeshCount());
}

void Mesh_set_subMeshCount(ManagedObject* self, int32_t count)
{
    Mesh& mesh = *Self<Mesh>(self);
    // Tested while still signed, since the cast below would turn -1 into a request for 4294967295
    // sub-meshes. The current count stays after the error.
    if (count < 0)
    {
        LogMessage("subMeshCount can't be set to negative value", 0, "", 0, kLogError, 0, 0, 0);
        return;
    }
    mesh.SetSubMeshCount(uint32_t(count));
}

// --- Combining ---

// One element of a script CombineInstance array: mesh instance id, sub-mesh index, matrix.
struct ScriptCombineInstance
{
    // An id and not a reference, so the mesh has to be looked up for each element.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// ReadRecords uses this size as the step between elements: 4 + 4 + 64 = 72, so element 2 starts at
// byte 144.
static_assert(sizeof(ScriptCombineInstance) == 72);

// The elements of a value-type array, read into records; a null array gives none.
template <class Element, class Read>
void ReadRecords(ScriptingArray* array, CombineInstanceList& records, Read read)
{
    const int32_t count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    // The records are sized before the loop because it writes them by index. A length below 0 is
    // taken as 0, and the loop then does not run.
    records.resize(size_t(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i)
    {
        Element element;
        // Each element is copied into a local record, so read works on a proper object and not on
        // a pointer into managed storage.
        std::memcpy(&element, ScriptingArrayElementPtr(array, i, sizeof(Element)), sizeof(Element));
        read(element, records[size_t(i)]);
    }
}

void Mesh_CombineMeshes(ManagedObject* self, ScriptingArray* instances, int32_t mergeSubMeshes, int32_t useMatrices)
{
    Mesh& target = *Self<Mesh>(self);
    CombineInstanceList records(kMemTempAlloc);
    // All sources are turned into native records before the target is changed.
    ReadRecords<ScriptCombineInstance>(instances, records, [](const ScriptCombineInstance& in, CombineInstance& out) {
        // Id 0, a missing object or one of another class gives a null mesh here, and the record
        // stays in the list at its place.
        out.mesh = MeshFromInstanceID(in.meshInstanceID);
        out.subMeshIndex = in.subMeshIndex;
        out.transform = in.transform;
    });
    CombineMeshes(records, target, ScriptingBoolToBool(mergeSubMeshes), ScriptingBoolToBool(useMatrices));
}

// --- Skinning and blend shapes (no guard) ---

ScriptingArray* Mesh_get_boneWeights(ManagedObject* self)
{
    const Mesh& mesh = *Self<Mesh>(self);
    const dynamic_array<BoneInfluence>& weights = mesh.GetBoneWeights();
    // A mesh without weights gives an empty array; otherwise the result has one element per
    // vertex, whatever the number of stored weights.
    const uint32_t count = weights.empty() ? 0 : mesh.GetVertexCount();
    // Keeps the copy within both sides. With 4 vertices and 3 weights, 3 are copied and the last
    // element stays zero as the new managed array had it; with 6 weights, only 4 are copied.
    const size_t copied = std::min<size_t>(count, weights.size());
    return NewFilledArray(ElementClass(&CommonScriptingClasses::boneWeight), sizeof(BoneInfluence), count,
                          [&](void* out) { std::memcpy(out, weights.data(), copied * sizeof(BoneInfluence)); });
}

void Mesh_set_boneWeights(ManagedObject* self, ScriptingArray* weights)
{
    const ElementsIn in = ArrayElements(weights, sizeof(BoneInfluence));
    // A null array is passed on as no data and count 0. The count is not compared with the vertex
    // count here.
    Self<Mesh>(self)->SetBoneWeights(static_cast<const BoneInfluence*>(in.data), in.count);
}

ScriptingArray* Mesh_get_bindposes(ManagedObject* self)
{
    const dynamic_array<Matrix4x4f>& poses = Self<Mesh>(self)->GetBindposes();
    // The length follows the stored poses and does not depend on the vertex count.
    return NewFilledArray(ElementClass(&CommonScriptingClasses::matrix4x4), sizeof(Matrix4x4f), uint32_t(poses.size()),
                          [&](void* out) { std::memcpy(out, poses.data(), poses.size() * sizeof(Matrix4x4f)); });
}

void Mesh_set_bindposes(ManagedObject* self, ScriptingArray* poses)
{
    const ElementsIn in = ArrayElements(poses, sizeof(Matrix4x4f));
    // Each element is one 64-byte matrix, copied by the same layout the getter uses.
    Self<Mesh>(self)->SetBindposes(static_cast<const Matrix4x4f*>(in.data), in.count);
}

// Only a readable mesh becomes dynamic; another is left as it is, silently.
void Mesh_MarkDynamic(ManagedObject* self)
{
    Mesh& mesh = *Self<Mesh>(self);
    if (mesh.IsReadable())
        mesh.MarkDynamic();
}

int32_t Mesh_get_blendShapeCount(ManagedObject* self)
{
    // Counts the blend shape channels and not the individual shapes held in the data.
    return int32_t(Self<Mesh>(self)->GetBlendShapeData().channels.size());
}

void Mesh_ClearBlendShapes(ManagedObject* self)
{
    // A newly constructed, empty record replaces the mesh's blend shape data as a whole.
    Self<Mesh>(self)->SetBlendShapeData(BlendShapeData());
}

// --- Filters and renderers ---

ManagedObject* MeshFilter_get_mesh(ManagedObject* self)
{
    // Goes through GetMeshInstance, while sharedMesh below uses GetSharedMesh; the two must not be
    // swapped, since they are separate operations on the filter.
    return ObjectToScriptingObject(Self<MeshFilter>(self)->GetMeshInstance());
}

ManagedObject* MeshFilter_get_sharedMesh(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<MeshFilter>(self)->GetSharedMesh());
}

// By instance id; a null mesh clears the reference.
void MeshFilter_set_sharedMesh(ManagedObject* self, ManagedObject* mesh)
{
    // The id is read from the managed object without resolving the native mesh, so a non-null
    // reference is stored by its id even when its mesh is gone.
    Self<MeshFilter>(self)->SetSharedMesh(mesh != nullptr ? ScriptingObjectGetInstanceId(mesh) : InstanceID(0));
}

ManagedObject* MeshRenderer_get_additionalVertexStreams(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<MeshRenderer>(self)->GetAdditionalVertexStreams());
}

// A null or destroyed mesh clears the streams.
void MeshRenderer_set_additionalVertexStreams(ManagedObject* self, ManagedObject* mesh)
{
    // Resolved to a native pointer at once, unlike the shared mesh of a filter, which is stored by
    // id.
    Self<MeshRenderer>(self)->SetAdditionalVertexStreams(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

} // namespace

void RegisterMeshBindings()
{
    // Each key contains the parameter types and must match the managed declaration exactly.
    // Changing a signature means changing the key and the function together.
    RegisterInternalCall("MirelEngine.Mesh::Internal_Create(MirelEngine.Mesh)", &Mesh_Internal_Create);
    RegisterInternalCall("MirelEngine.Mesh::Clear(System.Boolean)", &Mesh_Clear);
    RegisterInternalCall("MirelEngine.Mesh::get_isReadable()", &Mesh_get_isReadable);
    RegisterInternalCall("MirelEngine.Mesh::get_canAccess()", &Mesh_get_isReadable);
    RegisterInternalCall("MirelEngine.Mesh::get_vertices()", &Mesh_get_vertices);
    RegisterInternalCall("MirelEngine.Mesh::set_vertices(MirelEngine.Vector3[])", &Mesh_set_vertices);
    RegisterInternalCall("MirelEngine.Mesh::SetVerticesInternal(System.Object)", &Mesh_SetVerticesInternal);
    RegisterInternalCall("MirelEngine.Mesh::get_normals()", &Mesh_get_normals);
    RegisterInternalCall("MirelEngine.Mesh::set_normals(MirelEngine.Vector3[])", &Mesh_set_normals);
    RegisterInternalCall("MirelEngine.Mesh::SetNormalsInternal(System.Object)", &Mesh_SetNormalsInternal);
    RegisterInternalCall("MirelEngine.Mesh::get_tangents()", &Mesh_get_tangents);
    RegisterInternalCall("MirelEngine.Mesh::set_tangents(MirelEngine.Vector4[])", &Mesh_set_tangents);
    RegisterInternalCall("MirelEngine.Mesh::SetTangentsInternal(System.Object)", &Mesh_SetTangentsInternal);
    RegisterInternalCall("MirelEngine.Mesh::get_uv()", &Mesh_get_uv);
    RegisterInternalCall("MirelEngine.Mesh::set_uv(MirelEngine.Vector2[])", &Mesh_set_uv);
    RegisterInternalCall("MirelEngine.Mesh::get_uv2()", &Mesh_get_uv2);
    RegisterInternalCall("MirelEngine.Mesh::set_uv2(MirelEngine.Vector2[])", &Mesh_set_uv2);
    RegisterInternalCall("MirelEngine.Mesh::get_uv3()", &Mesh_get_uv3);
    RegisterInternalCall("MirelEngine.Mesh::get_uv4()", &Mesh_get_uv4);
    RegisterInternalCall("MirelEngine.Mesh::ExtractListData(System.Object)", &Mesh_ExtractListData);
    RegisterInternalCall("MirelEngine.Mesh::SetUVsInternal(System.Array,System.Int32,System.Int32,System.Int32)",
                         &Mesh_SetUVsInternal);
    // The bounds call takes the engine's AABB by pointer and is registered through
    // ScriptingNative; the other mesh calls use managed references and plain integers and are
    // registered directly.
    RegisterInternalCall("MirelEngine.Mesh::INTERNAL_get_bounds(MirelEngine.Bounds&)",
                         ScriptingNative<&Mesh_INTERNAL_get_bounds>);
    RegisterInternalCall("MirelEngine.Mesh::get_colors()", &Mesh_get_colors);
    RegisterInternalCall("MirelEngine.Mesh::set_colors(MirelEngine.Color[])", &Mesh_set_colors);
    RegisterInternalCall("MirelEngine.Mesh::get_colors32()", &Mesh_get_colors32);
    RegisterInternalCall("MirelEngine.Mesh::set_colors32(MirelEngine.Color32[])", &Mesh_set_colors32);
    RegisterInternalCall("MirelEngine.Mesh::SetColors32Internal(System.Object)", &Mesh_SetColors32Internal);
    RegisterInternalCall("MirelEngine.Mesh::RecalculateBounds()", &Mesh_RecalculateBounds);
    RegisterInternalCall("MirelEngine.Mesh::RecalculateNormals()", &Mesh_RecalculateNormals);
    RegisterInternalCall("MirelEngine.Mesh::Optimize()", &Mesh_Optimize);
    RegisterInternalCall("MirelEngine.Mesh::get_triangles()", &Mesh_get_triangles);
    RegisterInternalCall("MirelEngine.Mesh::set_triangles(System.Int32[])", &Mesh_set_triangles);
    RegisterInternalCall("MirelEngine.Mesh::GetTriangles(System.Int32)", &Mesh_GetTriangles);
    RegisterInternalCall("MirelEngine.Mesh::SetTriangles(System.Int32[],System.Int32)", &Mesh_SetTriangles);
    RegisterInternalCall("MirelEngine.Mesh::SetTrianglesInternal(System.Object,System.Int32)",
                         &Mesh_SetTrianglesInternal);
    RegisterInternalCall("MirelEngine.Mesh::GetIndices(System.Int32)", &Mesh_GetIndices);
    RegisterInternalCall("MirelEngine.Mesh::SetIndices(System.Int32[],MirelEngine.MeshTopology,System.Int32)",
                         &Mesh_SetIndices);
    RegisterInternalCall("MirelEngine.Mesh::GetTopology(System.Int32)", &Mesh_GetTopology);
    RegisterInternalCall("MirelEngine.Mesh::get_vertexCount()", &Mesh_get_vertexCount);
    RegisterInternalCall("MirelEngine.Mesh::get_subMeshCount()", &Mesh_get_subMeshCount);
    RegisterInternalCall("MirelEngine.Mesh::set_subMeshCount(System.Int32)", &Mesh_set_subMeshCount);
    RegisterInternalCall("MirelEngine.Mesh::CombineMeshes(MirelEngine.CombineInstance[],System.Boolean,System.Boolean)",
                         &Mesh_CombineMeshes);
    RegisterInternalCall("MirelEngine.Mesh::get_boneWeights()", &Mesh_get_boneWeights);
    RegisterInternalCall("MirelEngine.Mesh::set_boneWeights(MirelEngine.BoneWeight[])", &Mesh_set_boneWeights);
    RegisterInternalCall("MirelEngine.Mesh::get_bindposes()", &Mesh_get_bindposes);
    RegisterInternalCall("MirelEngine.Mesh::set_bindposes(MirelEngine.Matrix4x4[])", &Mesh_set_bindposes);
    RegisterInternalCall("MirelEngine.Mesh::MarkDynamic()", &Mesh_MarkDynamic);
    RegisterInternalCall("MirelEngine.Mesh::get_blendShapeCount()", &Mesh_get_blendShapeCount);
    RegisterInternalCall("MirelEngine.Mesh::ClearBlendShapes()", &Mesh_ClearBlendShapes);

    RegisterInternalCall("MirelEngine.MeshFilter::get_mesh()", &MeshFilter_get_mesh);
    RegisterInternalCall("MirelEngine.MeshFilter::get_sharedMesh()", &MeshFilter_get_sharedMesh);
    RegisterInternalCall("MirelEngine.MeshFilter::set_sharedMesh(MirelEngine.Mesh)", &MeshFilter_set_sharedMesh);

    RegisterInternalCall("MirelEngine.MeshRenderer::get_additionalVertexStreams()",
                         &MeshRenderer_get_additionalVertexStreams);
    RegisterInternalCall("MirelEngine.MeshRenderer::set_additionalVertexStreams(MirelEngine.Mesh)",
                         &MeshRenderer_set_additionalVertexStreams);
}
