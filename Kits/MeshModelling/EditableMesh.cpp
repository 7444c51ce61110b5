/*
 * Holds the model side of the component, in arrays of positions, faces, groups, texture
 * coordinates and colours, and pushes that model into the engine mesh on the object's filter.
 * Creators fill the arrays first, then run BuildMesh, which writes vertices and one triangle list
 * per material, and then RefreshMesh, which derives bounds, colliders, colours, texture
 * coordinates, normals and tangents from what BuildMesh left. RefreshMesh therefore needs a mesh
 * already in the filter. Plain setters and per-face colour or material edits change the model
 * first, and the sub-meshes follow at the next build. The id in the mesh name ties a mesh to one
 * object: CheckMesh and OnDestroy both decide by it.
 */
#include "Kits/MeshModelling/EditableMesh.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"

#include <charconv>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;
using FaceArray = EditableMesh::FaceArray;
using GroupArray = EditableMesh::GroupArray;
using IndexArray = EditableMesh::IndexArray;
using PositionArray = EditableMesh::PositionArray;
using TexCoordArray = EditableMesh::TexCoordArray;
using ColorArray = EditableMesh::ColorArray;

namespace
{
Ref<System::String> ManagedText(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

void Warn(const std::string& text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(ManagedText(text)));
}

// Differs from IsNull: a reference can still be set while the engine object behind it has been
// destroyed, as after DestroyImmediate. Code that must choose between reusing a mesh and making
// one asks this.
bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}

template <class T>
Ref<ME::Object> AsObject(const Ref<T>& object)
{
    return Ref<ME::Object>(object.Get());
}

Ref<ColorArray> White(int32_t count)
{
    return KitUtility::Fill(ME::Color{1.0f, 1.0f, 1.0f, 1.0f}, count);
}

// The larger of two takes the first when it is greater; of three, x when it beats both, else y
// when it beats both z and x, else z.
float LargerOf(float a, float b)
{
    return a > b ? a : b;
}
float LargestOf(float x, float y, float z)
{
    if (x > y && x > z)
        return x;
    if (y > z && y > x)
        return y;
    return z;
}

// Gives each group a fresh VertexGroup, with the join to an empty array serving as the copy of its
// indices, so that a duplicate's groups can be edited apart from the source's.
Ref<GroupArray> CloneGroups(const Ref<GroupArray>& groups)
{
    Ref<GroupArray> copy(GroupArray::New(groups->GetLength()));
    for (int32_t g = 0; g < groups->GetLength(); ++g)
    {
        Ref<IndexArray> indices = (*groups)[g]->indices;
        (*copy)[g] = VertexGroup::FromArray(KitUtility::Concat(indices, KitUtility::NewArray<int32_t>(0)));
    }
    return copy;
}

// Copies one level deep. Positions and colours are duplicated outright, but for an array of Ref
// the new array points at the same objects. The length must not exceed the source's, as there is
// no clamping here.
template <class T>
Ref<SR::ManagedArray<T>> CopyPrefix(const Ref<SR::ManagedArray<T>>& source, int32_t length)
{
    Ref<SR::ManagedArray<T>> copy(SR::ManagedArray<T>::New(length));
    for (int32_t i = 0; i < length; ++i)
        (*copy)[i] = (*source)[i];
    return copy;
}
} // namespace

// --- Creation ---

Ref<EditableMesh> EditableMesh::NewObject()
{
    Ref<ME::GameObject> object(SR::New<ME::GameObject>());
    return object->AddComponent<EditableMesh>();
}

// The arrays are adopted, not copied, so the caller and the mesh share them afterwards; Duplicate
// passes copies for that reason. Null groups are worked out from the positions and null secondary
// groups become an empty array.
Ref<EditableMesh> EditableMesh::CreateFromData(Ref<PositionArray> newPositions, Ref<TexCoordArray> newTexCoords,
                                               Ref<ColorArray> colors, Ref<FaceArray> newFaces,
                                               Ref<GroupArray> groups, Ref<GroupArray> secondary)
{
    Ref<EditableMesh> mesh = NewObject();
    // Positions must be stored before SetVertexColors, which compares the colour count with
    // theirs.
    mesh->positions = newPositions;
    mesh->texCoords = newTexCoords;
    mesh->SetVertexColors(colors);
    mesh->positionGroups = groups.IsNull() ? BuildPositionGroups(newPositions) : groups;
    mesh->secondaryGroups = secondary.IsNull() ? Ref<GroupArray>(GroupArray::New(0)) : secondary;
    mesh->SetFaces(newFaces);
    mesh->BuildMesh();
    mesh->RefreshMesh();
    mesh->GetComponent<MeshEntity>()->SetRole(0);
    return mesh;
}

Ref<EditableMesh> EditableMesh::CreateFromQuads(Ref<PositionArray> quadPositions)
{
    // Checked before NewObject so that a bad count leaves no stray game object in the scene. An
    // empty array passes and gives a mesh without faces.
    if (quadPositions->GetLength() % 4 != 0)
    {
        Warn(kQuadCountWarning);
        return Ref<EditableMesh>();
    }
    Ref<EditableMesh> mesh = NewObject();
    mesh->SetShapeName(ManagedText(kDefaultShapeName));
    mesh->InitFromQuads(quadPositions);
    mesh->GetComponent<MeshEntity>()->SetRole(0);
    return mesh;
}

Ref<EditableMesh> EditableMesh::CreateFromPositionsAndFaces(Ref<PositionArray> newPositions, Ref<FaceArray> newFaces)
{
    Ref<EditableMesh> mesh = NewObject();
    mesh->SetShapeName(ManagedText(kDefaultShapeName));
    mesh->InitFromPositionsAndFaces(newPositions, newFaces);
    return mesh;
}

// Makes an independent model: faces, arrays and groups are all copied. The selection, shape name,
// unwrap settings and collider flag are not carried over, so the copy starts with the
// constructor's values for them.
Ref<EditableMesh> EditableMesh::Duplicate(Ref<EditableMesh> source)
{
    // One length serves all three vertex arrays, so the source's texture coordinates and colours
    // must each hold at least as many entries as its positions.
    const int32_t n = source->positions->GetLength();
    Ref<FaceArray> copiedFaces(FaceArray::New(source->faces->GetLength()));
    for (int32_t f = 0; f < copiedFaces->GetLength(); ++f)
        (*copiedFaces)[f] = MeshFace::CopyOf((*source->faces)[f]);
    Ref<EditableMesh> copy =
        CreateFromData(CopyPrefix(source->positions, n), CopyPrefix(source->texCoords, n),
                       CopyPrefix(source->vertexColors, n), copiedFaces, source->ClonePositionGroups(),
                       source->CloneSecondaryGroups());
    // Replaces the name the new object got, for example "Wall" gives "Wall copy".
    copy->get_gameObject()->set_name(ManagedText(source->get_gameObject()->get_name()->ToUTF8() + kDuplicateSuffix));
    return copy;
}

// --- Initialisation ---

Ref<FaceArray> EditableMesh::FacesFromQuads(int32_t positionCount)
{
    // One face for each run of four positions. With 10 positions there are 10 / 4 = 2 faces, using
    // indices 0 to 7, and the last two positions belong to no face. The loop bound and the array
    // length agree on this.
    Ref<FaceArray> quads(FaceArray::New(positionCount / 4));
    for (int32_t o = 0; o + 3 < positionCount; o += 4)
    {
        Ref<IndexArray> triangles(IndexArray::New(6));
        // The four corners are read in a zigzag, not around the outline: the outline is o, o+1,
        // o+3, o+2. For o = 4 the triangles are 4,5,6 and 5,7,6. They share the edge 5-6 and run
        // along it in opposite directions, which gives both the same winding.
        const int32_t order[6] = {o, o + 1, o + 2, o + 1, o + 3, o + 2};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        (*quads)[o / 4] = MeshFace::Make(triangles, Ref<FaceUvSettings>(SR::New<FaceUvSettings>()),
                                         MeshDefaults::LoadDefaultMaterial(), 0, -1, -1, false);
    }
    return quads;
}

// Works on an existing component and does not check that the count is a multiple of 4;
// CreateFromQuads does that before calling.
void EditableMesh::InitFromQuads(Ref<PositionArray> quadPositions)
{
    Ref<FaceArray> quads = FacesFromQuads(quadPositions->GetLength());
    positions = quadPositions;
    texCoords = KitUtility::Fill(Vector2{0.0f, 0.0f}, quadPositions->GetLength());
    vertexColors = White(quadPositions->GetLength());
    SetFaces(quads);
    positionGroups = BuildPositionGroups(quadPositions);
    BuildMesh();
    RefreshMesh();
}

// Leaves vertexColors alone. On a new component they are null, and RefreshVertexColors fills in
// white during RefreshMesh.
void EditableMesh::InitFromPositionsAndFaces(Ref<PositionArray> newPositions, Ref<FaceArray> newFaces)
{
    positions = newPositions;
    texCoords = KitUtility::Fill(Vector2{0.0f, 0.0f}, newPositions->GetLength());
    SetFaces(newFaces);
    positionGroups = BuildPositionGroups(newPositions);
    BuildMesh();
    RefreshMesh();
}

// Takes the groups as given instead of deriving them, so they must already index into
// newPositions. Colours are kept when the vertex count is unchanged and turn white in
// RefreshVertexColors when it differs.
void EditableMesh::ReplaceGeometry(Ref<PositionArray> newPositions, Ref<FaceArray> newFaces, Ref<GroupArray> groups)
{
    SetFaces(newFaces);
    positions = newPositions;
    texCoords = KitUtility::Fill(Vector2{0.0f, 0.0f}, newPositions->GetLength());
    positionGroups = groups;
    Ref<ME::Mesh> old = CurrentMesh();
    // With the old mesh destroyed, BuildMesh finds none alive and takes its new-mesh branch, so no
    // channel of the former geometry survives.
    if (Alive(AsObject(old)))
        ME::Object::DestroyImmediate(AsObject(old), false);
    BuildMesh();
    RefreshMesh();
}

// Renames the game object as well. Shape name "Shape" on an object with id 42 gives
// "EditableMesh-Shape42", the id following directly without a separator.
void EditableMesh::SetShapeName(Ref<System::String> name)
{
    shapeName = name;
    Ref<ME::GameObject> object = get_gameObject();
    object->set_name(ManagedText(std::string(kObjectNamePrefix) + name->ToUTF8() +
                          std::to_string(object->EngineObjectGetInstanceID())));
}

// --- Accessors ---

Ref<FaceArray> EditableMesh::LegacyFaces()
{
    Warn(kLegacyFacesWarning);
    return faces;
}

Ref<ME::MeshFilter> EditableMesh::Filter()
{
    return GetComponent<ME::MeshFilter>();
}

// The result may be missing or already destroyed, so callers that can meet either state test it
// with Alive before use.
Ref<ME::Mesh> EditableMesh::CurrentMesh()
{
    return Filter()->get_sharedMesh();
}

void EditableMesh::SetMesh(Ref<ME::Mesh> mesh)
{
    Filter()->set_sharedMesh(mesh);
}

int32_t EditableMesh::Id()
{
    return get_gameObject()->EngineObjectGetInstanceID();
}

// Counts triangle corners, not distinct vertices: a quad made by FacesFromQuads adds 6 here but 4
// to VertexCount.
int32_t EditableMesh::IndexCount() const
{
    int32_t count = 0;
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        count += (*faces)[f]->triangles->GetLength();
    return count;
}

Ref<GroupArray> EditableMesh::ClonePositionGroups() const
{
    return CloneGroups(positionGroups);
}

Ref<GroupArray> EditableMesh::CloneSecondaryGroups() const
{
    return CloneGroups(secondaryGroups);
}

void EditableMesh::RebuildFaceCaches()
{
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        (*faces)[f]->RebuildCaches();
}

// Follows the triangle list, so a corner used by two triangles appears twice: a quad yields 6
// positions.
Ref<PositionArray> EditableMesh::FacePositions(const Ref<MeshFace>& face) const
{
    return KitUtility::ValuesAt(positions, face->triangles);
}

// Reads the engine mesh, not the model, so it needs a built mesh whose vertices still correspond
// to the model's positions. After an edit, rebuild before calling it.
Ref<PositionArray> EditableMesh::FaceMeshNormals(const Ref<MeshFace>& face)
{
    return KitUtility::ValuesAt(Ref<PositionArray>(CurrentMesh()->get_normals()), face->triangles);
}

Ref<PositionArray> EditableMesh::PositionsAt(Ref<IndexArray> indices) const
{
    return KitUtility::ValuesAt(positions, indices);
}

Ref<TexCoordArray> EditableMesh::TexCoordsAt(Ref<IndexArray> indices) const
{
    return KitUtility::ValuesAt(texCoords, indices);
}

Ref<EditableMesh::PositionList> EditableMesh::PositionsAtList(Ref<IntList> indices) const
{
    Ref<PositionList> list(PositionList::New());
    for (int32_t i = 0; i < indices->Count(); ++i)
        list->Add((*positions)[(*indices)[i]]);
    return list;
}

Ref<PositionArray> EditableMesh::EdgePositions(const Ref<MeshEdge>& edge) const
{
    Ref<PositionArray> ends(PositionArray::New(2));
    (*ends)[0] = (*positions)[edge->a];
    (*ends)[1] = (*positions)[edge->b];
    return ends;
}

// --- Building ---

void EditableMesh::SetFaces(Ref<FaceArray> newFaces)
{
    // Throws before anything is stored, so a null array leaves the previous faces in place.
    if (newFaces.IsNull())
        SR::ThrowArgumentNullParameter("faces");
    // The first pass counts, because the managed array is made at its final length. Five entries
    // with two nulls give a stored array of 3 and a warning ending in 2.
    int32_t kept = 0;
    for (int32_t f = 0; f < newFaces->GetLength(); ++f)
        kept += (*newFaces)[f].IsNull() ? 0 : 1;
    Ref<FaceArray> stored(FaceArray::New(kept));
    int32_t k = 0;
    for (int32_t f = 0; f < newFaces->GetLength(); ++f)
        if (!(*newFaces)[f].IsNull())
            (*stored)[k++] = (*newFaces)[f];
    // The stored array is new even when nothing was dropped, so later changes to the caller's
    // array do not reach the model. The MeshFace objects themselves are still shared.
    faces = stored;
    if (kept != newFaces->GetLength())
        Warn(kNullFacesWarning + std::to_string(newFaces->GetLength() - kept));
}

// Measures against the current positions, which must be set first. A null array is an error here,
// whereas RefreshVertexColors accepts null and repairs it.
void EditableMesh::SetVertexColors(Ref<ColorArray> colors)
{
    if (colors.IsNull())
        SR::ThrowNullReference();
    vertexColors = colors->GetLength() != positions->GetLength() ? White(positions->GetLength()) : colors;
}

// Files each face under its material, then joins the triangle lists of each group. Faces with
// materials A, B, A give two slots: slot 0 holds the indices of the first and third face, slot 1
// those of the second. Entry i of materials belongs to entry i of indexLists, and the returned
// count is the length of both.
int32_t EditableMesh::GroupFacesByMaterial(Ref<FaceArray> list, Ref<IndexLists>& indexLists,
                                           Ref<MaterialArray>& materials)
{
    // The dictionary's order is the order each material first appears; nothing is removed.
    using FaceListsByMaterial = System::Collections::Generic::List<Ref<FaceList>>;
    Ref<MaterialArray> seen(MaterialArray::New(0));
    Ref<FaceListsByMaterial> filed(FaceListsByMaterial::New());
    std::unordered_map<int32_t, int32_t> slotOfMaterial;
    for (int32_t f = 0; f < list->GetLength(); ++f)
    {
        Ref<MeshFace> face = (*list)[f];
        if (face.IsNull())
        {
            Warn(kNullFaceWarning);
            continue;
        }
        Ref<ME::Material> material = face->material;
        // Missing and destroyed materials both turn into the fallback, so they share one sub-mesh
        // with each other and with faces that name the fallback directly. The face's own material
        // field is left as it was.
        if (!Alive(AsObject(material)))
            material = MeshDefaults::FallbackMaterial();
        // Key 0 stands in when even the fallback is null, which keeps such faces in one slot
        // instead of failing on the id lookup.
        const int32_t key = material.IsNull() ? 0 : material->EngineObjectGetInstanceID();
        auto found = slotOfMaterial.find(key);
        if (found == slotOfMaterial.end())
        {
            // The count is taken before the new list is added, so it equals the index that list is
            // about to get.
            slotOfMaterial.emplace(key, filed->Count());
            seen = KitUtility::Add(seen, material);
            Ref<FaceList> one(FaceList::New());
            one->Add(face);
            filed->Add(one);
        }
        else
            (*filed)[found->second]->Add(face);
    }
    const int32_t k = filed->Count();
    materials = seen;
    indexLists = Ref<IndexLists>(IndexLists::New(k));
    for (int32_t i = 0; i < k; ++i)
    {
        Ref<FaceList> group = (*filed)[i];
        Ref<IntList> indices(IntList::New());
        for (int32_t f = 0; f < group->Count(); ++f)
        {
            Ref<IndexArray> triangles = (*group)[f]->triangles;
            for (int32_t t = 0; t < triangles->GetLength(); ++t)
                indices->Add((*triangles)[t]);
        }
        (*indexLists)[i] = indices;
    }
    return k;
}

// Writes vertices, triangles and materials, but not final normals, colours or tangents, so
// RefreshMesh has to follow. A living mesh is changed in place, which every object sharing it
// would see; MakeIndependent swaps in a copy first for that reason.
void EditableMesh::BuildMesh()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    const int32_t n = positions->GetLength();
    if (Alive(AsObject(mesh)))
    {
        // Without triangles first, a vertex count below the old indices would be refused.
        mesh->set_triangles(Ref<ME::Mesh::IndexArray>());
        mesh->set_vertices(positions);
        if (!texCoords.IsNull())
            mesh->set_uv(texCoords);
    }
    else
    {
        mesh = Ref<ME::Mesh>(SR::New<ME::Mesh>());
        mesh->set_vertices(positions);
        // These zero-filled channels are placeholders sized to the vertex count. Awake relies on
        // the zero normals to recognise a mesh whose refresh did not run to the end.
        mesh->set_uv(KitUtility::Fill(Vector2{0.0f, 0.0f}, n));
        mesh->set_tangents(KitUtility::Fill(ME::Vector4{0.0f, 0.0f, 0.0f, 0.0f}, n));
        mesh->set_normals(KitUtility::Fill(Vector3{0.0f, 0.0f, 0.0f}, n));
    }
    Ref<IndexLists> lists;
    Ref<MaterialArray> materials;
    const int32_t k = GroupFacesByMaterial(faces, lists, materials);
    // The count has to be set before the loop, since SetTriangles addresses sub-meshes by index.
    mesh->set_subMeshCount(k);
    for (int32_t i = 0; i < k; ++i)
        mesh->SetTriangles((*lists)[i], i);
    // Stamps this object's id on the mesh, for example "EditableMeshData-42". Without it CheckMesh
    // would take the mesh for another object's and copy it.
    mesh->set_name(ManagedText(kMeshNamePrefix + std::to_string(Id())));
    SetMesh(mesh);
    // Same order as the sub-meshes, so that material i draws sub-mesh i.
    GetComponent<ME::MeshRenderer>()->set_sharedMaterials(materials);
}

// Reads the mesh's bounds, so they must be recalculated beforehand, as RefreshMesh does. Nothing
// happens when the user has custom colliders or the object has none.
void EditableMesh::FitColliders(Ref<ME::Mesh> mesh)
{
    Ref<System::TypeArrayOf<ME::Collider>> colliders = GetComponents<ME::Collider>();
    if (customColliders || colliders->GetLength() == 0)
        return;
    const ME::Bounds bounds = mesh->get_bounds();
    const Vector3 centre = bounds.BoundsGetCenter();
    const Vector3 size = bounds.BoundsGetSize();
    const Vector3 extents = bounds.BoundsGetExtents();
    bool meshColliderDone = false;
    for (int32_t i = 0; i < colliders->GetLength(); ++i)
    {
        Ref<ME::Collider> collider = (*colliders)[i];
        SR::RuntimeClass* klass = collider->GetRuntimeClass();
        // The exact class decides: a class derived from one of these is left alone.
        if (klass == ME::BoxCollider::StaticClass())
        {
            Ref<ME::BoxCollider> box(static_cast<ME::BoxCollider*>(collider.Get()));
            box->set_center(centre);
            box->set_size(size);
        }
        else if (klass == ME::SphereCollider::StaticClass())
        {
            Ref<ME::SphereCollider> sphere(static_cast<ME::SphereCollider*>(collider.Get()));
            sphere->set_center(centre);
            sphere->set_radius(LargestOf(extents.x, extents.y, extents.z));
        }
        else if (klass == ME::CapsuleCollider::StaticClass())
        {
            Ref<ME::CapsuleCollider> capsule(static_cast<ME::CapsuleCollider*>(collider.Get()));
            capsule->set_center(centre);
            // The capsule is taken to stand along y: its radius comes from half sizes, its height
            // from the full size. Bounds of 2 by 6 by 4 have extents 1, 3, 2, giving radius 2 and
            // height 6.
            capsule->set_radius(LargerOf(extents.x, extents.z));
            capsule->set_height(size.y);
        }
        else if (klass == ME::WheelCollider::StaticClass())
        {
            Ref<ME::WheelCollider> wheel(static_cast<ME::WheelCollider*>(collider.Get()));
            wheel->set_center(centre);
            // Mesh colliders after the first are skipped by the flag below and keep whatever mesh
            // they had.
            wheel->set_radius(LargestOf(extents.x, extents.y, extents.z));
        }
        else if (klass == ME::MeshCollider::StaticClass() && !meshColliderDone)
        {
            // Null first, so that the engine reads the changed mesh again.
            Ref<ME::MeshCollider> meshCollider(static_cast<ME::MeshCollider*>(collider.Get()));
            meshCollider->set_sharedMesh(Ref<ME::Mesh>());
            meshCollider->set_sharedMesh(mesh);
            meshColliderDone = true;
        }
    }
}

// The order matters: bounds come before the colliders that are fitted to them, and tangents come
// last, once texture coordinates and normals have been refreshed.
void EditableMesh::RefreshMesh()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    mesh->RecalculateBounds();
    FitColliders(mesh);
    mesh->Optimize();
    RefreshVertexColors();
    RefreshTexCoords();
    RefreshNormals();
    ComputeTangents(mesh);
}

// Brings the model's colours back to one per position before handing them over, so code that
// changed the vertex count need not resize them. A mismatch discards the old colours altogether.
void EditableMesh::RefreshVertexColors()
{
    if (vertexColors.IsNull() || vertexColors->GetLength() != positions->GetLength())
        vertexColors = White(positions->GetLength());
    CurrentMesh()->set_colors(vertexColors);
}

// Refills the same mesh object, so other references to it stay valid, unlike RebuildMesh, which
// destroys it. It does not itself recalculate bounds, refit colliders or compute tangents; a
// caller that needs those runs RefreshMesh.
void EditableMesh::RebuildMeshInPlace()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    if (mesh.IsNull())
        SR::ThrowNullReference();
    // Clearing drops the old triangles together with the vertices, so a smaller vertex count
    // cannot clash with them.
    mesh->Clear();
    mesh->set_vertices(positions);
    Ref<IndexLists> lists;
    Ref<MaterialArray> materials;
    const int32_t k = GroupFacesByMaterial(faces, lists, materials);
    mesh->set_subMeshCount(k);
    for (int32_t i = 0; i < k; ++i)
        mesh->SetTriangles((*lists)[i], i);
    // Stored coordinates are reused when they match the vertex count; otherwise they are projected
    // afresh.
    if (!texCoords.IsNull() && texCoords->GetLength() == positions->GetLength())
        mesh->set_uv(texCoords);
    else
        RefreshTexCoords();
    // Secondary coordinates belonged to the former layout, so they are removed and must be set
    // again by whoever needs them.
    mesh->set_uv2(Ref<TexCoordArray>());
    RefreshVertexColors();
    RefreshNormals();
}

bool EditableMesh::RebuildMesh()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    // Destruction comes first, so BuildMesh sees no living mesh and makes a new one. It happens
    // even when there are no positions; the filter is then set to null and false returned.
    if (Alive(AsObject(mesh)))
        ME::Object::DestroyImmediate(AsObject(mesh), false);
    if (positions.IsNull())
    {
        SetMesh(Ref<ME::Mesh>());
        return false;
    }
    BuildMesh();
    RefreshMesh();
    return true;
}

// Strips the prefix and compares the remaining number with this object's id. On object 42,
// "EditableMeshData-42" matches, while "EditableMeshData-17" marks a mesh built for another
// object. A minus sign is accepted, so negative ids work too.
bool EditableMesh::MeshNamedForThisObject(Ref<ME::Mesh> mesh)
{
    std::string name = mesh->get_name()->ToUTF8();
    const std::string prefix = kMeshNamePrefix;
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    int32_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole remainder must be a number. Text after the digits, as in "42 copy", or a value too
    // large for the type counts as 0 and so does not match an ordinary id.
    if (error != std::errc() || end != name.data() + name.size())
        number = 0;
    return number == Id();
}

// Brings the object back to owning a usable mesh. Rebuilt tells that a rebuild was attempted, and
// a failed one shows in the warning; MadeUnique means the mesh carried another object's id and was
// replaced by a copy.
MeshCheckResult EditableMesh::CheckMesh()
{
    Ref<ME::Mesh> mesh = CurrentMesh();
    if (!Alive(AsObject(mesh)))
    {
        // A failed rebuild leaves the object to its owner; destroying it would lose the object the
        // tool holds, with its other components.
        if (!RebuildMesh())
            Warn(kRebuildFailedWarning);
        return MeshCheckResult::Rebuilt;
    }
    if (!MeshNamedForThisObject(mesh))
    {
        MakeIndependent();
        return MeshCheckResult::MadeUnique;
    }
    return MeshCheckResult::Valid;
}

void EditableMesh::MakeIndependent()
{
    Ref<FaceArray> copies(FaceArray::New(faces->GetLength()));
    // Faces are copied as objects, not just as references, so that changing a material or setting
    // here does not alter the object this one was cloned from.
    for (int32_t f = 0; f < copies->GetLength(); ++f)
        (*copies)[f] = MeshFace::CopyOf((*faces)[f]);
    positionGroups = CopyPrefix(positionGroups, positionGroups->GetLength());
    SetFaces(copies);
    positions = CopyPrefix(positions, positions->GetLength());
    if (!texCoords.IsNull() && texCoords->GetLength() == positions->GetLength())
        texCoords = CopyPrefix(texCoords, texCoords->GetLength());
    // Must come before BuildMesh, which writes into whatever mesh the filter holds. With the copy
    // in place the shared mesh stays untouched, and BuildMesh then renames the copy to this
    // object's id.
    SetMesh(CopyMesh(CurrentMesh()));
    BuildMesh();
    RefreshMesh();
}

// Copies channel by channel into a new mesh. The name comes along too, so the copy still carries
// the source's id until BuildMesh renames it.
Ref<ME::Mesh> EditableMesh::CopyMesh(Ref<ME::Mesh> source)
{
    Ref<ME::Mesh::VertexArray> vertices = source->get_vertices();
    const int32_t subMeshes = source->get_subMeshCount();
    using IndexArrays = SR::ManagedArray<Ref<ME::Mesh::IndexArray>>;
    Ref<IndexArrays> indices(IndexArrays::New(subMeshes));
    for (int32_t i = 0; i < subMeshes; ++i)
        (*indices)[i] = source->GetTriangles(i);
    Ref<TexCoordArray> uv = source->get_uv();
    Ref<TexCoordArray> uv2 = source->get_uv2();
    Ref<ME::Mesh::Vector4Array> tangents = source->get_tangents();
    Ref<ME::Mesh::VertexArray> normals = source->get_normals();
    Ref<ME::Mesh::Color32Array> colors = source->get_colors32();
    Ref<ME::Mesh> copy(SR::New<ME::Mesh>());
    copy->Clear();
    copy->set_name(source->get_name());
    // Vertices go in before triangles, because the indices must refer to existing vertices, and
    // the sub-mesh count before the lists that fill each slot.
    copy->set_vertices(vertices);
    copy->set_subMeshCount(subMeshes);
    for (int32_t i = 0; i < subMeshes; ++i)
        copy->SetTriangles((*indices)[i], i);
    copy->set_uv(uv);
    copy->set_uv2(uv2);
    copy->set_tangents(tangents);
    copy->set_normals(normals);
    copy->set_colors32(colors);
    return copy;
}

// --- Per-face edits ---

void EditableMesh::SetFaceColor(const Ref<MeshFace>& face, ME::Color color)
{
    if (vertexColors.IsNull())
        vertexColors = White(positions->GetLength());
    Ref<IndexArray> unique = face->GetUniqueIndices();
    for (int32_t i = 0; i < unique->GetLength(); ++i)
        (*vertexColors)[(*unique)[i]] = color;
}

// Projects this one face again after the change. The face moves to its new material's sub-mesh
// when the faces are next grouped, in BuildMesh or RebuildMeshInPlace.
void EditableMesh::SetFaceMaterialAndProject(const Ref<MeshFace>& face, Ref<ME::Material> material)
{
    face->material = material;
    Ref<FaceList> one(FaceList::New());
    one->Add(face);
    RefreshTexCoords(one);
}

// Sets the field alone, so one rebuild can serve the whole list afterwards.
void EditableMesh::SetFacesMaterial(Ref<FaceList> list, Ref<ME::Material> material)
{
    for (int32_t f = 0; f < list->Count(); ++f)
        (*list)[f]->material = material;
}

// --- Free group numbers ---

int32_t EditableMesh::FreeProjectionGroup(int32_t start) const
{
    for (int32_t v = start;; ++v)
    {
        bool used = false;
        for (int32_t f = 0; f < faces->GetLength() && !used; ++f)
            used = (*faces)[f]->projectionGroup == v;
        if (!used)
            return v;
    }
}

// Same search over partGroup. The number is not reserved: two calls without assigning the first
// result to a face return the same value.
int32_t EditableMesh::FreePartGroup(int32_t start) const
{
    for (int32_t v = start;; ++v)
    {
        bool used = false;
        for (int32_t f = 0; f < faces->GetLength() && !used; ++f)
            used = (*faces)[f]->partGroup == v;
        if (!used)
            return v;
    }
}

// --- Engine messages ---

void EditableMesh::Awake()
{
    Ref<ME::MeshRenderer> renderer = GetComponent<ME::MeshRenderer>();
    // A renderer already merged into a static batch is left as it is, before any look at its mesh.
    if (Alive(AsObject(renderer)) && renderer->get_isPartOfStaticBatch())
        return;
    Ref<ME::Mesh> mesh = CurrentMesh();
    bool repair = !Alive(AsObject(mesh));
    if (!repair)
    {
        Ref<ME::Mesh::VertexArray> normals = mesh->get_normals();
        // The length test guards the access to element 0. An all-zero first normal is what
        // BuildMesh leaves before normals are refreshed, so such a mesh is rebuilt from the stored
        // model.
        repair = normals->GetLength() == 0 || (*normals)[0] == Vector3{0.0f, 0.0f, 0.0f};
    }
    if (repair)
        RebuildMesh();
}

void EditableMesh::OnDestroy()
{
    if (keepMeshOnDestroy)
        return;
    Ref<ME::MeshFilter> filter = Filter();
    // The filter may be gone before this component during teardown, and then there is no mesh to
    // reach through it.
    if (!Alive(AsObject(filter)))
        return;
    Ref<ME::Mesh> mesh = filter->get_sharedMesh();
    // An engine copy of this object shares the original's mesh, which carries the original's id:
    // only a mesh named for this object is this object's to destroy.
    if (Alive(AsObject(mesh)) && MeshNamedForThisObject(mesh))
        ME::Object::DestroyImmediate(AsObject(mesh), false);
}

std::string EditableMesh::Text()
{
    return get_gameObject()->get_name()->ToUTF8();
}

// Lists the model's counts beside the engine mesh's, such as "uvs" against "mesh uvs", so that a
// model edited without a rebuild shows up as a difference. It needs a current mesh, which it reads
// without testing.
std::string EditableMesh::Describe()
{
    Ref<ME::GameObject> object = get_gameObject();
    Ref<ME::Mesh> mesh = CurrentMesh();
    const std::string separator = "\n";
    using SettingsArray = FaceUvSettings::SettingsArray;
    Ref<SettingsArray> settings(SettingsArray::New(faces->GetLength()));
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        (*settings)[f] = (*faces)[f]->uvSettings;
    const int32_t meshUvs = mesh->get_uv()->GetLength();
    return "name " + object->get_name()->ToUTF8() + " static " + (object->get_isStatic() ? "True" : "False") +
           " id " + std::to_string(object->EngineObjectGetInstanceID()) + " role " +
           std::to_string(GetComponent<MeshEntity>()->Role()) + " groups " +
           std::to_string(positionGroups->GetLength()) + " positions " + std::to_string(positions->GetLength()) +
           " mesh vertices " + std::to_string(mesh->get_vertexCount()) + " uvs " +
           std::to_string(texCoords.IsNull() ? 0 : texCoords->GetLength()) + " mesh uvs " + std::to_string(meshUvs) +
           " mesh indices " + std::to_string(mesh->get_triangles()->GetLength()) + " faces " +
           std::to_string(faces->GetLength()) + " sub-meshes " + std::to_string(mesh->get_subMeshCount()) +
           separator + KitUtility::ToText(positions, kSeparator) + separator +
           KitUtility::ToText(texCoords, kSeparator) + separator + KitUtility::ToText(positionGroups, kSeparator) +
           separator + KitUtility::ToText(faces, kSeparator) + separator +
           FaceUvSettings::FormatSettingsList(settings, separator);
}

// Puts every point index in exactly one group, judged by PositionKey equality and not by comparing
// vectors. Points P, Q, P give the groups {0, 2} and {1}. Indices inside a group rise, since the
// points are walked in order.
Ref<GroupArray> EditableMesh::BuildPositionGroups(Ref<PositionArray> points)
{
    struct KeyHash
    {
        // Going through uint32_t keeps a negative hash code from being sign-extended when size_t
        // is wider.
        size_t operator()(const PositionKey& key) const { return size_t(uint32_t(key.GetHashCode())); }
    };
    std::unordered_map<PositionKey, size_t, KeyHash> slotOfKey;
    std::vector<std::vector<int32_t>> lists;
    for (int32_t i = 0; i < points->GetLength(); ++i)
    {
        const PositionKey key((*points)[i]);
        auto found = slotOfKey.find(key);
        if (found == slotOfKey.end())
        {
            // The size is read before push_back, so it is the index of the list added next.
            slotOfKey.emplace(key, lists.size());
            lists.push_back({i});
        }
        else
            lists[found->second].push_back(i);
    }
    Ref<GroupArray> groups(GroupArray::New(int32_t(lists.size())));
    for (size_t g = 0; g < lists.size(); ++g)
    {
        Ref<IndexArray> indices(IndexArray::New(int32_t(lists[g].size())));
        for (size_t i = 0; i < lists[g].size(); ++i)
            (*indices)[int32_t(i)] = lists[g][i];
        (*groups)[int32_t(g)] = VertexGroup::FromArray(indices);
    }
    return groups;
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> EditableMesh::ToString()
{
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
