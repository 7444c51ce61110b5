#include "Runtime/GfxDevice/GLES/Buffers/ComputeGLES.h"

#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include "GLESLevel3Device.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes values[i] = params.x * i + params.y into its buffer and counts its invocations in the
// buffer's hidden counter.
constexpr const char* kFillProgram = "#version 310 es\n"
                                     "layout(local_size_x = 1) in;\n"
                                     "layout(std430, binding = 1) buffer data { uint values[]; };\n"
                                     "layout(binding = 0, offset = 0) uniform atomic_uint data_counter;\n"
                                     "uniform vec4 params;\n"
                                     "void main() {\n"
                                     "    uint i = gl_GlobalInvocationID.x;\n"
                                     "    values[i] = uint(params.x) * i + uint(params.y);\n"
                                     "    atomicCounterIncrement(data_counter);\n"
                                     "}\n";

// Paints its image one colour per invocation.
constexpr const char* kPaintProgram =
    "#version 310 es\n"
    "layout(local_size_x = 1, local_size_y = 1) in;\n"
    "layout(rgba8, binding = 2) writeonly uniform highp image2D target;\n"
    "void main() {\n"
    "    imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.0, 1.0));\n"
    "}\n";

TextureId s_RenderTexture = 0;
int32_t s_RenderTextureFormat = 0;
int32_t LookupRenderTexture(TextureId texture)
{
    return texture == s_RenderTexture ? s_RenderTextureFormat : -1;
}

class ComputeGLES : public GLESLevel3Device
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (int32_t id : m_BufferIds)
                m_Device->DestroyComputeBuffer(id);
            m_Device->DestroyComputeProgram(m_Program);
        }
        SetRenderTextureFormatLookup(nullptr);
        GLESLevel3Device::TearDown();
    }

    ComputeProgram* Build(const char* source)
    {
        m_Program = m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
        return m_Program;
    }
    int32_t Buffer(size_t count, size_t stride, uint32_t flags = 0)
    {
        const int32_t id = m_Device->CreateComputeBufferID();
        m_Device->CreateComputeBuffer(id, count, stride, flags);
        m_BufferIds.push_back(id);
        return id;
    }
    std::vector<uint32_t> Read(int32_t buffer, size_t count)
    {
        std::vector<uint32_t> values(count, 0xDEADBEEFu);
        m_Device->GetComputeBufferData(buffer, values.data(), count * 4);
        return values;
    }
    // The fill program over `count` invocations writing `buffer`, with its counter.
    void Fill(int32_t buffer, int32_t count)
    {
        ComputeResourceBindings::RandomWriteTarget target = {buffer, m_Kernel.buffers[0].binding,
                                                             m_Kernel.buffers[0].counter};
        ComputeResourceBindings resources;
        resources.targets = &target;
        resources.targetCount = 1;
        m_Device->UpdateComputeResources(resources);
        m_Device->DispatchComputeProgram(m_Program, count, 1, 1);
    }
    const ComputeUniformParam* Uniform(const char* name) const
    {
        for (const ComputeUniformParam& uniform : m_Uniforms)
            if (uniform.nameID == GetPropertyID(name))
                return &uniform;
        return nullptr;
    }

    ComputeProgram* m_Program = nullptr;
    ComputeKernelResources m_Kernel;
    std::vector<ComputeConstantBufferParam> m_ConstantBuffers;
    std::vector<ComputeUniformParam> m_Uniforms;
    std::vector<int32_t> m_BufferIds;
};
} // namespace

// Index 8 is refused with the message and changes nothing; a texture then a buffer at one index
// leaves only the buffer; clearing forgets every target.
TEST_F(ComputeGLES, RandomWriteTargets)
{
    START_LEVEL3_DEVICE();
    {
        LogCapture capture;
        m_Device->SetRandomWriteTargetTexture(8, 5);
        m_Device->SetRandomWriteTargetBuffer(8, 5);
        EXPECT_NE(capture.Text().find("Random write target index out of bounds"), std::string::npos);
    }
    EXPECT_FALSE(m_Device->HasRandomWriteTargets());
    m_Device->SetRandomWriteTargetTexture(3, 7);
    m_Device->SetRandomWriteTargetBuffer(3, 9);
    const ComputeStateGLES& state = m_Device->GetComputeState();
    EXPECT_EQ(state.targetTextures[3], 0u);
    EXPECT_EQ(state.targetBuffers[3], 9);
    EXPECT_EQ(state.highestTarget, 3);
    EXPECT_TRUE(m_Device->HasRandomWriteTargets());
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasRandomWriteTargets());
    EXPECT_EQ(state.targetBuffers[3], 0);
}

// A buffer of count x stride bytes beyond the 32-bit size range is refused with a log line and
// nothing is created; one in range starts zeroed.
TEST_F(ComputeGLES, CreateComputeBufferRefusesSizesPastInt32)
{
    START_LEVEL3_DEVICE();
    const struct
    {
        uint64_t count;
        uint64_t stride;
    } refused[] = {{uint64_t(1) << 31, 1}, {uint64_t(1) << 29, 4 + 4}, {uint64_t(1) << 62, 8}, {3, uint64_t(1) << 31}};
    for (const auto& c : refused)
    {
        LogCapture capture;
        const int32_t id = Buffer(size_t(c.count), size_t(c.stride));
        EXPECT_NE(capture.Text().find("no buffer was created"), std::string::npos) << c.count << " x " << c.stride;
        EXPECT_EQ(m_Device->GetComputeState().buffers.count(id), 0u);
    }
    const int32_t id = Buffer(16, 4);
    EXPECT_EQ(Read(id, 16), std::vector<uint32_t>(16, 0u));
}

// Reflection finds the uniform, the storage block and its counter; a dispatch that writes the
// buffer is read back after the buffer-update barrier; a uniform given 5 elements for 4 is set
// with a warning, one given 3 is refused.
TEST_F(ComputeGLES, DispatchWritesWhatGetComputeBufferDataReads)
{
    START_LEVEL3_DEVICE();
    ASSERT_NE(Build(kFillProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, false);
    const ComputeUniformParam* params = Uniform("params");
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->columns, 4);
    ASSERT_EQ(m_Kernel.buffers.size(), 1u);
    EXPECT_EQ(m_Kernel.buffers[0].nameID, GetPropertyID("data"));
    EXPECT_EQ(m_Kernel.buffers[0].binding, 1);
    EXPECT_EQ(m_Kernel.buffers[0].counter.binding, 0);
    EXPECT_EQ(m_Kernel.buffers[0].counter.offset, 0);

    const float five[5] = {3.0f, 7.0f, 0.0f, 0.0f, 99.0f};
    {
        LogCapture capture;
        m_Device->SetComputeUniform(m_Program, *params, sizeof(five), five);
        EXPECT_NE(capture.Text().find("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were "
                                      "expected. The excess data is being discarded."),
                  std::string::npos)
            << capture.Text();
    }
    const int32_t buffer = Buffer(8, 4, kComputeBufferAppend);
    Fill(buffer, 8);
    {
        GLCallCounter counter(m_Device->GetCallLayer().gl);
        EXPECT_EQ(Read(buffer, 8), (std::vector<uint32_t>{7, 10, 13, 16, 19, 22, 25, 28}));
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotMemoryBarrier), 1u);
    }

    const float three[3] = {1.0f, 1.0f, 1.0f};
    {
        LogCapture capture;
        m_Device->SetComputeUniform(m_Program, *params, sizeof(three), three);
        EXPECT_NE(capture.Text().find("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. "
                                      "Could not set uniform."),
                  std::string::npos)
            << capture.Text();
    }
    Fill(buffer, 8);
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint32_t>{7, 10, 13, 16, 19, 22, 25, 28}));
}

// Two append buffers bound in turn to one counter offset: each rebinding saves the other's count
// into its private copy and restores its own, so both counts survive.
TEST_F(ComputeGLES, AppendBuffersSharingACounterSlotKeepTheirCounts)
{
    START_LEVEL3_DEVICE();
    ASSERT_NE(Build(kFillProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, false);
    const float values[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    m_Device->SetComputeUniform(m_Program, *Uniform("params"), sizeof(values), values);
    const int32_t first = Buffer(8, 4, kComputeBufferAppend);
    const int32_t second = Buffer(8, 4, kComputeBufferAppend);
    Fill(first, 4);
    Fill(second, 2);
    Fill(first, 4);
    Fill(second, 2);
    Fill(first, 1);
    const int32_t counts = Buffer(2, 4);
    m_Device->CopyComputeBufferCount(first, counts, 0);
    m_Device->CopyComputeBufferCount(second, counts, 4);
    EXPECT_EQ(Read(counts, 2), (std::vector<uint32_t>{9, 4}));
}

// A render texture bound as a random-write image is painted by a dispatch; a format that cannot
// be written is refused with the message and binds nothing.
TEST_F(ComputeGLES, RandomWriteImageIsPaintedByADispatch)
{
    START_LEVEL3_DEVICE();
    ASSERT_NE(Build(kPaintProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, false);
    ASSERT_EQ(m_Kernel.images.size(), 1u);
    EXPECT_EQ(m_Kernel.images[0].binding, 2);
    ASSERT_EQ(m_Kernel.imageExtras.size(), 1u);
    EXPECT_EQ(m_Kernel.imageExtras[0].kind, 4);

    const TextureId texture = m_Device->CreateTextureID();
    RenderSurfaceBase* color = m_Device->CreateRenderColorSurface(texture, 4, 4, 1, 1, kTexDim2D, 0, 0);
    s_RenderTexture = texture;
    SetRenderTextureFormatLookup(&LookupRenderTexture);
    const ComputeResourceBindings::RandomWriteTarget target = {int32_t(texture),
                                                               m_Kernel.images[0].binding | kComputeBindImageBit,
                                                               {}};
    ComputeResourceBindings resources;
    resources.targets = &target;
    resources.targetCount = 1;

    s_RenderTextureFormat = 1;
    {
        LogCapture capture;
        m_Device->UpdateComputeResources(resources);
        EXPECT_NE(capture.Text().find("Bad render texture format for random writes: Not supported as GL image unit "
                                      "format."),
                  std::string::npos);
    }
    s_RenderTextureFormat = 0;
    m_Device->UpdateComputeResources(resources);
    m_Device->DispatchComputeProgram(m_Program, 4, 4, 1);
    // Read-backs keep no write stamps: the reader orders the image writes before its read.
    m_Device->GetCallLayer().gl.MemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);

    m_Device->SetRenderTarget(color, nullptr);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    ImageReference image(kTexFormatRGBA32, 4, 4, 16, pixels.data());
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    for (size_t pixel = 0; pixel < 16; ++pixel)
    {
        EXPECT_EQ(pixels[pixel * 4 + 0], 255) << pixel;
        EXPECT_NEAR(pixels[pixel * 4 + 1], 128, 1) << pixel;
        EXPECT_EQ(pixels[pixel * 4 + 2], 0) << pixel;
    }
    LogCapture quiet;
    m_Device->DestroyRenderSurface(color);
}

// A draw binds a random-write buffer the program declares at its index, with its hidden counter
// reset for every draw, and issues the storage barrier before the read; the draw itself takes its
// vertex count from an indirect-arguments buffer.
TEST_F(ComputeGLES, DrawsWriteRandomWriteBuffersAndDrawIndirectly)
{
    START_LEVEL3_DEVICE();
    constexpr const char* kCountingProgram =
        "#ifdef VERTEX\n#version 310 es\n"
        "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
        "#endif\n#ifdef FRAGMENT\n#version 310 es\nprecision mediump float;\n"
        "layout(std430, binding = 0) buffer hits { uint total[]; };\n"
        "layout(binding = 0, offset = 0) uniform atomic_uint hits_counter;\nout vec4 o;\n"
        "void main() { atomicAdd(total[0], 1u); atomicCounterIncrement(hits_counter); o = vec4(0.0, 1.0, 0.0, 1.0); }\n"
        "#endif\n";
    GpuProgramOutput output;
    auto* program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, kCountingProgram, std::strlen(kCountingProgram),
                              output, "Counting");
    ASSERT_TRUE(program->IsSupported());
    // The reflected storage block at binding 0, with its counter.
    const GpuProgramParameters* parameters = output.GetParameters();
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->GetBufferParams().size(), 1u);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* parameterSets[kShaderTypeCount] = {nullptr, parameters};
    const uint8_t* streams[kShaderTypeCount] = {};
    m_Device->SetShadersThreadable(programs, parameterSets, streams);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    m_Device->SetViewport({0, 0, 16, 16});

    const int32_t hits = Buffer(1, 4, kComputeBufferCounter);
    const int32_t arguments = Buffer(4, 4, kComputeBufferIndirectArguments);
    const uint32_t draw[4] = {3, 1, 0, 0};
    m_Device->SetComputeBufferData(arguments, draw, sizeof(draw));
    const int32_t count = Buffer(1, 4);
    m_Device->SetRandomWriteTargetBuffer(0, hits);
    for (uint32_t pass = 1; pass <= 2; ++pass)
    {
        m_Device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
        EXPECT_EQ(Read(hits, 1), std::vector<uint32_t>{256u * pass});
        m_Device->CopyComputeBufferCount(hits, count, 0);
        EXPECT_EQ(Read(count, 1), std::vector<uint32_t>{256u}) << "pass " << pass;
    }
    m_Device->ClearRandomWriteTargets();
    m_Device->DestroyGpuProgram(program);
}

// A kernel reads its uniform block from a compute constant buffer: reflection names the block
// with its size, the dirty buffer is uploaded and bound at its binding point, and a clean one
// keeps what it holds.
TEST_F(ComputeGLES, ConstantBuffersFeedUniformBlocks)
{
    START_LEVEL3_DEVICE();
    constexpr const char* kBlockProgram =
        "#version 310 es\nlayout(local_size_x = 1) in;\n"
        "layout(std140) uniform Settings { uvec4 settings; };\n"
        "layout(std430, binding = 1) buffer data { uint values[]; };\n"
        "void main() { values[gl_GlobalInvocationID.x] = settings.x + settings.w; }\n";
    ASSERT_NE(Build(kBlockProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, false);
    ASSERT_EQ(m_Kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(m_Kernel.constantBuffers[0].nameID, GetPropertyID("Settings"));
    EXPECT_EQ(m_Kernel.constantBuffers[0].size, 16);
    ASSERT_EQ(m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(m_ConstantBuffers[0].uniforms.size(), 1u);

    const uint32_t size = 16;
    int32_t id = 0;
    m_Device->CreateComputeConstantBuffers(1, &size, &id);
    ASSERT_NE(id, 0);
    const uint32_t settings[8] = {0, 0, 0, 0, 5, 0, 0, 2};
    const uint32_t offset = 16;
    const int32_t bindPoint = 0;
    const int32_t buffer = Buffer(2, 4);
    for (uint32_t dirty : {1u, 0u})
    {
        m_Device->UpdateComputeConstantBuffers(1, &id, dirty, reinterpret_cast<const uint8_t*>(settings), &size,
                                               &offset, &bindPoint);
        const uint32_t zeros[2] = {};
        m_Device->SetComputeBufferData(buffer, zeros, sizeof(zeros));
        Fill(buffer, 2);
        EXPECT_EQ(Read(buffer, 2), (std::vector<uint32_t>{7, 7})) << "dirty mask " << dirty;
    }
    m_Device->DestroyComputeConstantBuffers(1, &id);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(m_Device->GetComputeState().constantBuffers.empty());
}

// An update-only resolve rewrites entries in place and appends nothing: an image the new program
// lacks goes with its parallel entry, and the storage block keeps its place.
TEST_F(ComputeGLES, UpdateOnlyResolveRewritesEntriesInPlace)
{
    START_LEVEL3_DEVICE();
    ASSERT_NE(Build(kPaintProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, false);
    ASSERT_EQ(m_Kernel.images.size(), 1u);
    m_Kernel.buffers.push_back({GetPropertyID("data"), 5, {}});
    m_Device->DestroyComputeProgram(m_Program);
    ASSERT_NE(Build(kFillProgram), nullptr);
    m_Device->ResolveComputeProgramResources(m_Program, &m_Kernel, &m_ConstantBuffers, &m_Uniforms, true);
    EXPECT_TRUE(m_Kernel.images.empty());
    EXPECT_TRUE(m_Kernel.imageExtras.empty());
    ASSERT_EQ(m_Kernel.buffers.size(), 1u);
    EXPECT_EQ(m_Kernel.buffers[0].binding, 1);
    EXPECT_EQ(m_Kernel.buffers[0].counter.binding, 0);
    EXPECT_TRUE(m_Kernel.textures.empty());
}

// Each uniform shape goes through its glProgramUniform call, matrices by rows then columns; a
// float shape of one column over several rows has no call.
TEST_F(ComputeGLES, UniformShapesPickTheirCalls)
{
    START_LEVEL3_DEVICE();
    ASSERT_NE(Build(kFillProgram), nullptr);
    using Slot = GLCallCounter::Slot;
    const struct
    {
        int32_t baseType, rows, columns;
        Slot slot;
    } cases[] = {
        {0, 1, 1, GLCallCounter::kSlotProgramUniform1fv},
        {0, 1, 4, GLCallCounter::kSlotProgramUniform4fv},
        {0, 2, 3, GLCallCounter::kSlotProgramUniformMatrix2x3fv},
        {0, 3, 2, GLCallCounter::kSlotProgramUniformMatrix3x2fv},
        {0, 3, 3, GLCallCounter::kSlotProgramUniformMatrix3fv},
        {0, 4, 4, GLCallCounter::kSlotProgramUniformMatrix4fv},
        {1, 1, 2, GLCallCounter::kSlotProgramUniform2iv},
        {5, 1, 3, GLCallCounter::kSlotProgramUniform3uiv},
        {0, 3, 1, GLCallCounter::kSlotCount},
    };
    const float values[16] = {};
    for (const auto& c : cases)
    {
        ComputeUniformParam param;
        param.baseType = c.baseType;
        param.rows = c.rows;
        param.columns = c.columns;
        GLCallCounter counter(m_Device->GetCallLayer().gl);
        m_Device->SetComputeUniform(m_Program, param, size_t(c.rows * c.columns * 4), values);
        EXPECT_EQ(GLCallCounter::Total(), c.slot == GLCallCounter::kSlotCount ? 0u : 1u)
            << c.baseType << " " << c.rows << "x" << c.columns;
        if (c.slot != GLCallCounter::kSlotCount)
        {
            EXPECT_EQ(GLCallCounter::Count(c.slot), 1u) << c.baseType << " " << c.rows << "x" << c.columns;
        }
    }
}

// Without compute support the creation operations create nothing and report zero ids; without
// transform feedback there is no pose buffer.
TEST_F(ComputeGLES, WithoutSupportNothingIsCreated)
{
    START_LEVEL3_DEVICE();
    GetGraphicsCaps().supportsComputeShaders = false;
    GetGraphicsCaps().supportsTransformFeedback = false;
    const int32_t buffer = Buffer(4, 4);
    EXPECT_TRUE(m_Device->GetComputeState().buffers.empty()) << buffer;
    const uint32_t size = 16;
    int32_t id = -1;
    m_Device->CreateComputeConstantBuffers(1, &size, &id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Build(kFillProgram), nullptr);
    EXPECT_EQ(m_Device->CreateSkinPoseBuffer(), nullptr);
}
