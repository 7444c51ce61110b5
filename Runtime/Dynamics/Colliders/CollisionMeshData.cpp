/*
 * Turns a mesh into data the physics kit can collide with. ExtractCollisionMeshData gathers the
 * vertices and the triangles of all submeshes into flat arrays and welds them; CookMesh calls it,
 * applies the transform if asked, and has the kit write either a convex hull or a triangle mesh to
 * a stream. Extraction failures end in false with a logged error that names the mesh, except for
 * an empty mesh, which fails silently.
 */
#include "Runtime/Dynamics/Colliders/CollisionMeshData.h"

#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <cstring>

namespace
{
// Flag 4 of the cooking flags: the transform mirrors, so the triangles turn.
constexpr int kFlipNormalsFlag = 4;

void LogWithContext(const core::string& sentence, const Mesh& mesh, uint32_t mode)
{
    core::string text = sentence;
    text += " ";
    text += CollisionMeshContext(mesh);
    LogMessage(text.c_str(), 0, "", 0, mode, mesh.GetInstanceID(), 0, 0);
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

const char* MeshTopologyName(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return "Triangles";
    case kPrimitiveTriangleStrip:
        return "TriangleStrip";
    case kPrimitiveQuads:
        return "Quads";
    case kPrimitiveLines:
        return "Lines";
    case kPrimitiveLineStrip:
        return "LineStrip";
    case kPrimitivePoints:
        return "Points";
    default:
        return "Unknown type";
    }
}

core::string CollisionMeshContext(const Mesh& mesh)
{
    core::string text;
    // With no owner, or one that no longer exists, the path stays empty and the text begins with
    // the comma.
    if (mesh.GetOwnerID() != 0)
    {
        if (Object* owner = FindObjectInInstanceIDMap(mesh.GetOwnerID()))
            text = GetSceneHierarchyPathText(owner);
    }
    text += ", Mesh asset path \"\" Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    return text;
}

bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles,
                              dynamic_array<int>& remap)
{
    // Cleared up front so nothing from an earlier call remains. After a later failure the arrays
    // may still hold partial data, so callers should use them only when the result is true.
    vertices.clear();
    triangles.clear();
    remap.clear();
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.IsReadable())
    {
        LogWithContext("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.",
                       mesh, kLogError);
        return false;
    }
    vertices.resize(vertexCount);
    mesh.GetVertices(vertices.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& v = vertices[i];
        if (!IsFinite(v))
        {
            LogWithContext(FormatString("Collision mesh vertex at index %i contains a non-finite value (%f, %f, %f). "
                                        "This might cause a crash.",
                                        int(i), double(v.x), double(v.y), double(v.z)),
                           mesh, kLogScriptingWarning);
            // One warning per mesh is enough. The vertex stays in the data and extraction carries
            // on.
            break;
        }
    }
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* indices = mesh.GetSubMeshIndices(s);
        // Tested before the topology and the count, so even a submesh with zero indices fails the
        // mesh if it has no index pointer.
        if (indices == nullptr)
        {
            LogWithContext(FormatString("Failed getting triangles. Submesh %u has no indices.", s), mesh, kLogError);
            return false;
        }
        if (subMesh.topology == kPrimitiveTriangles)
        {
            // Submeshes are appended one after another, with their indices unchanged because they
            // all refer to the same vertex array.
            const size_t first = triangles.size();
            triangles.resize(first + subMesh.indexCount);
            // An empty array may return a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (subMesh.indexCount != 0)
                std::memcpy(triangles.data() + first, indices, subMesh.indexCount * sizeof(uint16_t));
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip)
            AppendStripAsTriangles16(indices, subMesh.indexCount, triangles);
        else
        {
            core::string sentence = FormatString(
                "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                "either \"%s\" or \"%s\".",
                s, MeshTopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kPrimitiveQuads)
                sentence += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogWithContext(sentence, mesh, kLogError);
            // One submesh of another topology rejects the whole mesh, so no collision mesh is
            // built with parts left out.
            return false;
        }
    }
    // Nothing merges (or an index is out of range, which the cooker refuses): the arrays stay.
    WeldVertices(vertices, triangles, remap);
    return true;
}

bool CookMesh(const PhysicsKit::Cooking& cooking, Mesh& mesh, bool convex, const Matrix4x4f& transform, int flags,
              PhysicsKit::OutputStream& stream)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    dynamic_array<int> remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, vertices, triangles, remap))
        return false;
    // Any flag at all means the vertices are transformed before cooking; with none they go in as
    // stored.
    if (flags != 0)
    {
        for (Vector3f& v : vertices)
            v = transform.MultiplyVector3(v);
    }
    if (convex)
    {
        // The hull is computed from the points alone, so the triangles and the flip flag have no
        // effect on this path.
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = {vertices.data(), uint32_t(sizeof(Vector3f)), uint32_t(vertices.size())};
        desc.flags = PhysicsKit::kConvexComputeConvex;
        desc.vertexLimit = 256;
        return cooking.cookConvexMesh(desc, stream);
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = {vertices.data(), uint32_t(sizeof(Vector3f)), uint32_t(vertices.size())};
    // The stride is one whole triangle, three 16-bit indices or 6 bytes, and the count is in
    // triangles: 36 indices make 12.
    desc.triangles = {triangles.data(), 3 * uint32_t(sizeof(uint16_t)), uint32_t(triangles.size() / 3)};
    // A mirroring transform reverses the winding of the triangles, so the kit is told to flip the
    // normals back. Flags of 4 or 5 ask for this; 1 does not.
    desc.flags = PhysicsKit::kMesh16BitIndices | ((flags & kFlipNormalsFlag) != 0 ? PhysicsKit::kMeshFlipNormals : 0);
    desc.convexEdgeThreshold = 0.001f;
    // The descriptor merely points into the local arrays, which must stay alive and unchanged
    // until the cooker returns.
    return cooking.cookTriangleMesh(desc, stream);
}
