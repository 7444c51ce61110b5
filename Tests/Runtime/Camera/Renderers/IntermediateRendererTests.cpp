#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Graphics/IntermediateUsers.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int32_t kValueID = 7001;

// The least concrete intermediate renderer; it counts what its resource tells it.
class TestIntermediateRenderer final : public IntermediateRenderer
{
public:
    void Render(int32_t, const ShaderChannelBindings&) override {}
    void OnResourceDestroyed() override { ++resourceDestroyed; }
    void OnResourceBoundsChanged() override { ++boundsChanged; }
    int resourceDestroyed = 0;
    int boundsChanged = 0;
};

Matrix4x4f ScaleAndMove(const Vector3f& scale, const Vector3f& position)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = scale.x;
    matrix.Get(1, 1) = scale.y;
    matrix.Get(2, 2) = scale.z;
    matrix.Get(0, 3) = position.x;
    matrix.Get(1, 3) = position.y;
    matrix.Get(2, 3) = position.z;
    return matrix;
}

// A heap sheet of one float, its hash computed as owners do before others compare it.
ShaderPropertySheet* SheetWith(float value)
{
    ShaderPropertySheet* sheet = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
    sheet->SetFloat(kValueID, false, value);
    sheet->ComputeHash();
    return sheet;
}

float ValueOf(const ShaderPropertySheet& sheet)
{
    const int32_t offset = sheet.FindProperty(kShaderPropertyFloat, kValueID);
    return offset < 0 ? -1.0f : sheet.ReadFloatAt(uint32_t(offset));
}

TEST(IntermediateRendererTest, InitializeKeepsTheLayerInRangeAndSetsTheTransformOnce)
{
    struct LayerCase
    {
        int32_t given;
        int32_t expected;
    };
    for (const LayerCase& c : {LayerCase {32, 0}, {-1, 0}, {31, 31}, {0, 0}, {7, 7}})
    {
        SCOPED_TRACE(c.given);
        TestIntermediateRenderer renderer;
        renderer.Initialize(Matrix4x4f().SetIdentity(), AABB(), PPtr<Mirel::Material>(12), c.given,
                            kShadowCastingTwoSided, false);
        EXPECT_EQ(renderer.GetLayer(), c.expected);
        EXPECT_EQ(renderer.GetLayerMask(), 1u << c.expected);
    }

    // Unscaled, uniformly scaled, stretched and mirrored matrices; a mirror flips the winding.
    struct TransformCase
    {
        Vector3f scale;
        int32_t type;
    };
    const TransformCase transforms[] = {{{1, 1, 1}, 0},  {{1.000001f, 1, 1}, 0}, {{2, 2, 2}, 1},
                                        {{1, 2, 1}, 2},  {{-1, 1, 1}, 6},        {{-2, -2, -2}, 6},
                                        {{-1, -1, 1}, 0}};
    for (const TransformCase& c : transforms)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        TestIntermediateRenderer renderer;
        const Matrix4x4f matrix = ScaleAndMove(c.scale, Vector3f(5, 0, 0));
        renderer.Initialize(matrix, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), PPtr<Mirel::Material>(12), 3,
                            kShadowCastingTwoSided, false);
        const TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_EQ(info.transformType, c.type);
        EXPECT_EQ(info.localAABB.m_Center, Vector3f(1, 0, 0));
        EXPECT_FLOAT_EQ(info.worldAABB.m_Center.x, 5.0f + c.scale.x);
        EXPECT_FLOAT_EQ(info.worldAABB.m_Extent.y, std::fabs(c.scale.y));
        EXPECT_EQ(info.worldMatrix.Get(0, 3), 5.0f);
        EXPECT_TRUE(renderer.IsVisibleInScene());
        EXPECT_EQ(renderer.GetCastShadows(), kShadowCastingTwoSided);
        EXPECT_FALSE(renderer.GetReceiveShadows());
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
        EXPECT_EQ(renderer.GetMaterial(5).GetInstanceID(), 12);
        EXPECT_EQ(renderer.GetRendererType(), kRendererIntermediate);
    }
}

// Equal hashes mean the renderer's own copy already holds the block: the second call copies
// nothing, which the test sees by a change it made to the copy without a new hash.
TEST(IntermediateRendererTest, TheSamePropertyBlockTwiceIsCopiedOnce)
{
    ShaderPropertySheet* block = SheetWith(1.0f);
    ShaderPropertySheet* other = SheetWith(2.0f);
    TestIntermediateRenderer renderer;
    renderer.SetPropertyBlock(*block);
    ShaderPropertySheet* own = renderer.GetCustomProperties();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, block);
    EXPECT_EQ(own->GetHash(), block->GetHash());
    EXPECT_EQ(ValueOf(*own), 1.0f);

    own->SetFloat(kValueID, false, 5.0f);
    renderer.SetPropertyBlock(*block);
    EXPECT_EQ(renderer.GetCustomProperties(), own);
    EXPECT_EQ(ValueOf(*own), 5.0f) << "copied again";

    // Another block is copied into the same sheet while only the renderer holds it.
    renderer.SetPropertyBlock(*other);
    EXPECT_EQ(renderer.GetCustomProperties(), own);
    EXPECT_EQ(ValueOf(*own), 2.0f);
    block->Release();
    other->Release();
}

// A node that holds the renderer's sheet keeps what it was given; the renderer takes a new sheet.
TEST(IntermediateRendererTest, ASheetANodeHoldsIsLeftToTheNode)
{
    ShaderPropertySheet* block = SheetWith(1.0f);
    ShaderPropertySheet* other = SheetWith(2.0f);
    TestIntermediateRenderer renderer;
    renderer.Initialize(Matrix4x4f().SetIdentity(), AABB(), PPtr<Mirel::Material>(), 0, kShadowCastingOn, true);
    renderer.SetPropertyBlock(*block);
    ShaderPropertySheet* first = renderer.GetCustomProperties();
    {
        RenderNodeQueue queue;
        const int32_t index = renderer.AddToRenderNodeQueue(queue, 2, 0, -1);
        ASSERT_EQ(index, 0);
        ASSERT_EQ(queue.nodes[0].customProperties, first);
        EXPECT_EQ(queue.nodes[0].materialCount, 1);
        EXPECT_EQ(queue.nodes[0].nodeType, kRendererIntermediate);

        renderer.SetPropertyBlock(*other);
        EXPECT_NE(renderer.GetCustomProperties(), first);
        EXPECT_EQ(ValueOf(*renderer.GetCustomProperties()), 2.0f);
        EXPECT_EQ(ValueOf(*queue.nodes[0].customProperties), 1.0f);
        EXPECT_EQ(first->GetRefCount(), 1) << "only the node holds the old sheet";
    }
    block->Release();
    other->Release();
    // The node's material entry made the internal default material; it goes with the test.
    DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
}

class CanvasBatchTest : public testing::Test
{
protected:
    CanvasBatchTest() { SetGfxDevice(&device); }
    ~CanvasBatchTest() override
    {
        GetRendererScene().ClearIntermediateRenderers();
        SetGfxDevice(nullptr);
    }

    CanvasBatchIntermediateRenderer* Make(IntermediateUserList* canvas, uint16_t sortValue, int32_t layer)
    {
        return CreateCanvasBatchIntermediateRenderer(canvas, &vertices, declaration, 24, &indices,
                                                     ScaleAndMove(Vector3f(1, 1, 1), Vector3f(0, 3, 0)), sortValue,
                                                     AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 0)),
                                                     PPtr<Mirel::Material>(33), layer, kShadowCastingOff, false,
                                                     nullptr);
    }

    RecordingGfxDevice device;
    VertexBuffer vertices;
    IndexBuffer indices;
    VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>(&vertices);
};

// Made from its pool into the scene's shared list and the canvas's batch list; the sub-batches
// draw in order, each after its own sheet, from the canvas's one vertex stream.
TEST_F(CanvasBatchTest, DrawsItsSubBatchesInOrderWithTheirOwnSheets)
{
    IntermediateRendererPool& pool = CanvasBatchIntermediateRenderer::GetPool();
    const uint32_t liveBefore = pool.GetLiveCount();
    IntermediateRendererList& shared = GetRendererScene().GetIntermediateRenderers();
    const uint32_t sharedBefore = shared.GetCount();

    IntermediateUserList canvas;
    CanvasBatchIntermediateRenderer* batch = Make(&canvas, 0x1234, 40);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), liveBefore + 1);
    EXPECT_EQ(canvas.GetCount(), 1u);
    ASSERT_EQ(shared.GetCount(), sharedBefore + 1);
    EXPECT_EQ(shared.GetNodes()[sharedBefore].renderer, batch);
    EXPECT_EQ(shared.GetNodes()[sharedBefore].layer, 0);
    EXPECT_EQ(shared.GetBounds()[sharedBefore].m_Center, Vector3f(0, 3, 0));
    EXPECT_EQ(batch->GetSortValue(), 0x1234);
    EXPECT_FALSE(batch->CanBatch());

    ShaderPropertySheet* clip = SheetWith(4.0f);
    DrawBuffersRange first;
    first.indexCount = 6;
    DrawBuffersRange second;
    second.firstIndexByte = 12;
    second.indexCount = 3;
    batch->AddSubBatch(first, nullptr);
    batch->AddSubBatch(second, clip);
    clip->SetFloat(kValueID, false, 9.0f);
    ASSERT_EQ(batch->GetSubBatches().size(), 2u);
    EXPECT_EQ(batch->GetSubBatches()[0].properties, nullptr);
    const ShaderPropertySheet* copy = batch->GetSubBatches()[1].properties;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, clip);
    EXPECT_EQ(ValueOf(*copy), 4.0f) << "a copy, not the canvas's sheet";
    clip->Release();

    ShaderChannelBindings bindings;
    bindings.channelMask = 0x05;
    batch->Render(0, bindings);
    EXPECT_EQ(device.CallNames({"SetShaderProperties", "DrawBuffers"}),
              (std::vector<std::string> {"DrawBuffers", "SetShaderProperties", "DrawBuffers"}));
    ASSERT_EQ(device.draws.size(), 2u);
    for (const RecordingGfxDevice::Draw& draw : device.draws)
    {
        EXPECT_EQ(draw.indexBuffer, &indices);
        ASSERT_EQ(draw.streams.size(), 1u);
        EXPECT_EQ(draw.streams[0].buffer, &vertices);
        EXPECT_EQ(draw.streams[0].stride, 24);
        EXPECT_EQ(draw.declaration, declaration);
        EXPECT_EQ(draw.channels, 0x05u);
    }
    EXPECT_EQ(device.draws[1].ranges[0].firstIndexByte, 12u);
    EXPECT_EQ(device.draws[1].ranges[0].indexCount, 3u);

    // The list's clear returns it to its pool and takes it out of the canvas's list.
    shared.Clear(sharedBefore);
    EXPECT_EQ(pool.GetLiveCount(), liveBefore);
    EXPECT_TRUE(canvas.IsEmpty());
}

// The canvas's batch data goes: its batches drop their sub-batches and draw nothing.
TEST_F(CanvasBatchTest, TheCanvasLettingGoReleasesTheSubBatches)
{
    IntermediateUserList canvas;
    CanvasBatchIntermediateRenderer* kept = Make(&canvas, 1, 3);
    CanvasBatchIntermediateRenderer* other = Make(&canvas, 2, 3);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(other, nullptr);
    ShaderPropertySheet* sheet = SheetWith(1.0f);
    for (CanvasBatchIntermediateRenderer* batch : {kept, other})
        batch->AddSubBatch(DrawBuffersRange(), sheet);
    EXPECT_EQ(sheet->GetRefCount(), 1) << "each batch holds a copy";
    sheet->Release();

    canvas.NotifyResourceDestroyed();
    EXPECT_TRUE(canvas.IsEmpty());
    for (CanvasBatchIntermediateRenderer* batch : {kept, other})
    {
        EXPECT_TRUE(batch->GetSubBatches().empty());
        EXPECT_FALSE(batch->GetUserNode().IsInList());
    }
    kept->Render(0, ShaderChannelBindings());
    EXPECT_TRUE(device.draws.empty());
}

// Without its pool (before start-up, after shut-down) nothing is made; a pool with renderers
// still out at shut-down is kept for them.
TEST_F(CanvasBatchTest, APoolThatIsNotRunningMakesNothingAndOneInUseIsKept)
{
    IntermediateRendererPool& pool = CanvasBatchIntermediateRenderer::GetPool();
    ASSERT_TRUE(pool.IsRunning());
    CanvasBatchIntermediateRenderer* batch = Make(nullptr, 0, 0);
    ASSERT_NE(batch, nullptr);
    {
        LogCapture log;
        pool.Stop();
        EXPECT_TRUE(pool.IsRunning());
        EXPECT_NE(log.Text().find("still has 1 renderers at shut-down"), std::string::npos) << log.Text();
    }
    GetRendererScene().ClearIntermediateRenderers();
    EXPECT_EQ(pool.GetLiveCount(), 0u);

    pool.Stop();
    EXPECT_FALSE(pool.IsRunning());
    {
        LogCapture log;
        EXPECT_EQ(Make(nullptr, 0, 0), nullptr);
        EXPECT_NE(log.Text().find("The \"CanvasBatchIntermediateRenderer\" pool is not running"), std::string::npos)
            << log.Text();
    }
    pool.Start();
    EXPECT_TRUE(pool.IsRunning());
}

// The user list: a user that goes leaves it; a bounds change reaches every user and keeps them; a
// list that goes tells the users that remain.
TEST(IntermediateUserListTest, TellsItsUsersAndForgetsThoseThatGo)
{
    auto* list = new IntermediateUserList;
    TestIntermediateRenderer a, c;
    {
        TestIntermediateRenderer b;
        for (TestIntermediateRenderer* user : {&a, &b, &c})
            list->Add(user->GetUserNode());
        EXPECT_EQ(list->GetCount(), 3u);
    }
    EXPECT_EQ(list->GetCount(), 2u);
    list->NotifyResourceBoundsChanged();
    EXPECT_EQ(a.boundsChanged, 1);
    EXPECT_EQ(c.boundsChanged, 1);
    EXPECT_EQ(list->GetCount(), 2u);
    delete list;
    EXPECT_EQ(a.resourceDestroyed, 1);
    EXPECT_EQ(c.resourceDestroyed, 1);
    EXPECT_FALSE(a.GetUserNode().IsInList());
    EXPECT_FALSE(c.GetUserNode().IsInList());
}
// A user that writes its name and what it was told, and may leave the list from the call.
class OrderedIntermediateUser final : public IIntermediateUser
{
public:
    OrderedIntermediateUser(char name, std::string& log) : m_Name(name), m_Log(log) {}
    void OnResourceDestroyed() override { Told('d'); }
    void OnResourceBoundsChanged() override { Told('b'); }
    IntermediateUserNode node {this};
    bool leavesWhenTold = false;

private:
    void Told(char what)
    {
        m_Log += m_Name;
        m_Log += what;
        if (leavesWhenTold)
            node.Unlink();
    }
    char m_Name;
    std::string& m_Log;
};

// Users linked A, B, C are told in that order, for either kind, also when one leaves from its call;
// any other kind, and an empty list, tell no one.
TEST(IntermediateUserListTest, NotificationsReachTheUsersOldestFirst)
{
    struct Case
    {
        int kind;
        bool bLeaves;
        const char* told;
        size_t remaining;
    };
    const Case cases[] = {
        {kIntermediateResourceDestroyed, false, "AdBdCd", 0},
        {kIntermediateResourceDestroyed, true, "AdBdCd", 0},
        {kIntermediateResourceBoundsChanged, false, "AbBbCb", 3},
        {kIntermediateResourceBoundsChanged, true, "AbBbCb", 2},
        {2, false, "", 3},
        {-1, false, "", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.bLeaves);
        std::string log;
        OrderedIntermediateUser a('A', log), b('B', log), cUser('C', log);
        b.leavesWhenTold = c.bLeaves;
        IntermediateUserList list;
        for (OrderedIntermediateUser* user : {&a, &b, &cUser})
            list.Add(user->node);
        NotifyIntermediateUsers(list, c.kind);
        EXPECT_EQ(log, c.told);
        EXPECT_EQ(list.GetCount(), c.remaining);
        // A bounds change keeps the order for the next notification.
        log.clear();
        NotifyIntermediateUsers(list, kIntermediateResourceBoundsChanged);
        EXPECT_EQ(log, c.remaining == 3 ? "AbBbCb" : c.remaining == 2 ? "AbCb" : "");
        list.NotifyResourceDestroyed(); // before the users go
    }
    IntermediateUserList empty;
    for (int kind : {0, 1, 2})
        NotifyIntermediateUsers(empty, kind);
    EXPECT_TRUE(empty.IsEmpty());
}
} // namespace
