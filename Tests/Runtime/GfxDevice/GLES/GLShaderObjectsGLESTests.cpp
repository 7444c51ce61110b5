/*
 * Creates, compiles, links and deletes shaders and programs through the call layer on a real ES 2
 * context, and checks the names, the bindings and the printed reports. The compile and link checks
 * take a name by reference: on failure they delete the object and leave `kGLUnsetName` in the
 * caller's variable. Entries of the layer's table `gl` are swapped to record attaches or to answer
 * in place of the driver. A `LogCapture` starts only after `InitLayer`, which holds one of its
 * own, since captures do not nest.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cstdio>

namespace
{
using GLShaderObjects = HeadlessGLES;

constexpr const char* kVertexSource = "attribute vec4 pos;\nvoid main() { gl_Position = pos; }\n";
constexpr const char* kFragmentSource = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
constexpr const char* kBrokenSource = "void main() { this is not glsl; }\n";
// Links only with a vertex shader that writes the varying it reads.
constexpr const char* kVaryingFragmentSource =
    "precision mediump float;\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n";

// Kept at file level because a GL entry is a plain function pointer and can carry no state. The
// test clears the list before it swaps the recorder in.
std::vector<GLuint> s_Attached;
PFNGLATTACHSHADERPROC s_RealAttach = nullptr;
void RecordAttach(GLuint program, GLuint shader)
{
    s_Attached.push_back(shader);
    s_RealAttach(program, shader);
}
// A failed shader with a log but no source.
void FailedWithoutSource(GLuint, GLenum name, GLint* value)
{
    *value = name == GL_INFO_LOG_LENGTH ? 5 : 0;
}
// The four letters and their terminator fill the length of 5 that `FailedWithoutSource` answers.
void FixedLog(GLuint, GLsizei size, GLsizei*, GLchar* log)
{
    std::snprintf(log, size_t(size), "oops");
}
} // namespace

TEST_F(GLShaderObjects, CompilesLinksAndDeletes)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    // The state cache is valid only after a reset, and the program binding checked below depends
    // on it.
    layer->ResetGLState({});
    GLuint vertex = layer->CreateShader(kGLStageVertex, kVertexSource);
    GLuint fragment = layer->CreateShader(kGLStageFragment, kFragmentSource);
    LogCapture capture;
    ASSERT_TRUE(layer->CheckShaderCompiled(vertex));
    ASSERT_TRUE(layer->CheckShaderCompiled(fragment));
    EXPECT_EQ(capture.Text(), "");

    s_Attached.clear();
    // The real entry is saved before the swap, because the recorder forwards to it and the program
    // must really link below.
    s_RealAttach = layer->gl.AttachShader;
    layer->gl.AttachShader = &RecordAttach;
    GLuint program = layer->CreateProgram(vertex, 0, 0, 0, fragment);
    layer->gl.AttachShader = s_RealAttach;
    // The three zero stages must not reach `glAttachShader`; the two real ones are attached with
    // the vertex shader first.
    EXPECT_EQ(s_Attached, (std::vector<GLuint>{vertex, fragment}));
    layer->LinkProgram(program);
    EXPECT_TRUE(layer->CheckProgramLinked(program));
    layer->UseProgram(program, false);
    EXPECT_EQ(layer->GetInteger(GL_CURRENT_PROGRAM), GLint(program));

    GLCallCounter counter(layer->gl);
    // Neither 0 nor the unset name stands for an object, so deleting either must issue no GL call.
    // Each delete gets its own copy because it writes to its argument.
    for (GLuint none : {0u, kGLUnsetName})
    {
        GLuint shader = none;
        GLuint other = none;
        layer->DeleteShader(shader);
        layer->DeleteProgram(other);
    }
    EXPECT_EQ(GLCallCounter::Total(), 0u);

    // The program is still current here. GL only marks a current program for deletion, so the
    // delete also has to bring the binding back to 0, in the layer's answer and in the driver's.
    layer->DeleteProgram(program);
    EXPECT_EQ(program, kGLUnsetName);
    EXPECT_EQ(layer->GetCurrentProgram(), 0u);
    EXPECT_EQ(layer->GetInteger(GL_CURRENT_PROGRAM), 0);
    layer->DeleteShader(vertex);
    layer->DeleteShader(fragment);
    EXPECT_EQ(vertex, kGLUnsetName);
}

// A failed compile prints the banner, the source, the stage and the log, and deletes the shader.
TEST_F(GLShaderObjects, FailedCompilePrintsTheReport)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    GLuint shader = layer->CreateShader(kGLStageFragment, kBrokenSource);
    GLint infoLength = 0;
    // The driver's log is read before the check, which deletes the shader and takes its log with
    // it. The length counts the terminator, so 1 would mean an empty log.
    layer->gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &infoLength);
    ASSERT_GT(infoLength, 1);
    std::string log(size_t(infoLength), '\0');
    layer->gl.GetShaderInfoLog(shader, infoLength, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    // The check overwrites `shader`, so the name is kept to ask GL whether the object is gone.
    const GLuint name = shader;

    LogCapture capture;
    EXPECT_FALSE(layer->CheckShaderCompiled(shader));
    EXPECT_EQ(shader, kGLUnsetName);
    EXPECT_FALSE(glIsShader(name));
    const std::vector<LogCapture::Print> prints = capture.Prints();
    // Guards the fixed indices below: four prints for banner, source, stage heading and stage
    // name, then at least one for the log.
    ASSERT_GE(prints.size(), 5u);
    EXPECT_EQ(prints[0].text, "-------- Shader compilation failed\n");
    EXPECT_EQ(prints[1].text, "void main() { this is not glsl; }\n");
    EXPECT_EQ(prints[2].text, "-------- failed compiling:\n");
    EXPECT_EQ(prints[3].text, "fragment evaluation shader\n");
    std::string printedLog;
    // The log may arrive in several prints, so they are joined, and only its first line is looked
    // for.
    for (size_t i = 4; i < prints.size(); ++i)
        printedLog += prints[i].text;
    EXPECT_TRUE(Contains(printedLog, log.substr(0, log.find('\n')))) << printedLog;
}

// A failed link of the current program logs the driver's log and leaves program 0 bound.
TEST_F(GLShaderObjects, FailedLinkOfTheCurrentProgramUnbindsIt)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    layer->ResetGLState({});
    GLuint vertex = layer->CreateShader(kGLStageVertex, kVertexSource);
    GLuint goodFragment = layer->CreateShader(kGLStageFragment, kFragmentSource);
    GLuint badFragment = layer->CreateShader(kGLStageFragment, kVaryingFragmentSource);
    ASSERT_TRUE(layer->CheckShaderCompiled(vertex));
    ASSERT_TRUE(layer->CheckShaderCompiled(goodFragment));
    // The fragment shader compiles on its own; its unfed varying shows up only when the program
    // links.
    ASSERT_TRUE(layer->CheckShaderCompiled(badFragment));

    GLuint program = layer->CreateProgram(vertex, 0, 0, 0, goodFragment);
    layer->LinkProgram(program);
    ASSERT_TRUE(layer->CheckProgramLinked(program));
    layer->UseProgram(program, false);
    // Relinking the current program with a fragment stage the vertex stage does not feed fails.
    glDetachShader(program, goodFragment);
    glAttachShader(program, badFragment);
    layer->LinkProgram(program);

    // Starting the capture after the link shows that the error is printed by the check.
    LogCapture capture;
    EXPECT_FALSE(layer->CheckProgramLinked(program));
    EXPECT_EQ(program, kGLUnsetName);
    // GL keeps the old executable in use after a failed relink, so the binding reaches 0 only if
    // the layer drops it.
    EXPECT_EQ(layer->GetCurrentProgram(), 0u);
    EXPECT_EQ(layer->GetInteger(GL_CURRENT_PROGRAM), 0);
    EXPECT_TRUE(Contains(capture.Text(), "-------- GLSL link error: ")) << capture.Text();

    for (GLuint* shader : {&vertex, &goodFragment, &badFragment})
        layer->DeleteShader(*shader);
}

// Without an info log the compile failure is one error line.
TEST_F(GLShaderObjects, FailedCompileWithoutLogIsOneError)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    // A name that is no shader: GL answers nothing, so status and log length stay zero.
    GLuint shader = 123456;
    LogCapture capture;
    EXPECT_FALSE(layer->CheckShaderCompiled(shader));
    EXPECT_EQ(shader, kGLUnsetName);
    EXPECT_TRUE(Contains(capture.Text(), "GLSL compilation failed, no infolog provided")) << capture.Text();
    EXPECT_FALSE(Contains(capture.Text(), "-------- Shader compilation failed"));

    // A log but no source: nothing is printed, and the shader is still deleted.
    capture.Clear();
    // The fakes go in before the counter wraps the table, so that calls to them are counted too.
    // Together they report a failed compile, a log of length 5 and a source length of 0.
    layer->gl.GetShaderiv = &FailedWithoutSource;
    layer->gl.GetShaderInfoLog = &FixedLog;
    GLCallCounter counter(layer->gl);
    shader = 654321;
    EXPECT_FALSE(layer->CheckShaderCompiled(shader));
    EXPECT_EQ(shader, kGLUnsetName);
    EXPECT_EQ(capture.Text(), "");
    // The log is fetched once, but with a source length of 0 the source is never asked for.
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotGetShaderInfoLog), 1u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotGetShaderSource), 0u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDeleteShader), 1u);
}
