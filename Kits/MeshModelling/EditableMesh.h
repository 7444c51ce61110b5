#pragma once

#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string>

// The centre of the modelling kit: a script component that keeps an editable polygon model on its
// game object (positions with parallel texture coordinates and colours, faces with materials,
// smoothing and texture settings, the groups of vertices that share a position) and builds the
// object's engine mesh from it: one sub-mesh per material (faces without one draw with the
// fallback material), colliders fitted to the bounds, projected texture coordinates, normals
// smoothed by group and tangents. Every operation of the kit edits the model and then runs
// BuildMesh and RefreshMesh. The engine mesh is the mesh filter's shared mesh, named after this
// object's id so that a copy sharing another object's mesh is recognised. In a loaded scene the
// stored model rebuilds a missing mesh on wake-up. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// Kept for tools that unwrap secondary texture coordinates; the player never reads them.
struct LightmapUnwrapSettings
{
    MIREL_VALUE_TYPE(LightmapUnwrapSettings, "Kits.MeshModelling", "LightmapUnwrapSettings")
    MIREL_FIELD(float, angleDistortion);
    MIREL_FIELD(float, areaDistortion);
    MIREL_FIELD(float, hardEdgeAngle);
    MIREL_FIELD(float, packPadding);
};

enum class MeshCheckResult : int32_t
{
    Rebuilt = 0,
    MadeUnique = 1,
    Valid = 3,
};
MIREL_ENUM(MeshCheckResult, "Kits.MeshModelling", "MeshCheckResult")
MIREL_ENUM_VALUES(MeshCheckResult, {"Rebuilt", MeshCheckResult::Rebuilt}, {"MadeUnique", MeshCheckResult::MadeUnique},
                  {"Valid", MeshCheckResult::Valid})

class EditableMesh final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EditableMesh, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "EditableMesh")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<MirelEngine::MeshFilter, MirelEngine::MeshRenderer, MeshEntity>)
    // An empty menu path keeps it out of the add-component menu: the kit's creators make it.
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"">)

    using FaceArray = MeshFace::FaceArray;
    using FaceList = MeshFace::FaceList;
    using GroupArray = VertexGroup::GroupArray;
    using IndexArray = VertexGroup::IndexArray;
    using IntList = System::Collections::Generic::List<int32_t>;
    using EdgeArray = MeshEdge::EdgeArray;
    using Vector2 = MirelEngine::Vector2;
    using Vector3 = MirelEngine::Vector3;
    using Color = MirelEngine::Color;
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    using PositionList = System::Collections::Generic::List<Vector3>;
    using TexCoordArray = Mirel::ScriptRuntime::ManagedArray<Vector2>;
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<Color>;
    using IndexLists = Mirel::ScriptRuntime::ManagedArray<Ref<IntList>>;
    using MaterialArray = MirelEngine::Material::MaterialArray;

    static constexpr const char* kDefaultShapeName = "Shape";
    static constexpr const char* kObjectNamePrefix = "EditableMesh-";
    static constexpr const char* kMeshNamePrefix = "EditableMeshData-";
    static constexpr const char* kDuplicateSuffix = " copy";
    static constexpr const char* kQuadCountWarning =
        "Editable mesh: the number of positions is not a multiple of 4; no quads were made";
    static constexpr const char* kNullFacesWarning = "Editable mesh: null faces were dropped: ";
    static constexpr const char* kNullFaceWarning = "Editable mesh: a null face was skipped in the mesh build";
    static constexpr const char* kLegacyFacesWarning = "Editable mesh: LegacyFaces is kept for old tools; use Faces";
    static constexpr const char* kRebuildFailedWarning =
        "Editable mesh: the mesh could not be rebuilt (the model has no positions); the object is kept";

    EditableMesh()
    {
        secondaryGroups = Ref<GroupArray>(GroupArray::New(0));
        selectedFaceIndices = Ref<IndexArray>(IndexArray::New(0));
        selectedEdges = Ref<EdgeArray>(EdgeArray::New(0));
        selectedVertices = Ref<IndexArray>(IndexArray::New(0));
        shapeName = Ref<System::String>(System::String::New(kDefaultShapeName));
        unwrapSettings.angleDistortion = 8.0f;
        unwrapSettings.areaDistortion = 15.0f;
        unwrapSettings.hardEdgeAngle = 88.0f;
        unwrapSettings.packPadding = 20.0f;
    }

    MIREL_FIELD(Ref<FaceArray>, faces);
    MIREL_FIELD(Ref<GroupArray>, positionGroups);
    MIREL_FIELD(Ref<PositionArray>, positions);
    MIREL_FIELD(Ref<TexCoordArray>, texCoords);
    MIREL_FIELD(Ref<GroupArray>, secondaryGroups);
    MIREL_FIELD(Ref<ColorArray>, vertexColors);
    MIREL_FIELD(LightmapUnwrapSettings, unwrapSettings);
    MIREL_FIELD(Ref<IndexArray>, selectedFaceIndices);
    MIREL_FIELD(Ref<EdgeArray>, selectedEdges);
    MIREL_FIELD(Ref<IndexArray>, selectedVertices);
    MIREL_FIELD(Vector3, auxPoint) = Vector3{0.0f, 0.0f, 0.0f};
    // Set: a refresh leaves the object's colliders as they are.
    MIREL_FIELD(bool, customColliders) = false;
    MIREL_FIELD(bool, auxFlag) = true;
    MIREL_FIELD(Ref<System::String>, shapeName);
    // Clear: the engine mesh goes with the component.
    MIREL_FIELD(bool, keepMeshOnDestroy) = false;

    // --- Creation: each makes a new game object ---
    static Ref<EditableMesh> CreateFromData(Ref<PositionArray> positions, Ref<TexCoordArray> texCoords,
                                            Ref<ColorArray> vertexColors, Ref<FaceArray> faces,
                                            Ref<GroupArray> positionGroups, Ref<GroupArray> secondaryGroups);
    // A warning and null, with no object made, unless the count is a multiple of 4.
    static Ref<EditableMesh> CreateFromQuads(Ref<PositionArray> positions);
    static Ref<EditableMesh> CreateFromPositionsAndFaces(Ref<PositionArray> positions, Ref<FaceArray> faces);
    static Ref<EditableMesh> Duplicate(Ref<EditableMesh> source);

    // --- Initialisation ---
    void InitFromQuads(Ref<PositionArray> quadPositions);
    void InitFromPositionsAndFaces(Ref<PositionArray> newPositions, Ref<FaceArray> newFaces);
    void ReplaceGeometry(Ref<PositionArray> newPositions, Ref<FaceArray> newFaces, Ref<GroupArray> groups);
    void SetShapeName(Ref<System::String> name);

    // --- Accessors ---
    Ref<FaceArray> Faces() const { return faces; }
    Ref<FaceArray> GetFaces() const { return faces; }
    Ref<FaceArray> LegacyFaces();
    Ref<GroupArray> PositionGroups() const { return positionGroups; }
    Ref<GroupArray> SecondaryGroups() const { return secondaryGroups; }
    Ref<PositionArray> Positions() const { return positions; }
    Ref<TexCoordArray> TexCoords() const { return texCoords; }
    Ref<ColorArray> VertexColors() const { return vertexColors; }
    void SetPositions(Ref<PositionArray> value) { positions = value; }
    void SetTexCoords(Ref<TexCoordArray> value) { texCoords = value; }
    void SetPositionGroups(Ref<GroupArray> value) { positionGroups = value; }
    void SetSecondaryGroups(Ref<GroupArray> value) { secondaryGroups = value; }
    Ref<MirelEngine::Mesh> CurrentMesh();
    void SetMesh(Ref<MirelEngine::Mesh> mesh);
    int32_t Id();
    int32_t FaceCount() const { return faces->GetLength(); }
    int32_t VertexCount() const { return positions->GetLength(); }
    int32_t IndexCount() const;
    static Ref<MirelEngine::Material> FaceMaterial(const Ref<MeshFace>& face) { return face->material; }
    Ref<GroupArray> ClonePositionGroups() const;
    Ref<GroupArray> CloneSecondaryGroups() const;
    void RebuildFaceCaches();

    // --- Vertex lookups, each a new array ---
    Ref<PositionArray> FacePositions(const Ref<MeshFace>& face) const;
    Ref<PositionArray> FaceMeshNormals(const Ref<MeshFace>& face);
    Ref<PositionArray> PositionsAt(Ref<IndexArray> indices) const;
    Ref<TexCoordArray> TexCoordsAt(Ref<IndexArray> indices) const;
    Ref<PositionList> PositionsAtList(Ref<IntList> indices) const;
    Ref<PositionArray> EdgePositions(const Ref<MeshEdge>& edge) const;

    // --- Building and refreshing the engine mesh ---
    // Drops null faces with one warning naming their number.
    void SetFaces(Ref<FaceArray> newFaces);
    // A wrong-length array becomes all white; the engine mesh is not touched.
    void SetVertexColors(Ref<ColorArray> colors);
    void BuildMesh();
    void RefreshMesh();
    void RebuildMeshInPlace();
    // Destroys the current mesh; builds a new one when there are positions.
    bool RebuildMesh();
    void MakeIndependent();
    MeshCheckResult CheckMesh();
    void RefreshVertexColors();
    void RefreshTexCoords();
    void RefreshTexCoords(Ref<FaceList> facesToProject);
    void RefreshNormals();
    void SmoothNormalsByGroup();
    static void ComputeTangents(Ref<MirelEngine::Mesh> mesh);

    // --- Per-face edits ---
    void SetFaceColor(const Ref<MeshFace>& face, Color color);
    void SetFaceMaterialAndProject(const Ref<MeshFace>& face, Ref<MirelEngine::Material> material);
    static void SetFacesMaterial(Ref<FaceList> list, Ref<MirelEngine::Material> material);
    void ApplyFaceUvSettings(const Ref<MeshFace>& face, Ref<FaceUvSettings> settings);
    void WriteFaceTexCoords(const Ref<MeshFace>& face, Ref<TexCoordArray> coords);
    void WriteFacesTexCoords(Ref<FaceArray> list, Ref<Mirel::ScriptRuntime::ManagedArray<Ref<TexCoordArray>>> coords);
    void SetSecondaryTexCoords(Ref<TexCoordArray> coords);

    // --- Selection: one of faces (with their vertices and perimeter edges), edges (with their
    // ends) or bare vertices. Every setter works the whole selection out before it stores any of
    // it, so a bad index leaves the previous selection. ---
    Ref<FaceArray> SelectedFaces();
    int32_t SelectedFaceCount() const { return selectedFaceIndices->GetLength(); }
    Ref<IndexArray> SelectedFaceIndices() const { return selectedFaceIndices; }
    Ref<EdgeArray> SelectedEdges() const { return selectedEdges; }
    Ref<IndexArray> SelectedVertices() const { return selectedVertices; }
    int32_t SelectedVertexCount() const { return selectedVertices->GetLength(); }
    void SelectFaceIndices(Ref<IndexArray> indices);
    // By face equality; a face matching none of this mesh's is an index error.
    void SelectFaces(Ref<FaceArray> list);
    void AddFaceToSelection(int32_t faceIndex);
    void DeselectFaceAt(int32_t position);
    // A face matching none of this mesh's changes nothing.
    void DeselectFace(const Ref<MeshFace>& face);
    // Copies of the edges.
    void SelectEdges(Ref<EdgeArray> edges);
    void SelectVertices(Ref<IndexArray> vertices);
    void ClearSelection();
    // The first face whose triangles equal the face's, or -1.
    int32_t IndexOfFace(const Ref<MeshFace>& face) const;

    // --- Free group numbers ---
    int32_t FreeProjectionGroup(int32_t start) const;
    int32_t FreeProjectionGroup() const { return FreeProjectionGroup(1); }
    int32_t FreePartGroup(int32_t start) const;

    // --- Engine messages and text ---
    void Awake();
    void OnDestroy();
    std::string Text();
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;
    std::string Describe();

    // --- Static helpers of the build ---
    // One index list and material per distinct material, in order of first appearance.
    static int32_t GroupFacesByMaterial(Ref<FaceArray> list, Ref<IndexLists>& indexLists,
                                        Ref<MaterialArray>& materials);
    static Ref<MirelEngine::Mesh> CopyMesh(Ref<MirelEngine::Mesh> mesh);
    // One group per distinct position key, in order of first occurrence.
    static Ref<GroupArray> BuildPositionGroups(Ref<PositionArray> points);
    // Texture coordinates of the points projected on the normal's plane and shaped by the settings.
    static Ref<TexCoordArray> GetUVs(Ref<PositionArray> points, Ref<FaceUvSettings> settings, Vector3 normal);
    static Ref<TexCoordArray> GetUVs(Ref<PositionArray> points, Ref<FaceUvSettings> settings);
    static Ref<PositionArray> TransformPoints(Ref<MirelEngine::Transform> transform, Ref<PositionArray> points);

private:
    Ref<MirelEngine::MeshFilter> Filter();
    bool MeshNamedForThisObject(Ref<MirelEngine::Mesh> mesh);
    void FitColliders(Ref<MirelEngine::Mesh> mesh);
    static Ref<EditableMesh> NewObject();
    static Ref<FaceArray> FacesFromQuads(int32_t positionCount);
};

} // namespace Kits::MeshModelling
