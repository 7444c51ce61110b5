/*
 * Runs the framebuffer cache and the lazy target switching of FramebufferManagerGLES against a
 * real ES 3 context, checking both pixels and the number of GL calls. The fixture builds surfaces
 * over GL textures and renderbuffers, packs them into target sets and hands these to the manager,
 * which shares one call layer with the tests. Start has to succeed before the other helpers are
 * used, since they need the layer, the manager and the texture id map; a test without a context
 * skips. The tests then request, apply or blit, and compare what the layer believes is bound with
 * what GL reports.
 */
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferManagerGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Slot = GLCallCounter::Slot;
constexpr uint32_t kRowRGBA = 3;

// Depths passed to ClearDepthf while the hook below is installed, in call order. They are globals
// because a plain GL function pointer carries no state of its own, so a test empties the list
// before it starts recording.
std::vector<float> s_ClearDepths;
PFNGLCLEARDEPTHFPROC s_RealClearDepth = nullptr;
// Stands in for the table's ClearDepthf and forwards to the real function, so clears still work
// while being recorded. s_RealClearDepth must be saved before this is installed, or the forward
// goes through a null pointer.
void RecordClearDepth(GLfloat depth)
{
    s_ClearDepths.push_back(depth);
    s_RealClearDepth(depth);
}

// A layer on an ES 3 context, the texture id map, and surfaces over GL textures and
// renderbuffers made for the test.
class Framebuffers : public HeadlessGLES
{
protected:
    // Returns null when no ES 3 context can be had, and then m_Manager stays empty. The id map is
    // process-wide and may survive from an earlier test, so it is made only if absent.
    GLCallLayerGLES* Start()
    {
        GLCallLayerGLES* layer = InitLayer(3);
        if (layer == nullptr)
            return nullptr;
        layer->ResetGLState({});
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        m_Manager = std::make_unique<FramebufferManagerGLES>(nullptr, *layer);
        return layer;
    }
    // The manager goes first, while the layer it refers to still exists. The map was handed
    // addresses inside m_Records, so the ids are taken out of it before the records are freed, and
    // the base class ends the context last.
    void TearDown() override
    {
        m_Manager.reset();
        if (GetTextureIdMap() != nullptr)
            for (const auto& record : m_Records)
                GetTextureIdMap()->Remove(record.first);
        m_Records.clear();
        HeadlessGLES::TearDown();
    }

    // Makes a single-level texture and publishes it under a texture id, so that the manager can
    // find the GL name from the surface's textureID. A cube differs only in the GL target and the
    // dim field.
    RenderSurfaceGLES* ColorTexture(int32_t width, int32_t height, int32_t dimension = kTexDim2D)
    {
        RenderSurfaceGLES* surface = NewSurface(width, height);
        // The size is read before the push below, so ids run 100, 101, 102 and stay unique within
        // a test, as records are only added until TearDown.
        const TextureId id = TextureId(100 + m_Records.size());
        const GLuint texture = m_Layer->CreateTexture(dimension == kTexDimCube ? kGLTexDimCube : kGLTexDim2D, kRowRGBA,
                                                      1, width, height, 1);
        m_Records.push_back({id, TextureRecordGLES{texture}});
        // A deque keeps its elements in place when it grows at the end, so this address stays good
        // as further textures are made. A vector could move the records.
        GetTextureIdMap()->Update(id, &m_Records.back().second);
        surface->textureID = id;
        surface->dim = dimension;
        surface->colorSurface = 1;
        surface->formatRow = kRowRGBA;
        return surface;
    }
    // The depth format is looked up in the layer's translation table rather than fixed, and
    // surface and storage use the same row. There is no texture id: the attachment is the
    // renderbuffer name, and colorSurface stays 0 from the zeroing in NewSurface.
    RenderSurfaceGLES* DepthRenderbuffer(int32_t width, int32_t height)
    {
        RenderSurfaceGLES* surface = NewSurface(width, height);
        surface->formatRow = m_Layer->Translation().DepthBufferRow(2);
        surface->renderbuffer = m_Layer->CreateRenderbuffer(1, surface->formatRow, width, height);
        return surface;
    }
    // The returned pointer belongs to m_Surfaces and lasts as long as the fixture, through any
    // later additions. Callers set just the fields that differ from zero: a fresh surface has no
    // texture, renderbuffer or flags and counts as single-sampled 2D.
    RenderSurfaceGLES* NewSurface(int32_t width, int32_t height)
    {
        m_Surfaces.emplace_back();
        RenderSurfaceGLES* surface = &m_Surfaces.back();
        std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
        surface->width = width;
        surface->height = height;
        surface->samples = 1;
        surface->dim = kTexDim2D;
        return surface;
    }
    // Colours fill the slots in list order, which matters because the order is part of the cache
    // key. An empty list leaves colorCount at its starting value, giving a depth-only set. The
    // list must not be longer than the color array.
    static RenderTargetSetGLES Set(std::initializer_list<RenderSurfaceGLES*> colors, RenderSurfaceGLES* depth)
    {
        RenderTargetSetGLES set;
        for (RenderSurfaceGLES* color : colors)
            set.color[set.colorCount++] = color;
        set.depth = depth;
        return set;
    }
    // An off-screen framebuffer stands for the context's default one.
    void MakeOffscreenDefault(int32_t width, int32_t height)
    {
        RenderSurfaceGLES* color = ColorTexture(width, height);
        RenderSurfaceGLES* depth = DepthRenderbuffer(width, height);
        // Both surfaces are marked as back buffers before the manager receives them, so it sees
        // them as the default pair from the start.
        color->backBuffer = 1;
        depth->backBuffer = 1;
        m_Manager->SetDefaultSurfacesAndCreate(*color, *depth);
    }
    // Asks for GL's own binding instead of the layer's record of it, so comparing it with
    // GetBoundFramebuffer(0) shows whether the two have drifted apart.
    GLuint DrawFramebufferBinding() const { return GLuint(m_Layer->GetInteger(GL_DRAW_FRAMEBUFFER_BINDING)); }
    // From the framebuffer drawn to.
    uint32_t ReadPixel(int32_t x, int32_t y) const
    {
        // Target 0 is the draw binding and 1 the read binding. ReadPixels uses the read one, so it
        // is pointed at the draw framebuffer first and stays there afterwards.
        m_Layer->BindFramebuffer(1, m_Layer->GetBoundFramebuffer(0));
        uint32_t pixel = 0;
        // The bytes arrive as R, G, B, A, so on a little-endian machine the value reads
        // 0xAABBGGRR: opaque red is 0xFF0000FF and opaque blue 0xFFFF0000.
        m_Layer->gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

    std::unique_ptr<FramebufferManagerGLES> m_Manager;
    // Deques, here and below, because sets, the manager and the id map are given pointers to
    // elements while more are still being added.
    std::deque<RenderSurfaceGLES> m_Surfaces;
    std::deque<std::pair<TextureId, TextureRecordGLES>> m_Records;
};
} // namespace

// One framebuffer object per attachment combination: the same pair again reuses it, the pair
// swapped makes a second; a lone placeholder colour keys as no colour.
TEST_F(Framebuffers, CacheKeysByAttachmentSet)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    RenderSurfaceGLES* a = ColorTexture(16, 16);
    RenderSurfaceGLES* b = ColorTexture(16, 16);
    GLCallCounter counter(layer->gl);
    const GLuint first = m_Manager->GetOrCreateFramebuffer(Set({a, b}, nullptr));
    // The set is built anew, so the match comes from its contents and not from the address of the
    // set. The count of generated framebuffers stays at 1.
    EXPECT_EQ(m_Manager->GetOrCreateFramebuffer(Set({a, b}, nullptr)), first);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenFramebuffers), 1u);
    const GLuint swapped = m_Manager->GetOrCreateFramebuffer(Set({b, a}, nullptr));
    EXPECT_NE(swapped, first);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenFramebuffers), 2u);
    EXPECT_EQ(layer->GetBoundFramebuffer(0), 0u) << "creation binds back what was bound";
    EXPECT_TRUE(layer->CheckFramebufferComplete(first, true));

    RenderSurfaceGLES* placeholder = NewSurface(16, 16);
    // With the flag set, the placeholder's 16 by 16 size plays no part in the key: it equals the
    // key of a set with no colour and the same depth.
    placeholder->flags = kSurfacePlaceholder;
    RenderSurfaceGLES* depth = DepthRenderbuffer(16, 16);
    EXPECT_TRUE(MakeFramebufferKey(Set({placeholder}, depth)) == MakeFramebufferKey(Set({}, depth)));
    EXPECT_FALSE(MakeFramebufferKey(Set({a}, depth)) == MakeFramebufferKey(Set({a}, nullptr)));
}

// A cube face beyond 5 attaches face 5.
TEST_F(Framebuffers, CubeFaceIsClamped)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    RenderSurfaceGLES* cube = ColorTexture(16, 16, kTexDimCube);
    RenderTargetSetGLES set = Set({cube}, nullptr);
    // Faces run from 0 to 5, so 9 is out of range and should end up as 5.
    set.cubeFace = 9;
    const GLuint framebuffer = m_Manager->GetOrCreateFramebuffer(set);
    // The query below reads the framebuffer bound to GL_FRAMEBUFFER, so the cached one has to be
    // bound first.
    layer->BindFramebuffer(0, framebuffer);
    GLint face = 0;
    layer->gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    // The face enums are consecutive from GL_TEXTURE_CUBE_MAP_POSITIVE_X, and adding 5 gives
    // NEGATIVE_Z, the last one.
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
    layer->BindFramebuffer(0, 0);
}

// The report names the attachments of the framebuffer checked, not of the one bound before.
TEST_F(Framebuffers, CompletenessReportNamesTheCheckedAttachments)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    if (GetGraphicsCaps().maxMRTs < 2)
        GTEST_SKIP() << "one colour attachment only";
    GLuint good = layer->CreateTexture(kGLTexDim2D, kRowRGBA, 1, 8, 8, 1);
    GLuint empty = layer->GenTexture();
    // A generated name becomes a texture only when first bound, and attaching it needs an existing
    // texture. It never gets storage, which is what makes the attachment incomplete.
    layer->BindTexture(empty, kGLTexDim2D);
    GLuint framebuffer = layer->CreateFramebuffer();
    layer->BindFramebuffer(0, framebuffer);
    // The broken texture sits at attachment 0 and the good one at 1, so the report has to list
    // both with their own names rather than only the failing one.
    layer->gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, empty, 0);
    layer->gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, good, 0);
    // Another framebuffer with attachments of its own is the one bound when checking.
    RenderSurfaceGLES* other = ColorTexture(8, 8);
    const GLuint otherFramebuffer = m_Manager->GetFramebufferForColor(other);
    layer->BindFramebuffer(0, otherFramebuffer);

    LogCapture capture;
    // The flag asks for the report. The framebuffer checked is not the bound one, so the layer
    // must bind it to examine it and then put the other back, as the two binding checks below
    // confirm.
    EXPECT_FALSE(layer->CheckFramebufferComplete(framebuffer, true));
    const std::string text = capture.Text();
    EXPECT_NE(text.find("OPENGL ERROR, framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("GL_COLOR_ATTACHMENT0 Type:GL_TEXTURE Value:" + std::to_string(empty) + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("GL_COLOR_ATTACHMENT1 Type:GL_TEXTURE Value:" + std::to_string(good) + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(layer->GetBoundFramebuffer(0), otherFramebuffer);
    EXPECT_EQ(DrawFramebufferBinding(), otherFramebuffer);

    capture.Clear();
    // Without the flag the answer is still false but nothing is logged.
    EXPECT_FALSE(layer->CheckFramebufferComplete(framebuffer, false));
    EXPECT_EQ(capture.Text(), "");
    // The name is passed by reference and set to kGLUnsetName, so the variable cannot be used for
    // the deleted object. The two textures were made outside ColorTexture and have no record, so
    // they are deleted here by hand.
    layer->DeleteFramebuffer(framebuffer, 0);
    EXPECT_EQ(framebuffer, kGLUnsetName);
    layer->DeleteGLTexture(good);
    layer->DeleteGLTexture(empty);
}

// A scaled blit of a multisampled source without scaled resolves goes through the intermediate
// framebuffer in two blits; the caller's bindings come back.
TEST_F(Framebuffers, ScaledMultisampleBlitUsesTheIntermediate)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    // Turned off whatever the context offers, so that the layer has to take the two-step route.
    GetGLESCaps().hasBlitScaled = false;
    GLuint samples = layer->CreateRenderbuffer(4, kRowRGBA, 64, 64);
    RenderSurfaceGLES* multisampled = NewSurface(64, 64);
    multisampled->renderbuffer = samples;
    multisampled->samples = 4;
    multisampled->colorSurface = 1;
    const GLuint source = m_Manager->GetFramebufferForColor(multisampled);
    // The intermediate is single-sampled and as large as the source, since a resolve without
    // scaling needs equal rectangles: 64 by 64 is resolved into 64 by 64, then scaled down to 32
    // by 32.
    const GLuint intermediate = m_Manager->GetFramebufferForColor(ColorTexture(64, 64));
    RenderSurfaceGLES* small = ColorTexture(32, 32);
    const GLuint destination = m_Manager->GetFramebufferForColor(small);
    layer->BindFramebuffer(0, source);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    layer->ClearBoundFramebuffer(GL_COLOR_BUFFER_BIT, green, 0, 1.0f);
    layer->BindFramebuffer(0, 0);

    GLCallCounter counter(layer->gl);
    layer->BlitFramebuffer(source, 3, destination, intermediate, {0, 0, 64, 64}, {0, 0, 32, 32}, 0);
    // One blit resolves into the intermediate and one scales into the destination.
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotBlitFramebuffer), 2u);
    EXPECT_EQ(layer->GetBoundFramebuffer(0), 0u);
    EXPECT_EQ(DrawFramebufferBinding(), 0u);
    layer->BindFramebuffer(0, destination);
    layer->BindFramebuffer(1, destination);
    // Opaque green: alpha FF, blue 00, green FF, red 00. The pixel at 16, 16 lies in the middle of
    // the 32 by 32 target, so the colour survived both steps.
    EXPECT_EQ(ReadPixel(16, 16), 0xFF00FF00u);
    layer->BindFramebuffer(0, 0);
    layer->BindFramebuffer(1, 0);

    GLCallCounter::Reset();
    // Here the source is single-sampled and the rectangles are equal, so one direct blit does and
    // no intermediate is passed.
    layer->BlitFramebuffer(destination, 3, intermediate, 0, {0, 0, 32, 32}, {0, 0, 32, 32}, 0);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotBlitFramebuffer), 1u);
}

// Requests only record: the viewport reaches GL at the next draw, once; switching between two
// targets costs one bind, one viewport and one scissor call.
TEST_F(Framebuffers, RequestsBindLazilyAndSwitchesCostThreeCalls)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    MakeOffscreenDefault(32, 32);
    RenderSurfaceGLES* a = ColorTexture(64, 32);
    RenderSurfaceGLES* b = ColorTexture(16, 16);
    m_Manager->RequestRenderTargets(Set({a}, nullptr));
    // Applying once creates and caches the framebuffer for this target, so the switch back to it
    // further down is measured without any creation calls.
    m_Manager->ApplyPendingRenderTargets();

    GLCallCounter counter(layer->gl);
    m_Manager->RequestRenderTargets(Set({b}, nullptr));
    // Requested after the targets, so this rectangle is the one expected at the draw rather than
    // the full 16 by 16 of the new target.
    m_Manager->RequestViewport({2, 2, 8, 8});
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotViewport), 0u);
    EXPECT_TRUE(m_Manager->IsPending());
    m_Manager->ApplyPendingRenderTargets();
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotViewport), 1u);
    GLint viewport[4] = {};
    layer->gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{2, 2, 8, 8}));
    // Nothing is pending any more, so this apply makes no viewport call, and neither does asking
    // again for the rectangle already set. The count stays at 1.
    m_Manager->ApplyPendingRenderTargets();
    m_Manager->RequestViewport({2, 2, 8, 8});
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotViewport), 1u);

    GLCallCounter::Reset();
    m_Manager->RequestRenderTargets(Set({a}, nullptr));
    m_Manager->ApplyPendingRenderTargets();
    // Taken straight after the apply, so that the binding query further down cannot add to it.
    const uint64_t switchCalls = GLCallCounter::Total();
    std::printf("GL calls of a render-target switch: %llu (bind %llu, viewport %llu, scissor %llu)\n",
                static_cast<unsigned long long>(switchCalls),
                static_cast<unsigned long long>(GLCallCounter::Count(Slot::kSlotBindFramebuffer)),
                static_cast<unsigned long long>(GLCallCounter::Count(Slot::kSlotViewport)),
                static_cast<unsigned long long>(GLCallCounter::Count(Slot::kSlotScissor)));
    EXPECT_LE(GLCallCounter::Count(Slot::kSlotBindFramebuffer), 1u);
    EXPECT_LE(GLCallCounter::Count(Slot::kSlotViewport), 1u);
    EXPECT_LE(GLCallCounter::Count(Slot::kSlotScissor), 1u);
    // With at most one bind, one viewport and one scissor allowed, a total of three leaves no room
    // for a further call if each of them happens.
    EXPECT_EQ(switchCalls, 3u);
    EXPECT_EQ(DrawFramebufferBinding(), layer->GetBoundFramebuffer(0));

    // A colour surface of no size is replaced by the default one.
    m_Manager->RequestRenderTargets(Set({NewSurface(0, 0)}, nullptr));
    // The replacement is visible in the requested set without an apply, so it takes place at the
    // request. The viewport follows the 32 by 32 default and not the surface of size 0.
    EXPECT_EQ(m_Manager->GetRequestedSet().color[0], m_Manager->GetDefaultColorSurface());
    EXPECT_EQ(m_Manager->GetRequestedViewport().width, 32);
}

// A frame begun with contents not needed is cleared to opaque black and depth 1 at the first
// draw; a full-size clear asked first is the only clear.
TEST_F(Framebuffers, FrameStartClearsUnneededContents)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    ASSERT_TRUE(GetGLESCaps().powerVROrMali);
    // The Adreno path is switched off here and has its own test below.
    GetGLESCaps().adrenoFamily = false;
    MakeOffscreenDefault(16, 16);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Binds at once, unlike SelectRenderTargets, so the direct clear lands in the default
    // framebuffer. Starting from red and depth 0.5 proves that the later black and depth 1 come
    // from the frame start.
    m_Manager->BindRenderTargets(0);
    layer->ClearBoundFramebuffer(GL_COLOR_BUFFER_BIT, red, 0, 0.5f);
    ASSERT_EQ(ReadPixel(4, 4), 0xFF0000FFu);

    s_ClearDepths.clear();
    // The real function is saved before the hook replaces it; the other way round the hook would
    // call itself.
    s_RealClearDepth = layer->gl.ClearDepthf;
    layer->gl.ClearDepthf = &RecordClearDepth;
    m_Manager->SelectRenderTargets(0, true);
    EXPECT_EQ(ReadPixel(4, 4), 0xFF0000FFu) << "nothing happens before the draw";
    m_Manager->ApplyPendingRenderTargets();
    EXPECT_EQ(ReadPixel(4, 4), 0xFF000000u);
    // The whole list is compared, so a second depth clear would fail the test as much as a wrong
    // value.
    EXPECT_EQ(s_ClearDepths, std::vector<float>{1.0f});

    GLCallCounter counter(layer->gl);
    m_Manager->SelectRenderTargets(0, true);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The colour clear is asked while the frame-start clear is still pending and takes its place:
    // one Clear call, and the pixel is blue instead of black.
    m_Manager->ClearRenderTargets(kGfxClearColor, blue, 1.0f, 0);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotClear), 1u);
    EXPECT_EQ(ReadPixel(4, 4), 0xFFFF0000u);
    layer->gl.ClearDepthf = s_RealClearDepth;
}

// On Adreno the unneeded attachments are invalidated before they are cleared.
TEST_F(Framebuffers, AdrenoInvalidatesBeforeClearing)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    if (!GetGLESCaps().hasInvalidateFramebuffer)
        GTEST_SKIP() << "no invalidation";
    GetGLESCaps().adrenoFamily = true;
    MakeOffscreenDefault(16, 16);
    // Counting starts after the default framebuffer is set up, so the calls seen belong to the
    // frame start alone.
    GLCallCounter counter(layer->gl);
    m_Manager->SelectRenderTargets(0, true);
    m_Manager->ApplyPendingRenderTargets();
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotInvalidateFramebuffer), 1u);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotClear), 1u);
}

// Destroying the requested render texture warns and falls back to the default framebuffer, also
// when a bind of it is still pending.
TEST_F(Framebuffers, DestroyingTheActiveTargetFallsBackToDefault)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    MakeOffscreenDefault(16, 16);
    RenderSurfaceGLES* target = ColorTexture(32, 32);
    RenderSurfaceGLES* depth = DepthRenderbuffer(32, 32);
    m_Manager->RequestRenderTargets(Set({target}, depth));
    m_Manager->ApplyPendingRenderTargets();
    // The target is already bound, and this second request leaves it requested again, so
    // destruction has to deal with the bound set and the requested set together.
    m_Manager->RequestRenderTargets(Set({target}, depth));
    const size_t cached = m_Manager->GetCachedFramebufferCount();
    // One framebuffer for the default pair and one for the target with its depth.
    ASSERT_EQ(cached, 2u);

    LogCapture capture;
    // A null list with count 0 means that no other context's manager has to be told.
    m_Manager->OnSurfaceDestroyed(target, nullptr, 0);
    EXPECT_NE(capture.Text().find("RenderTexture warning: Destroying active render texture. Switching to main context."),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(m_Manager->GetCachedFramebufferCount(), 1u);
    // The apply must now end at the default framebuffer and not at the destroyed target, even
    // though that was the last one asked for.
    m_Manager->ApplyPendingRenderTargets();
    EXPECT_EQ(DrawFramebufferBinding(), m_Manager->GetDefaultFramebuffer());
    EXPECT_EQ(m_Manager->GetBoundSet().color[0], m_Manager->GetDefaultColorSurface());
    EXPECT_EQ(m_Manager->GetRequestedSet().color[0], m_Manager->GetDefaultColorSurface());

    // A surface no set uses goes quietly.
    RenderSurfaceGLES* unused = ColorTexture(8, 8);
    // Adds a second cache entry, so the count of 1 at the end shows that destruction removed it
    // again. As the surface is neither bound nor requested, no warning is due.
    m_Manager->GetFramebufferForColor(unused);
    capture.Clear();
    m_Manager->OnSurfaceDestroyed(unused, nullptr, 0);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(m_Manager->GetCachedFramebufferCount(), 1u);
}

// A surface destroyed while another context is current is purged there when it is next current.
TEST_F(Framebuffers, OtherContextsPurgeLater)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    // A second manager whose context value differs from the null one of m_Manager. Both work on
    // the same layer, so only the managers' bookkeeping tells the contexts apart.
    FramebufferManagerGLES other(reinterpret_cast<void*>(2), *layer);
    RenderSurfaceGLES* target = ColorTexture(8, 8);
    other.RequestRenderTargets(Set({target}, nullptr));
    // Taken after the request, which has cached the target's framebuffer by then; the final check
    // for one entry fewer depends on it.
    const size_t before = other.GetCachedFramebufferCount();
    FramebufferManagerGLES* others[] = {&other};
    MakeOffscreenDefault(8, 8);
    m_Manager->OnSurfaceDestroyed(target, others, 1);
    // Framebuffer objects are not shared between contexts, so the entry has to wait until its own
    // context is current. The requested set is emptied at once, so it no longer refers to the
    // destroyed surface.
    EXPECT_EQ(other.GetCachedFramebufferCount(), before);
    EXPECT_EQ(other.GetRequestedSet().colorCount, 0);
    other.ProcessDeferredPurges();
    EXPECT_EQ(other.GetCachedFramebufferCount(), before - 1);
}
