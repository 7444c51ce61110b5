#pragma once

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

// The depth pass: draws culled opaque renderers with their shadow-caster pass into a depth target.

class Shader;
class SharedMaterialData;
struct VisibleNode;
namespace Mirel
{
class Material;
}

// One material of a renderer in a depth pass.
struct DepthPassItem
{
    uint32_t key;
    uint32_t nodeIndex;
    int32_t subshader;
    // The replacement shader when one is given, else the material's.
    Shader* shader;
    int32_t materialIndex;
    float lodFade;
};

struct DepthPassItemLess
{
    bool operator()(const DepthPassItem& a, const DepthPassItem& b) const { return a.key < b.key; }
};

// What a depth pass applies a shadow-caster pass for; consecutive items of equal state share it.
struct DepthPassState
{
    float lodFade = 0.0f;
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subshader = -1;
    int32_t spare = -1;
    int32_t customPropertiesHash = 0;
};

// Equal material, shader, sub-shader and spare value; fades of one class (negative within 1e-6,
// zero, or positive in the same sixteenth); equal custom-properties hashes.
bool DepthPassStateEquals(const DepthPassState& a, const DepthPassState& b);

// Draws each opaque material (queue 2500 or less) of already-culled renderers with its
// shadow-caster pass only, into a depth target. Lifecycle as ReplacementPass's.
class DepthPass : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit DepthPass(bool splitBatches);

    void PrepareFromNodes(const dynamic_array<VisibleNode>& nodes, const ReplacementShaderInfo& replacement);
    void PrepareFromList(const RenderObjectList& list, const ReplacementShaderInfo& replacement);
    // Skips queues above 2500, materials without a sub-shader or shadow-caster pass, and renderers
    // that queue no node.
    void AddItem(Mirel::Material* material, int32_t materialIndex, const VisibleNode& node, float depth);
    void Submit(ShaderPassContext& context);
    void Execute();

    const dynamic_array<DepthPassItem>& GetItems() const { return m_Items; }
    const RenderNodeQueue& GetNodeQueue() const { return m_Nodes; }

protected:
    ~DepthPass() override;

private:
    RenderNodeQueue m_Nodes;
    ShaderPassContext m_Context;
    dynamic_array<DepthPassItem> m_Items;
    JobGroupHandle m_Fence;
    Matrix4x4f m_ViewMatrix;
    bool m_SplitBatches;
    ReplacementShaderInfo m_Replacement;
    struct NodeMap* m_NodeMap = nullptr;
};

void RenderDepthPassFromNodes(const dynamic_array<VisibleNode>& nodes, const ReplacementShaderInfo& replacement,
                              bool splitBatches, ShaderPassContext& context);
void RenderDepthPassFromList(const RenderObjectList& list, const ReplacementShaderInfo& replacement, bool splitBatches,
                             ShaderPassContext& context);
