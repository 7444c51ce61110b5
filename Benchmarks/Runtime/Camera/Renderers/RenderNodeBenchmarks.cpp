// BaseRenderer::AddToRenderNodeQueue for 10,000 renderers with two materials each, against a
// hand-written loop doing the work every node needs (copy the transform block; per material
// resolve its instance id, raise its shared data's count atomically, look up one shader tag), and
// against copying a prepared node and its extra bytes alone, in the same run. The queue is filled
// afresh each round (its arrays grow as in a frame) and cleaned up untimed; the reference's
// references are given back untimed too.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
using Mirel::Material;

constexpr int kRenderers = 10000;

const ImplementedClass kClasses[] = {
    Abstract<Object>(),       Concrete<EditorExtension>(), Abstract<NamedObject>(),
    Concrete<TextAsset>(),    ConcreteWithMode<Shader>(),  Concrete<Material>(),
};

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(InstanceID first, InstanceID second, float x) : BaseRenderer(kRendererMesh), m_Materials{first, second}
    {
        m_TransformInfo.worldMatrix.SetTranslate(Vector3f(x, 0, 0));
        m_TransformInfo.worldAABB = AABB(Vector3f(x, 0, 0), Vector3f(1, 1, 1));
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    void Render(int32_t, const ShaderChannelBindings&) override {}
    bool CanBatch() const override { return true; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 2; }
    PPtr<Material> GetMaterial(int32_t index) const override { return PPtr<Material>(m_Materials[index]); }
    void UpdateTransformInfo() override {}

    InstanceID m_Materials[2];
};

// What the reference writes per renderer: the transform block and, per material, its data and tag.
struct ReferenceNode
{
    TransformInfo transform;
    SharedMaterialData* materials[2];
    int32_t tags[2];
};

Shader* MakeShader(int32_t tag, int32_t value)
{
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    subShader->tags[tag] = value;
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    tree->AddSubShader(subShader);
    tree->SelectActiveSubShader();
    Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    shader->SetRuntimeShader(tree);
    return shader;
}

void AddToRenderNodeQueue(benchmark::State& state)
{
    static const bool registered = [] {
        RegisterClassList(kClasses, std::size(kClasses));
        InitializeClassRegistry();
        return true;
    }();
    (void)registered;

    const int32_t renderType = ShaderTagNameToID("RenderType");
    Shader* shader = MakeShader(renderType, ShaderTagNameToID("Opaque"));
    Material* materials[2] = {Material::CreateMaterial(*shader, 0), Material::CreateMaterial(*shader, 0)};
    // Built once, as by the first frame that draws them.
    for (Material* material : materials)
        material->AcquireSharedMaterialData()->Release();

    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    renderers.reserve(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
        renderers.push_back(std::make_unique<BenchRenderer>(materials[0]->GetInstanceID(), materials[1]->GetInstanceID(), float(i)));

    RenderNodeQueue queue;
    std::vector<ReferenceNode> reference(kRenderers);

    // The prepared node and its extra bytes, copied as they are.
    RenderNodeQueue prepared;
    renderers[0]->AddToRenderNodeQueue(prepared, 1, 0, renderType);
    const uint32_t extraBytes = prepared.extraSize;
    std::vector<RenderNode> copiedNodes(kRenderers);
    std::vector<uint8_t> copiedExtra(size_t(kRenderers) * extraBytes);

    BenchmarkComparison comparison(state, {.ours = "add_to_queue", .reference = "hand_loop", .unitsPerRound = kRenderers});
    const int copyIndex = comparison.AddReference("node_copy");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            // The culling code knows how many renderers are visible.
            queue.Reserve(kRenderers);
            for (int i = 0; i < kRenderers; ++i)
                renderers[size_t(i)]->AddToRenderNodeQueue(queue, 1, i, renderType);
        });
        benchmark::DoNotOptimize(queue.nodes);
        queue.Cleanup();

        comparison.TimeReference([&] {
            for (int i = 0; i < kRenderers; ++i)
            {
                BenchRenderer& renderer = *renderers[size_t(i)];
                ReferenceNode& node = reference[size_t(i)];
                std::memcpy(&node.transform, &renderer.GetTransformInfo(), sizeof(TransformInfo));
                for (int m = 0; m < 2; ++m)
                {
                    auto* material = static_cast<Material*>(DereferenceInstanceID(renderer.m_Materials[m]));
                    SharedMaterialData* shared = const_cast<SharedMaterialData*>(material->PeekSharedMaterialData());
                    shared->AddRef();
                    node.materials[m] = shared;
                    node.tags[m] = material->ResolveShader()->GetRuntimeShader()->GetTag(renderType, true);
                }
            }
        });
        benchmark::DoNotOptimize(reference.data());
        for (ReferenceNode& node : reference)
        {
            node.materials[0]->Release();
            node.materials[1]->Release();
        }

        comparison.TimeReference(
            [&] {
                for (int i = 0; i < kRenderers; ++i)
                {
                    std::memcpy(&copiedNodes[size_t(i)], prepared.nodes, sizeof(RenderNode));
                    std::memcpy(copiedExtra.data() + size_t(i) * extraBytes, prepared.extraData, extraBytes);
                }
            },
            copyIndex);
        benchmark::DoNotOptimize(copiedExtra.data());
    }
    comparison.Report();

    prepared.Cleanup();
    renderers.clear();
    for (Material* material : materials)
        DestroySingleObject(material);
    DestroySingleObject(shader);
}
} // namespace

BENCHMARK(AddToRenderNodeQueue)->Unit(benchmark::kMillisecond)->Iterations(100);
