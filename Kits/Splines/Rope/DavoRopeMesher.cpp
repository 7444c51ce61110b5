/*
 * Shows a rope in one of three ways: as separate link objects, as a swept tube, or as a source
 * mesh bent along it. All three sample the rope's curve, so the rope must have filled its
 * positions first. The tube and deform builders write into rope.ropeMesh and return early while it
 * is null; the chain instead moves child transforms of the rope's object. Each keeps its arrays or
 * links between frames and redoes the costly setup only when counts change, when asked, or on
 * first use. Settings that would give no links or too many vertices end in a warning.
 */
#include "Kits/Splines/Rope/DavoRopeMesher.h"

#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/Rope/DavoRope.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kPi = 3.1415927f;

void Warn(const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text)));
}

Ref<ME::Mesh> SharedMesh(const Ref<ME::GameObject>& source)
{
    Ref<ME::MeshFilter> filter = source->GetComponent<ME::MeshFilter>();
    return Alive(Ref<ME::Object>(filter.Get())) ? filter->get_sharedMesh() : Ref<ME::Mesh>();
}

Ref<ME::Material> SharedMaterial(const Ref<ME::GameObject>& source)
{
    Ref<ME::Renderer> renderer = source->GetComponent<ME::Renderer>();
    return Alive(Ref<ME::Object>(renderer.Get())) ? renderer->get_sharedMaterial() : Ref<ME::Material>();
}
} // namespace

DavoRopeChainMesher::DavoRopeChainMesher()
{
    linkObjects = ObjectList::New();
}

ME::Quaternion DavoRopeChainMesher::LinkRotation(ME::Vector3& from, DavoRope& rope, float a, float b)
{
    from = rope.GetPoint(b);
    return ME::QuaternionLookRotationUp(rope.GetPoint(a) - from, rope.up);
}

// The count is cut to a whole number: 10 / 0.3 is 33.3, so 33 links. The negated comparisons also
// refuse NaN and infinity from a zero link length, and -1 tells callers to leave the present links
// alone.
int32_t DavoRopeChainMesher::CountLinks(const DavoRope& rope)
{
    const float count = rope.totalLength / LinkLength();
    if (!(count >= 0.0f) || !(count < float(kMaxLinks)))
    {
        Warn(kZeroLinkLength);
        return -1;
    }
    return int32_t(count);
}

int32_t DavoRopeChainMesher::RandomSource(float draw, int32_t count)
{
    // A draw of exactly 1 would index one past the end, hence the clamp: with 3 sources 0.5 gives
    // 1, and 1.0 gives 3, cut to 2.
    return std::clamp(int32_t(draw * float(count)), 0, count - 1);
}

int32_t DavoRopeChainMesher::ChooseSource()
{
    const int32_t count = linkObjects->Count();
    if (count == 0)
        return -1;
    if (randomOrder)
        lastSource = RandomSource(ME::Random::get_value(), count);
    else
        lastSource = (lastSource + 1) % count;
    return lastSource;
}

void DavoRopeChainMesher::PlaceLinks(DavoRope& rope)
{
    if (linkSize < 0.1f)
        linkSize = 0.1f;
    const int32_t n = CountLinks(rope);
    if (n < 0)
        return;
    if (n != linkCount || rebuildLinks)
        BuildLinks(rope);
    if (linkObjects->Count() == 0 || links.IsNull())
        return;
    float previous = 0.0f;
    for (int32_t i = 0; i < linkCount && i < links->GetLength(); ++i)
    {
        // Links take equal spans of alpha: with 4 links the second runs from 0.25 to 0.5. It is
        // placed at the start of its span and faces the end.
        const float e = float(i + 1) / float(linkCount);
        const float d = previous;
        previous = e;
        const Ref<ME::Transform> link = (*links)[i];
        if (!Alive(Ref<ME::Object>(link.Get())))
            continue;
        ME::Vector3 p{};
        const ME::Quaternion r = LinkRotation(p, rope, e, d);
        const ME::Vector3 turn = i % 2 == 1 ? rotOdd : rotEven;
        link->set_position(p);
        // The extra turn is multiplied on the right, so it acts in the link's own axes; separate
        // odd and even angles let neighbouring links interlock.
        link->set_rotation(r * ME::QuaternionEuler(turn.x, turn.y, turn.z));
        link->set_localScale(linkScale * linkSize);
    }
}

void DavoRopeChainMesher::BuildLinks(DavoRope& rope)
{
    rebuildLinks = false;
    const int32_t count = CountLinks(rope);
    if (count < 0)
        return;
    linkCount = count;
    const Ref<ME::Transform> parent = rope.get_transform();
    const bool immediate = ME::Application::get_isEditor() && !ME::Application::get_isPlaying();
    // The children of the rope's object are treated as its links, and those past linkCount are
    // removed. Going from last to first keeps the remaining indices valid when DestroyImmediate
    // shrinks the list at once. Destroy waits until the end of the frame, so surplus children can
    // still be counted below; only the first linkCount are used.
    for (int32_t k = parent->get_childCount() - 1; k >= linkCount; --k)
    {
        Ref<ME::Object> child(parent->GetChild(k)->get_gameObject().Get());
        if (immediate)
            ME::Object::DestroyImmediate(child, false);
        else
            ME::Object::Destroy(child, 0.0f);
    }
    if (linkObjects->Count() == 0)
        return;
    links = TransformArray::New(linkCount);
    lastSource = 0;
    const int32_t children = parent->get_childCount();
    if (children < linkCount)
    {
        for (int32_t k = 0; k < children; ++k)
            (*links)[k] = parent->GetChild(k);
        for (int32_t k = children; k < linkCount; ++k)
        {
            const int32_t index = ChooseSource();
            const Ref<ME::GameObject> source = (*linkObjects)[index];
            // The slot stays null for a dead source, and both the pass below and PlaceLinks skip
            // it.
            if (!Alive(Ref<ME::Object>(source.Get())))
                continue;
            Ref<ME::GameObject> link(SR::New<ME::GameObject>(System::String::New(kLinkName)));
            link->AddComponent<ME::MeshFilter>()->set_sharedMesh(SharedMesh(source));
            link->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(SharedMaterial(source));
            link->get_transform()->set_parent(parent);
            (*links)[k] = link->get_transform();
        }
    }
    else
    {
        for (int32_t k = 0; k < linkCount; ++k)
        {
            (*links)[k] = parent->GetChild(k);
            (*links)[k]->get_gameObject()->SetActive(true);
        }
    }
    // This second pass dresses all links, reused ones included, so the look does not depend on
    // which were new. Seeding here makes the random order repeat from build to build. In sequence,
    // lastSource moves on before it is used, so three sources come out as 1, 2, 0.
    ME::Random::set_seed(seed);
    lastSource = 0;
    for (int32_t j = 0; j < linkCount; ++j)
    {
        const int32_t index = ChooseSource();
        const Ref<ME::GameObject> source = (*linkObjects)[index];
        const Ref<ME::Transform> link = (*links)[j];
        if (!Alive(Ref<ME::Object>(source.Get())) || !Alive(Ref<ME::Object>(link.Get())))
            continue;
        Ref<ME::MeshFilter> filter = link->GetComponent<ME::MeshFilter>();
        if (Alive(Ref<ME::Object>(filter.Get())))
            filter->set_sharedMesh(SharedMesh(source));
        Ref<ME::Renderer> renderer = link->GetComponent<ME::Renderer>();
        if (Alive(Ref<ME::Object>(renderer.Get())))
            renderer->set_sharedMaterial(SharedMaterial(source));
    }
}

DavoRopeTubeMesher::DavoRopeTubeMesher()
{
    tm = ME::Matrix4x4GetIdentity();
    wtm = ME::Matrix4x4GetIdentity();
}

void DavoRopeTubeMesher::BuildCrossSection(float radius)
{
    if (sides <= 0)
        return;
    Fit(cross, sides);
    for (int32_t i = 0; i < sides; ++i)
    {
        // A circle around y that starts on z: 4 sides and radius 1 give (0,0,1), (1,0,0),
        // (0,0,-1), (-1,0,0).
        const float theta = float(i) / float(sides) * 2.0f * kPi;
        (*cross)[i] = ME::Vector3{std::sin(theta) * radius, 0.0f, std::cos(theta) * radius};
    }
}

void DavoRopeTubeMesher::BuildMesh(DavoRope& rope)
{
    if (rope.ropeMesh.IsNull() || rope.positions.IsNull() || rope.positions->GetLength() < 4)
        return;
    const float rings = rope.totalLength * segmentsPerUnit;
    // The float is capped before the cast, because converting a huge value or NaN to an integer is
    // undefined. The totals are 64-bit so that the limit test sees the real size.
    const int64_t perStrand = int64_t(std::max(rings, 0.0f) < float(kMaxVertices) ? rings : float(kMaxVertices)) + 1;
    const int64_t vertexTotal =
        perStrand * (sides + 1) * std::max(strands, 0) + (cap ? (int64_t(sides) * 2 + 2) * std::max(strands, 0) : 0);
    // Each cap has its own ring of sides + 1 vertices. With 8 sides, 20 segments, 2 strands and
    // caps that is 21 * 9 * 2 + 18 * 2 = 414 vertices. Less than one ring segment is refused too,
    // which keeps k / segments defined.
    if (sides < 1 || strands < 1 || !(rings >= 1.0f) || vertexTotal > kMaxVertices)
    {
        Warn(kNoTube);
        return;
    }
    twist = rope.totalLength * twistPerUnit;
    segments = int32_t(rings);
    float e = strandOffset, r = rope.radius;
    // Several strands share the rope's thickness: radius 1 with zero strandOffset and strandRadius
    // gives strands of radius 0.5 whose centres lie 0.5 from the axis.
    if (strands > 1)
    {
        e = rope.radius * 0.5f + strandOffset;
        r = rope.radius * 0.5f + strandRadius;
    }
    BuildCrossSection(r);
    const int32_t triangleTotal = sides * 2 * segments * strands + (cap ? sides * 2 * strands : 0);
    Fit(verts, int32_t(vertexTotal));
    const bool topology = Fit(uvs, int32_t(vertexTotal));
    if (topology)
        tris = IndexArray::New(triangleTotal * 3);
    // GetFrame points z along the rope, while the section lies in the x-z plane. For axis 1 this
    // turn about x brings it into x-y, across the rope.
    tm = ME::Matrix4x4GetIdentity();
    if (rope.axis == 0)
        MatrixHelpers::RotateY(tm, -kPi * 0.5f);
    else if (rope.axis == 1)
        MatrixHelpers::RotateX(tm, -kPi * 0.5f);

    ME::Vector3* v = verts->Data();
    ME::Vector2* uv = uvs->Data();
    int32_t* t = tris->Data();
    int32_t vi = 0, ti = 0;
    const int32_t stride = sides + 1;
    for (int32_t s = 0; s < strands; ++s)
    {
        const float phase = float(s) / float(strands) * 2.0f * kPi;
        auto offsetAt = [&](float a) {
            const float angle = phase + a * twist * 2.0f * kPi;
            return ME::Vector3{e * std::sin(angle), 0.0f, e * std::cos(angle)};
        };
        auto ring = [&](const ME::Matrix4x4& m, float a) {
            const ME::Vector3 o = offsetAt(a);
            const int32_t first = vi;
            // The ring closes with a second copy of its first vertex, because that seam needs two
            // different u values. The offset moves the strand off the axis before the frame is
            // applied.
            for (int32_t l = 0; l <= sides; ++l)
                v[vi++] = m.Matrix4x4MultiplyPoint3x4(tm.Matrix4x4MultiplyPoint3x4((*cross)[l % sides] + o));
            return first;
        };
        if (cap)
        {
            wtm = rope.GetFrame(0.0f);
            const int32_t base = ring(wtm, 0.0f);
            wtm = rope.GetFrame(1.0f);
            const int32_t endBase = ring(wtm, 1.0f);
            if (topology)
            {
                // The caps are fans around their ring's first vertex, wound in opposite orders
                // because the two ends face away from each other. Their separate vertices keep the
                // recalculated normals from blending cap and side.
                for (int32_t m = 1; m < sides; ++m)
                    t[ti++] = base, t[ti++] = base + m + 1, t[ti++] = base + m;
                for (int32_t m = 1; m < sides; ++m)
                    t[ti++] = endBase, t[ti++] = endBase + m, t[ti++] = endBase + m + 1;
            }
        }
        ME::Vector3 refUp{}, refRight{};
        int32_t firstRing = vi;
        for (int32_t k = 0; k <= segments; ++k)
        {
            const float a = float(k) / float(segments);
            // Only the first ring takes its roll from GetFrame and the rope's up vector. Later
            // rings turn refRight and refUp on from the ring before, so the tube does not flip
            // where the tangent nears up. The rings must therefore be built in order.
            if (k == 0)
            {
                wtm = rope.GetFrame(0.0f);
                const ME::Vector3 tangent = wtm.Matrix4x4MultiplyPoint3x4(rope.GetTangent(0.0f).Vector3Normalized());
                refUp = (wtm.Matrix4x4MultiplyPoint3x4(tm.Matrix4x4MultiplyPoint3x4((*cross)[0])) -
                         wtm.Matrix4x4MultiplyPoint3x4(rope.GetPoint(0.0f)))
                            .Vector3Normalized();
                refRight = ME::Vector3Cross(tangent, refUp);
            }
            else
            {
                wtm = DavoRope::BuildFrame(refRight, refUp, rope.GetTangent(a).Vector3Normalized());
                const ME::Vector3 p = rope.GetPoint(a);
                MatrixHelpers::SetTranslation(wtm, p.x, p.y, p.z);
            }
            const int32_t base = ring(wtm, a);
            // v grows with the rope's length, so a longer rope repeats the texture instead of
            // stretching it: uvScaleV 1, length 10 and a 0.5 give 5.
            for (int32_t l = 0; l <= sides; ++l)
                uv[base + l] = ME::Vector2{a * uvTwist + uvScaleU * float(l) / float(sides), uvScaleV * rope.totalLength * a};
        }
        if (topology)
        {
            for (int32_t k = 0; k < segments; ++k)
            {
                // With 8 sides and caps the first strand's rings start at 18, so segment 1 has b0
                // 27 and b1 36. Its first quad is 27, 37, 36 and 27, 28, 37.
                const int32_t b0 = firstRing + k * stride, b1 = b0 + stride;
                for (int32_t l = 0; l < sides; ++l)
                {
                    t[ti++] = b0 + l, t[ti++] = b1 + l + 1, t[ti++] = b1 + l;
                    t[ti++] = b0 + l, t[ti++] = b0 + l + 1, t[ti++] = b1 + l + 1;
                }
            }
        }
    }
    ME::Mesh& mesh = *rope.ropeMesh;
    if (topology)
    {
        // Cleared first, since old triangles could point past a shorter vertex array; the new
        // vertices must be in place before the triangles that index them.
        mesh.Clear();
        mesh.set_vertices(verts);
        mesh.set_uv(uvs);
        mesh.set_triangles(tris);
    }
    else
    {
        mesh.set_vertices(verts);
        mesh.set_uv(uvs);
    }
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
}

DavoRopeDeformMesher::DavoRopeDeformMesher()
{
    tm = ME::Matrix4x4GetIdentity();
    mat = ME::Matrix4x4GetIdentity();
}

void DavoRopeDeformMesher::Init(DavoRope& rope)
{
    if (!Alive(Ref<ME::Object>(sourceObject.Get())))
        return;
    const Ref<ME::Mesh> source = SharedMesh(sourceObject);
    if (!Alive(Ref<ME::Object>(source.Get())) || rope.ropeMesh.IsNull())
        return;
    sourceVerts = source->get_vertices();
    // A non-null deformedVerts marks the setup as done. It must be set before the BuildMesh call
    // at the end, which would otherwise call Init again without end. An early return above leaves
    // it null, so the next BuildMesh tries again.
    deformedVerts = PointArray::New(sourceVerts->GetLength());
    ME::Vector3 lo{}, hi{};
    for (int32_t i = 0; i < sourceVerts->GetLength(); ++i)
    {
        const ME::Vector3 p = (*sourceVerts)[i];
        // The first vertex seeds both corners; starting from zero would pull the origin into the
        // box of a mesh that lies away from it.
        lo = i == 0 ? p : ME::Vector3Min(lo, p);
        hi = i == 0 ? p : ME::Vector3Max(hi, p);
    }
    boundsMin = lo;
    boundsSize = hi - lo;
    ME::Mesh& mesh = *rope.ropeMesh;
    mesh.Clear();
    mesh.set_vertices(sourceVerts);
    mesh.set_normals(source->get_normals());
    mesh.set_uv(source->get_uv());
    mesh.set_subMeshCount(source->get_subMeshCount());
    for (int32_t i = 0; i < source->get_subMeshCount(); ++i)
        mesh.SetTriangles(source->GetTriangles(i), i);
    Ref<ME::Renderer> from = sourceObject->GetComponent<ME::Renderer>();
    Ref<ME::Renderer> to = rope.GetComponent<ME::Renderer>();
    if (Alive(Ref<ME::Object>(from.Get())) && Alive(Ref<ME::Object>(to.Get())))
        to->set_sharedMaterials(from->get_sharedMaterials());
    BuildNormalInfo(source, true);
    BuildMesh(rope);
}

void DavoRopeDeformMesher::BuildNormalInfo(const Ref<ME::Mesh>& source, bool force)
{
    if (!vertexFaces.IsNull() && vertexFaces->GetLength() > 0 && !force)
        return;
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New("Rope deform: building normal info")));
    sourceTris = source->get_triangles();
    normals = source->get_normals();
    faceNormals = PointArray::New(sourceTris->GetLength() / 3);
    const int32_t count = sourceVerts->GetLength();
    vertexFaces = SR::ManagedArray<Ref<IndexArray>>::New(count);
    const bool hasNormals = !normals.IsNull() && normals->GetLength() == count;
    // Without usable normals all entries are equal, so the face search below matches by position
    // alone and smooths across every edge.
    if (!hasNormals)
        normals = PointArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*vertexFaces)[i] = FindFacesUsingVertex((*sourceVerts)[i], (*normals)[i]);
}

// Lists the faces that touch this position with this same normal. Vertices split only at a texture
// seam thus share their faces and stay smooth, while hard edges, whose normals differ, stay apart.
// The comparison is exact, and a face is listed at most once. Each call scans all triangles, so
// this belongs in setup, not in the frame loop.
SR::Ref<DavoRopeMesher::IndexArray> DavoRopeDeformMesher::FindFacesUsingVertex(ME::Vector3 position, ME::Vector3 normal) const
{
    std::vector<int32_t> found;
    const int32_t* t = sourceTris->Data();
    const ME::Vector3* p = sourceVerts->Data();
    const ME::Vector3* n = normals->Data();
    auto same = [](ME::Vector3 a, ME::Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int32_t face = 0; face * 3 + 2 < sourceTris->GetLength(); ++face)
    {
        for (int32_t corner = 0; corner < 3; ++corner)
        {
            const int32_t v = t[face * 3 + corner];
            if (!same(p[v], position))
                continue;
            if (same(n[v], normal))
                found.push_back(face);
            break;
        }
    }
    Ref<IndexArray> result = IndexArray::New(int32_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        (*result)[int32_t(i)] = found[i];
    return result;
}

void DavoRopeDeformMesher::BuildNormals(const Ref<ME::Mesh>& target, const Ref<PointArray>& vertices)
{
    if (vertexFaces.IsNull() || sourceTris.IsNull())
        return;
    const int32_t* t = sourceTris->Data();
    const ME::Vector3* v = vertices->Data();
    // The cross products stay unnormalised: their length is twice the face's area, so large faces
    // weigh more in the sums. The vertices must be in the source's order, because its triangle
    // indices are used.
    for (int32_t face = 0; face < faceNormals->GetLength(); ++face)
    {
        const ME::Vector3 a = v[t[face * 3]], b = v[t[face * 3 + 1]], c = v[t[face * 3 + 2]];
        (*faceNormals)[face] = ME::Vector3Cross(b - a, c - b);
    }
    // This overwrites the normals that FindFacesUsingVertex compared, so the face lists must be
    // complete before the first call. A vertex without faces gets a plain up vector.
    for (int32_t k = 0; k < normals->GetLength() && k < vertexFaces->GetLength(); ++k)
    {
        IndexArray& faces = *(*vertexFaces)[k];
        if (faces.GetLength() == 0)
        {
            (*normals)[k] = ME::Vector3{0.0f, 1.0f, 0.0f};
            continue;
        }
        ME::Vector3 sum{};
        for (int32_t f : faces)
            sum = sum + (*faceNormals)[f];
        (*normals)[k] = sum.Vector3Normalized();
    }
    target->set_normals(normals);
}

void DavoRopeDeformMesher::BuildMesh(DavoRope& rope)
{
    if (!Alive(Ref<ME::Object>(sourceObject.Get())))
        return;
    if (deformedVerts.IsNull())
    {
        Init(rope);
        return;
    }
    const int32_t a = std::clamp(axis, 0, 2);
    const float low = (&boundsMin.x)[a];
    // With stretch the source's extent covers the whole rope; otherwise it keeps its own length.
    // An extent of 2 on a rope of 10 ends at alpha 1 or at 0.2. Parts past the rope's end are
    // clamped onto it.
    const float length = stretch ? (&boundsSize.x)[a] : rope.totalLength;
    // A source without extent along the rope's axis has no place along it.
    if (!(length > 0.0f) || rope.ropeMesh.IsNull() || steps < 1)
        return;
    Fit(frames, steps + 1);
    tm = rope.GetFrame(0.0f);
    tangent = tm.Matrix4x4MultiplyPoint3x4(rope.GetTangent(0.0f).Vector3Normalized());
    up = (tm.Matrix4x4MultiplyPoint3x4(mat.Matrix4x4MultiplyPoint3x4(ME::Vector3{1, 0, 0})) -
          tm.Matrix4x4MultiplyPoint3x4(rope.GetPoint(0.0f)))
             .Vector3Normalized();
    right = ME::Vector3Cross(tangent, up);
    for (int32_t i = 0; i <= steps; ++i)
    {
        const float alpha = i == 0 ? 0.001f : float(i) / float(steps);
        tangent = rope.GetTangent(alpha).Vector3Normalized();
        (*frames)[i] = DavoRope::BuildFrame(right, up, tangent);
    }
    mat = ME::Matrix4x4GetIdentity();
    for (int32_t j = 0; j < sourceVerts->GetLength(); ++j)
    {
        ME::Vector3 vertex = (*sourceVerts)[j];
        const float alpha = std::clamp(((&vertex.x)[a] - low) / length, 0.0f, 1.0f);
        // The rotation comes from the frame at or below alpha: 10 steps and alpha 0.37 use frame
        // 3, and alpha 1 uses frame 10, hence steps + 1 frames. The translation is replaced for
        // each vertex with the exact curve point, so only the rotation moves in steps.
        const int32_t n = int32_t(alpha * float(steps));
        const ME::Vector3 p = rope.GetPoint(alpha);
        MatrixHelpers::SetTranslation((*frames)[n], p.x, p.y, p.z);
        (&vertex.x)[a] = 0.0f;
        // The component along the axis is already zeroed, since the curve point now supplies it;
        // scale therefore changes only the thickness.
        vertex = ME::Vector3{vertex.x * scale.x, vertex.y * scale.y, vertex.z * scale.z};
        (*deformedVerts)[j] = (*frames)[n].Matrix4x4MultiplyPoint3x4(vertex);
    }
    rope.ropeMesh->set_vertices(deformedVerts);
    rope.ropeMesh->RecalculateBounds();
    BuildNormals(rope.ropeMesh, deformedVerts);
}

} // namespace Kits::Splines
