/*
 * Holds a face as a flat array of vertex indices, three to a triangle, with two caches derived
 * from it: the distinct indices and the perimeter edges. The getters fill a cache only when it is
 * null, so they do not notice later changes to the triangles. Methods that edit the indices differ
 * in what they keep up to date, and RebuildCaches brings both caches back in line. Constructors
 * either build the caches or read them from a serialized record. The list and array helpers join
 * the data of many faces in face order.
 */
#include "Kits/MeshModelling/MeshFace.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "ScriptAPI/Assets/Resources.h"

#include <algorithm>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using IndexArray = MeshFace::IndexArray;
using EdgeArray = MeshFace::EdgeArray;

namespace
{
// Keeps the order of first appearance, so {0, 1, 2, 1, 3, 2} gives {0, 1, 2, 3}. The linear search
// makes this quadratic, which suits the short index lists of single faces. The result is a new
// array, even when nothing was repeated.
Ref<IndexArray> Distinct(const Ref<IndexArray>& values)
{
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < values->GetLength(); ++i)
        if (std::find(seen.begin(), seen.end(), (*values)[i]) == seen.end())
            seen.push_back((*values)[i]);
    Ref<IndexArray> unique(IndexArray::New(int32_t(seen.size())));
    for (size_t i = 0; i < seen.size(); ++i)
        (*unique)[int32_t(i)] = seen[i];
    return unique;
}

// These names tie WriteSerializedValues to the constructor that reads the record. Changing one
// makes records written earlier unreadable under the new name.
constexpr const char* kTrianglesEntry = "triangles";
constexpr const char* kUniqueIndicesEntry = "uniqueIndices";
constexpr const char* kEdgesEntry = "edgeCache";
constexpr const char* kSmoothGroupEntry = "smoothGroup";
constexpr const char* kUvSettingsEntry = "uvSettings";
constexpr const char* kMaterialEntry = "materialName";
constexpr const char* kUvLockedEntry = "uvLocked";
constexpr const char* kPartGroupEntry = "partGroup";

Ref<IndexArray> CopyIndices(const Ref<IndexArray>& values)
{
    return KitUtility::Concat(values, KitUtility::NewArray<int32_t>(0));
}
} // namespace

// The face keeps the given array itself, so later in-place edits show through to the caller. The
// default material is loaded again for each face made this way, and stays null when the resource
// is missing.
MeshFace::MeshFace(Ref<IndexArray> faceTriangles)
{
    SetTriangles(faceTriangles);
    uvSettings = Ref<FaceUvSettings>(SR::New<FaceUvSettings>());
    material = MeshDefaults::LoadDefaultMaterial();
    smoothGroup = 0;
    partGroup = 0;
    RebuildCaches();
}

// The array and the settings are stored as given, not duplicated; CopyOf makes its copies before
// it calls this.
MeshFace::MeshFace(Ref<IndexArray> faceTriangles, Ref<FaceUvSettings> settings, Ref<MirelEngine::Material> faceMaterial,
                   int32_t smoothingGroup, int32_t projection, int32_t part, bool locked)
    : triangles(faceTriangles)
    , smoothGroup(smoothingGroup)
    , uvSettings(settings)
    , material(faceMaterial)
    , uvLocked(locked)
    , partGroup(part)
    , projectionGroup(projection)
{
    RebuildCaches();
}

// Takes the caches from the record as they were written and does not recompute them, so they are
// only as current as they were at that time.
MeshFace::MeshFace(Ref<SerializationInfo> record, StreamingContext)
    : triangles(record->Get<Ref<IndexArray>>(kTrianglesEntry))
    , uniqueIndices(record->Get<Ref<IndexArray>>(kUniqueIndicesEntry))
    , edgeCache(record->Get<Ref<EdgeArray>>(kEdgesEntry))
    , smoothGroup(record->Get<int32_t>(kSmoothGroupEntry))
    , uvSettings(record->Get<Ref<FaceUvSettings>>(kUvSettingsEntry))
    , uvLocked(record->Get<bool>(kUvLockedEntry))
    , partGroup(record->Get<int32_t>(kPartGroupEntry))
{
    // Set first, so that the default remains when no material has the recorded name.
    material = MeshDefaults::LoadDefaultMaterial();
    Ref<System::String> name = record->Get<Ref<System::String>>(kMaterialEntry);
    // A material is recorded by name only, so it is looked up among those already in memory. When
    // several have the same name, the first one found wins.
    auto loaded = MirelEngine::Resources::FindObjectsOfTypeAll<MirelEngine::Material>();
    for (int32_t i = 0; !loaded.IsNull() && i < loaded->GetLength(); ++i)
    {
        Ref<MirelEngine::Material> candidate = (*loaded)[i];
        if (!candidate.IsNull() && System::String::Equals(candidate->get_name(), name))
        {
            material = candidate;
            break;
        }
    }
}

void MeshFace::WriteSerializedValues(Ref<SerializationInfo> record, StreamingContext) const
{
    // Checked before anything is added, so a face without a material leaves the record untouched.
    if (material.IsNull())
        SR::ThrowNullReference();
    // The explicit conversions here and below give each value the same type that the reading
    // constructor asks for under that name.
    record->AddValue(kTrianglesEntry, Ref<IndexArray>(triangles));
    record->AddValue(kUniqueIndicesEntry, Ref<IndexArray>(uniqueIndices));
    record->AddValue(kEdgesEntry, Ref<EdgeArray>(edgeCache));
    record->AddValue(kSmoothGroupEntry, int32_t(smoothGroup));
    record->AddValue(kUvSettingsEntry, Ref<FaceUvSettings>(uvSettings));
    record->AddValue(kMaterialEntry, material->get_name());
    record->AddValue(kUvLockedEntry, bool(uvLocked));
    record->AddValue(kPartGroupEntry, int32_t(partGroup));
}

Ref<MeshFace> MeshFace::Make(Ref<IndexArray> faceTriangles)
{
    return Ref<MeshFace>(SR::New<MeshFace>(faceTriangles));
}

Ref<MeshFace> MeshFace::Make(Ref<IndexArray> faceTriangles, Ref<FaceUvSettings> settings,
                             Ref<MirelEngine::Material> faceMaterial, int32_t smoothingGroup, int32_t projection,
                             int32_t part, bool locked)
{
    return Ref<MeshFace>(
        SR::New<MeshFace>(faceTriangles, settings, faceMaterial, smoothingGroup, projection, part, locked));
}

// The new face gets its own indices and settings but shares the material. The caches are rebuilt,
// not handed over, because ShiftToZero changes edge objects in place and would otherwise alter the
// other face too.
Ref<MeshFace> MeshFace::CopyOf(const Ref<MeshFace>& other)
{
    return Make(CopyIndices(other->triangles), FaceUvSettings::CopyOf(other->uvSettings), other->material,
                other->smoothGroup, other->projectionGroup, other->partGroup, other->uvLocked);
}

Ref<IndexArray> MeshFace::GetUniqueIndices()
{
    if (uniqueIndices.IsNull())
        ComputeUniqueIndices();
    // This is the cache itself, not a copy, so writing to it changes the face.
    return uniqueIndices;
}

Ref<MeshFace::PositionArray> MeshFace::UniquePositions(Ref<PositionArray> positions)
{
    return KitUtility::ValuesAt(positions, GetUniqueIndices());
}

// Refreshes the distinct indices only. The edge cache still describes the previous triangles until
// RebuildEdges or RebuildCaches runs.
void MeshFace::SetTriangles(Ref<IndexArray> t)
{
    triangles = t;
    uniqueIndices = Distinct(t);
}

void MeshFace::RebuildCaches()
{
    ComputeUniqueIndices();
    RebuildEdges();
}

Ref<IndexArray> MeshFace::ComputeUniqueIndices()
{
    uniqueIndices = Distinct(triangles);
    return uniqueIndices;
}

Ref<EdgeArray> MeshFace::Edges()
{
    if (edgeCache.IsNull())
        RebuildEdges();
    return edgeCache;
}

// Edges are matched by vertex index, not by position. Two triangles that touch along separate
// vertices at the same place therefore keep both edges there as perimeter.
Ref<EdgeArray> MeshFace::RebuildEdges()
{
    edgeCache = MeshEdge::PerimeterEdges(TriangleEdges());
    return edgeCache;
}

// Each index has one slot, and the edge in slot i starts at index i and runs to the next corner of
// its triangle. The index count must be a multiple of three, since only whole triangles fill their
// slots.
Ref<EdgeArray> MeshFace::TriangleEdges() const
{
    const int32_t n = triangles->GetLength();
    Ref<EdgeArray> edges(EdgeArray::New(n));
    for (int32_t i = 0; i + 2 < n; i += 3)
    {
        const int32_t t0 = (*triangles)[i];
        const int32_t t1 = (*triangles)[i + 1];
        const int32_t t2 = (*triangles)[i + 2];
        (*edges)[i] = MeshEdge::Make(t0, t1);
        (*edges)[i + 1] = MeshEdge::Make(t1, t2);
        (*edges)[i + 2] = MeshEdge::Make(t2, t0);
    }
    return edges;
}

// Here i counts triangles, not index positions, and must not be negative. With six indices, i = 1
// needs 3 * 1 + 3 = 6 and succeeds, while i = 2 needs 9 and gives null.
Ref<IndexArray> MeshFace::GetTriangle(int32_t i) const
{
    if (triangles->GetLength() < 3 * i + 3)
        return Ref<IndexArray>();
    Ref<IndexArray> triangle(IndexArray::New(3));
    for (int32_t k = 0; k < 3; ++k)
        (*triangle)[k] = (*triangles)[3 * i + k];
    return triangle;
}

// Moves the triangles only; the distinct indices and edges keep the old numbers until
// RebuildCaches is called.
void MeshFace::OffsetIndices(int32_t offset)
{
    for (int32_t& v : *triangles)
        v += offset;
}

int32_t MeshFace::MinIndex() const
{
    // Starts from the first index, so the face must not be empty.
    int32_t m = (*triangles)[0];
    for (int32_t v : *triangles)
        m = std::min(m, v);
    return m;
}

// Shifts the triangles and both caches in step, so nothing needs rebuilding, but both caches must
// already exist. Triangle {4, 5, 6} becomes {0, 1, 2} and the result is 4, which the caller can
// add to get the old numbers back.
int32_t MeshFace::ShiftToZero()
{
    const int32_t m = MinIndex();
    for (int32_t& v : *triangles)
        v -= m;
    for (int32_t& v : *uniqueIndices)
        v -= m;
    // The edges are changed in place, so each edge object must occur only once in the cache, or it
    // would be shifted twice.
    for (int32_t i = 0; i < edgeCache->GetLength(); ++i)
    {
        (*edgeCache)[i]->a -= m;
        (*edgeCache)[i]->b -= m;
    }
    return m;
}

// Reversing the whole array flips each triangle and also their order: {0, 1, 2, 1, 3, 2} becomes
// {2, 3, 1, 2, 1, 0}. The caches can stay, because the same vertices are used and edges compare
// equal in either direction.
void MeshFace::ReverseWinding()
{
    std::reverse(triangles->begin(), triangles->end());
}

// Looks up the corners of each stored triangle in tri, so order and winding do not matter: {2, 0,
// 1} finds (0, 1, 2).
bool MeshFace::ContainsTriangle(Ref<IndexArray> tri) const
{
    auto in = [&](int32_t v) { return std::find(tri->begin(), tri->end(), v) != tri->end(); };
    for (int32_t i = 0; i + 2 < triangles->GetLength(); i += 3)
        if (in((*triangles)[i]) && in((*triangles)[i + 1]) && in((*triangles)[i + 2]))
            return true;
    return false;
}

// Only the triangles count; faces that differ in material, settings or groups can still be equal.
bool MeshFace::Equals(const Ref<MeshFace>& other) const
{
    if (other.IsNull())
        return false;
    return KitUtility::SequenceMatches(triangles, other->triangles);
}

bool MeshFace::Equals(System::Object* other)
{
    const MeshFace* face = dynamic_cast<const MeshFace*>(other);
    if (face == nullptr)
        return false;
    return KitUtility::SequenceMatches(triangles, face->triangles);
}

// Starts from the length and folds in the indices in order: {0, 1, 2} goes 3, 51, 868, 14758.
// Unsigned arithmetic lets large values wrap, where signed overflow would be undefined. Editing
// the triangles changes the hash, so a face used as a hash key must not be modified.
int32_t MeshFace::GetHashCode()
{
    uint32_t h = uint32_t(triangles->GetLength());
    for (int32_t v : *triangles)
        h = h * 17u + uint32_t(v);
    return int32_t(h);
}

std::string MeshFace::TrianglesToString() const
{
    const int32_t n = triangles->GetLength();
    // The loop below reads three indices at a time without a further bound check, so it relies on
    // this test. An empty face passes and gives "[]".
    if (n % 3 != 0)
        return kNotWholeTrianglesText;
    std::string text = "[";
    for (int32_t i = 0; i < n; i += 3)
    {
        if (i > 0)
            text += kSeparator;
        text += std::string(kOpenBracket) + std::to_string((*triangles)[i]) + kSeparator +
                std::to_string((*triangles)[i + 1]) + kSeparator + std::to_string((*triangles)[i + 2]) + kCloseBracket;
    }
    return text + "]";
}

// Reads the cached distinct indices directly, so the cache must be filled, and the face needs a
// material for its name.
std::string MeshFace::DebugDescription() const
{
    const std::string end = "\n";
    std::string text = "indices " + std::to_string(triangles->GetLength()) + " material " +
                       material->get_name()->ToUTF8() + " locked " + (uvLocked ? "True" : "False") + " smoothing " +
                       std::to_string(smoothGroup) + end;
    for (int32_t i = 0; i + 2 < triangles->GetLength(); i += 3)
        text += "triangle at " + std::to_string(i) + ": " + std::to_string((*triangles)[i]) + kSeparator +
                std::to_string((*triangles)[i + 1]) + kSeparator + std::to_string((*triangles)[i + 2]) + end;
    text += "unique ";
    for (int32_t v : *uniqueIndices)
        text += std::to_string(v) + kSeparator;
    return text;
}

// Indices are joined as they stand, with no offset, so the faces must all refer to the same vertex
// array. No faces give an empty array.
Ref<IndexArray> MeshFace::AllTriangles(Ref<FaceList> faces)
{
    Ref<IndexArray> all = KitUtility::NewArray<int32_t>(0);
    for (int32_t f = 0; f < faces->Count(); ++f)
        all = KitUtility::Concat(all, (*faces)[f]->triangles);
    return all;
}

Ref<IndexArray> MeshFace::AllTriangles(Ref<FaceArray> faces)
{
    Ref<IndexArray> all = KitUtility::NewArray<int32_t>(0);
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        all = KitUtility::Concat(all, (*faces)[f]->triangles);
    return all;
}

// Indices are distinct within a face, not across faces: {0, 1, 2} and {2, 1, 3} give 0, 1, 2, 2,
// 1, 3. Faces without a cache compute theirs on the way.
Ref<IndexArray> MeshFace::AllUniqueIndices(Ref<FaceArray> faces)
{
    Ref<IndexArray> all = KitUtility::NewArray<int32_t>(0);
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        all = KitUtility::Concat(all, (*faces)[f]->GetUniqueIndices());
    return all;
}

Ref<IndexArray> MeshFace::AllUniqueIndices(Ref<FaceList> faces)
{
    Ref<IndexArray> all = KitUtility::NewArray<int32_t>(0);
    for (int32_t f = 0; f < faces->Count(); ++f)
        all = KitUtility::Concat(all, (*faces)[f]->GetUniqueIndices());
    return all;
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> MeshFace::ToString()
{
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
