/*
 * Reads source meshes into pieces and supplies the counting, sizing, draping and sampling helpers
 * of the clone layers. ReadMesh or ReadObject comes first, since the totals and the record arrays
 * are taken from the pieces they fill. For draping, PrepareDrape has to precede DrapeOnto, which
 * reads the height arrays it creates.
 */
#include "Kits/Splines/Clones/CloneLayout.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cmath>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

// triangleCount counts indices, not triangles: a mesh of 12 triangles gives 36. The sizing code
// relies on that.
void ClonePiece::ReadMesh(const Ref<ME::Mesh>& mesh)
{
    bounds = mesh->get_bounds();
    vertices = mesh->get_vertices();
    uvs = mesh->get_uv();
    triangles = mesh->get_triangles();
    triangleCount = triangles->GetLength();
}

// Appends to subMeshes and gathered and adds to triangleCount, so the caller clears them before a
// fresh read. Without a MeshFilter nothing is read.
void ClonePiece::ReadObject(const Ref<ME::GameObject>& source, bool rendererRequired,
                            const Ref<CloneMaterialList>& gathered)
{
    Ref<ME::MeshFilter> filter = source->GetComponent<ME::MeshFilter>();
    if (!Alive(Ref<ME::Object>(filter.Get())))
        return;
    Ref<ME::Mesh> mesh = filter->get_sharedMesh();
    if (!Alive(Ref<ME::Object>(mesh.Get())))
        SR::ThrowNullReference();
    bounds = mesh->get_bounds();
    vertices = mesh->get_vertices();
    uvs = mesh->get_uv();
    Ref<ME::Renderer> renderer = source->GetComponent<ME::Renderer>();
    if (!Alive(Ref<ME::Object>(renderer.Get())))
    {
        // By now bounds, vertices and uvs are set, so a source accepted without a renderer still
        // counts its vertices but brings no triangles.
        if (rendererRequired)
            SR::ThrowNullReference();
        return;
    }
    materials = renderer->get_sharedMaterials();
    if (materials.IsNull() || materials->GetLength() == 0)
    {
        if (rendererRequired)
            SR::ThrowNullReference();
        return;
    }
    // One entry per renderer material, repeats included, as long as the list's Add keeps them; the
    // index is what ties a material to a sub-mesh.
    for (const Ref<ME::Material>& m : *materials)
        gathered->Add(m);
    for (int32_t j = 0; j < mesh->get_subMeshCount(); ++j)
    {
        Ref<CloneSubMesh> record(SR::New<CloneSubMesh>());
        record->sourceTriangles = mesh->GetTriangles(j);
        triangleCount += record->sourceTriangles->GetLength();
        subMeshes->Add(record);
    }
}

namespace Clones
{
// Values other than 0 and 1 read as z, in step with StartBuild, which turns nothing for them.
float AxisOf(const ME::Vector3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// With 24 vertices each in start and end and three middle copies of 10, the vertex total is 24 +
// 24 + 30 = 78. The piece of an inactive section is not touched.
void CountPieces(const PieceLayout& layout, int32_t& vertexTotal, int32_t& indexTotal)
{
    vertexTotal = 0;
    indexTotal = 0;
    for (const PieceSpec* spec : {&layout.start, &layout.end})
        if (spec->active)
        {
            vertexTotal += spec->piece->vertices->GetLength();
            indexTotal += spec->piece->triangleCount;
        }
    if (layout.middle.active)
    {
        vertexTotal += layout.repeatCount * layout.middle.piece->vertices->GetLength();
        indexTotal += layout.repeatCount * layout.middle.piece->triangleCount;
    }
}

// Counts whole copies only: length 10 and step 3 give 3, leaving 1 unit unfilled.
int32_t FillCount(float length, float step)
{
    // More copies than a loft mesh can hold vertices are never built.
    constexpr float kMostCopies = 65535.0f;
    const float q = length / step;
    // A step of 0 makes the quotient infinite or not a number, and a negative one makes it
    // negative; neither gives copies.
    if (!std::isfinite(q) || q <= 0.0f)
        return 0;
    // The cap comes before the cast because converting a float beyond the range of int32_t is
    // undefined.
    return q >= kMostCopies ? int32_t(kMostCopies) : int32_t(q);
}

void SizeRecordOutputs(const PieceLayout& layout)
{
    for (const PieceSpec* spec : {&layout.start, &layout.middle, &layout.end})
    {
        if (spec->piece == nullptr)
            continue;
        // The middle records hold the indices of every repeat: 4 copies of a 36-index sub-mesh
        // need 144.
        const int32_t copies = spec == &layout.middle ? layout.repeatCount : 1;
        for (int32_t r = 0; r < spec->piece->subMeshes->Count(); ++r)
        {
            CloneSubMesh& record = *(*spec->piece->subMeshes)[r];
            record.outputTriangles = IndexArray::New(copies * record.sourceTriangles->GetLength());
        }
    }
}

// Walks the sections in order, taking off each count that is passed. With 2 start and 3 middle
// records, index 4 becomes 2 and names the third middle record; index 5 becomes 0 and names the
// first end record.
Ref<IndexArray> RecordTriangles(const PieceLayout& layout, bool startOn, bool middleOn, int32_t i)
{
    if (startOn && layout.start.piece != nullptr)
    {
        const int32_t count = layout.start.piece->subMeshes->Count();
        if (i < count)
            return (*layout.start.piece->subMeshes)[i]->outputTriangles;
        i -= count;
    }
    if (middleOn && layout.middle.piece != nullptr)
    {
        const int32_t count = layout.middle.piece->subMeshes->Count();
        if (i < count)
            return (*layout.middle.piece->subMeshes)[i]->outputTriangles;
        i -= count;
    }
    if (layout.end.piece == nullptr)
        SR::ThrowArgumentOutOfRange("index");
    return (*layout.end.piece->subMeshes)[i]->outputTriangles;
}

// Needs at least one vertex, since the scan starts from element 0. fmin passes over a NaN when the
// other value is a number.
float LowestY(PointArray& verts)
{
    float lowest = verts[0].y;
    for (int32_t i = 1; i < verts.GetLength(); ++i)
        lowest = std::fmin(lowest, verts.Data()[i].y);
    return lowest;
}

// An equal vertex count keeps both arrays, and with them the draped heights of the last run that
// DrapeOnto falls back on.
void PrepareDrape(const Drape& drape, PointArray& verts)
{
    const int32_t count = verts.GetLength();
    Ref<FloatArray>& base = *drape.baseHeights;
    if (!base.IsNull() && base->GetLength() == count)
        return;
    base = FloatArray::New(count);
    *drape.lastHeights = FloatArray::New(count);
    // Height above the lowest vertex: y 5 over a lowest of 2 stores 3, which is later added to the
    // ground height so the shape keeps its relief.
    for (int32_t i = 0; i < count; ++i)
        (*base)[i] = verts.Data()[i].y - drape.lowest;
}

void DrapeOnto(const Drape& drape, PointArray& verts, const Ref<ME::Collider>& collider, const ME::Matrix4x4& toWorld)
{
    const ME::Matrix4x4 toLocal = toWorld.Matrix4x4Inverse();
    const float weight = ME::MathfClamp01(drape.weight);
    FloatArray& base = **drape.baseHeights;
    FloatArray& last = **drape.lastHeights;
    for (int32_t i = 0; i < verts.GetLength(); ++i)
    {
        ME::Vector3& v = verts[i];
        const ME::Vector3 w = toWorld.Matrix4x4MultiplyPoint3x4(v);
        ME::RaycastHit hit{};
        // Cast in world space, straight down and against this one collider, so other objects in
        // between do not count.
        const ME::Ray ray = ME::RayCtor(ME::Vector3{w.x, w.y + drape.rayHeight, w.z}, ME::Vector3{0.0f, -1.0f, 0.0f});
        if (collider->Raycast(ray, hit, drape.rayLength))
        {
            // The hit is taken back to the layer's space because v and the base heights are local.
            const float g = toLocal.Matrix4x4MultiplyPoint3x4(hit.get_point()).y;
            // From y 5, with ground 1, base 3, no offset and weight 0.5, the goal is 4 and the
            // result 4.5.
            v.y = ME::MathfLerp(v.y, g + base[i] + drape.heightOffset, weight);
            last[i] = v.y;
        }
        else
        {
            // Beyond the collider's edge or out of reach, the vertex takes the height of its last
            // hit.
            v.y = last[i];
        }
    }
}

float DensityDraw(const Ref<ME::AnimationCurve>& curve)
{
    for (int32_t tries = 0; tries < kMaxDensityTries; ++tries)
    {
        const float x = ME::Random::get_value();
        const float y = ME::Random::get_value();
        if (y < curve->Evaluate(x))
            return x;
    }
    return ME::Random::get_value();
}

// Floor rather than truncation makes negatives wrap upward: -0.25 gives 0.75, and 1 gives 0.
float RepeatOne(float x)
{
    return x - std::floor(x);
}

void OpenHelp(const char* page)
{
    // Nothing is put between the two parts, so page is a bare name such as the kHelpPage
    // constants.
    const std::string address = std::string(kHelpAddress) + page;
    ME::Application::OpenURL(System::String::New(address.c_str()));
}

} // namespace Clones
} // namespace Kits::Splines
