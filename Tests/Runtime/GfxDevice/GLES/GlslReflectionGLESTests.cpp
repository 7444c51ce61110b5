#include "Runtime/GfxDevice/GLES/GlslReflectionGLES.h"

#include "Runtime/GfxDevice/GLES/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <map>
#include <string>
#include <vector>

namespace
{
using Slot = GLCallCounter::Slot;

std::vector<std::string> s_Names;
int32_t InternForTest(const char* name)
{
    for (size_t i = 0; i < s_Names.size(); ++i)
        if (s_Names[i] == name)
            return int32_t(i);
    s_Names.emplace_back(name);
    return int32_t(s_Names.size() - 1);
}

constexpr const char* kVertex = "#version 300 es\nin vec4 v;\nvoid main() { gl_Position = v; }\n";

// A linked program around a fragment body that declares its uniforms; 0 when it does not build.
GLuint BuildProgram(GLCallLayerGLES& layer, const std::string& fragment)
{
    GLuint vertex = layer.CreateShader(kGLStageVertex, kVertex);
    GLuint pixel = layer.CreateShader(kGLStageFragment, fragment.c_str());
    LogCapture quiet;
    if (!layer.CheckShaderCompiled(vertex) || !layer.CheckShaderCompiled(pixel))
        return 0;
    GLuint program = layer.CreateProgram(vertex, 0, 0, 0, pixel);
    layer.LinkProgram(program);
    layer.DeleteShader(vertex);
    layer.DeleteShader(pixel);
    return layer.CheckProgramLinked(program) ? program : 0;
}

// Registered value parameters by name: location and columns.
std::map<std::string, std::pair<int32_t, int32_t>> ValuesByName(const GpuProgramParameters& parameters)
{
    std::map<std::string, std::pair<int32_t, int32_t>> values;
    for (const GpuProgramValueParam& param : parameters.GetValueParams())
        if (param.nameID >= 0 && size_t(param.nameID) < s_Names.size())
            values[s_Names[size_t(param.nameID)]] = {param.index, param.columnCount};
    return values;
}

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
    GLuint program = BuildProgram(*layer, "#version 300 es\nprecision mediump float;\nuniform vec4 colors[3];\n"
                                          "uniform sampler2D a;\nuniform sampler2D b;\nuniform sampler2D c;\n"
                                          "out vec4 o;\nvoid main() { o = colors[0] + colors[1] + colors[2] + "
                                          "texture(a, vec2(0)) + texture(b, vec2(0)) + texture(c, vec2(0)); }\n");
    ASSERT_NE(program, 0u);
    layer->UseProgram(program, false);
    GpuProgramParameters parameters;
    ReflectGlslProgram(*layer, program, parameters);

    const auto values = ValuesByName(parameters);
    ASSERT_EQ(values.count("colors"), 1u);
    EXPECT_EQ(values.at("colors").first, layer->gl.GetUniformLocation(program, "colors"));
    EXPECT_EQ(values.at("colors").second, 0);
    for (int i = 0; i < 3; ++i)
    {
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
    const std::string longName(1020, 'n');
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
    ASSERT_GT(cache.GetEntryCount(), size_t(location));

    GLCallCounter counter(layer->gl);
    float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    cache.SetVector(*layer, location, 0, 4, value);
    cache.SetVector(*layer, location, 0, 4, value);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotUniform4fv), 1u);
    value[2] = 5.0f;
    cache.SetVector(*layer, location, 0, 4, value);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotUniform4fv), 2u);
    GLfloat read[4] = {};
    glGetUniformfv(program, location, read);
    EXPECT_EQ(read[2], 5.0f);
    layer->DeleteProgram(program);
}
