/*
 * Builds small GLSL programs on a GL context, reflects them, and compares the registered
 * parameters, or the uniforms and buffers set through them, with what GL reports. GlslReflection
 * links its programs by hand and interns names into s_Names, so that ValuesByName can turn ids
 * back into text. GlslReflectionLevel3 has the device build a GlslGpuProgramGLES, with names in
 * the engine's registry, and feeds packed value streams back through Apply. Build has to succeed
 * before ValuePosition or Apply, since both read what it left in m_Output.
 */
#include "Runtime/GfxDevice/GLES/Shaders/GlslReflectionGLES.h"

#include "Runtime/GfxDevice/GLES/Buffers/ComputeGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include "GLESLevel3Device.h"
#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using Slot = GLCallCounter::Slot;

// A name's id is its index here, so entries are appended and never reordered while a test runs;
// SetUp empties the list, which starts the ids at 0 again.
std::vector<std::string> s_Names;
int32_t InternForTest(const char* name)
{
    // A name seen before gets its old id back: interning "a", "b", "a" yields 0, 1, 0.
    for (size_t i = 0; i < s_Names.size(); ++i)
        if (s_Names[i] == name)
            return int32_t(i);
    s_Names.emplace_back(name);
    return int32_t(s_Names.size() - 1);
}

// The smallest vertex stage that links; it declares no uniforms, so whatever reflection finds
// comes from the fragment text.
constexpr const char* kVertex = "#version 300 es\nin vec4 v;\nvoid main() { gl_Position = v; }\n";

// A linked program around a fragment body that declares its uniforms; 0 when it does not build.
GLuint BuildProgram(GLCallLayerGLES& layer, const std::string& fragment)
{
    GLuint vertex = layer.CreateShader(kGLStageVertex, kVertex);
    GLuint pixel = layer.CreateShader(kGLStageFragment, fragment.c_str());
    LogCapture quiet;
    if (!layer.CheckShaderCompiled(vertex) || !layer.CheckShaderCompiled(pixel))
        return 0;
    // The zeros stand for the stages between vertex and fragment, which these programs do not
    // have.
    GLuint program = layer.CreateProgram(vertex, 0, 0, 0, pixel);
    layer.LinkProgram(program);
    // The linked program keeps its executable, so the shader objects are no longer needed; GL
    // holds a deleted shader until it is detached or its program goes away.
    layer.DeleteShader(vertex);
    layer.DeleteShader(pixel);
    return layer.CheckProgramLinked(program) ? program : 0;
}

// Registered value parameters by name: location and columns.
std::map<std::string, std::pair<int32_t, int32_t>> ValuesByName(const GpuProgramParameters& parameters)
{
    // Works only for names interned through InternForTest: an id outside s_Names is left out, and
    // if a name were registered twice the later entry would win. A vec4 "tint" at location 0
    // becomes {"tint", {0, 4}}.
    std::map<std::string, std::pair<int32_t, int32_t>> values;
    for (const GpuProgramValueParam& param : parameters.GetValueParams())
        if (param.nameID >= 0 && size_t(param.nameID) < s_Names.size())
            values[s_Names[size_t(param.nameID)]] = {param.index, param.columnCount};
    return values;
}

// Swaps the property name interner for the length of one test, which makes the ids small indices
// that the test can map back to names.
class GlslReflection : public HeadlessGLES
{
protected:
    void SetUp() override
    {
        HeadlessGLES::SetUp();
        s_Names.clear();
        SetShaderPropertyNameInterner(&InternForTest);
    }
    void TearDown() override
    {
        // Back to the registry the test main started, which later suites intern through.
        SetShaderPropertyNameInterner(&GetPropertyID);
        HeadlessGLES::TearDown();
    }
};
} // namespace

// An array registers its bare name and one name per element at the elements' locations; samplers
// take units in reflection order.
TEST_F(GlslReflection, ArraysAndSamplers)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // The body reads all three elements and all three samplers, because a compiler may drop unused
    // uniforms and those would then have no location to compare.
    GLuint program = BuildProgram(*layer, "#version 300 es\nprecision mediump float;\nuniform vec4 colors[3];\n"
                                          "uniform sampler2D a;\nuniform sampler2D b;\nuniform sampler2D c;\n"
                                          "out vec4 o;\nvoid main() { o = colors[0] + colors[1] + colors[2] + "
                                          "texture(a, vec2(0)) + texture(b, vec2(0)) + texture(c, vec2(0)); }\n");
    ASSERT_NE(program, 0u);
    // glUniform calls, which give samplers their units, write to the program in use, so it is made
    // current before reflection.
    layer->UseProgram(program, false);
    GpuProgramParameters parameters;
    ReflectGlslProgram(*layer, program, parameters);

    const auto values = ValuesByName(parameters);
    ASSERT_EQ(values.count("colors"), 1u);
    EXPECT_EQ(values.at("colors").first, layer->gl.GetUniformLocation(program, "colors"));
    // The bare name carries 0 columns and each element carries 4, which tells the entry for the
    // array as a whole from those that stand for a single vec4.
    EXPECT_EQ(values.at("colors").second, 0);
    for (int i = 0; i < 3; ++i)
    {
        // The registered name drops the brackets that GL wants: "colors2" is compared with the
        // location of "colors[2]".
        const std::string element = "colors" + std::to_string(i);
        ASSERT_EQ(values.count(element), 1u) << element;
        EXPECT_EQ(values.at(element).first,
                  layer->gl.GetUniformLocation(program, ("colors[" + std::to_string(i) + "]").c_str()));
        EXPECT_EQ(values.at(element).second, 4);
    }
    ASSERT_EQ(parameters.GetTextureParams().size(), 3u);
    std::vector<GLint> units;
    for (const char* sampler : {"a", "b", "c"})
    {
        GLint unit = -1;
        layer->gl.GetUniformiv(program, layer->gl.GetUniformLocation(program, sampler), &unit);
        units.push_back(unit);
    }
    // GL leaves the order of active uniforms to the driver, so the check is that the three units
    // are 0, 1 and 2 without repeats, not which sampler got which.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<GLint>{0, 1, 2}));
    layer->DeleteProgram(program);
}

// A name as long as the read buffer still gets its element digits.
TEST_F(GlslReflection, LongArrayNamesKeepTheirDigits)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // GL reports an array with "[0]" appended, so 1020 characters become 1023, or 1024 with the
    // terminator. The registered name for element 11 has 1022 characters, and losing its digits
    // would make it collide with the other elements.
    const std::string longName(1020, 'n');
    // Reading element 11 keeps the array at its full 12 elements, since GL may report an array as
    // ending at the highest index in use.
    GLuint program = BuildProgram(*layer, "#version 300 es\nprecision mediump float;\nuniform vec4 " + longName +
                                              "[12];\nout vec4 o;\nvoid main() { o = " + longName + "[0] + " +
                                              longName + "[11]; }\n");
    if (program == 0)
        GTEST_SKIP() << "the compiler refuses identifiers this long";
    layer->UseProgram(program, false);
    GpuProgramParameters parameters;
    ReflectGlslProgram(*layer, program, parameters);
    const auto values = ValuesByName(parameters);
    EXPECT_EQ(values.count(longName + "11"), 1u);
    EXPECT_EQ(values.count(longName + "0"), 1u);
    layer->DeleteProgram(program);
}

TEST(GlslUniformNames, BuiltinsAreRenamed)
{
    // The light index moves from the brackets to the end of the engine's name, as in
    // "_glesLightSource[2].atten" to "mirel_LightAtten2", and the "hlslcc_zcmp_" prefix is cut
    // off, leaving "_ShadowMapTexture".
    const std::pair<const char*, const char*> cases[] = {
        {"_glesLightSource[2].atten", "mirel_LightAtten2"},
        {"_glesLightSource[0].diffuse", "mirel_LightColor0"},
        {"_glesLightSource[3].spotDirection", "mirel_SpotDirection3"},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
        {"hlslcc_zcmp_ShadowMapTexture", "_ShadowMapTexture"},
        {"_glesLightSource[4].atten", ""},
        {"_Color", ""},
    };
    for (const auto& [gl, engine] : cases)
        EXPECT_EQ(GetGlslEngineUniformName(gl), engine) << gl;
}

// The same vector twice is sent once; a changed component sends again.
TEST_F(GlslReflection, UnchangedVectorsAreNotSentAgain)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint program = BuildProgram(*layer, "#version 300 es\nprecision mediump float;\nuniform vec4 tint;\n"
                                          "out vec4 o;\nvoid main() { o = tint; }\n");
    ASSERT_NE(program, 0u);
    layer->UseProgram(program, false);
    GpuProgramParameters parameters;
    ReflectGlslProgram(*layer, program, parameters);
    GlslUniformCacheGLES cache;
    cache.Allocate(parameters);
    const GLint location = layer->gl.GetUniformLocation(program, "tint");
    // The cache is addressed by uniform location, so it needs more entries than the location's
    // value: location 0 needs at least one.
    ASSERT_GT(cache.GetEntryCount(), size_t(location));

    // Created after reflection and allocation, so that the counts cover the SetVector calls alone.
    GLCallCounter counter(layer->gl);
    float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    cache.SetVector(*layer, location, 0, 4, value);
    cache.SetVector(*layer, location, 0, 4, value);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotUniform4fv), 1u);
    // One component of four differs, {1, 2, 5, 4} against {1, 2, 3, 4}, and that is enough to send
    // the whole vector again.
    value[2] = 5.0f;
    cache.SetVector(*layer, location, 0, 4, value);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotUniform4fv), 2u);
    GLfloat read[4] = {};
    // Reads the value back from GL, which shows that the second upload reached the program and not
    // just the cache.
    glGetUniformfv(program, location, read);
    EXPECT_EQ(read[2], 5.0f);
    layer->DeleteProgram(program);
}

namespace
{
// Programs built by the device at level 3, their names interned in the registry.
class GlslReflectionLevel3 : public GLESLevel3Device
{
protected:
    // Buffers and program are destroyed through the device, so this runs before the base class's
    // TearDown; m_Device is null when no device was started.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (int32_t id : m_BufferIds)
                m_Device->DestroyComputeBuffer(id);
            if (m_Program != nullptr)
                m_Device->DestroyGpuProgram(m_Program);
        }
        GLESLevel3Device::TearDown();
    }

    // The combined text's program; null (after a failed expectation) when it does not build.
    GlslGpuProgramGLES* Build(const char* text)
    {
        // The program is stored before it is checked, so TearDown destroys it even when the build
        // failed. The expectations do not return by themselves, which is why the result is tested
        // again below.
        m_Program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, text, std::strlen(text), m_Output, "Reflected");
        EXPECT_TRUE(m_Program->IsSupported());
        EXPECT_NE(m_Output.GetParameters(), nullptr);
        return m_Program->IsSupported() && m_Output.GetParameters() != nullptr ? m_Program : nullptr;
    }
    // Makes the program active and applies the stream to it.
    void Apply(const std::vector<uint8_t>& stream)
    {
        // The three arrays run in parallel by shader type: entry 1 holds the program, its
        // parameters and its stream, and the remaining entries are null. The stream is passed by
        // pointer, so its bytes must outlive the call.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Program};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, m_Output.GetParameters()};
        const uint8_t* streams[kShaderTypeCount] = {nullptr, stream.data()};
        m_Device->SetShadersThreadable(programs, parameters, streams);
    }
    // Gives the place in the parameter list, not the GL location, because a stream names a value
    // by that place; -1 when the name is not registered.
    int32_t ValuePosition(const char* name) const
    {
        const std::vector<GpuProgramValueParam>& values = m_Output.GetParameters()->GetValueParams();
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].nameID == GetPropertyID(name))
                return int32_t(i);
        return -1;
    }

    // Filled by the program's constructor in Build and read by Apply, so it lives as long as the
    // fixture.
    GpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    std::vector<int32_t> m_BufferIds;
};

// A value stream as the property sheet packs it.
struct StreamBuilder
{
    std::vector<uint8_t> bytes;
    // Appends the four bytes as they lie in memory and returns the builder, so a stream is written
    // in one chain in the order it will be read.
    StreamBuilder& Int(int32_t value)
    {
        const auto* at = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), at, at + 4);
        return *this;
    }
    StreamBuilder& Floats(const float* values, size_t count)
    {
        const auto* at = reinterpret_cast<const uint8_t*>(values);
        bytes.insert(bytes.end(), at, at + count * 4);
        return *this;
    }
};
} // namespace

// An image keeps its unit; a storage block takes the counter named after it, with that counter's
// buffer binding and offset; a counter without a block follows the bound records with binding -1;
// bindings below the lowest block are fillers nothing binds at.
TEST_F(GlslReflectionLevel3, ImagesCountersAndStorageBlocks)
{
    START_LEVEL3_DEVICE();
    // Version 310 is the first ES version with images, storage blocks and atomic counters.
    // "hits_counter" pairs with the block "hits", "spare_counter" has no block, and "tally" lacks
    // the "_counter" ending.
    constexpr const char* kText =
        "#ifdef VERTEX\n#version 310 es\nin vec4 v;\nvoid main() { gl_Position = v; }\n#endif\n"
        "#ifdef FRAGMENT\n#version 310 es\nprecision mediump float;\n"
        "layout(rgba8, binding = 3) writeonly uniform highp image2D paint;\n"
        "layout(std430, binding = 2) buffer hits { uint total[]; };\n"
        "layout(binding = 1, offset = 4) uniform atomic_uint hits_counter;\n"
        "layout(binding = 0, offset = 8) uniform atomic_uint spare_counter;\n"
        "layout(binding = 0, offset = 12) uniform atomic_uint tally;\nout vec4 o;\n"
        "void main() {\n"
        "    atomicAdd(total[0], 1u);\n"
        "    uint n = atomicCounterIncrement(hits_counter) + atomicCounterIncrement(spare_counter) +\n"
        "             atomicCounterIncrement(tally);\n"
        "    imageStore(paint, ivec2(0), vec4(float(n)));\n"
        "    o = vec4(1.0);\n"
        "}\n#endif\n";
    ASSERT_NE(Build(kText), nullptr);
    const GpuProgramParameters& parameters = *m_Output.GetParameters();

    ASSERT_EQ(parameters.GetImageParams().size(), 1u);
    EXPECT_EQ(parameters.GetImageParams()[0].nameID, GetPropertyID("paint"));
    EXPECT_EQ(parameters.GetImageParams()[0].index, 3);
    // Three counters live on two bindings, with spare_counter and tally sharing binding 0, and
    // each binding is listed once. Sorting keeps the check free of the order in which GL reports
    // them.
    std::vector<int32_t> atomicBindings = parameters.GetAtomicCounterBindings();
    std::sort(atomicBindings.begin(), atomicBindings.end());
    EXPECT_EQ(atomicBindings, (std::vector<int32_t>{0, 1}));

    struct Expected
    {
        int32_t nameID, index, counterBinding, counterOffset;
    };
    // The lowest block is at binding 2, so records 0 and 1 are fillers. Record 2 is "hits" with
    // its counter at binding 1, offset 4; record 3 is "spare" with binding 0, offset 8. "tally"
    // gets no record, which leaves four.
    const Expected expected[] = {
        {-1, -1, 0, 0},
        {-1, -1, 0, 0},
        {GetPropertyID("hits"), 2, 1, 4},
        {GetPropertyID("spare"), -1, 0, 8},
    };
    const std::vector<GpuProgramBufferParam>& buffers = parameters.GetBufferParams();
    ASSERT_EQ(buffers.size(), std::size(expected));
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        EXPECT_EQ(buffers[i].nameID, expected[i].nameID) << i;
        EXPECT_EQ(buffers[i].index, expected[i].index) << i;
        EXPECT_EQ(buffers[i].value1, expected[i].counterBinding) << i;
        EXPECT_EQ(buffers[i].value2, expected[i].counterOffset) << i;
    }
}

// A 3 x 3 matrix goes up as nine floats through one glUniformMatrix3fv, a 4 x 4 one whole.
TEST_F(GlslReflectionLevel3, MatricesUploadByTheirSize)
{
    START_LEVEL3_DEVICE();
    constexpr const char* kText =
        "#ifdef VERTEX\n#version 300 es\nin vec4 v;\nuniform mat3 turn;\nuniform mat4 place;\n"
        "void main() { gl_Position = place * vec4(turn * v.xyz, 1.0); }\n#endif\n"
        "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n"
        "#endif\n";
    ASSERT_NE(Build(kText), nullptr);
    // Holds 1 to 16 column by column, so each number tells where it came from. The mat3 takes the
    // first three of each of the first three columns: 4, 8 and 12 are skipped, and 13 to 16 are
    // not used.
    float columns[16];
    for (int i = 0; i < 16; ++i)
        columns[i] = float(i + 1);
    const struct
    {
        const char* name;
        Slot sent, notSent;
        std::vector<float> read;
    } cases[] = {
        {"turn", Slot::kSlotUniformMatrix3fv, Slot::kSlotUniformMatrix4fv, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
        {"place", Slot::kSlotUniformMatrix4fv, Slot::kSlotUniformMatrix3fv,
         std::vector<float>(columns, columns + 16)},
    };
    for (const auto& c : cases)
    {
        const int32_t position = ValuePosition(c.name);
        ASSERT_GE(position, 0) << c.name;
        StreamBuilder stream;
        // A value record is its position and then its data, here 16 floats even for the mat3; the
        // -1 after them ends the values, and the last -1 ends the buffer records.
        stream.Int(position).Floats(columns, 16).Int(-1).Int(0).Int(-1);
        // A fresh counter for each case: "place" expects no glUniformMatrix3fv although "turn"
        // caused one just before.
        GLCallCounter counter(m_Device->GetCallLayer().gl);
        Apply(stream.bytes);
        EXPECT_EQ(GLCallCounter::Count(c.sent), 1u) << c.name;
        EXPECT_EQ(GLCallCounter::Count(c.notSent), 0u) << c.name;
        // Sized from the expected result, 9 or 16 floats, because glGetUniformfv writes as many as
        // the matrix has.
        std::vector<float> read(c.read.size(), 0.0f);
        const GLuint program = m_Program->GetProgram();
        glGetUniformfv(program, glGetUniformLocation(program, c.name), read.data());
        EXPECT_EQ(read, c.read) << c.name;
    }
}

// A buffer record binds the compute buffer at its storage binding and its hidden counter at the
// counter's binding; a record without a buffer binds nothing.
TEST_F(GlslReflectionLevel3, BufferRecordsBindTheirBuffers)
{
    START_LEVEL3_DEVICE();
    constexpr const char* kText =
        "#ifdef VERTEX\n#version 310 es\nin vec4 v;\nvoid main() { gl_Position = v; }\n#endif\n"
        "#ifdef FRAGMENT\n#version 310 es\nprecision mediump float;\n"
        "layout(std430, binding = 4) buffer source { uint data[]; };\n"
        "layout(binding = 2, offset = 8) uniform atomic_uint source_counter;\nout vec4 o;\n"
        "void main() { o = vec4(float(data[0] + atomicCounterIncrement(source_counter))); }\n#endif\n";
    ASSERT_NE(Build(kText), nullptr);
    const std::vector<GpuProgramBufferParam>& buffers = m_Output.GetParameters()->GetBufferParams();
    // The single block sits at binding 4, so four fillers at 0 to 3 come before it and a record's
    // position equals its binding.
    ASSERT_EQ(buffers.size(), 5u);
    ASSERT_EQ(buffers[4].nameID, GetPropertyID("source"));

    const int32_t id = m_Device->CreateComputeBufferID();
    m_Device->CreateComputeBuffer(id, 4, 4, kComputeBufferCounter);
    m_BufferIds.push_back(id);
    // Starts from -1 so that a query GL rejects, which leaves the variable alone, is not mistaken
    // for 0, the answer when no buffer is bound.
    const auto Bound = [](GLenum target, GLuint index) {
        GLint name = -1;
        glGetIntegeri_v(target, index, &name);
        return name;
    };
    // The filler record at 0 carries no buffer and binds nothing.
    Apply(StreamBuilder().Int(-1).Int(0).Int(0).Int(0).Int(-1).bytes);
    EXPECT_EQ(Bound(GL_SHADER_STORAGE_BUFFER_BINDING, 0), 0);
    EXPECT_EQ(Bound(GL_SHADER_STORAGE_BUFFER_BINDING, 4), 0);

    // The record pairs position 4 with the buffer's id; the counter needs no entry of its own, as
    // its binding comes from the reflected parameter.
    Apply(StreamBuilder().Int(-1).Int(0).Int(4).Int(id).Int(-1).bytes);
    const ComputeStateGLES& compute = m_Device->GetComputeState();
    const ComputeBufferGLES* buffer = compute.buffers.at(id);
    EXPECT_EQ(Bound(GL_SHADER_STORAGE_BUFFER_BINDING, 4), GLint(buffer->buffer->GetBuffer()));
    ASSERT_NE(compute.counterBuffer, nullptr);
    // The counter lives in a buffer held by the compute state, not in the compute buffer, which
    // keeps just its offset there: 8, as the shader's layout says.
    EXPECT_EQ(Bound(GL_ATOMIC_COUNTER_BUFFER_BINDING, 2), GLint(compute.counterBuffer->GetBuffer()));
    EXPECT_EQ(buffer->counterOffset, 8);
}
