/*
 * Builds the mesh of a strip of level ground from a row of point objects under the builder.
 * LevelGroundBuilder hands its work to a core made on first use, and the guarded core lets
 * building through only while it is enabled. Build sorts the points, turns them into a path with
 * curve samples, makes one small mesh per face and combines them into one mesh shared by the
 * filter and the collider. The order of the parts is a contract with ApplyMaterials, which chooses
 * materials by part number. Points can also be collapsed into plain records and brought back, and
 * building needs them live.
 */
#include "Game/Levels/Ground/LevelGroundBuilder.h"

#include "Game/Levels/Ground/LevelGroundNames.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Physics/MeshCollider.h"

#include <cmath>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return ME::Vector3Add(a, b);
}

bool IsFinite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Ref<LevelGroundPoint> PointOf(const Ref<ME::GameObject>& object)
{
    // Callers use the result without a null test, so they must pass objects that carry a
    // LevelGroundPoint, such as those from GetPoints or CreatePoint.
    return object->GetComponent<LevelGroundPoint>();
}

void DestroyNow(System::Object* object)
{
    // The cast is unchecked: only engine objects may be passed. The object is gone when the call
    // returns, which the child loop in ShowVertexHandles relies on.
    ME::Object::DestroyImmediate(Ref<ME::Object>(static_cast<ME::Object*>(object)), false);
}

// The mesh's vertices, triangles, normals and bounds, then the texture coordinates of each vertex
// as the mapping picks them from its position.
template <class Mapping>
Ref<ME::Mesh> MakePart(Ref<ME::Mesh::VertexArray> vertices, Ref<ME::Mesh::IndexArray> triangles, Mapping mapping)
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    // The vertices go in first because the triangles index into them, and the normals need both.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    // Read back from the mesh, so that there is one texture coordinate for each vertex it holds.
    Ref<ME::Mesh::VertexArray> placed = mesh->get_vertices();
    Ref<ME::Mesh::Vector2Array> uv(ME::Mesh::Vector2Array::New(placed->GetLength()));
    for (int32_t i = 0; i < placed->GetLength(); ++i)
        (*uv)[i] = mapping((*placed)[i]);
    mesh->set_uv(uv);
    return mesh;
}

// The builder's offsets from the path (Z, D, H, E of the body; G, U, A, F of the rim and lips).
struct Offsets
{
    Vector3 z, d, h, e, g, u, a, f;
};

Offsets OffsetsOf(const LevelGroundBuilder& builder)
{
    const float w = builder.depth;
    const float h = builder.height;
    const float d = builder.rimDepth;
    const float e = builder.rimHeight;
    // Filled by position, so the order must match the struct. With depth 4, height 2, rimDepth 1
    // and rimHeight 0.5, d is (0, 0, -4), e is (0, -2, -4), g is (0, 0, -5) and u is (0, -0.5,
    // -5). The x is 0 throughout: the offsets span the cross-section, and the path supplies the
    // length.
    return Offsets{Vector3{0.0f, 0.0f, 0.0f},  Vector3{0.0f, 0.0f, -w},       Vector3{0.0f, -h, 0.0f},
                   Vector3{0.0f, -h, -w},      Vector3{0.0f, 0.0f, -(w + d)}, Vector3{0.0f, -e, -(w + d)},
                   Vector3{0.0f, -e, -w},      Vector3{0.0f, -e, 0.0f}};
}
} // namespace

// --- LevelGroundBuilder ---

Ref<ILevelGroundBuilder> LevelGroundBuilder::Core()
{
    // Made on first use and then kept, because the core holds state between calls, such as the
    // mesh it built and the handle root.
    if (core.IsNull())
        core = Ref<ILevelGroundBuilder>(
            Ref<GuardedLevelGroundBuilderCore>(SR::New<GuardedLevelGroundBuilderCore>(Ref<LevelGroundBuilder>(this))));
    return core;
}

Ref<LevelGroundBuilder::ObjectArray> LevelGroundBuilder::AllPointObjects()
{
    // Collects the points of every builder in the scene, not only those under this one.
    Ref<System::TypeArrayOf<LevelGroundPoint>> points = ME::Object::FindObjectsOfType<LevelGroundPoint>();
    Ref<ObjectArray> objects(ObjectArray::New(points->GetLength()));
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*objects)[i] = (*points)[i]->get_gameObject();
    return objects;
}

void LevelGroundBuilder::SyncVerticesFromHandles()
{
    Ref<ME::Transform> root = get_HandleRoot();
    if (!IsAlive(root.Get()))
    {
        // With the handle root gone, the wish to show handles is dropped, so that Update does not
        // come back here each frame.
        showVertexHandles = false;
        return;
    }
    Ref<VertexArray> vertices = get_Vertices();
    if (vertices.IsNull())
        return;
    // A handle added by hand beyond the vertices has no vertex to move.
    const int32_t count = root->get_childCount();
    for (int32_t j = 0; j < count && j < vertices->GetLength(); ++j)
        (*vertices)[j] = root->GetChild(j)->get_localPosition();
    Ref<ME::Mesh> mesh = get_Mesh();
    // The counts differ when the mesh was replaced after the handles were made; writing the old
    // vertices into it would not fit its triangles.
    const bool matches = IsAlive(mesh.Get()) && mesh->get_vertexCount() == vertices->GetLength();
    ME::Debug::DebugLogMessage(Ref<System::Object>(
        Text(matches ? "Level ground: the vertex handles match the mesh's vertices"
                     : "Level ground: the vertex handles do not match the mesh's vertices")));
    if (!matches)
        return;
    // Bounds and normals are worked out from the vertices, so they follow the assignment.
    mesh->set_vertices(vertices);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
}

void LevelGroundBuilder::Update()
{
    // shownVertexHandles is the state last acted on, so handles are made or removed only when the
    // wish changes, while the copying below runs on every update.
    if (showVertexHandles != shownVertexHandles)
    {
        ShowVertexHandles(showVertexHandles);
        shownVertexHandles = showVertexHandles;
    }
    if (showVertexHandles)
        SyncVerticesFromHandles();
}

// --- LevelGroundBuilderCore: the path ---

Ref<GroundPointObjectList> LevelGroundBuilderCore::GetPoints()
{
    Ref<System::TypeArrayOf<LevelGroundPoint>> found = builder->GetComponentsInChildren<LevelGroundPoint>(false);
    Ref<GroundPointObjectList> points(GroundPointObjectList::New());
    using IndexList = System::Collections::Generic::List<int32_t>;
    // The indices are kept in a second list that is moved in step with the points, so that sorting
    // needs no component lookups.
    Ref<IndexList> indices(IndexList::New());
    for (int32_t i = 0; i < found->GetLength(); ++i)
    {
        points->Add((*found)[i]->get_gameObject());
        indices->Add((*found)[i]->index);
    }
    // Insertion sort over the managed lists themselves: stable, and nothing held outside the
    // collector's sight. Paths have a handful of points.
    for (int32_t i = 1; i < points->Count(); ++i)
    {
        const int32_t key = (*indices)[i];
        Ref<ME::GameObject> object = (*points)[i];
        int32_t j = i - 1;
        // The strict comparison keeps points of equal index in the order they were found: indices
        // 2, 0, 2 become 0, 2, 2 with the two 2s unswapped.
        while (j >= 0 && (*indices)[j] > key)
        {
            (*indices)[j + 1] = (*indices)[j];
            (*points)[j + 1] = (*points)[j];
            --j;
        }
        (*indices)[j + 1] = key;
        (*points)[j + 1] = object;
    }
    return points;
}

Ref<LevelGroundBuilderCore::PositionList> LevelGroundBuilderCore::PathPositions(Ref<GroundPointObjectList> points)
{
    Ref<PositionList> path(PositionList::New());
    const int32_t count = points->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::GameObject> object = (*points)[i];
        Ref<LevelGroundPoint> point = PointOf(object);
        // Each point adds its own position before any curve samples, so the path is in world space
        // and is never empty when there are points. Build relies on that when it reads the first
        // and last entries.
        path->Add(object->get_transform()->get_position());
        // Refreshes isFirst and isLast, which are read below.
        point->UpdateFirstLast();
        if (!point->isCurve)
            continue;
        // A last point cannot start a curve.
        if (point->isLast || i + 1 >= count)
        {
            // The point may have been followed by another when its handle was made, so the handle
            // is taken away here.
            point->RemoveOutHandle();
            continue;
        }
        Ref<ME::GameObject> nextObject = (*points)[i + 1];
        Ref<LevelGroundPoint> next = PointOf(nextObject);
        if (point->isFirst)
            point->RemoveInHandle();
        // The curve is shaped by this point's out-handle and the next point's in-handle, so the
        // next point needs its handles before they are read.
        next->EnsureHandles(true);
        // A next point without its in-handle raises the missing-object failure here.
        const Vector3 nextIn = next->Handles()->inHandle->get_position();
        Ref<LevelGroundPoint::PositionArray> samples =
            point->BezierSamples(nextObject->get_transform()->get_position(), nextIn);
        for (int32_t s = 0; s < samples->GetLength(); ++s)
            path->Add((*samples)[s]);
    }
    return path;
}

Ref<ME::GameObject> LevelGroundBuilderCore::AddPoint()
{
    Ref<GroundPointObjectList> points = GetPoints();
    if (points->Count() > 0)
    {
        // GetPoints is sorted, so the last entry has the highest index: after 0, 1 and 4 the new
        // point gets 5. Reusing an index would leave the order to the sort's tie rule.
        Ref<ME::GameObject> last = (*points)[points->Count() - 1];
        const int32_t next = PointOf(last)->index + 1;
        Ref<ME::GameObject> object = LevelGroundPoint::CreatePoint(next, transform);
        object->set_name(MakeUniquePointName(next));
        // Five units along world x from the last point, whatever the builder's rotation.
        object->get_transform()->set_position(Add(last->get_transform()->get_position(), Vector3{5.0f, 0.0f, 0.0f}));
        return object;
    }
    // The first point sits on the builder itself, and the builder gets a numbered name along with
    // it.
    Ref<ME::GameObject> object = LevelGroundPoint::CreatePoint(0, transform);
    object->get_transform()->set_position(transform->get_position());
    object->set_name(MakeUniquePointName(0));
    MakeUniqueObjectName(0);
    return object;
}

Ref<System::String> LevelGroundBuilderCore::MakeUniquePointName(int32_t number)
{
    // Counts up from the given number until no child has the name, so the number in a name can
    // differ from the point's index. With 3 and 4 taken, a request for 3 gives 4 + 1 = 5.
    for (int32_t n = number;; ++n)
    {
        Ref<System::String> candidate = Text(LevelGroundNames::kPointNamePrefix + std::to_string(n));
        if (transform->Find(candidate).IsNull())
            return candidate;
    }
}

void LevelGroundBuilderCore::MakeUniqueObjectName(int32_t number)
{
    // Same search as for the points, but across the scene, since builders need not share a parent.
    // Init relies on distinct names to tell builders apart.
    for (int32_t n = number;; ++n)
    {
        Ref<System::String> candidate = Text(LevelGroundNames::kBuilderNamePrefix + std::to_string(n));
        if (ME::GameObject::Find(candidate).IsNull())
        {
            builder->get_gameObject()->set_name(candidate);
            return;
        }
    }
}

void LevelGroundBuilderCore::ToggleCollapse()
{
    // The flag is the wanted state and must be set before the call: true turns live points into
    // records, false turns records into live points.
    if (builder->collapsed)
    {
        Ref<GroundPointObjectList> points = GetPoints();
        Ref<GroundPointRecordList> records(GroundPointRecordList::New());
        builder->collapsedPoints = records;
        for (int32_t i = 0; i < points->Count(); ++i)
        {
            Ref<ME::GameObject> object = (*points)[i];
            Ref<LevelGroundPoint> point = PointOf(object);
            // The position is stored relative to the parent, so the points follow the builder if
            // it moves while collapsed. The record also carries the handles object, whose outLocal
            // and inLocal place the handles again later.
            records->Add(SR::New<GroundPointRecord>(point->index, object->get_name(),
                                                    object->get_transform()->get_localPosition(), point->isCurve,
                                                    point->Handles()));
        }
        // The handles hang under their points and go with them.
        for (int32_t i = 0; i < points->Count(); ++i)
            DestroyNow((*points)[i].Get());
        return;
    }
    Ref<GroundPointRecordList> records = builder->collapsedPoints;
    // Nothing was collapsed, so the live points stay as they are.
    if (records.IsNull())
        return;
    // An in-handle belongs to the segment that ends at a point, so it depends on the point before.
    // For curve, straight, straight the first point gets an out-handle, the second an in-handle
    // and the third neither.
    bool previousIsCurve = false;
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<GroundPointRecord> record = (*records)[i];
        Ref<ME::GameObject> object = LevelGroundPoint::CreatePoint(record->index, transform);
        object->set_name(record->name);
        object->get_transform()->set_localPosition(record->localPosition);
        Ref<LevelGroundPoint> point = PointOf(object);
        point->isCurve = record->isCurve;
        point->SetHandles(record->handles);
        point->EnsureHandles(false);
        if (record->isCurve)
        {
            if (previousIsCurve)
                point->EnsureInHandle(point->Handles()->inLocal);
            point->EnsureOutHandle(point->Handles()->outLocal);
            previousIsCurve = true;
        }
        else
        {
            if (previousIsCurve)
                point->EnsureInHandle(point->Handles()->inLocal);
            previousIsCurve = false;
        }
    }
    // Dropping the records keeps a second expansion from making every point twice.
    builder->collapsedPoints = nullptr;
}

void LevelGroundBuilderCore::DrawPathGizmos()
{
    // The player draws no gizmos: what remains of the pass is its care of the handles, which a
    // curve needs and a straight segment does not keep.
    Ref<GroundPointObjectList> points = GetPoints();
    // Walks the segments rather than the points: n points give n - 1 pairs, and the type of the
    // first point in a pair decides for both handles. With fewer than two points nothing happens.
    for (int32_t i = 0; i + 1 < points->Count(); ++i)
    {
        Ref<LevelGroundPoint> a = PointOf((*points)[i]);
        Ref<LevelGroundPoint> b = PointOf((*points)[i + 1]);
        if (a->isCurve)
        {
            a->EnsureOutHandle(ME::Vector3Zero());
            b->EnsureInHandle(ME::Vector3Zero());
        }
        else
        {
            a->RemoveOutHandle();
            b->RemoveInHandle();
        }
    }
}

// --- LevelGroundBuilderCore: the generators ---

Ref<ME::Mesh> LevelGroundBuilderCore::BuildQuadCap(const Matrix4x4& w, const Vector3 (&quad)[4], bool reversed,
                                                   Vector3 offset)
{
    Ref<ME::Mesh::VertexArray> vertices(ME::Mesh::VertexArray::New(4));
    // The offset is added in the space of the path, before the matrix takes the corner into the
    // builder's local space.
    for (int32_t i = 0; i < 4; ++i)
        (*vertices)[i] = w.Matrix4x4MultiplyPoint3x4(Add(offset, quad[i]));
    // The corners form two rows, 0-1 above 2-3, and both triangles share the edge 1-2. The
    // reversed list runs each triangle the other way round, which turns the face and its
    // recalculated normals to the opposite side.
    static constexpr int32_t kFront[6] = {0, 1, 2, 2, 1, 3};
    static constexpr int32_t kReversed[6] = {3, 1, 2, 2, 1, 0};
    Ref<ME::Mesh::IndexArray> triangles(ME::Mesh::IndexArray::New(6));
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = reversed ? kReversed[i] : kFront[i];
    // A cap has no extent along x, so its texture is mapped by y and z.
    return MakePart(vertices, triangles, [](Vector3 v) { return ME::Vector2{v.y, v.z}; });
}

Ref<ME::Mesh> LevelGroundBuilderCore::BuildPathStrip(const Matrix4x4& w, Ref<PositionList> path, int32_t kind,
                                                     Vector3 offsetA, Vector3 offsetB)
{
    const int32_t k = path->Count();
    // Each path position gives a pair of vertices, even numbers on edge A and odd ones on edge B.
    // Exchanging the two offsets therefore turns the strip's face to the other side, and callers
    // must keep their order.
    Ref<ME::Mesh::VertexArray> vertices(ME::Mesh::VertexArray::New(2 * k));
    for (int32_t i = 0; i < k; ++i)
    {
        (*vertices)[2 * i] = w.Matrix4x4MultiplyPoint3x4(Add((*path)[i], offsetA));
        (*vertices)[2 * i + 1] = w.Matrix4x4MultiplyPoint3x4(Add((*path)[i], offsetB));
    }
    // A path of one position has no segment and gets an empty index list. Three positions give 6
    // vertices and 12 indices: 0 1 2, 2 1 3, then 2 3 4, 4 3 5.
    Ref<ME::Mesh::IndexArray> triangles(ME::Mesh::IndexArray::New(k > 1 ? 6 * (k - 1) : 0));
    for (int32_t j = 0; j + 1 < k; ++j)
    {
        const int32_t at = 6 * j;
        (*triangles)[at] = 2 * j;
        (*triangles)[at + 1] = 2 * j + 1;
        (*triangles)[at + 2] = 2 * j + 2;
        (*triangles)[at + 3] = 2 * j + 2;
        (*triangles)[at + 4] = 2 * j + 1;
        (*triangles)[at + 5] = 2 * j + 3;
    }
    // The front and back faces are mapped by their height, the top and bottom by their depth.
    const bool upright = kind == 2 || kind == 3;
    return MakePart(vertices, triangles,
                    [upright](Vector3 v) { return upright ? ME::Vector2{v.x, v.y} : ME::Vector2{v.x, v.z}; });
}

void LevelGroundBuilderCore::BuildEndLip(const Matrix4x4& w, Vector3 p, Vector3 q, Ref<MeshList> parts)
{
    const Offsets o = OffsetsOf(*builder.Get());
    // The lip is a path of two positions, so the strip builder makes its four long sides: front,
    // top, underside and back. The open ends are left to the caller, and BuildRimParts closes the
    // outer one with a cap.
    Ref<PositionList> lip(PositionList::New());
    lip->Add(p);
    lip->Add(q);
    parts->Add(BuildPathStrip(w, lip, 3, o.u, o.g));
    parts->Add(BuildPathStrip(w, lip, 1, o.g, o.z));
    parts->Add(BuildPathStrip(w, lip, 1, o.f, o.u));
    parts->Add(BuildPathStrip(w, lip, 3, o.z, o.f));
}

void LevelGroundBuilderCore::BuildRimParts(const Matrix4x4& w, Ref<PositionList> path, Ref<MeshList> parts)
{
    const Offsets o = OffsetsOf(*builder.Get());
    const float d = builder->rimDepth;
    const Vector3 first = (*path)[0];
    const Vector3 last = (*path)[path->Count() - 1];
    // The lips reach rimDepth past both ends along x: a path from x = 0 to 10 with rimDepth 1 gets
    // lips from -1 to 0 and from 10 to 11.
    const Vector3 s = ME::Vector3Subtract(first, Vector3{d, 0.0f, 0.0f});
    const Vector3 t = Add(last, Vector3{d, 0.0f, 0.0f});
    const Vector3 lipCap[4] = {o.g, o.z, o.u, o.f};
    // Adds 13 parts in a fixed order: 4 for the lip, a cap, 3 strips along the path, a cap and 4
    // for the other lip. Build and ApplyMaterials count on that number.
    BuildEndLip(w, s, first, parts);
    parts->Add(BuildQuadCap(w, lipCap, true, s));
    parts->Add(BuildPathStrip(w, path, 0, o.g, o.d));
    parts->Add(BuildPathStrip(w, path, 3, o.u, o.g));
    parts->Add(BuildPathStrip(w, path, 1, o.a, o.u));
    parts->Add(BuildQuadCap(w, lipCap, false, t));
    BuildEndLip(w, last, t, parts);
}

// --- LevelGroundBuilderCore: building ---

void LevelGroundBuilderCore::ReleaseMesh(Ref<ME::Mesh> meshToRelease)
{
    // Destroys only the mesh this core built itself; one that came with the scene or was assigned
    // by hand may be in use elsewhere and is left alone. The life test comes first because the
    // filter and the collider share a mesh, and the second release finds it already destroyed.
    if (IsAlive(meshToRelease.Get()) && meshToRelease.Get() == builtMesh.Get())
        DestroyNow(meshToRelease.Get());
}

void LevelGroundBuilderCore::Build()
{
    const Matrix4x4 w = transform->get_worldToLocalMatrix();
    Ref<GroundPointObjectList> points = GetPoints();
    if (points->Count() == 0)
    {
        // Without points the old mesh must go, or the ground would still be seen and collided
        // with. It also keeps the reads of the first and last path entries below from an empty
        // list.
        ClearMeshes();
        return;
    }
    Ref<PositionList> path = PathPositions(points);
    const Vector3 first = (*path)[0];
    const Vector3 last = (*path)[path->Count() - 1];
    const Offsets o = OffsetsOf(*builder.Get());
    // Same corner layout as in BuildQuadCap: upper edge first, then lower edge.
    const Vector3 cap[4] = {o.d, o.z, o.e, o.h};
    Ref<MeshList> parts(MeshList::New());
    // The body is always 6 parts, in this order: cap, top, front, back, bottom, cap. Part 1, the
    // top, is the one ApplyMaterials treats as surface when there is a rim. The two caps are wound
    // in opposite ways because they close opposite ends.
    parts->Add(BuildQuadCap(w, cap, true, first));
    parts->Add(BuildPathStrip(w, path, 0, o.d, o.z));
    parts->Add(BuildPathStrip(w, path, 3, o.e, o.d));
    parts->Add(BuildPathStrip(w, path, 2, o.z, o.h));
    parts->Add(BuildPathStrip(w, path, 1, o.h, o.e));
    parts->Add(BuildQuadCap(w, cap, false, last));

    // The parts are already in local space. Moving the object to the origin takes the translation
    // out of the matrix used for combining, which would otherwise shift them a second time. The
    // point objects move along with their parent, so the path and w have to be taken before this.
    const Vector3 saved = transform->get_position();
    transform->set_position(ME::Vector3Zero());
    if (builder->withRim)
        BuildRimParts(w, path, parts);
    // The count must match the parts made above: 6 for the body, and 6 + 13 = 19 with the rim.
    const int32_t count = builder->withRim ? kRimParts : kBodyParts;
    Ref<ME::Mesh::CombineInstanceArray> combine(ME::Mesh::CombineInstanceArray::New(count));
    const Matrix4x4 placed = transform->get_worldToLocalMatrix();
    for (int32_t i = 0; i < count; ++i)
    {
        (*combine)[i].CombineInstanceSetMesh((*parts)[i]);
        (*combine)[i].set_subMeshIndex(0);
        (*combine)[i].CombineInstanceSetTransform(placed);
    }
    // Put back before the components are touched, so the object ends where it started.
    transform->set_position(saved);

    Ref<ME::GameObject> object = builder->get_gameObject();
    Ref<ME::MeshFilter> filter = object->GetComponent<ME::MeshFilter>();
    // The old mesh is released while builtMesh still names it; setting builtMesh earlier would
    // make ReleaseMesh pass it over.
    if (IsAlive(filter.Get()))
        ReleaseMesh(filter->get_sharedMesh());
    else
        filter = object->AddComponent<ME::MeshFilter>();
    Ref<ME::Mesh> made(SR::New<ME::Mesh>());
    filter->set_sharedMesh(made);
    made->set_name(object->get_name());
    // The parts stay separate submeshes, one per part, so that material slot i belongs to part i.
    // The matrices set above are applied.
    made->CombineMeshes(combine, false, true);
    made->RecalculateNormals();
    made->RecalculateBounds();
    made->Optimize();

    Ref<ME::MeshCollider> collider = object->GetComponent<ME::MeshCollider>();
    if (IsAlive(collider.Get()))
        ReleaseMesh(collider->get_sharedMesh());
    else
        collider = object->AddComponent<ME::MeshCollider>();
    // The collider gets its mesh only after it has been filled, and shares it with the filter.
    collider->set_sharedMesh(filter->get_sharedMesh());
    made->RecalculateNormals();
    made->RecalculateBounds();
    made->Optimize();
    builtMesh = made;

    // The parts were only input, and their geometry is now in the combined mesh. Destroying them
    // before CombineMeshes would leave it nothing to combine.
    for (int32_t i = 0; i < parts->Count(); ++i)
        DestroyNow((*parts)[i].Get());
}

void LevelGroundBuilderCore::ClearMeshes()
{
    Ref<ME::GameObject> object = builder->get_gameObject();
    Ref<ME::MeshFilter> filter = object->GetComponent<ME::MeshFilter>();
    // Both components are emptied after the release, so that neither keeps a reference to a
    // destroyed mesh.
    if (IsAlive(filter.Get()) && IsAlive(filter->get_sharedMesh().Get()))
    {
        ReleaseMesh(filter->get_sharedMesh());
        filter->set_sharedMesh(nullptr);
    }
    Ref<ME::MeshCollider> collider = object->GetComponent<ME::MeshCollider>();
    if (IsAlive(collider.Get()))
    {
        // When the filter held the same mesh it is already destroyed by now, and ReleaseMesh does
        // nothing.
        ReleaseMesh(collider->get_sharedMesh());
        collider->set_sharedMesh(nullptr);
    }
}

void LevelGroundBuilderCore::DestroyMesh()
{
    Ref<ME::MeshFilter> filter = builder->get_gameObject()->GetComponent<ME::MeshFilter>();
    if (IsAlive(filter.Get()))
    {
        ReleaseMesh(filter->get_sharedMesh());
        filter->set_sharedMesh(nullptr);
    }
}

void LevelGroundBuilderCore::ApplyMaterials()
{
    Ref<ME::GameObject> object = builder->get_gameObject();
    // Refused with a warning when materials are switched off or there is no filter. The change
    // flags stay set, so a later call still applies them.
    if (!builder->useMaterials || !IsAlive(object->GetComponent<ME::MeshFilter>().Get()))
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kApplyMaterialsRefused)));
        return;
    }
    Ref<ME::MeshRenderer> renderer = object->GetComponent<ME::MeshRenderer>();
    if (!IsAlive(renderer.Get()))
        renderer = object->AddComponent<ME::MeshRenderer>();
    builder->meshRenderer = renderer;
    renderer->set_enabled(true);

    using MaterialArray = ME::Material::MaterialArray;
    using MaterialList = System::Collections::Generic::List<Ref<ME::Material>>;
    Ref<MaterialArray> current = renderer->get_sharedMaterials();
    Ref<MaterialList> chosen(MaterialList::New());
    const bool rim = builder->withRim;
    const int32_t count = rim ? kRimParts : kBodyParts;
    for (int32_t i = 0; i < count; ++i)
    {
        // With a rim, the body's top (part 1) and the rim's own parts (6 and up) take the surface
        // material, and the other body parts the side material. Without a rim every part takes the
        // side material.
        const bool surface = rim && (i == 1 || i >= 6);
        Ref<ME::Material> material = surface ? builder->surfaceMaterial : builder->sideMaterial;
        const bool changed = surface ? builder->surfaceMaterialChanged : builder->sideMaterialChanged;
        // Without a rim, slots are left out when nothing asks for them. The test gives the same
        // answer for every part then, so the list ends up either full or empty and its positions
        // still match the parts.
        if (!rim && !changed && !builder->applyAllMaterials)
            continue;
        // A slot without a new material keeps what it had, or stays empty if it did not exist. If
        // only the surface material changed on a rimmed ground, slots 0 and 2 to 5 keep their
        // current materials.
        if (!material.IsNull() && (changed || builder->applyAllMaterials))
            chosen->Add(material);
        else
            chosen->Add(i < current->GetLength() ? (*current)[i] : Ref<ME::Material>());
    }
    if (chosen->Count() > 0)
    {
        Ref<MaterialArray> slots(MaterialArray::New(chosen->Count()));
        for (int32_t i = 0; i < chosen->Count(); ++i)
            (*slots)[i] = (*chosen)[i];
        renderer->set_sharedMaterials(slots);
    }
    else if (current->GetLength() <= 5)
        renderer->set_sharedMaterials(Ref<MaterialArray>(MaterialArray::New(kBodyParts)));
    // The requests have been dealt with; left set, they would overwrite the slots again on the
    // next call.
    builder->pendingChange = false;
    builder->sideMaterialChanged = false;
    builder->surfaceMaterialChanged = false;
    builder->applyAllMaterials = false;
}

bool LevelGroundBuilderCore::CollapsedRecordsAreFinite()
{
    Ref<GroundPointRecordList> records = builder->collapsedPoints;
    // The list itself must not be null, which Init has checked. A null record counts as not
    // finite, while a record without handles passes on its position alone.
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<GroundPointRecord> record = (*records)[i];
        if (record.IsNull() || !IsFinite(record->localPosition))
            return false;
        if (!record->handles.IsNull() && (!IsFinite(record->handles->outLocal) || !IsFinite(record->handles->inLocal)))
            return false;
    }
    return true;
}

void LevelGroundBuilderCore::Init()
{
    transform = builder->get_transform();
    Ref<System::String> name = builder->get_gameObject()->get_name();
    Ref<System::TypeArrayOf<LevelGroundBuilder>> all = ME::Object::FindObjectsOfType<LevelGroundBuilder>();
    using BuilderList = System::Collections::Generic::List<Ref<LevelGroundBuilder>>;
    // Builders with the same name are gathered, this one included, so two entries mean one real
    // duplicate.
    Ref<BuilderList> same(BuilderList::New());
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if ((*all)[i]->get_gameObject()->get_name()->Equals(name.Get()))
            same->Add((*all)[i]);
    if (same->Count() >= 2)
    {
        // Collapsed builders are expanded first, because Build reads live points and would clear
        // the mesh if it found none.
        bool anyCollapsed = false;
        for (int32_t i = 0; i < same->Count(); ++i)
        {
            Ref<LevelGroundBuilder> other = (*same)[i];
            if (other->collapsed)
            {
                anyCollapsed = true;
                other->collapsed = false;
                other->ToggleCollapse();
            }
        }
        for (int32_t i = 0; i < same->Count(); ++i)
        {
            Ref<LevelGroundBuilder> other = (*same)[i];
            other->ClearMeshes();
            other->Build();
            other->ApplyMaterials();
            // This builder keeps its name and the others are renamed: of three alike, two get new
            // numbered names and the next Init no longer finds them the same.
            if (other.Get() != builder.Get())
                other->MakeUniqueObjectName(0);
        }
        // If one was collapsed, all of the group end collapsed.
        if (anyCollapsed)
            for (int32_t i = 0; i < same->Count(); ++i)
            {
                (*same)[i]->collapsed = true;
                (*same)[i]->ToggleCollapse();
            }
    }

    Ref<ME::MeshFilter> filter = builder->get_gameObject()->GetComponent<ME::MeshFilter>();
    Ref<GroundPointRecordList> records = builder->collapsedPoints;
    // Goes on only when the filter has lost its mesh and the records can bring it back; one
    // segment takes two points.
    if (!IsAlive(filter.Get()) || IsAlive(filter->get_sharedMesh().Get()) || records.IsNull() || records->Count() < 2)
        return;
    // Collapsed points arrive with the scene: a position that is not a number would build a mesh
    // of no shape, and a collider the physics cannot use.
    if (!CollapsedRecordsAreFinite())
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNotFiniteRefused)),
                                            Ref<ME::Object>(builder.Get()));
        return;
    }
    // The points are brought to life only for the rebuild and then recorded again, so the builder
    // ends collapsed as it began.
    builder->collapsed = false;
    ToggleCollapse();
    RestoreMesh();
    builder->collapsed = true;
    ToggleCollapse();
}

// --- GuardedLevelGroundBuilderCore ---

GuardedLevelGroundBuilderCore::GuardedLevelGroundBuilderCore(Ref<LevelGroundBuilder> owner)
{
    builder = owner;
    transform = owner->get_transform();
    // The setting is copied once, here, so changing buildEnabled on the owner later does not by
    // itself reach this core.
    enabled = owner->buildEnabled;
}

Ref<ME::Mesh> GuardedLevelGroundBuilderCore::get_Mesh()
{
    // The mesh is kept until it dies. Once a rebuild has destroyed it, the next call takes the new
    // one from the filter.
    if (!IsAlive(mesh.Get()))
    {
        Ref<ME::MeshFilter> filter = builder->get_gameObject()->GetComponent<ME::MeshFilter>();
        if (IsAlive(filter.Get()))
            mesh = filter->get_sharedMesh();
    }
    return mesh;
}

void GuardedLevelGroundBuilderCore::Init()
{
    if (enabled)
        LevelGroundBuilderCore::Init();
}

void GuardedLevelGroundBuilderCore::Build()
{
    if (enabled)
        LevelGroundBuilderCore::Build();
}

void GuardedLevelGroundBuilderCore::ShowVertexHandles(bool show)
{
    // Hiding comes before the enabled test, so handles can be removed even when building is off.
    if (!show)
    {
        if (!IsAlive(handleRoot.Get()))
            return;
        // Runs backwards because each child disappears at once and the ones after it move down;
        // counting up would skip every second handle.
        for (int32_t j = handleRoot->get_childCount() - 1; j >= 0; --j)
            DestroyNow(handleRoot->GetChild(j)->get_gameObject().Get());
        DestroyNow(handleRoot->get_gameObject().Get());
        return;
    }
    if (!enabled)
        return;
    Ref<ME::MeshFilter> filter = builder->get_gameObject()->GetComponent<ME::MeshFilter>();
    if (IsAlive(filter.Get()))
        mesh = filter->get_sharedMesh();
    vertices = mesh->get_vertices();
    Ref<ME::GameObject> root(SR::New<ME::GameObject>(Text(kHandleRootName)));
    handleRoot = root->get_transform();
    // The root is placed on the builder before it is parented, so the handles start from the
    // builder's own origin.
    handleRoot->set_position(transform->get_position());
    handleRoot->set_parent(transform);
    // One handle per vertex, in vertex order. SyncVerticesFromHandles matches child j to vertex j,
    // so the order of the children must not change.
    for (int32_t i = 0; i < vertices->GetLength(); ++i)
    {
        Ref<ME::GameObject> handle(SR::New<ME::GameObject>(Text(kVertexHandleName)));
        // The vertex is in the builder's local space and is turned into a world position;
        // parenting with true then keeps the handle at that place.
        handle->get_transform()->set_position(transform->TransformPoint((*vertices)[i]));
        handle->get_transform()->SetParent(handleRoot, true);
    }
}

} // namespace Game
