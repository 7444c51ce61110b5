/*
 * Holds the selection as three fields, for faces, edges and vertices, that are replaced together.
 * Changes made through faces end in SelectFaceIndices, which derives the edges and vertices from
 * the chosen faces. Selecting edges empties the face part, and selecting vertices empties both
 * faces and edges.
 */
#include "Kits/MeshModelling/EditableMesh.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"

namespace Kits::MeshModelling
{
using FaceArray = EditableMesh::FaceArray;
using IndexArray = EditableMesh::IndexArray;
using EdgeArray = EditableMesh::EdgeArray;

namespace
{
// Goes through MeshEdge::CopyOf for each element, so the stored array is separate from the one
// passed in.
Ref<EdgeArray> CopiesOf(const Ref<EdgeArray>& edges)
{
    Ref<EdgeArray> copies(EdgeArray::New(edges->GetLength()));
    for (int32_t i = 0; i < edges->GetLength(); ++i)
        (*copies)[i] = MeshEdge::CopyOf((*edges)[i]);
    return copies;
}
} // namespace

// Matches with Equals, not by reference. The first match wins, and -1 means that none was found.
int32_t EditableMesh::IndexOfFace(const Ref<MeshFace>& face) const
{
    for (int32_t f = 0; f < faces->GetLength(); ++f)
        if ((*faces)[f]->Equals(face))
            return f;
    return -1;
}

Ref<FaceArray> EditableMesh::SelectedFaces()
{
    return KitUtility::ValuesAt(faces, selectedFaceIndices);
}

void EditableMesh::SelectFaceIndices(Ref<IndexArray> indices)
{
    // The derived arrays are computed before any field is assigned, so an exception here leaves
    // the former selection whole.
    Ref<FaceArray> chosen = KitUtility::ValuesAt(faces, indices);
    Ref<IndexArray> vertices = MeshFace::AllTriangles(chosen);
    Ref<EdgeArray> edges = CopiesOf(MeshEdge::AllEdges(chosen));
    selectedFaceIndices = indices;
    selectedVertices = vertices;
    selectedEdges = edges;
}

void EditableMesh::SelectFaces(Ref<FaceArray> list)
{
    Ref<IndexArray> indices(IndexArray::New(list->GetLength()));
    for (int32_t i = 0; i < list->GetLength(); ++i)
        (*indices)[i] = IndexOfFace((*list)[i]);
    SelectFaceIndices(indices);
}

void EditableMesh::AddFaceToSelection(int32_t faceIndex)
{
    SelectFaceIndices(KitUtility::Add(selectedFaceIndices, faceIndex));
}

// The position counts within selectedFaceIndices, not within faces: with 4, 7, 9 selected,
// position 1 drops face 7.
void EditableMesh::DeselectFaceAt(int32_t position)
{
    SelectFaceIndices(KitUtility::RemoveAt(selectedFaceIndices, position));
}

void EditableMesh::DeselectFace(const Ref<MeshFace>& face)
{
    const int32_t index = IndexOfFace(face);
    // A face that is not in the mesh leaves the selection as it was.
    if (index >= 0)
        SelectFaceIndices(KitUtility::RemoveValue(selectedFaceIndices, index));
}

void EditableMesh::SelectEdges(Ref<EdgeArray> edges)
{
    Ref<EdgeArray> copies = CopiesOf(edges);
    Ref<IndexArray> ends = MeshEdge::EdgeEndpoints(copies);
    selectedFaceIndices = Ref<IndexArray>(IndexArray::New(0));
    selectedEdges = copies;
    selectedVertices = ends;
}

void EditableMesh::SelectVertices(Ref<IndexArray> vertices)
{
    // Null is refused before any field changes.
    if (vertices.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    selectedFaceIndices = Ref<IndexArray>(IndexArray::New(0));
    selectedEdges = Ref<EdgeArray>(EdgeArray::New(0));
    selectedVertices = vertices;
}

void EditableMesh::ClearSelection()
{
    selectedFaceIndices = Ref<IndexArray>(IndexArray::New(0));
    selectedEdges = Ref<EdgeArray>(EdgeArray::New(0));
    selectedVertices = Ref<IndexArray>(IndexArray::New(0));
}

} // namespace Kits::MeshModelling
