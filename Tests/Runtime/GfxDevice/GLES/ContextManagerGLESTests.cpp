/*
 * Switches a ContextManagerGLES between handles and checks which state record, vertex array and
 * framebuffer manager become current. The handles 0x100 and 0x200 are just numbers picked by the
 * tests, which create no platform context for them. A call counter on the layer's GL table shows
 * whether a switch really issued GL calls. A separate table test covers the feature level choice
 * and needs no context.
 */
#include "Runtime/GfxDevice/GLES/ContextManagerGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"

namespace
{
using ContextManager = HeadlessGLES;
using Slot = GLCallCounter::Slot;
} // namespace

// Every switch resets the state cache, the unchanged handle included; the first context is the
// master that handle 1 returns to.
TEST_F(ContextManager, SwitchesResetAndTheFirstIsMaster)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    ContextManagerGLES manager;
    // The master handle yields null until a first real handle has been registered.
    EXPECT_EQ(manager.MakeContextCurrent(*layer, ContextManagerGLES::kMasterContextHandle), nullptr);
    ContextStateGLES* first = manager.MakeContextCurrent(*layer, 0x100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.GetMasterState(), first);
    EXPECT_NE(first->vertexArray, 0u);
    EXPECT_EQ(GLuint(layer->GetInteger(GL_VERTEX_ARRAY_BINDING)), first->vertexArray);

    // Blending is turned on so that the repeated switch has something to undo; the check after it
    // would pass without any reset otherwise.
    layer->Enable(kGLCapBlend);
    GLCallCounter counter(layer->gl);
    EXPECT_EQ(manager.MakeContextCurrent(*layer, 0x100), first);
    EXPECT_GT(GLCallCounter::Count(Slot::kSlotPixelStorei), 0u) << "the same context resets again";
    EXPECT_FALSE(layer->IsEnabled(kGLCapBlend));

    ContextStateGLES* second = manager.MakeContextCurrent(*layer, 0x200);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager.GetMasterState(), first);
    EXPECT_EQ(manager.GetCurrentFramebufferManager(), &second->framebuffers);
    EXPECT_EQ(manager.MakeContextCurrent(*layer, ContextManagerGLES::kMasterContextHandle), first);
    EXPECT_EQ(manager.GetContextCount(), 2u);

    // A vertex array object the context lost is made again.
    const GLuint lost = first->vertexArray;
    // Unbinding through the layer keeps its cached binding right, since the delete below goes
    // straight to GL, which would drop a bound object to 0 unseen.
    layer->BindVertexArray(0);
    layer->gl.DeleteVertexArrays(1, &lost);
    // GL may hand out the freed name again, so the new name is only checked against 0, not against
    // the lost one.
    const uint32_t remade = manager.GetCurrentVertexArray();
    EXPECT_NE(remade, 0u);
    // GL reports a generated name as a vertex array only once it has been bound.
    layer->BindVertexArray(remade);
    EXPECT_TRUE(layer->gl.IsVertexArray(remade));

    manager.ForgetAllContexts();
    EXPECT_EQ(manager.GetCurrentState(), nullptr);
}

// On ES 2.0 a new context gets no vertex array object.
TEST_F(ContextManager, ES2HasNoVertexArrayObject)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    ContextManagerGLES manager;
    GLCallCounter counter(layer->gl);
    ContextStateGLES* state = manager.MakeContextCurrent(*layer, 0x100);
    EXPECT_EQ(state->vertexArray, 0u);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenVertexArrays), 0u);
    EXPECT_EQ(manager.GetCurrentVertexArray(), 0u);
}

TEST(GLFeatureLevel, FromRendererAndRequest)
{
    struct Case
    {
        int32_t renderer, request, level;
    };
    // For renderer 11 the level is the request minus one, capped at 4: 3 gives 2, 7 gives 4, and 0
    // also gives 4. Request 3 gives 13, 1 and 0 for renderers 17, 8 and 4.
    for (const Case& c : {Case{11, 3, 2}, Case{11, 2, 1}, Case{11, 5, 4}, Case{11, 7, 4}, Case{11, 0, 4},
                          Case{17, 3, 13}, Case{8, 3, 1}, Case{4, 3, 0}})
        EXPECT_EQ(GetGLFeatureLevelForRenderer(c.renderer, c.request), c.level) << c.renderer << " " << c.request;
}
