// The Metal device on the recording fake: creation and capabilities, passes and viewport, the
// pipeline and depth-stencil caches, the constant ring, buffers, texture entries, samplers and the
// final blit, read from the calls the fake records.
#include "Platform/Metal/FakeMetal.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

using namespace MirelMetal;

namespace
{
// Reads a colour at location 2, for which DrawTriangle supplies no stream, so draws with this
// program exercise the default attribute buffer.
const char* const kVertexSource = R"(#pragma function xlatMtlMain vertex
layout(set = 0, binding = 0, std140) uniform VertexUniforms { mat4 mvp; };
layout(location = 0) in vec2 in_pos;
layout(location = 2) in vec4 in_colour;
layout(location = 0) out vec4 colour;
void main() { gl_Position = mvp * vec4(in_pos, 0.0, 1.0); colour = in_colour; }
)";

const char* const kFragmentSource = R"(#pragma function xlatMtlMain fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 tint; };
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour * tint; }
)";

// Counts matching lines, not matches. The test is for a substring, so a short part such as
// "drawPrimitives" covers each call whose text contains it.
size_t CountCalls(const std::vector<std::string>& calls, const std::string& part)
{
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Returns the first match as a pointer into calls. Tests that go on to read the line keep the
// vector in a local; those that pass Calls() directly only compare the result with null.
const std::string* FindCall(const std::vector<std::string>& calls, const std::string& part)
{
    for (const std::string& line : calls)
        if (line.find(part) != std::string::npos)
            return &line;
    return nullptr;
}

// Programs, textures and the vertex buffer entered in the members are destroyed by TearDown, which
// then compares the fake's count of live objects with the count before the device was made. A test
// must enter what it creates there or free it itself, or that comparison fails.
class GfxDeviceMetalFake : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Shell.Open(MIREL_METAL_FAKE_BUNDLE, 64, 32, &error)) << error;
        // The fake's control interface is found by symbol in the loaded bundle: the symbol is a
        // function that returns the control object.
        auto* entry = reinterpret_cast<FakeMetalControl* (*)()>(m_Shell.metal.Symbol("MirelMetalFakeControl"));
        ASSERT_NE(entry, nullptr);
        m_Control = entry();
        // Taken after the shell is open but before a device exists, so the shell's own objects are
        // not mistaken for leaks.
        m_LiveAfterOpen = m_Control->LiveObjects();
    }
    void TearDown() override
    {
        {
            // The inner scope lets the pool drain before the device is destroyed and the live
            // objects are counted; references still waiting in it would show up as leaks.
            AutoreleasePool pool(*m_Shell.metal.bundle);
            for (GpuProgram* program : m_Programs)
                if (m_Shell.gfx)
                    m_Shell.gfx->DestroyGpuProgram(program);
            if (m_Shell.gfx)
            {
                if (m_Vertices)
                    m_Shell.gfx->DeleteBuffer(m_Vertices);
                for (TextureId id : m_Textures)
                    m_Shell.gfx->DeleteTexture(id);
            }
        }
        m_Shell.DestroyDevice();
        // Puts back the answer that the creation test turns off, so that later tests meet the fake
        // in its usual state.
        m_Control->SetAnswersSelector("supportsTextureSampleCount:", true);
        // Everything the device made is given back (the completion thread lets its buffers go
        // just after the waiters wake).
        Release(m_Shell.drawable.texture);
        m_Shell.drawable.texture = nullptr;
        // Polls for at most two seconds and goes on as soon as the counts agree. An object that is
        // never released ends in a failed check rather than a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_Control->LiveObjects() != m_LiveAfterOpen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(m_Control->LiveObjects(), m_LiveAfterOpen);
    }
    // Made on first use, not in SetUp, so that a test can change the fake's answers before the
    // device asks for its capabilities.
    GfxDeviceMetal& Device()
    {
        if (m_Shell.gfx == nullptr)
            m_Shell.CreateDevice();
        return *m_Shell.gfx;
    }
    GpuProgramMetal* Program(int32_t type, const char* source)
    {
        GpuProgramOutput output;
        GpuProgram* program = Device().CreateGpuProgram(type, source, output);
        // Entered here for TearDown, so callers do not destroy programs themselves.
        m_Programs.push_back(program);
        return static_cast<GpuProgramMetal*>(program);
    }
    void BindPrograms(GpuProgramParameters* vertexParams = nullptr, GpuProgramParameters* fragmentParams = nullptr,
                      const uint8_t* vertexStream = nullptr, const uint8_t* fragmentStream = nullptr)
    {
        // The pair is made once per test and reused, so repeated calls change only the parameters
        // and value streams. A null argument selects the empty parameter set and the stream
        // without values.
        if (m_VertexProgram == nullptr)
        {
            m_VertexProgram = Program(kGpuProgramMetalFirst, kVertexSource);
            m_FragmentProgram = Program(kGpuProgramMetalLast, kFragmentSource);
        }
        GpuProgram* programs[kShaderTypeCount] = {m_VertexProgram, m_FragmentProgram};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {vertexParams ? vertexParams : &m_NoParameters,
                                                                    fragmentParams ? fragmentParams : &m_NoParameters};
        const uint8_t* streams[kShaderTypeCount] = {vertexStream ? vertexStream : m_EmptyStream,
                                                    fragmentStream ? fragmentStream : m_EmptyStream};
        Device().SetShadersThreadable(programs, parameters, streams);
    }
    // A triangle of two-float positions at stream 0; colour comes from the default attribute.
    void DrawTriangle()
    {
        GfxDeviceMetal& device = Device();
        // The upload happens only when the buffer is made here. A test that puts its own buffer in
        // m_Vertices beforehand gets a draw from that buffer exactly as it is.
        if (m_Vertices == nullptr)
        {
            m_Vertices = device.CreateVertexBuffer();
            const float positions[6] = {-1, -1, 0, 1, 1, -1};
            device.UpdateBuffer(m_Vertices, 0, 0, sizeof(positions), positions, 0);
        }
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 2};
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        // 8 is the stride: two floats a vertex.
        VertexStreamSource stream{m_Vertices, 8};
        DrawBuffersRange range;
        range.vertexCount = 3;
        // There is no index buffer, so the fake records this as drawPrimitives with "3 0 3":
        // triangles, first vertex 0, three vertices.
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    }

    HeadlessMetalShell m_Shell;
    FakeMetalControl* m_Control = nullptr;
    int64_t m_LiveAfterOpen = 0;
    std::vector<GpuProgram*> m_Programs;
    std::vector<TextureId> m_Textures;
    GpuProgramMetal* m_VertexProgram = nullptr;
    GpuProgramMetal* m_FragmentProgram = nullptr;
    GpuProgramParameters m_NoParameters;
    GfxBuffer* m_Vertices = nullptr;
    // No values, no textures.
    const uint8_t m_EmptyStream[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
};
} // namespace

TEST_F(GfxDeviceMetalFake, CreationPrintsItsLinesAndTakesSampleMasksFromTheDevice)
{
    // Has to come before the first Device() call, since the sample masks are worked out while the
    // device is created.
    m_Control->SetAnswersSelector("supportsTextureSampleCount:", false);
    // Only creation is captured, because the lines checked below are printed at that point.
    testing::internal::CaptureStdout();
    Device();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Init: screen size 64x32\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Initializing Metal device caps: " + m_Shell.device->name() + "\n"), std::string::npos);
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.renderTextureSampleMask[0], 20);
    EXPECT_EQ(caps.depthSampleMask[2], 20);
    EXPECT_EQ(caps.vendorString, "Apple");
    EXPECT_EQ(caps.graphicsShaderLevel, 30);
    EXPECT_EQ(caps.defaultChannelMask, 134);
    EXPECT_EQ(Device().GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(Device().GetRenderSurfaceRecordSize(), 48);
}

TEST_F(GfxDeviceMetalFake, BackBufferViewportsFlipAndRenderTexturesKeepTheirs)
{
    GfxDeviceMetal& device = Device();
    // Raises the height of the back buffer without making a new device, so the flip must use the
    // current target's height.
    m_Shell.height = 300;
    m_Shell.color.height = m_Shell.depth.height = 300;
    m_Shell.RunFrame([](GfxDeviceMetal& gfx) {
        gfx.SetViewport({0, 0, 100, 50});
        // The getter returns the rectangle as it was set; the flip appears only in what is sent to
        // Metal.
        EXPECT_EQ(gfx.GetViewport(), (RectInt{0, 0, 100, 50}));
    });
    m_Control->Reset();
    m_Shell.RunFrame([](GfxDeviceMetal& gfx) {
        gfx.SetViewport({0, 0, 100, 50});
        gfx.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    });
    // The device counts rows from the bottom and Metal from the top: 300 - 0 - 50 = 250.
    EXPECT_NE(FindCall(m_Control->Calls(), "setViewport: 0 250 100 50"), nullptr);

    RenderSurfaceBase* colour =
        device.CreateRenderColorSurface(device.CreateTextureID(), 128, 128, 1, 1, kTexDim2D, 0, 0);
    m_Textures.push_back(colour->textureID);
    m_Control->Reset();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        gfx.SetRenderTarget(colour, nullptr);
        gfx.SetViewport({0, 0, 100, 50});
        gfx.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        gfx.SetBackBufferActive();
    });
    // The same rectangle on a render texture keeps y = 0. The flip would have given 128 - 50 = 78.
    EXPECT_NE(FindCall(m_Control->Calls(), "setViewport: 0 0 100 50"), nullptr);
    RenderSurfaceBase* keep = colour;
    // Frees the surface; its texture id was entered above and is deleted in TearDown.
    device.DestroyRenderSurface(keep);
}

TEST_F(GfxDeviceMetalFake, PassesTakeTheTargetsLoadActionsAndCubeFaces)
{
    GfxDeviceMetal& device = Device();
    RenderSurfaceBase* cube = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDimCube, 0, 0);
    m_Textures.push_back(cube->textureID);
    m_Control->Reset();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        // Without a clear the back buffer's first pass clears to (0, 0, 0, 0).
        BindPrograms();
        RenderTargetSetup setup;
        setup.color[0] = cube;
        setup.colorCount = 1;
        // There are only six faces, so 9 is brought down to the last one, and the pass is expected
        // on slice 5.
        setup.cubemapFace = 9;
        gfx.SetRenderTargets(setup);
        // Only the load bytes differ: the same target, nothing ends.
        setup.colorLoadAction[0] = 2;
        gfx.SetRenderTargets(setup);
        gfx.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    });
    const std::vector<std::string> calls = m_Control->Calls();
    const std::string* backPass = FindCall(calls, "renderCommandEncoderWithDescriptor:");
    ASSERT_NE(backPass, nullptr);
    // Load 2 is Metal's clear and store 1 its store action.
    EXPECT_NE(backPass->find("load 2 store 1 clear 0 0 0 0"), std::string::npos) << *backPass;
    EXPECT_NE(backPass->find(" depth="), std::string::npos);
    EXPECT_NE(backPass->find(" stencil="), std::string::npos);
    // The requested clear appears as the pass's own load action with colour 1 0 0 1, not as a
    // separate draw.
    const std::string* cubePass = FindCall(calls, "slice 5 load 2 store 1 clear 1 0 0 1");
    EXPECT_NE(cubePass, nullptr);
    EXPECT_EQ(CountCalls(calls, "renderCommandEncoderWithDescriptor:"), 3u); // back, cube, final blit
    RenderSurfaceBase* keep = cube;
    device.DestroyRenderSurface(keep);
}

TEST_F(GfxDeviceMetalFake, PipelinesAreCachedByTheirKeyBytes)
{
    GfxDeviceMetal& device = Device();
    // Left at its defaults, which write depth; the second state differs from it in depthWrite
    // alone.
    GfxDepthState writes;
    GfxDepthState keeps;
    keeps.depthWrite = false;
    GfxBlendState mask14;
    mask14.renderTargetWriteMask = 14;
    m_Control->Reset();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        BindPrograms();
        gfx.SetDepthState(gfx.CreateDepthState(writes));
        DrawTriangle();
        DrawTriangle();
        // Two draws with equal state share one entry. Turning depth writes off adds a second
        // although programs and targets are the same, and the write mask adds a third.
        EXPECT_EQ(gfx.PipelineCacheSize(), 1u);
        gfx.SetDepthState(gfx.CreateDepthState(keeps));
        DrawTriangle();
        EXPECT_EQ(gfx.PipelineCacheSize(), 2u);
        gfx.SetBlendState(gfx.CreateBlendState(mask14));
        DrawTriangle();
    });
    const std::vector<std::string> calls = m_Control->Calls();
    EXPECT_EQ(device.PipelineCacheSize(), 3u);
    EXPECT_EQ(CountCalls(calls, "drawPrimitives:vertexStart:vertexCount: 3 0 3"), 4u);
    // Blending on with One/Zero, so that the mask takes effect; colour read from buffer 5.
    EXPECT_NE(FindCall(calls, "color0 format 70 blend 1 1 0 0 1 0 0 mask 14"), nullptr);
    // Attribute 0 is a float2 from buffer 1, with a stride of 8 bytes stepped per vertex.
    // Attribute 2 is a float4 from buffer 5 with a constant step function and rate 0, so every
    // vertex reads the same 16 bytes.
    EXPECT_NE(FindCall(calls, "attribute0 29 0 1 attribute2 31 0 5 layout1 8 1 1 layout5 16 0 0"), nullptr);
    // Counts the binds that end in " 0 5", offset 0 at index 5: one for each of the four draws.
    // The length test comes first because size() - 4 would wrap round on a shorter line.
    const size_t defaultBinds = size_t(std::count_if(calls.begin(), calls.end(), [](const std::string& line) {
        return line.find("setVertexBuffer:offset:atIndex:") != std::string::npos && line.size() > 4 &&
               line.compare(line.size() - 4, 4, " 0 5") == 0;
    }));
    EXPECT_EQ(defaultBinds, 4u);
    // Four draws use two different depth states, and each is created only once.
    EXPECT_EQ(CountCalls(calls, "newDepthStencilStateWithDescriptor:"), 2u);
}

TEST_F(GfxDeviceMetalFake, ConstantsGoToTheirStageBlockAtTheirOffset)
{
    GfxDeviceMetal& device = Device();
    GpuProgramParameters vertex;
    // One byte is enough to show the rounding: the block still takes 256 bytes of the ring.
    vertex.AddConstantBuffer("VertexUniforms", 1);
    GpuProgramParameters fragment;
    const int32_t block = fragment.AddConstantBuffer("FragmentUniforms", 48);
    // The tint takes bytes 32 to 47 as four floats. The entry below takes bytes 16 to 23 as four
    // half floats, although the stream carries it as four full floats.
    fragment.AddValueParam(32, 0, 4, "tint", block, nullptr);
    fragment.AddValueParam(16, 3, 4, "halves", block, nullptr);
    // One value for each of the two, in list order: {position, 16 bytes} ... -1.
    std::vector<uint8_t> stream;
    // Appends raw bytes, so the stream is exactly what the device parses. It takes an address,
    // which is why the small integers below are named constants.
    auto put = [&](const void* bytes, size_t size) {
        stream.insert(stream.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    };
    const int32_t end = -1, zero = 0, one = 1;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Edge cases of the half conversion: just above the largest finite half (65504), past the
    // range, too small for even the smallest half, and an ordinary negative number.
    const float halves[4] = {65520.0f, 65536.0f, 1.0e-8f, -2.0f};
    put(&end, 4);
    put(&zero, 4);
    put(tint, 16);
    // The position, 1, picks the second parameter in the order in which they were added, the half
    // vector.
    put(&one, 4);
    put(halves, 16);
    put(&end, 4);
    put(&zero, 4);
    put(&end, 4);
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        // The values go to the fragment stage only; the vertex stage gets the empty stream.
        BindPrograms(&vertex, &fragment, nullptr, stream.data());
        const MetalConstantBufferRing& ring = gfx.ConstantRing();
        // 1 byte reserves 256; the fragment block follows it.
        EXPECT_EQ(ring.stageOffsets[kShaderVertex], 0);
        EXPECT_EQ(ring.stageOffsets[kShaderFragment], 256);
        // 256 for the vertex stage and 48 rounded up to 256 for the fragment stage.
        EXPECT_EQ(ring.blockSize, 512);
        const uint8_t* values = ring.contents + ring.blockStart + 256;
        float written[4];
        std::memcpy(written, values + 32, 16);
        EXPECT_EQ(std::vector<float>(written, written + 4), std::vector<float>(tint, tint + 4));
        uint16_t half[4];
        std::memcpy(half, values + 16, 8);
        // 65520 stays at the largest finite half instead of rounding up to infinity, 65536 becomes
        // infinity, and 1e-8 becomes zero.
        EXPECT_EQ(half[0], 0x7BFF);
        EXPECT_EQ(half[1], 0x7C00);
        EXPECT_EQ(half[2], 0);
        EXPECT_EQ(half[3], 0xC000);
        // Copied before the draw, because ring is a reference and its blockStart moves when the
        // draw is made.
        const int32_t start = ring.blockStart;
        DrawTriangle();
        // The next draw's block starts after this one, as a copy of it.
        EXPECT_EQ(ring.blockStart, start + 512);
        // 256 is the fragment stage's offset and 32 the tint's. The value is still there without a
        // new bind, so later draws need to write only what changes.
        EXPECT_EQ(std::memcmp(ring.contents + ring.blockStart + 256 + 32, tint, 16), 0);
    });
    // Zero keeps its sign bit through the conversion.
    EXPECT_EQ(MetalFloatToHalf(-0.0f), 0x8000);
    EXPECT_EQ(MetalFloatToHalf(1.0f), 0x3C00);
    (void)device;
}

TEST_F(GfxDeviceMetalFake, ProgramsWhoseValuesPassTheirBlockAreNotBound)
{
    GpuProgramParameters past;
    const int32_t block = past.AddConstantBuffer("Uniforms", 16);
    // Four floats from byte 12 end at byte 28, past the 16-byte block.
    past.AddValueParam(12, 0, 4, "beyond", block, nullptr);
    GpuProgramParameters huge;
    // Larger than the whole ring buffer, so no offset could hold it.
    huge.AddConstantBuffer("Uniforms", MetalConstantBufferRing::kBufferSize + 256);
    Device();
    for (GpuProgramParameters* parameters : {&past, &huge})
    {
        m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
            BindPrograms(nullptr, parameters);
            EXPECT_FALSE(gfx.IsShaderActive(kShaderFragment));
            // The ring must stay within its buffer even when the request was refused.
            EXPECT_LE(gfx.ConstantRing().blockStart + gfx.ConstantRing().blockSize, MetalConstantBufferRing::kBufferSize);
        });
    }
}

TEST_F(GfxDeviceMetalFake, SteadyFramesReuseTheirBuffers)
{
    GfxDeviceMetal& device = Device();
    // These frames let the device make as many buffers as it needs; the frames counted afterwards
    // should find them all ready for reuse.
    for (int frame = 0; frame < 6; ++frame)
        m_Shell.RunFrame([&](GfxDeviceMetal&) {
            BindPrograms();
            DrawTriangle();
        });
    // Completion is reported on the fake's thread after the waiter wakes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A buffer can be reused only once the frame that used it is reported complete. Starting
    // earlier could make the device allocate another one and spoil the count.
    while (device.CompletedFrame() != int32_t(device.FrameNumber()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_Control->Reset();
    for (int frame = 0; frame < 4; ++frame)
        m_Shell.RunFrame([&](GfxDeviceMetal&) {
            BindPrograms();
            DrawTriangle();
        });
    EXPECT_EQ(CountCalls(m_Control->Calls(), "newBufferWithLength"), 0u);
}

TEST_F(GfxDeviceMetalFake, TextureEntriesSamplersAndUploads)
{
    GfxDeviceMetal& device = Device();
    // This test makes Metal objects outside RunFrame, so it needs a pool of its own for
    // autoreleased ones.
    AutoreleasePool pool(*m_Shell.metal.bundle);
    // No entry is live between tests, so the first page has all its slots free.
    MetalTexturePagePool& entries = GetMetalTexturePagePool();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    auto upload = [&] {
        const TextureId id = device.CreateTextureID();
        // Each id is entered for TearDown, and the order matters here: the tests below pick
        // textures by position in this list.
        m_Textures.push_back(id);
        device.UploadTexture2D(id, kTexDim2D, pixel, 4, 1, 1, 4, 1, 0, 0);
    };
    // Fills every slot of one page, so that the single upload after it has to open another page.
    for (int i = 0; i < MetalTexturePagePool::kSlotsPerPage; ++i)
        upload();
    const int32_t pages = entries.PageCount();
    EXPECT_GE(pages, 1);
    upload();
    EXPECT_EQ(entries.PageCount(), pages + 1);
    EXPECT_EQ(device.TextureOf(m_Textures.back())->width(), 1u);

    // Two textures with one setting share a sampler; "has mip maps" gives another.
    GfxTextureParams params;
    params.filter = 1;
    params.wrap = 0;
    params.anisotropy = 0;
    params.hasMips = false;
    device.SetTextureParams(m_Textures[0], params);
    device.SetTextureParams(m_Textures[1], params);
    // Samplers are compared by address: an equal pointer means that one object is shared, not
    // merely that two have equal settings.
    MTLSamplerState* shared = device.SamplerOf(m_Textures[0]);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(device.SamplerOf(m_Textures[1]), shared);
    EXPECT_EQ(shared->label(), "Sampler_flt1_wrap0");
    params.hasMips = true;
    // Only the second texture is given the new setting, so the first keeps the shared sampler.
    device.SetTextureParams(m_Textures[1], params);
    EXPECT_NE(device.SamplerOf(m_Textures[1]), shared);

    // A 64 cube of format 32 with its 7 levels keeps the levels of at least one 16-pixel block.
    const TextureId cube = device.CreateTextureID();
    m_Textures.push_back(cube);
    // The levels are 64, 32, 16, 8, 4, 2 and 1 pixels wide, of which the first three are at least
    // 16. With null data the texture is still created.
    device.UploadTextureCube(cube, nullptr, 0, 0, 64, 32, 7, 0, 0);
    ASSERT_NE(device.TextureOf(cube), nullptr);
    EXPECT_EQ(device.TextureOf(cube)->mipmapLevelCount(), 3u);

    // An upload of another size makes a new texture rather than writing past the old one.
    const TextureId id = m_Textures[2];
    MTLTexture* before = device.TextureOf(id);
    // 16 bytes fill the 2 x 2 texture at four bytes a pixel. The last upload passes the same array
    // but declares only 8 of them, one row.
    const uint8_t pixels[16] = {};
    device.UploadTexture2D(id, kTexDim2D, pixels, sizeof(pixels), 2, 2, 4, 1, 0, 0);
    ASSERT_NE(device.TextureOf(id), nullptr);
    EXPECT_NE(device.TextureOf(id), before);
    EXPECT_EQ(device.TextureOf(id)->width(), 2u);
    // Data shorter than the texture: nothing past it is read.
    device.UploadTexture2D(id, kTexDim2D, pixels, 8, 2, 2, 4, 1, 0, 0);
}

TEST_F(GfxDeviceMetalFake, ReadBackKeepsToTheSurface)
{
    Device();
    // The filler value shows which of the caller's bytes were left alone.
    std::vector<uint8_t> out(size_t(100) * 100 * 4, 0xAB);
    m_Control->Reset();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        gfx.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        // Half outside: only the part inside is read, into its place in the caller's rows.
        EXPECT_TRUE(gfx.CaptureScreenshot(-10, -10, 20, 20, out.data()));
    });
    const std::vector<std::string> calls = m_Control->Calls();
    const std::string* read = FindCall(calls, "getBytes");
    ASSERT_NE(read, nullptr);
    // The rectangle covers -10 to 10 on both axes, so 10 x 10 pixels lie inside. They are the
    // bottom rows, and counted from the top those start at 32 - 10 = 22. A row of ten pixels is 40
    // bytes.
    EXPECT_NE(read->find("40 (0,22 10x10) 0"), std::string::npos) << *read;
    // The first pixel of the caller's buffer belongs to the part outside the surface and must not
    // be written.
    EXPECT_EQ(out[0], 0xAB);
    m_Control->Reset();
    // x = 64 is just past the right edge. Nothing is read, yet the call still reports success.
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) { EXPECT_TRUE(gfx.CaptureScreenshot(64, 0, 8, 8, out.data())); });
    EXPECT_EQ(FindCall(m_Control->Calls(), "getBytes"), nullptr);
}

TEST_F(GfxDeviceMetalFake, TheFinalBlitRebuildsItsPipelineOncePerFormatChange)
{
    GfxDeviceMetal& device = Device();
    m_Shell.RunFrame([](GfxDeviceMetal&) {});
    m_Shell.RunFrame([](GfxDeviceMetal&) {});
    // Two frames of the same drawable format share one pipeline.
    EXPECT_EQ(device.FinalBlit().pipelinesMade, 1);
    // Clears the recorded calls but not pipelinesMade, which goes on counting from the first
    // frame.
    m_Control->Reset();
    m_Shell.RunFrame([](GfxDeviceMetal&) {}, MTLPixelFormatRGBA8Unorm);
    m_Shell.RunFrame([](GfxDeviceMetal&) {}, MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(device.FinalBlit().pipelinesMade, 2);
    const std::vector<std::string> calls = m_Control->Calls();
    EXPECT_EQ(CountCalls(calls, "\"Final Blit\" vprog fshader depth 0 stencil 0 samples 1 color0 format 70"), 1u);
    // Each of the two frames draws the blit as triangles with six 16-bit indices.
    EXPECT_EQ(CountCalls(calls, "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset: 3 6 0"), 2u);
    EXPECT_EQ(m_Shell.presents, 4);
}

TEST_F(GfxDeviceMetalFake, DrawsFromBuffersWithoutStorageAreSkipped)
{
    GfxDeviceMetal& device = Device();
    // Set here so that DrawTriangle finds a buffer and skips its upload.
    m_Vertices = device.CreateVertexBuffer(); // never given storage
    m_Control->Reset();
    testing::internal::CaptureStdout();
    m_Shell.RunFrame([&](GfxDeviceMetal&) {
        BindPrograms();
        DrawTriangle();
        DrawTriangle();
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::vector<std::string> calls = m_Control->Calls();
    EXPECT_EQ(CountCalls(calls, "drawPrimitives"), 0u);
    // The draw is dropped before its buffer is bound, so nil never reaches the encoder.
    EXPECT_EQ(CountCalls(calls, "setVertexBuffer:offset:atIndex: nil"), 0u);
    size_t lines = 0;
    // Counts occurrences by searching again from one character past each match. Two skipped draws
    // give one message, so a bad buffer does not flood the log.
    for (size_t at = printed.find("has no storage"); at != std::string::npos; at = printed.find("has no storage", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST_F(GfxDeviceMetalFake, BuiltInMatricesGoToTheirOffsetsInTheStageBlock)
{
    InitBuiltinParamNames();
    GfxDeviceMetal& device = Device();
    GpuProgramParameters vertex;
    // Room for three 4 x 4 float matrices of 64 bytes, at offsets 0, 64 and 128.
    const int32_t block = vertex.AddConstantBuffer("VertexUniforms", 192);
    vertex.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, block, nullptr);
    vertex.AddMatrixParam(64, 0, "_Object2World", 4, 4, block, nullptr);
    vertex.AddMatrixParam(128, 0, "_World2Object", 4, 4, block, nullptr);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f projection;
    projection.SetIdentity();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        // Bound before the matrices are set, so the values must be written when the draw is made
        // and not when the programs are bound.
        BindPrograms(&vertex);
        gfx.SetProjectionMatrix(projection);
        gfx.SetViewMatrix(view);
        gfx.SetWorldMatrix(world);
        DrawTriangle();
        // The draw's block was carried forward: the next one starts as its copy.
        const MetalConstantBufferRing& ring = gfx.ConstantRing();
        // The vertex stage comes first in the block, so its values begin at blockStart itself.
        const float* written = reinterpret_cast<const float*>(ring.contents + ring.blockStart);
        // Uses the projection as the device holds it, not the one passed in, because the device
        // may adapt it for its own clip space.
        const Matrix4x4f mvp = gfx.GetDeviceProjectionMatrix() * view * world;
        EXPECT_EQ(std::vector<float>(written, written + 16), std::vector<float>(mvp.GetPtr(), mvp.GetPtr() + 16));
        EXPECT_EQ(std::vector<float>(written + 16, written + 32),
                  std::vector<float>(world.GetPtr(), world.GetPtr() + 16));
        // The inverse of a move by (1, 2, 3) is a move by (-1, -2, -3). With columns stored one
        // after another, the translation is in elements 12 to 14, and this matrix starts at float
        // 32.
        EXPECT_FLOAT_EQ(written[32 + 12], -1.0f);
        EXPECT_FLOAT_EQ(written[32 + 13], -2.0f);
        EXPECT_FLOAT_EQ(written[32 + 14], -3.0f);
    });
    const std::vector<std::string> calls = m_Control->Calls();
    EXPECT_NE(FindCall(calls, "setVertexBuffer:offset:atIndex: buffer"), nullptr);
    (void)device;
}

TEST_F(GfxDeviceMetalFake, GrabsCopyOnlyThePartInsideBothTextures)
{
    // The back buffer is 64 x 32; the destination 16 x 16 of the same format, so the grab blits.
    GfxDeviceMetal& device = Device();
    RenderSurfaceBase* grabbed = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 7, 0);
    m_Textures.push_back(grabbed->textureID);
    // The copy is only taken between equal pixel formats, so a mismatch here would make every case
    // below meaningless.
    ASSERT_EQ(device.TextureOf(grabbed->textureID)->pixelFormat(), m_Shell.color.texture->pixelFormat());
    struct Case
    {
        int32_t x, y, width, height;
        const char* copied; // origin and size of the copy, or null for none
    };
    // Each expected size is what is left after clipping to both textures: 8 x 8 at (-4, -2) leaves
    // 4 x 6, and at (60, 28) it leaves 4 x 4. The INT32_MAX sizes would overflow a 32-bit x +
    // width, yet must clip to 16 x 16. A rectangle that only touches an edge copies nothing.
    const Case cases[] = {
        {4, 2, 8, 8, "(4,2,0) 8x8x1"},
        {-4, -2, 8, 8, "(0,0,0) 4x6x1"},
        {60, 28, 8, 8, "(60,28,0) 4x4x1"},
        {0, 0, 64, 32, "(0,0,0) 16x16x1"},
        {10, 10, INT32_MAX, INT32_MAX, "(10,10,0) 16x16x1"},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, nullptr},
        {64, 0, 8, 8, nullptr},
        {0, 32, 8, 8, nullptr},
        {-8, 0, 8, 8, nullptr},
        {4, 4, 0, 8, nullptr},
        {4, 4, -5, 8, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        m_Control->Reset();
        m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
            // Gives the frame a pass on the back buffer, so there is something to grab from.
            gfx.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
            gfx.GrabIntoRenderTexture(grabbed, nullptr, c.x, c.y, c.width, c.height);
        });
        const std::vector<std::string> calls = m_Control->Calls();
        const std::string* copy = FindCall(calls, "copyFromTexture:");
        if (c.copied == nullptr)
        {
            // The streamed text is evaluated only when the check fails, and copy is then not null.
            EXPECT_EQ(copy, nullptr) << *copy;
            continue;
        }
        ASSERT_NE(copy, nullptr);
        // The first pair of numbers is the source slice and level, followed by the origin and size
        // of the copied part.
        EXPECT_NE(copy->find(std::string(" 0 0 ") + c.copied + " "), std::string::npos) << *copy;
        // The destination origin is zero in every case, also when the left or bottom of the
        // rectangle was cut off.
        EXPECT_NE(copy->find(" 0 0 (0,0,0)"), std::string::npos) << *copy;
    }
    RenderSurfaceBase* keep = grabbed;
    device.DestroyRenderSurface(keep);
}

TEST_F(GfxDeviceMetalFake, DrawsWhosePipelineFailedAreSkippedWithoutRetrying)
{
    // Without a vertex program the fake refuses the pipeline: nil is cached for the key.
    Device();
    m_Control->Reset();
    testing::internal::CaptureStdout();
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        DrawTriangle();
        DrawTriangle();
        // The failed entry counts as one, which lets the second draw find it instead of asking for
        // the pipeline again.
        EXPECT_EQ(gfx.PipelineCacheSize(), 1u);
        // A draw with a working pipeline afterwards is made.
        BindPrograms();
        // The earlier failure belongs to the key without programs; with programs bound the key is
        // another one, and the draw goes through.
        DrawTriangle();
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::vector<std::string> calls = m_Control->Calls();
    EXPECT_EQ(CountCalls(calls, "newRenderPipelineStateWithDescriptor:error: -> nil"), 1u);
    EXPECT_EQ(CountCalls(calls, "setRenderPipelineState: nil"), 0u);
    EXPECT_EQ(CountCalls(calls, "drawPrimitives:vertexStart:vertexCount: 3 0 3"), 1u);
    size_t lines = 0;
    for (size_t at = printed.find("Error creating pipeline state"); at != std::string::npos;
         at = printed.find("Error creating pipeline state", at + 1))
        ++lines;
    // Two skipped draws, one creation attempt and one message.
    EXPECT_EQ(lines, 1u) << printed;
}

TEST_F(GfxDeviceMetalFake, ReuploadsOfAnotherFormatLevelCountOrTypeMakeANewTexture)
{
    GfxDeviceMetal& device = Device();
    AutoreleasePool pool(*m_Shell.metal.bundle);
    // Enough bytes for every shape below (a 4 x 4 cube of RGBA with its levels).
    const std::vector<uint8_t> pixels(6 * 128, 0x5A);
    struct Case
    {
        const char* name;
        int32_t dimension;
        int32_t format;
        int32_t levels;
        int32_t colorSpace;
        MTLTextureType type;
        MTLPixelFormat pixelFormat;
        // Whether the second upload has to replace the texture object or may write into the
        // existing one.
        bool anew;
    };
    const Case cases[] = {
        {"the same again", kTexDim2D, 4, 1, 0, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, false},
        {"another format", kTexDim2D, 13, 1, 0, MTLTextureType2D, MTLPixelFormat(42), true},
        {"the sRGB form", kTexDim2D, 4, 1, 1, MTLTextureType2D, MTLPixelFormatRGBA8Unorm_sRGB, true},
        {"more levels", kTexDim2D, 4, 3, 0, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, true},
        {"a cube", kTexDimCube, 4, 1, 0, MTLTextureTypeCube, MTLPixelFormatRGBA8Unorm, true},
        {"a volume", kTexDim3D, 4, 1, 0, MTLTextureType3D, MTLPixelFormatRGBA8Unorm, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureId id = device.CreateTextureID();
        m_Textures.push_back(id);
        // Every case starts from the same texture, 4 x 4 of format 4 with one level (64 bytes),
        // under a new id.
        device.UploadTexture2D(id, kTexDim2D, pixels.data(), 64, 4, 4, 4, 1, 0, 0);
        MTLTexture* before = device.TextureOf(id);
        ASSERT_NE(before, nullptr);
        // Keeps the old texture alive after the device lets it go. Otherwise a new one could be
        // given the same address, and the pointer comparison below would miss the change.
        Retain(before);
        if (c.dimension == kTexDimCube)
            device.UploadTextureCube(id, pixels.data(), pixels.size(), 64, 4, c.format, c.levels, 0, c.colorSpace);
        else if (c.dimension == kTexDim3D)
            device.UploadTexture3D(id, pixels.data(), pixels.size(), 4, 4, 1, c.format, c.levels, 0);
        else
            device.UploadTexture2D(id, c.dimension, pixels.data(), pixels.size(), 4, 4, c.format, c.levels, 0,
                                   c.colorSpace);
        MTLTexture* after = device.TextureOf(id);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after != before, c.anew);
        EXPECT_EQ(after->textureType(), c.type);
        EXPECT_EQ(after->pixelFormat(), c.pixelFormat);
        EXPECT_EQ(after->mipmapLevelCount(), NSUInteger(c.levels));
        EXPECT_EQ(after->width(), 4u);
        // Balances the Retain above; without it the live-object check in TearDown would fail.
        Release(before);
    }
}
