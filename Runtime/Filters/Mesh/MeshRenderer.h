#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The mesh renderer and what its render nodes carry. A MeshRenderer draws the mesh that the game
// object's MeshFilter (or 3D text) pushes into it with the materials of its Renderer base, and the
// vertex streams of a stored second mesh ("m_AdditionalVertexStreams") after the mesh's own. Each
// visible frame it adds one node whose MeshRenderData holds references on the meshes' shared
// records, so that the drawing side never touches the component or the mesh objects.
//
//   renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
//   const int32_t node = renderer.AddToRenderNodeQueue(queue, -1, -1, 0);
//   queue.nodes[node].renderCallback(queue, node, pass.bindings, subset);
//
// The component is main-thread only; a MeshRenderData may be read on any thread once filled.

class GfxDevice;
struct GfxBuffer;
struct BatchList;
struct ShaderChannelBindings;

// The draw record a MeshRenderData prepares: index buffer, up to four vertex streams and the
// vertex declaration that reads them.
using MeshBuffers = MeshDrawRecord;

// PrepareDrawBuffers flags.
enum MeshRenderDataFlags : uint32_t
{
    // Only append the streams: no default streams, no declaration, the index buffer untouched.
    kMeshBuffersStreamsOnly = 1 << 0,
};

// A render node's mesh data, in the queue's extra data. Each non-null pointer holds one reference,
// given back by the node's clean-up (CleanupMeshRenderNode). mesh and rendering come first: custom
// node kinds answer the batch code with those two alone.
struct MeshRenderData
{
    const SharedMeshData* mesh = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    // The additional-streams mesh's records, or null.
    const SharedMeshData* additionalMesh = nullptr;
    SharedMeshRenderingData* additionalStreams = nullptr;
    // The renderer that made the node.
    InstanceID instanceID = 0;
    // When set, the buffer of the first vertex stream (a skinned mesh's deformed vertices).
    GfxBuffer* replacementBuffer = nullptr;

    // Fills out for the channels requested (flags: MeshRenderDataFlags); false, with out cleared,
    // when the mesh has no device copy or no vertices, else whether out has an index buffer or a
    // stream. Channels the meshes lack that the device can default read default streams.
    bool PrepareDrawBuffers(uint32_t requested, MeshBuffers& out, uint32_t flags) const;
    // Drops the references held and clears the record.
    void Release();
};

// Takes one reference on the mesh's two shared records (and on the additional mesh's when given)
// and stores the renderer's id and the replacement buffer, over a record that holds nothing yet. A
// destroyed mesh (its records given up) leaves the record empty: nothing to draw or give back.
void FillMeshRenderData(MeshRenderData& record, Mesh& mesh, Mesh* additional, InstanceID instanceID,
                        GfxBuffer* replacementBuffer);

class MeshRenderer : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)

public:
    explicit MeshRenderer(MemoryLabel label);
    ~MeshRenderer() override;

    // Registers the mesh messages.
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void UpdateLocalBounds() override;

    bool CanBatch() const override { return true; }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    int32_t AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex, int32_t tagID) override;
    // The cached mesh's id while the renderer is part of a static batch, else 0.
    int32_t GetStaticBatchKey() const override;
    int32_t GetMeshSortID() const override;

    // Stores the mesh and resolves it; the mesh already cached changes nothing, another one drops
    // the static-batch sub-set indices.
    void SetSharedMesh(PPtr<Mesh> mesh);
    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The additional-streams mesh while it exists, or null.
    Mesh* GetAdditionalVertexStreams() const;
    // Stores the mesh's id (0 for null); nothing else is refreshed.
    void SetAdditionalVertexStreams(Mesh* mesh);
    bool IsInMeshUserList() const { return m_MeshNode.IsInList(); }

    // The local box of the mesh as the renderer draws it: the whole mesh, or under static batching
    // the union of the sub-meshes its materials draw. Stored sub-set indices past the mesh's
    // sub-meshes are skipped.
    static void CalculateLocalAABB(AABB& out, const Renderer& renderer, const Mesh& mesh);

private:
    void UpdateCachedMesh();
    void MeshChanged();

    static void OnMeshChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnMeshDeleted(Object& receiver, int32_t messageIndex, MessagePayload& data);

    MeshUserListNode m_MeshNode {this};
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
