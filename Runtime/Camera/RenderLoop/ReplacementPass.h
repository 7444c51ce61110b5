#pragma once

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

// The replacement pass: culled renderers drawn again with a replacement shader, and the pass sort keys.

class BaseRenderer;
class Shader;
struct VisibleNode;
namespace Mirel
{
class Material;
}

// One material of a renderer in a replacement pass.
struct ReplacementPassItem
{
    // Sub-shader (low 5 bits), static batch key (low 8 bits), coarse view depth, material id bits.
    uint32_t key;
    uint32_t nodeIndex;
    int32_t subshader;
    Shader* shader;
    int32_t materialIndex;
    float lodFade;
    uint32_t sortingKey;
    uint16_t sortValue;
};

// Ascending by sorting key, then key; descending by sort value.
struct ReplacementPassItemLess
{
    bool operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const
    {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.key != b.key)
            return a.key < b.key;
        return a.sortValue > b.sortValue;
    }
};

// The 32-bit sort key of a depth or replacement pass item: sub-shader index (low 5 bits) in bits
// 31-27, the static batch key's low 8 bits in 26-19, the view depth's float bits 31-22 in 18-9
// and the material instance id's bits 5-1 in 8-4.
uint32_t MakePassSortKey(int32_t subshader, int32_t staticBatchKey, float viewDepth, int32_t materialInstanceID);

// Draws already-culled renderers again with the sub-shader a replacement shader offers for each
// material's value of a tag. Built and submitted on the main thread in one call, sorted with sort
// jobs, executed by the device once the sort is done, then released by the device (reference
// counted, per-frame job memory).
class ReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    ReplacementPass();

    void PrepareFromNodes(const dynamic_array<VisibleNode>& nodes, Shader* shader, int32_t tagID);
    void PrepareFromList(const RenderObjectList& list, Shader* shader, int32_t tagID);
    // Skips materials without a matching sub-shader or renderers that queue no node.
    void AddItem(Mirel::Material* material, int32_t materialIndex, const VisibleNode& node, float depth);
    // Copies the context, sorts, and hands the pass to the device; the caller's reference goes.
    void Submit(ShaderPassContext& context);
    void Execute();

    const dynamic_array<ReplacementPassItem>& GetItems() const { return m_Items; }
    const RenderNodeQueue& GetNodeQueue() const { return m_Nodes; }

protected:
    ~ReplacementPass() override;

private:
    RenderNodeQueue m_Nodes;
    ShaderPassContext m_Context;
    dynamic_array<ReplacementPassItem> m_Items;
    JobGroupHandle m_Fence;
    Matrix4x4f m_ViewMatrix;
    // Preparation only: the replacement shader and tag, the renderer-to-node map.
    Shader* m_Shader = nullptr;
    int32_t m_TagID = -1;
    struct NodeMap* m_NodeMap = nullptr;
};

// A replacement pass over the visible nodes or a render-object list with the current camera's
// view; the tag id comes from the tag name (-1 when empty).
void RenderReplacementPassFromNodes(const dynamic_array<VisibleNode>& nodes, Shader* shader, const char* tagName,
                                    ShaderPassContext& context);
void RenderReplacementPassFromList(const RenderObjectList& list, Shader* shader, const char* tagName,
                                   ShaderPassContext& context);
