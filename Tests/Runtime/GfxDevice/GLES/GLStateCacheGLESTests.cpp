/*
 * Checks which GL calls the call layer issues and which its state cache holds back, on real
 * contexts. Most tests reset the layer first, which makes the cache valid, then wrap its table in
 * a `GLCallCounter`, repeat state changes and compare the counts; queries to the driver confirm
 * the state really set. Objects are made and deleted straight through the table, past the cache.
 * The last test goes one level up, to the device state that sits over the layer.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdio>
#include <vector>

namespace
{
using GLStateCache = HeadlessGLES;
using Slot = GLCallCounter::Slot;

// Every glPixelStorei parameter name issued, in order.
std::vector<GLenum> s_PixelStoreNames;
PFNGLPIXELSTOREIPROC s_RealPixelStore = nullptr;
// Forwards to the real entry, so that the pixel-store state can still be read back from the
// driver.
void RecordPixelStore(GLenum name, GLint value)
{
    s_PixelStoreNames.push_back(name);
    s_RealPixelStore(name, value);
}

std::vector<double> s_ClearDepths;
// Records without forwarding, as OpenGL ES has no form of this call that takes a double.
void RecordClearDepth(double depth)
{
    s_ClearDepths.push_back(depth);
}

// The state changes of a frame of 1,000 draws: four programs in turn, eight textures on four
// units changing every 50 draws, two index and vertex buffers, and the fixed-function state every
// draw sets again.
void RecordFrame(GLCallLayerGLES& layer, const GLuint (&programs)[4], const GLuint (&textures)[8],
                 const GLuint (&buffers)[2])
{
    // Each draw makes 11 requests, 11,000 in a frame, though few change anything. `draw / 250`
    // steps through programs 0 to 3; unit 3 takes texture 6 on draws 0 to 49 and texture 7 on
    // draws 50 to 99; the buffers swap every 100 draws.
    for (int32_t draw = 0; draw < 1000; ++draw)
    {
        layer.UseProgram(programs[draw / 250], false);
        for (int32_t unit = 0; unit < 4; ++unit)
            layer.BindTextureToUnit(unit, textures[unit * 2 + (draw / 50) % 2], kGLTexDim2D);
        layer.Enable(kGLCapDepthTest);
        layer.Disable(kGLCapBlend);
        layer.SetCullMode(2);
        layer.BindElementArrayBuffer(buffers[(draw / 100) % 2]);
        layer.SetVertexAttribute(0, buffers[(draw / 100) % 2], 0, 3, 0, 12, nullptr);
        layer.SetVertexAttribute(1, buffers[(draw / 100) % 2], 1, 4, 2, 12, reinterpret_cast<const void*>(16));
    }
}
} // namespace

TEST_F(GLStateCache, SkipsRedundantBindsOnceValid)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    // A new layer knows nothing of the context's state, so its cache stays invalid until the reset
    // has set that state.
    EXPECT_FALSE(layer->IsStateCacheValid());
    layer->ResetGLState({});
    EXPECT_TRUE(layer->IsStateCacheValid());
    GLuint textures[2] = {};
    layer->gl.GenTextures(2, textures);

    GLCallCounter counter(layer->gl);
    // The reset left unit 0 active, so the first bind to unit 1 needs one `glActiveTexture` and
    // one `glBindTexture`; the repeat needs neither.
    layer->BindTextureToUnit(1, textures[0], kGLTexDim2D);
    layer->BindTextureToUnit(1, textures[0], kGLTexDim2D);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindTexture), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotActiveTexture), 1u);
    layer->BindTextureToUnit(1, textures[1], kGLTexDim2D);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindTexture), 2u);
    GLint bound = 0;
    // This query answers for the active unit, which is still unit 1.
    layer->gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[1]);

    GLCallCounter::Reset();
    // Blending is off after the reset, so the first call of each pair gets through and the second
    // is dropped. Cull mode 2 and program 0 are what the reset set, so those two requests issue
    // nothing at all.
    layer->Enable(kGLCapBlend);
    layer->Enable(kGLCapBlend);
    layer->Disable(kGLCapBlend);
    layer->Disable(kGLCapBlend);
    layer->SetCullMode(2);
    layer->UseProgram(0, false);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotEnable), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDisable), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotCullFace), 0u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotUseProgram), 0u);

    // With copy buffers and without own targets, data uploads go to the copy-write target.
    GLCallCounter::Reset();
    GLuint buffer = 0;
    layer->gl.GenBuffers(1, &buffer);
    // The returned target is the one to upload through. Using copy-write leaves the element array
    // binding alone, which the query below confirms is still 0.
    EXPECT_EQ(layer->BindBufferForData(buffer, kGLBufferElementArray), GLenum(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(layer->BindBufferForData(buffer, kGLBufferElementArray), GLenum(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindBuffer), 1u);
    // Starts at -1 so that a query that wrote nothing could not pass for a binding of 0.
    GLint elementBinding = -1;
    layer->gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
    EXPECT_EQ(elementBinding, 0);

    layer->gl.DeleteBuffers(1, &buffer);
    layer->gl.DeleteTextures(2, textures);
}

// Vertex attributes compare their whole record; stencil records compare by identity.
TEST_F(GLStateCache, AttributesAndStencilRecords)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint buffers[2] = {};
    layer->gl.GenBuffers(2, buffers);
    GLCallCounter counter(layer->gl);
    // With a buffer bound, GL reads the pointer argument as a byte offset into that buffer.
    const auto pointer = [](uintptr_t offset) { return reinterpret_cast<const void*>(offset); };
    layer->SetVertexAttribute(2, buffers[0], 1, 4, 2, 16, pointer(0));
    layer->SetVertexAttribute(2, buffers[0], 1, 4, 2, 16, pointer(0));
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotEnableVertexAttribArray), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotVertexAttribPointer), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindBuffer), 1u);
    // Another offset, another buffer, another kind: each is a new record.
    layer->SetVertexAttribute(2, buffers[0], 1, 4, 2, 16, pointer(4));
    layer->SetVertexAttribute(2, buffers[1], 1, 4, 2, 16, pointer(4));
    layer->SetVertexAttribute(2, buffers[1], 2, 4, 2, 16, pointer(4));
    // One pointer call from the first record, one for the new offset and one for the new buffer
    // make 3; the new kind goes to the integer form instead. Only the change of buffer needs
    // another bind, and the attribute stays enabled throughout.
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotVertexAttribPointer), 3u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotVertexAttribIPointer), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindBuffer), 2u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotEnableVertexAttribArray), 1u);
    layer->DisableVertexAttribute(2);
    layer->DisableVertexAttribute(2);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDisableVertexAttribArray), 1u);
    // Starts at 1 so that the 0 below has to come from the driver.
    GLint enabled = 1;
    layer->gl.GetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);

    const uint8_t engine[12] = {1, 0xFF, 0x0F, 0, 3, 2, 0, 0, 8, 0, 0, 0};
    const GLStencilStateGLES first = TranslateStencilState(engine);
    // Same contents at another address, to show that the cache compares the record's pointer and
    // not its fields.
    const GLStencilStateGLES equal = first;
    GLCallCounter::Reset();
    layer->ApplyStencilRecord(&first, 1);
    layer->ApplyStencilRecord(&first, 1);
    // One application issues two calls, one for each face, and the repeat issues none.
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotStencilFuncSeparate), 2u);
    layer->ApplyStencilRecord(&first, 2);
    layer->ApplyStencilRecord(&equal, 2);
    // The new reference value adds two calls and the copy, though equal, adds two more: 2 + 2 + 2
    // = 6. The stencil test itself is enabled just once.
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotStencilFuncSeparate), 6u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotEnable), 1u);
    EXPECT_EQ(layer->GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(layer->GetInteger(GL_STENCIL_BACK_FUNC), GL_ALWAYS);
    EXPECT_EQ(layer->GetInteger(GL_STENCIL_VALUE_MASK), 0xFF);
    EXPECT_EQ(layer->GetInteger(GL_STENCIL_WRITEMASK), 0x0F);
    layer->gl.DeleteBuffers(2, buffers);
}

// Without separate draw and read framebuffers (clamped ES 2.0) one bind sets both slots.
TEST_F(GLStateCache, SharedFramebufferTargetSetsBothSlots)
{
    // Has to come before `InitLayer`, whose detection runs with the command line in force at that
    // time.
    SetOptions({"-force-clamped"});
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    // The rest of the test holds only if slot 1 maps to the shared target.
    ASSERT_EQ(layer->Translation().FramebufferTarget(1), GLenum(GL_FRAMEBUFFER));
    layer->ResetGLState({});
    GLuint framebuffer = 0;
    layer->gl.GenFramebuffers(1, &framebuffer);
    GLCallCounter counter(layer->gl);
    // Binding to `GL_FRAMEBUFFER` sets the draw and the read binding, so the layer must record
    // both slots; the bind for slot 1 is then redundant.
    layer->BindFramebuffer(0, framebuffer);
    layer->BindFramebuffer(1, framebuffer);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindFramebuffer), 1u);
    EXPECT_EQ(layer->GetBoundFramebuffer(1), framebuffer);
    // Unbound through the layer first, so that its record does not go on naming a deleted
    // framebuffer.
    layer->BindFramebuffer(0, 0);
    layer->gl.DeleteFramebuffers(1, &framebuffer);
}

// The reset sets the row length only where ES 3 or desktop GL has it, and leaves known state.
TEST_F(GLStateCache, ResetSetsTheDefaults)
{
    for (int32_t level : {1, 3})
    {
        SCOPED_TRACE(level);
        // `SetUp` clears the capabilities once per test, so the second level would otherwise start
        // from what the first one detected.
        GetGraphicsCaps() = GraphicsCapabilities();
        GLCallLayerGLES* layer = InitLayer(level);
        if (layer == nullptr)
            continue;
        s_PixelStoreNames.clear();
        s_RealPixelStore = layer->gl.PixelStorei;
        layer->gl.PixelStorei = &RecordPixelStore;
        // Gives the reset something to undo: blending must be off again below, in the driver and
        // in the layer's record.
        layer->Enable(kGLCapBlend);
        layer->ResetGLState({});
        layer->gl.PixelStorei = s_RealPixelStore;
        const bool rowLength = std::find(s_PixelStoreNames.begin(), s_PixelStoreNames.end(),
                                         GLenum(GL_UNPACK_ROW_LENGTH)) != s_PixelStoreNames.end();
        EXPECT_EQ(rowLength, level != 1);
        // Level 3 issues one parameter more than level 1, the row length.
        EXPECT_EQ(s_PixelStoreNames.size(), level == 1 ? 2u : 3u);

        EXPECT_FALSE(layer->gl.IsEnabled(GL_BLEND));
        EXPECT_TRUE(layer->gl.IsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(layer->gl.IsEnabled(GL_DITHER));
        EXPECT_TRUE(layer->IsEnabled(kGLCapCullFace));
        EXPECT_FALSE(layer->IsEnabled(kGLCapBlend));
        EXPECT_EQ(layer->GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        // GL itself starts with counter-clockwise front faces, `GL_LESS` and an unpack alignment
        // of 4, so these three values show that the reset really wrote them.
        EXPECT_EQ(layer->GetInteger(GL_FRONT_FACE), GL_CW);
        EXPECT_EQ(layer->GetInteger(GL_DEPTH_FUNC), GL_NEVER);
        EXPECT_EQ(layer->GetInteger(GL_UNPACK_ALIGNMENT), 1);
        EXPECT_EQ(layer->GetCurrentProgram(), 0u);
        EXPECT_TRUE(layer->IsStateCacheValid());
    }
}

TEST_F(GLStateCache, DrawAndClearChooseTheirEntryPoints)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // A reference to the global record: changing a field steers the layer's choice of entry point
    // without another context. `TearDown` restores the defaults.
    GraphicsCapabilities& caps = GetGraphicsCaps();
    GLCallCounter counter(layer->gl);

    // A base vertex without base-vertex support is ignored.
    caps.gles.hasDrawBaseVertex = false;
    layer->DrawElements(0, 0, 0, 5, 1);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElements), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElementsBaseVertex), 0u);
    caps.gles.hasDrawBaseVertex = true;
    // The last two arguments pick the entry: base vertex 5 with one instance takes the base-vertex
    // form, 5 with two instances the instanced base-vertex form, and 0 with two instances the
    // plain instanced form. The zeros before them leave nothing to draw.
    layer->DrawElements(0, 0, 0, 5, 1);
    layer->DrawElements(0, 0, 0, 5, 2);
    layer->DrawElements(0, 0, 0, 0, 2);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElementsBaseVertex), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElementsInstancedBaseVertex), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElementsInstanced), 1u);
    layer->DrawArrays(0, 0, 0, 1);
    layer->DrawArrays(0, 0, 0, 3);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawArrays), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawArraysInstanced), 1u);

    // Depth alone on a desktop context without ES 2 compatibility clears with the double form.
    GLCallCounter::Reset();
    const float color[4] = {0, 0, 0, 1};
    // With no buffer in the mask, not even the clear values may be set.
    layer->ClearBoundFramebuffer(0, color, 0, 1.0f);
    EXPECT_EQ(GLCallCounter::Total(), 0u);
    caps.gles.hasES2Compatibility = false;
    s_ClearDepths.clear();
    // Placed after the counter has wrapped the table, so this call shows up in `s_ClearDepths` and
    // not in the counts.
    layer->gl.ClearDepth = &RecordClearDepth;
    layer->ClearBoundFramebuffer(GL_DEPTH_BUFFER_BIT, color, 0, 0.5f);
    // 0.5 is exact both as a float and as a double, so the widened value can be compared for
    // equality.
    EXPECT_EQ(s_ClearDepths, std::vector<double>{0.5});
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotClearColor), 0u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotClear), 1u);
    layer->gl.ClearDepth = nullptr;
}

// A frame of state changes with the cache valid issues at most 40% of the GL calls it issues with
// the cache invalid.
TEST_F(GLStateCache, ValidCacheFiltersARecordedFrame)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    GLuint programs[4] = {};
    // These programs are never linked, which does not matter here: the test counts the calls
    // issued, not what the driver makes of them.
    for (GLuint& program : programs)
        program = layer->gl.CreateProgram();
    GLuint textures[8] = {};
    layer->gl.GenTextures(8, textures);
    GLuint buffers[2] = {};
    layer->gl.GenBuffers(2, buffers);

    GLCallCounter counter(layer->gl);
    // The first run has to come before the reset, while the cache is still invalid and lets
    // repeated requests through.
    RecordFrame(*layer, programs, textures, buffers);
    const uint64_t invalid = GLCallCounter::Total();
    layer->ResetGLState({});
    // Drops the reset's own calls from the count, so that both totals cover the same frame.
    GLCallCounter::Reset();
    RecordFrame(*layer, programs, textures, buffers);
    const uint64_t valid = GLCallCounter::Total();
    const double ratio = double(valid) / double(invalid);
    std::printf("GL calls of a recorded frame, cache valid / invalid: %llu / %llu = %.4f\n",
                static_cast<unsigned long long>(valid), static_cast<unsigned long long>(invalid), ratio);
    // The arguments change far less often than that: 4 programs, 20 texture switches on 4 units
    // (80 binds) and 10 buffer switches in 1,000 draws.
    EXPECT_LE(ratio, 0.40);

    // GL would only mark a program that is still current for deletion, so it is unbound first.
    layer->UseProgram(0, false);
    for (GLuint program : programs)
        layer->gl.DeleteProgram(program);
    layer->gl.DeleteTextures(8, textures);
    layer->gl.DeleteBuffers(2, buffers);
}

// Device-level binds go through the device state: a unit that holds the texture binds nothing, a
// program change marks the matrices stale, and inline sampler kinds pick the kept samplers.
TEST_F(GLStateCache, DeviceLevelBindsFollowTheDeviceState)
{
    GLCallLayerGLES* layer = InitLayer(4);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3.2 context";
    layer->ResetGLState({});
    DeviceStateGLES state;
    state.callLayer = layer;
    // The device state keeps its own table of units, apart from the layer's cache; invalidating it
    // makes the first bind below go through.
    state.InvalidateTextureUnits();
    GLuint textures[2] = {};
    layer->gl.GenTextures(2, textures);

    GLCallCounter counter(layer->gl);
    SetDeviceTexture(state, textures[0], kGLTexDim2D, 2, 4);
    SetDeviceTexture(state, textures[0], kGLTexDim2D, 2, 4);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindTexture), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotActiveTexture), 1u);
    // Counts up to the highest unit used: unit 2 makes it 3, although units 0 and 1 hold nothing.
    EXPECT_EQ(state.unitsInUse, 3);
    EXPECT_EQ(state.activeUnit, 2);
    SetDeviceTexture(state, textures[1], kGLTexDim2D, 2, 4);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindTexture), 2u);
    EXPECT_EQ(state.textureUnits[2].texture, textures[1]);
    // Units past the table are refused.
    SetDeviceTexture(state, textures[1], kGLTexDim2D, GLCallLayerGLES::kMaxTextureUnits, 4);
    // Had the refused unit been taken, this count would have grown past 3.
    EXPECT_EQ(state.unitsInUse, 3);

    if (GetGraphicsCaps().supportsComputeShaders)
    {
        // Sampler kind 1 on units 2 and 3 makes one sampler, kept in `inlineSamplers[1]`, and
        // binds it to both: one generation, two binds.
        GLCallCounter::Reset();
        SetDeviceTexture(state, textures[1], kGLTexDim2D, 2, 1);
        SetDeviceTexture(state, textures[0], kGLTexDim2D, 3, 1);
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotGenSamplers), 1u);
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotBindSampler), 2u);
        EXPECT_NE(state.inlineSamplers[1], 0u);
        GLint bound = 0;
        // The sampler binding belongs to the active unit, here unit 3, the last one set.
        layer->gl.GetIntegerv(GL_SAMPLER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), state.inlineSamplers[1]);
        // The texture stays the same and only the kind changes; kind 4 must take the inline
        // sampler off the unit again.
        SetDeviceTexture(state, textures[0], kGLTexDim2D, 3, 4);
        layer->gl.GetIntegerv(GL_SAMPLER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        layer->gl.DeleteSamplers(1, &state.inlineSamplers[1]);
    }

    GLCallCounter::Reset();
    // Cleared first, so that the bits found below can only come from the call.
    state.dirtyMatrices = 0;
    SetDeviceProgram(state, layer->GetCurrentProgram(), false, 0);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotUseProgram), 0u);
    // The program is already current, so GL is not called, yet the three lowest bits are set: 1 +
    // 2 + 4 = 7.
    EXPECT_EQ(state.dirtyMatrices, 7u);
    layer->gl.DeleteTextures(2, textures);
}
