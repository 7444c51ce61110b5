/*
 * Turns the "geometry" JSON of a mesh into vertex data, sub-meshes and blend shapes on a Mesh.
 * ApplyMeshGeometry checks the keys, then gets one ObjMesh from a generated primitive, an OBJ
 * beside the content file, or inline arrays; from there the three are handled alike. That ObjMesh
 * is copied into the Mesh and also serves as the base that AddBlendShapes subtracts from each
 * target. The helpers report bad input through Fail, which is expected not to return, so the code
 * after each check relies on it having held.
 */
#include "Tools/ContentBuilder/Meshes/MeshContent.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Utilities/Hash.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/Meshes/ObjReader.h"
#include "Tools/ContentBuilder/Meshes/PrimitiveMeshes.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace
{
// Keeps the trailing slash so that a file name can be appended as it is: "a/b.json" gives "a/". A
// path without a slash gives an empty string, which leaves the appended name relative.
std::string Directory(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An OBJ named by content sits beside the content file: a plain file name, never a path.
ObjMesh ReadObjBeside(const ContentJson& name, const std::string& contentPath, const std::string& where)
{
    const std::string text = ReadFileBeside(name, contentPath, "obj", where);
    const std::string path = Directory(contentPath) + name.get<std::string>();
    ObjMesh mesh;
    std::string error;
    if (!ReadObj(text, path, mesh, error))
        Fail(where + ": " + error);
    return mesh;
}

// The type checks come before get<float>, so a wrong element is reported with its place in the
// content. Whole numbers pass too: [1, 0, 2.5] is a valid vector.
Vector3f ReadVector3(const ContentJson& json, const std::string& where)
{
    if (!json.is_array() || json.size() != 3 || !json[0].is_number() || !json[1].is_number() || !json[2].is_number())
        Fail(where + ": expected [x, y, z]");
    return Vector3f(json[0].get<float>(), json[1].get<float>(), json[2].get<float>());
}

// Any length is accepted, even none; callers that need one entry per vertex compare the size
// themselves.
std::vector<Vector3f> ReadVectors(const ContentJson& json, const std::string& where)
{
    if (!json.is_array())
        Fail(where + ": expected an array of [x, y, z]");
    std::vector<Vector3f> out;
    for (const ContentJson& item : json)
        out.push_back(ReadVector3(item, where));
    return out;
}

// One [r, g, b, a] of 0 to 1 per vertex.
std::vector<ColorRGBAf> ReadColors(const ContentJson& json, uint32_t count, const std::string& where)
{
    if (!json.is_array() || json.size() != count)
        Fail(where + ": one [r, g, b, a] per vertex");
    std::vector<ColorRGBAf> out;
    for (const ContentJson& item : json)
    {
        if (!item.is_array() || item.size() != 4)
            Fail(where + ": expected [r, g, b, a]");
        float c[4];
        for (int i = 0; i < 4; ++i)
        {
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused as well.
            if (!item[i].is_number() || !(item[i].get<float>() >= 0.0f && item[i].get<float>() <= 1.0f))
                Fail(where + ": each channel is a number from 0 to 1");
            c[i] = item[i].get<float>();
        }
        out.emplace_back(c[0], c[1], c[2], c[3]);
    }
    return out;
}

// Builds the same ObjMesh an OBJ file or a primitive gives. Positions are read first because the
// normals, both uv sets and the triangle indices are checked against their number.
ObjMesh ReadInline(const ContentJson& geometry, const std::string& where)
{
    ObjMesh mesh;
    if (!geometry.contains("vertices"))
        Fail(where + ": needs 'obj' or 'vertices'");
    mesh.positions = ReadVectors(geometry["vertices"], where + ".vertices");
    // The limit itself is still allowed; only a larger count fails.
    if (mesh.positions.size() > Mesh::kMaxVertexCount)
        Fail(where + ".vertices: more than 65535 vertices");
    if (geometry.contains("normals"))
    {
        mesh.normals = ReadVectors(geometry["normals"], where + ".normals");
        mesh.hasNormals = true;
        if (mesh.normals.size() != mesh.positions.size())
            Fail(where + ".normals: one normal per vertex");
    }
    if (geometry.contains("uv"))
    {
        const ContentJson& uv = geometry["uv"];
        if (!uv.is_array() || uv.size() != mesh.positions.size())
            Fail(where + ".uv: one [u, v] per vertex");
        for (const ContentJson& item : uv)
        {
            if (!item.is_array() || item.size() != 2 || !item[0].is_number() || !item[1].is_number())
                Fail(where + ".uv: expected [u, v]");
            // Coordinates are stored flat, two floats per vertex: vertex i has u at 2 * i and v at
            // 2 * i + 1.
            mesh.uv.push_back(item[0].get<float>());
            mesh.uv.push_back(item[1].get<float>());
        }
        mesh.hasUV = true;
    }
    // This second set has no flag of its own; ApplyMeshGeometry goes by whether the array is
    // empty.
    if (geometry.contains("uv1"))
    {
        const ContentJson& uv = geometry["uv1"];
        if (!uv.is_array() || uv.size() != mesh.positions.size())
            Fail(where + ".uv1: one [u, v] per vertex");
        for (const ContentJson& item : uv)
        {
            if (!item.is_array() || item.size() != 2 || !item[0].is_number() || !item[1].is_number())
                Fail(where + ".uv1: expected [u, v]");
            mesh.uv1.push_back(item[0].get<float>());
            mesh.uv1.push_back(item[1].get<float>());
        }
    }
    // A missing key becomes an empty array, so it fails with the same message as an empty one. The
    // conditional yields a temporary, which the const reference keeps alive to the end of the
    // function.
    const ContentJson& subMeshes = geometry.contains("subMeshes") ? geometry["subMeshes"] : ContentJson::array();
    if (!subMeshes.is_array() || subMeshes.empty())
        Fail(where + ".subMeshes: expected a non-empty array of triangle lists");
    for (const ContentJson& list : subMeshes)
    {
        // An empty list passes, since 0 % 3 is 0, and makes a sub-mesh without triangles that
        // still keeps its place in the order.
        if (!list.is_array() || list.size() % 3 != 0)
            Fail(where + ".subMeshes: each sub-mesh is a list of triangle indices");
        std::vector<uint32_t> triangles;
        for (const ContentJson& index : list)
        {
            // Negative and fractional numbers are not unsigned and fail here. The comparison is
            // made in 64 bits, before narrowing: 4294967296 would otherwise become index 0 and
            // look valid.
            if (!index.is_number_unsigned() || index.get<uint64_t>() >= mesh.positions.size())
                Fail(where + ".subMeshes: index " + index.dump() + " names no vertex");
            triangles.push_back(uint32_t(index.get<uint64_t>()));
        }
        mesh.subMeshes.push_back(triangles);
    }
    return mesh;
}

ObjMesh GeneratePrimitive(const ContentJson& geometry, const std::string& where)
{
    // "colors" need not be listed, as ApplyMeshGeometry lets it through only together with
    // "vertices", which is refused here. "blendShapes" may accompany a primitive; its targets are
    // then compared with the generated mesh.
    for (const char* key : {"obj", "vertices", "normals", "uv", "uv1", "subMeshes"})
    {
        if (geometry.contains(key))
            Fail(where + ": 'primitive' makes its own geometry; '" + key + "' does not go with it");
    }
    const ContentJson& name = geometry["primitive"];
    ObjMesh mesh;
    // The string test must come first: get<std::string> on another type would throw the JSON
    // library's own error instead of this message.
    if (!name.is_string() || !GeneratePrimitiveMesh(name.get<std::string>(), mesh))
        Fail(where + ".primitive: " + name.dump() + " is none of Sphere, Capsule, Cylinder, Cube, Plane, Quad");
    return mesh;
}

// Flattens the shapes into the shared arrays of out: a channel covers a run of frames in shapes,
// and a frame covers a run of moved vertices in vertices. The indices are those of base, so base
// has to be the geometry the mesh was filled from.
void AddBlendShapes(const ObjMesh& base, const ContentJson& shapes, const std::string& contentPath,
                    const std::string& where, BlendShapeData& out)
{
    if (!shapes.is_array())
        Fail(where + ": expected an array of blend shapes");
    for (const ContentJson& shape : shapes)
    {
        if (!shape.is_object() || !shape.contains("name") || !shape["name"].is_string() || !shape.contains("frames") ||
            !shape["frames"].is_array() || shape["frames"].empty())
            Fail(where + ": each blend shape needs a 'name' and 'frames'");
        const std::string name = shape["name"].get<std::string>();
        MeshBlendShapeChannel channel;
        channel.name.Assign(name.c_str(), kMemVertexData);
        channel.nameHash = CRC32Finish(CRC32Update(CRC32Init(), name.data(), name.size()));
        // Taken before the frames are appended, so it is the index of this shape's first frame.
        // With a two-frame shape followed by a one-frame shape, the channels get frameIndex 0 and
        // 2, and frameCount 2 and 1.
        channel.frameIndex = int32_t(out.shapes.size());
        channel.frameCount = int32_t(shape["frames"].size());
        const std::string shapeWhere = where + " '" + name + "'";
        for (const ContentJson& frame : shape["frames"])
        {
            if (!frame.is_object() || !frame.contains("weight") || !frame["weight"].is_number())
                Fail(shapeWhere + ": each frame needs a 'weight'");
            ObjMesh target;
            if (frame.contains("obj"))
            {
                target = ReadObjBeside(frame["obj"], contentPath, shapeWhere);
                // The deltas below pair vertices by index, so a target whose faces differ from the
                // base cannot be used.
                if (!HaveSameFaces(base, target))
                    Fail(shapeWhere + ": the target does not have the same faces as the mesh");
            }
            else if (frame.contains("vertices"))
            {
                // Inline targets carry positions only; hasNormals stays false and the frame gets
                // no normal deltas.
                target.positions = ReadVectors(frame["vertices"], shapeWhere + ".vertices");
                if (target.positions.size() != base.positions.size())
                    Fail(shapeWhere + ".vertices: one position per vertex of the mesh");
            }
            else
                Fail(shapeWhere + ": each frame needs 'obj' or 'vertices'");
            MeshBlendShape frameRecord;
            // Start of this frame's run; vertexCount is the growth since then. If 10 entries exist
            // and this frame moves 3 vertices, it records firstVertex 10 and vertexCount 3.
            frameRecord.firstVertex = uint32_t(out.vertices.size());
            frameRecord.hasNormals = base.hasNormals && target.hasNormals;
            for (size_t i = 0; i < base.positions.size(); ++i)
            {
                BlendShapeVertex moved;
                moved.vertex = target.positions[i] - base.positions[i];
                if (frameRecord.hasNormals)
                    moved.normal = target.normals[i] - base.normals[i];
                moved.index = uint32_t(i);
                // Only vertices that change are stored, which is why each entry carries its own
                // index. The test is on exact zero, and a vertex whose normal alone changes is
                // kept.
                if (SqrMagnitude(moved.vertex) == 0.0f && SqrMagnitude(moved.normal) == 0.0f)
                    continue;
                out.vertices.push_back(moved);
            }
            frameRecord.vertexCount = uint32_t(out.vertices.size()) - frameRecord.firstVertex;
            // A frame that moves nothing is still recorded, with vertexCount 0. shapes and
            // fullWeights grow together, so one index finds both a frame and its weight.
            out.shapes.push_back(frameRecord);
            out.fullWeights.push_back(frame["weight"].get<float>());
        }
        out.channels.push_back(channel);
    }
}
} // namespace

void ApplyMeshGeometry(Mesh& mesh, const ContentJson& geometry, const std::string& contentPath,
                       const std::string& where)
{
    if (!geometry.is_object())
        Fail(where + ": expected an object");
    for (const auto& entry : geometry.items())
    {
        // Unknown keys are refused so that a misspelt optional key is reported rather than
        // silently ignored.
        const std::string& key = entry.key();
        if (key != "obj" && key != "primitive" && key != "vertices" && key != "normals" && key != "uv" &&
            key != "uv1" && key != "colors" && key != "subMeshes" && key != "blendShapes")
            Fail(where + ": unknown key '" + key +
                 "' (known keys: obj, primitive, vertices, normals, uv, uv1, colors, subMeshes, blendShapes)");
    }
    if (geometry.contains("colors") && !geometry.contains("vertices"))
        Fail(where + ": 'colors' goes with inline 'vertices' only");
    // The source is read and checked in full before the mesh is first changed. "primitive" is
    // tried first and refuses the other geometry keys; with neither it nor "obj", ReadInline
    // reports missing "vertices", so its message names both choices.
    const ObjMesh source = geometry.contains("primitive") ? GeneratePrimitive(geometry, where)
                           : geometry.contains("obj")     ? ReadObjBeside(geometry["obj"], contentPath, where)
                                                          : ReadInline(geometry, where);
    const uint32_t count = uint32_t(source.positions.size());
    mesh.SetVertices(source.positions.data(), count);
    if (source.hasNormals)
        mesh.SetNormals(source.normals.data(), count);
    // count is in vertices, while the uv array holds twice as many floats.
    if (source.hasUV)
        mesh.SetUV(0, source.uv.data(), count);
    if (!source.uv1.empty())
        mesh.SetUV(1, source.uv1.data(), count);
    if (geometry.contains("colors"))
    {
        const std::vector<ColorRGBAf> colors = ReadColors(geometry["colors"], count, where + ".colors");
        mesh.SetColors(colors.data(), count);
    }
    // The sub-meshes are created before the loop fills them by index.
    mesh.SetSubMeshCount(uint32_t(source.subMeshes.size()), false);
    for (size_t s = 0; s < source.subMeshes.size(); ++s)
    {
        const std::vector<uint32_t>& triangles = source.subMeshes[s];
        if (!mesh.SetTriangles(triangles.data(), uint32_t(triangles.size()), uint32_t(s), kPrimitiveTriangles,
                               Mesh::kMarkCollisionStale))
            Fail(where + ": sub-mesh " + std::to_string(s) + " was refused");
    }
    if (geometry.contains("blendShapes"))
    {
        BlendShapeData shapes;
        // Uses the same source that filled the mesh, so the vertex indices in the blend shapes
        // match the order given to SetVertices.
        AddBlendShapes(source, geometry["blendShapes"], contentPath, where + ".blendShapes", shapes);
        if (!mesh.SetBlendShapeData(shapes))
            Fail(where + ".blendShapes: refused by the mesh");
    }
    // Comes last, once positions, triangles and blend shapes are all in place.
    mesh.RecalculateBounds();
}
