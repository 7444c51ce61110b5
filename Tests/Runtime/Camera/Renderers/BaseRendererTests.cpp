/*
 * Checks the renderer layer below the component, with no game object or scene. A TestRenderer set
 * up through its fields writes itself into a RenderNodeQueue as a flat node with materials and
 * sub-set indices in a side buffer, and the queue holds references to the shared data until
 * Cleanup. Reference counts read before and after Cleanup show who owns what. Further tests cover
 * the growth of the queue, custom renderables, the list that owns intermediate renderers and the
 * shadow map cache.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using Mirel::Material;
using RendererTesting::TestRenderer;

namespace
{
class BaseRendererTest : public testing::Test
{
protected:
    // Destroys what MakeMaterial handed out. A test that destroys a material itself must empty the
    // list, or it would be destroyed twice.
    void TearDown() override
    {
        for (Material* material : m_Materials)
            DestroySingleObject(material);
    }
    // The reference stays good when further materials are made, because the vector stores pointers
    // and only those move as it grows.
    Material& MakeMaterial()
    {
        m_Materials.push_back(Material::Create());
        return *m_Materials.back();
    }

    std::vector<Material*> m_Materials;
};

// Compares without tolerance, so it suits only matrices that were built by the same steps.
void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual.m_Data[i], expected.m_Data[i]) << "element " << i;
}
} // namespace

TEST_F(BaseRendererTest, StartsWithItsDefaults)
{
    TestRenderer renderer(kRendererSprite);
    EXPECT_EQ(renderer.GetRendererType(), kRendererSprite);
    EXPECT_EQ(renderer.GetLightmapIndex(0), -1);
    EXPECT_EQ(renderer.GetLightmapIndex(1), -1);
    // Scale 1 and offset 0, which leave lightmap coordinates as they are.
    const float identityST[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(renderer.GetLightmapScaleOffset(0)[i], identityST[i]);
        EXPECT_EQ(renderer.GetLightmapScaleOffset(1)[i], identityST[i]);
    }
    EXPECT_EQ(renderer.GetCastShadows(), kShadowCastingOn);
    EXPECT_TRUE(renderer.GetReceiveShadows());
    EXPECT_FALSE(renderer.IsVisibleInScene());
    EXPECT_EQ(renderer.GetReflectionProbeUsage(), 0);
    EXPECT_EQ(renderer.GetLightProbeUsage(), 0);
    // Layer 0 and order 0 do not give a key of 0, since both halves are raised by 0x8000.
    EXPECT_EQ(renderer.GetSortingKey(), 0x80008000u);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
}

TEST_F(BaseRendererTest, LightmapIndexIsCheckedOnTheWayIn)
{
    struct Case
    {
        int32_t value;
        int32_t read;
        bool logs;
    };
    // Cutting 70000 to 16 bits would give 4464, a valid-looking index; the check has to come
    // before any narrowing, so that it reads as -1 instead.
    const Case cases[] = {
        {-1, -1, false},   {0, 0, false},  {65534, 65534, false}, {65535, -1, false},
        {65536, -1, true}, {-2, -1, true}, {70000, -1, true},
    };
    for (const int32_t which : {0, 1})
    {
        for (const Case& c : cases)
        {
            TestRenderer renderer;
            // 1 - which is the other index. It is preset to 5 so that a write to the wrong one
            // shows, and before the capture starts so that only the call under test can log.
            renderer.SetLightmapIndexChecked(5, 1 - which);
            LogCapture log;
            renderer.SetLightmapIndexChecked(c.value, which);
            EXPECT_EQ(renderer.GetLightmapIndex(which), c.read) << c.value;
            EXPECT_EQ(renderer.GetLightmapIndex(1 - which), 5) << "the other index stays";
            EXPECT_EQ(log.Text().find("Lightmap index must be less than 65535") != std::string::npos, c.logs)
                << c.value;
        }
    }
}

// The key is (layer + 0x8000) in the upper half and (order + 0x8000) in the lower. Layer -1 gives
// 0x7FFF8000, which is below every key of layer 0, even the one for order -32768, 0x80000000.
// Plain unsigned comparison therefore sorts by layer first and by order within a layer.
TEST_F(BaseRendererTest, SortingKeyOrdersByLayerThenOrder)
{
    struct Case
    {
        int32_t layer;
        int32_t order;
        uint32_t key;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},  {0, -1, 0x80007FFFu},    {1, 0, 0x80018000u},
        {-1, 0, 0x7FFF8000u}, {0, 32767, 0x8000FFFFu}, {0, -32768, 0x80000000u},
    };
    for (const Case& c : cases)
    {
        TestRenderer renderer;
        renderer.SetSortingKey(c.layer, c.order);
        EXPECT_EQ(renderer.GetSortingKey(), c.key) << c.layer << " " << c.order;
    }
}

// transformUpdates counts the recomputations. A new renderer starts dirty, so the first read
// computes; the local box read right after it uses the same result and the count stays 1. Only
// SetBoundsDirty brings it to 2.
TEST_F(BaseRendererTest, BoundsAreRefreshedOnlyWhenDirty)
{
    TestRenderer renderer;
    renderer.worldBounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(renderer.transformUpdates, 1);
    EXPECT_EQ(bounds.m_Extent, Vector3f(4, 5, 6));
    renderer.SetBoundsDirty();
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(renderer.transformUpdates, 2);
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, 3));
}

// Every field of the node from the renderer: the matrix, the lightmap data, the flags, the
// materials with their tag values and sub-set indices, the custom properties with a reference.
TEST_F(BaseRendererTest, AddsItselfAsAFlatNode)
{
    // Handed to AddToRenderNodeQueue to choose the tag whose value is noted for each material.
    const int32_t renderType = ShaderTagNameToID("RenderType");
    Material& tagged = MakeMaterial();
    tagged.SetOverrideTag("RenderType", "Opaque");
    Material& plain = MakeMaterial();

    TestRenderer renderer(kRendererSkinnedMesh);
    renderer.materials = {tagged.GetInstanceID(), plain.GetInstanceID()};
    // First of the consecutive sub-set indices: two materials give 3 and 4.
    renderer.subsetBase = 3;
    renderer.matrix.SetTranslate(Vector3f(7, 8, 9));
    renderer.worldBounds = AABB(Vector3f(7, 8, 9), Vector3f(1, 2, 3));
    renderer.transformType = 4;
    renderer.SetLightmapIndexChecked(2, 0);
    const float st[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    // Index 1 comes out in the node as dynamicLightmapST, while index 0, left at its default,
    // comes out as lightmapST.
    renderer.SetLightmapScaleOffset(1, st);
    renderer.SetReflectionProbeUsage(2);
    renderer.canBatch = true;
    renderer.SetCastShadows(kShadowCastingTwoSided);
    ShaderPropertySheet* sheet = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
    sheet->SetFloat(GetPropertyID("_Glow"), false, 2.0f);
    // The node carries the hash next to the sheet, so it is computed after the last property is
    // set.
    sheet->ComputeHash();
    renderer.SetCustomProperties(sheet);
    // The renderer has taken its own reference, so the creating one is given up here and the count
    // is back at 1.
    sheet->Release();

    RenderNodeQueue queue;
    // The result is the position of the new node in the queue, 0 for the first.
    ASSERT_EQ(renderer.AddToRenderNodeQueue(queue, 1, 17, renderType), 0);
    ASSERT_EQ(queue.count, 1u);
    const RenderNode& node = queue.nodes[0];
    EXPECT_EQ(node.listIndex, 1);
    EXPECT_EQ(node.sceneIndex, 17);
    Matrix4x4f expected;
    expected.SetTranslate(Vector3f(7, 8, 9));
    ExpectMatrix(node.worldMatrix, expected);
    EXPECT_EQ(node.transformType, 4);
    EXPECT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.meshSortID, 0);
    EXPECT_EQ(node.staticBatchKey, 0);
    EXPECT_EQ(node.lightmapIndices[0], 2);
    EXPECT_EQ(node.lightmapIndices[1], kNoLightmapIndex);
    EXPECT_EQ(node.dynamicLightmapST[1], 0.25f);
    EXPECT_EQ(node.lightmapST[0], 1.0f);
    EXPECT_EQ(node.reflectionProbeUsage, 2);
    EXPECT_EQ(node.probeData, -1);
    EXPECT_EQ(node.probeIndex, -1);
    EXPECT_EQ(node.worldBounds.m_Extent, Vector3f(1, 2, 3));
    EXPECT_EQ(node.customDataOffset, -1);
    EXPECT_EQ(node.renderCallback, nullptr);
    EXPECT_EQ(node.cleanupCallback, nullptr);
    // Receiving shadows was not set above; that flag comes from the renderer's default.
    EXPECT_EQ(node.flags, kRenderNodeCanBatch | kRenderNodeTwoSidedShadows | kRenderNodeReceiveShadows);
    EXPECT_EQ(node.nodeType, kRendererSkinnedMesh);
    EXPECT_EQ(node.isCustomRenderable, 0);
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.customProperties, sheet);
    EXPECT_EQ(node.customPropertiesHash, int32_t(sheet->GetHash()));
    // One reference belongs to the renderer and one to the node. The sheet thus stays alive for
    // the queue even if the renderer drops it.
    EXPECT_EQ(sheet->GetRefCount(), 2);

    const RenderNodeMaterial* materials = queue.GetMaterials(node);
    EXPECT_EQ(materials[0].material, tagged.PeekSharedMaterialData());
    EXPECT_EQ(materials[0].tagValue, ShaderTagNameToID("Opaque"));
    EXPECT_EQ(materials[1].material, plain.PeekSharedMaterialData());
    EXPECT_EQ(materials[1].tagValue, -1) << "no shader and no override";
    // The material's own reference plus the one held by the queue entry.
    EXPECT_EQ(tagged.PeekSharedMaterialData()->GetRefCount(), 2);
    EXPECT_EQ(queue.GetSubsetIndices(node)[0], 3);
    EXPECT_EQ(queue.GetSubsetIndices(node)[1], 4);

    // Gives back the references of each node and frees both buffers. The counts fall to the
    // owners' single reference, and the queue is empty again.
    queue.Cleanup();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(tagged.PeekSharedMaterialData()->GetRefCount(), 1);
    EXPECT_EQ(plain.PeekSharedMaterialData()->GetRefCount(), 1);
    EXPECT_EQ(queue.nodes, nullptr);
    EXPECT_EQ(queue.extraData, nullptr);
    EXPECT_EQ(queue.capacity, 0u);
}

// An ID of 0 and the ID of a destroyed material are both replaced by the internal default, so the
// node still has one entry per slot.
TEST_F(BaseRendererTest, MissingMaterialGivesTheInternalDefault)
{
    Material& gone = MakeMaterial();
    // Read before the material is destroyed, since the object cannot be asked afterwards.
    const InstanceID goneID = gone.GetInstanceID();
    DestroySingleObject(&gone);
    // The only entry now points to a destroyed material, which TearDown must not destroy again.
    m_Materials.clear();

    // Built once, so that both entries share one copy of its data.
    Material* fallback = Material::GetInternalDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    // Acquiring builds the shared data, and the release returns the caller's reference, leaving
    // only the one of the material itself.
    fallback->AcquireSharedMaterialData()->Release();

    TestRenderer renderer;
    renderer.materials = {0, goneID};
    RenderNodeQueue queue;
    ASSERT_EQ(renderer.AddToRenderNodeQueue(queue, -1, -1, 0), 0);
    const RenderNodeMaterial* materials = queue.GetMaterials(queue.nodes[0]);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(materials[i].material, fallback->PeekSharedMaterialData());
        EXPECT_EQ(materials[i].tagValue, -1);
    }
    // One reference of the material itself and one for each of the two entries.
    EXPECT_EQ(fallback->PeekSharedMaterialData()->GetRefCount(), 3);
    queue.Cleanup();
    EXPECT_EQ(fallback->PeekSharedMaterialData()->GetRefCount(), 1);
    // Made again on the next use.
    DestroySingleObject(fallback);
}

TEST_F(BaseRendererTest, FlagsFollowShadowsAndBatching)
{
    struct Case
    {
        uint8_t castShadows;
        bool receive;
        bool canBatch;
        uint8_t flags;
    };
    const Case cases[] = {
        {kShadowCastingOff, false, false, 0},
        {kShadowCastingOn, true, false, kRenderNodeReceiveShadows},
        {kShadowCastingTwoSided, false, true, kRenderNodeTwoSidedShadows | kRenderNodeCanBatch},
        // Shadows only is still queued; the colour passes skip it.
        {kShadowCastingShadowsOnly, false, false, 0},
    };
    // Shared by all cases, so each one adds a further node.
    RenderNodeQueue queue;
    for (const Case& c : cases)
    {
        TestRenderer renderer;
        renderer.SetCastShadows(c.castShadows);
        renderer.SetReceiveShadows(c.receive);
        renderer.canBatch = c.canBatch;
        const int32_t index = renderer.AddToRenderNodeQueue(queue, 0, 0, 0);
        ASSERT_GE(index, 0);
        // Looked up by the returned index, because a pointer to a node goes stale when the array
        // grows.
        EXPECT_EQ(queue.nodes[index].flags, c.flags) << int(c.castShadows);
        EXPECT_EQ(queue.nodes[index].customProperties, nullptr);
    }
}

TEST(RenderNodeQueueTest, GrowsByDoublingAndAddressesExtraDataByOffset)
{
    RenderNodeQueue queue;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        // The nodes are filled in by hand here; the fields set in this loop are those that Cleanup
        // goes by, so they must not be left undefined.
        queue.AddNode()->materialCount = 0;
        queue.nodes[i].cleanupCallback = nullptr;
        queue.nodes[i].customProperties = nullptr;
        queue.nodes[i].isCustomRenderable = 0;
        capacities.push_back(queue.capacity);
    }
    // The third node doubles the capacity from 2 to 4, the fourth still fits, and the fifth
    // doubles it to 8.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));

    EXPECT_EQ(queue.AllocateExtraData(10), 0u);
    EXPECT_EQ(queue.extraCapacity, 10u);
    // The first piece ends at 10, and the next multiple of 16 is 16. The end is then 16 + 4 = 20,
    // which is also twice the old capacity.
    EXPECT_EQ(queue.AllocateExtraData(4), 16u) << "pieces start aligned";
    EXPECT_EQ(queue.extraCapacity, 20u) << "twice the old capacity";
    // The end at 20 is rounded up to 32, and 32 + 100 = 132 is more than the doubled 40, so the
    // needed size is taken instead.
    EXPECT_EQ(queue.AllocateExtraData(100), 32u);
    EXPECT_EQ(queue.extraCapacity, 132u) << "the new size when larger";
    // A piece of no bytes still gets an aligned offset: 132 rounded up to 144.
    EXPECT_EQ(queue.AllocateExtraData(0), 132u + 12u);
    *queue.GetExtra<uint32_t>(16) = 0xABCD;
    // Too large for the present capacity, so the buffer has to grow. The offset 16 still finds the
    // value, whereas a pointer taken earlier could be left hanging; keep offsets, not pointers.
    queue.AllocateExtraData(1000);
    EXPECT_EQ(*queue.GetExtra<uint32_t>(16), 0xABCDu) << "kept across a move";
    queue.Cleanup();
    EXPECT_EQ(queue.count, 0u);
    EXPECT_EQ(queue.extraSize, 0u);
    EXPECT_EQ(queue.extraCapacity, 0u);
}

TEST(RenderNodeQueueTest, CleanupRunsEachNodesCallback)
{
    // Static so that the lambda can reach it without a capture, which it may not have if it is to
    // convert to a function pointer. Being static, it also keeps its contents when the test is
    // repeated, hence the clear.
    static std::vector<uint32_t> cleaned;
    cleaned.clear();
    RenderNodeQueue queue;
    for (int i = 0; i < 3; ++i)
    {
        RenderNode& node = *queue.AddNode();
        node = RenderNode();
        const RenderNodeCleanupFunction record = [](RenderNodeQueue&, uint32_t index) { cleaned.push_back(index); };
        // The middle node has no callback and must be passed over, so the indices seen are 0 and
        // 2.
        node.cleanupCallback = i == 1 ? nullptr : record;
    }
    queue.Cleanup();
    EXPECT_EQ(cleaned, (std::vector<uint32_t>{0, 2}));
}

namespace
{
// The override is empty because the test looks only at the queued node and draws nothing.
class TestRenderable : public Renderable
{
public:
    void RenderRenderable(const CullResults&, ShaderPassContext&) override {}
};
} // namespace

TEST(RenderableTest, AppendsAZeroedCustomNode)
{
    TestRenderable renderable;
    TestRenderer renderer;
    RenderNodeQueue queue;
    // An ordinary node goes in first, so the custom one has to be appended at index 1 and not
    // written over it.
    renderer.AddToRenderNodeQueue(queue, 0, 0, 0);
    renderable.AddAsRenderNode(queue, 3);
    ASSERT_EQ(queue.count, 2u);
    const RenderNode& node = queue.nodes[1];
    EXPECT_EQ(node.listIndex, 3);
    EXPECT_EQ(node.sceneIndex, 0);
    EXPECT_EQ(node.isCustomRenderable, 1);
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.customProperties, nullptr);
    // The node leads back to the object that added it, so the object must live as long as the node
    // is used.
    EXPECT_EQ(Renderable::FromNode(node), &renderable);
}

// The list owns its renderers: they are created with new here and deleted by Clear, which the
// destroyed counter records.
TEST(IntermediateRendererListTest, ClearDestroysFromTheFirstIndexOn)
{
    int destroyed = 0;
    IntermediateRendererList list;
    for (int i = 0; i < 4; ++i)
    {
        TestRenderer* renderer = new TestRenderer(kRendererIntermediate, &destroyed);
        // One more than the index, so index 2 must show layer 3 and a mix-up with the index would
        // be noticed.
        renderer->layer = i + 1;
        renderer->worldBounds = AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1));
        list.Add(renderer);
    }
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetNodes()[2].layer, 3);
    EXPECT_EQ(list.GetNodes()[2].staticIndex, -1);
    EXPECT_EQ(list.GetBounds()[2].m_Center.x, 2.0f);

    // Destroys indices 2 and 3 and keeps 0 and 1.
    list.Clear(2);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.GetCount(), 2u);
    // A first index past the end changes nothing.
    list.Clear(5);
    EXPECT_EQ(destroyed, 2);
    list.Clear(0);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(list.GetCount(), 0u);
}

namespace
{
// At file scope because Clear takes a plain function with no user data to carry a list.
std::vector<RenderTexture*> s_Released;
void RecordRelease(RenderTexture* texture)
{
    s_Released.push_back(texture);
}
// Makes distinct addresses that are only compared and must never be dereferenced. n has to be at
// least 1, since 0 would give a null pointer.
RenderTexture* FakeTexture(uintptr_t n)
{
    return reinterpret_cast<RenderTexture*>(n * 16);
}
} // namespace

// A second insertion under a used key is dropped, and its texture never reaches the release
// callback, so the cache does not take it over.
TEST(ShadowMapCacheTest, FirstInsertionWinsAndClearGivesTexturesBack)
{
    s_Released.clear();
    ShadowMapCache* cache = ShadowMapCache::Create();
    CachedShadowData first;
    first.shadowMap = FakeTexture(1);
    first.flags = 11;
    CachedShadowData second;
    second.shadowMap = FakeTexture(2);
    second.flags = 22;
    cache->Insert(first, 7);
    cache->Insert(second, 7);
    ASSERT_NE(cache->Find(7), nullptr);
    EXPECT_EQ(cache->Find(7)->flags, 11u);
    EXPECT_EQ(cache->Find(7)->shadowMap, FakeTexture(1));
    EXPECT_EQ(cache->Find(8), nullptr);

    CachedShadowData empty;
    // An entry with no texture, which Clear must remove without calling back.
    cache->Insert(empty, -3);
    CachedShadowData low;
    low.shadowMap = FakeTexture(3);
    // The keys run -5, -3, 7, so the textures come back as 3 and then 1, whatever the order of
    // insertion.
    cache->Insert(low, -5);
    cache->Clear(&RecordRelease);
    EXPECT_EQ(s_Released, (std::vector<RenderTexture*>{FakeTexture(3), FakeTexture(1)})) << "key order, no null";
    for (const int32_t id : {7, -3, -5})
        EXPECT_EQ(cache->Find(id), nullptr);
    EXPECT_EQ(cache->GetCount(), 0u);

    // Clear has freed key 7, so this entry is accepted and the cache is not empty when it is
    // destroyed.
    cache->Insert(second, 7);
    s_Released.clear();
    // Destroy takes no callback and hands no texture back. A caller that wants its textures
    // returned has to call Clear first.
    ShadowMapCache::Destroy(cache);
    EXPECT_TRUE(s_Released.empty());
}
