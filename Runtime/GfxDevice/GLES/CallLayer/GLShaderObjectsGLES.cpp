// The call layer's shader and program objects: create, compile, attach, link, check with the
// console report, delete, and debugger labels.
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <string>
#include <vector>

namespace
{
// Shader and program names move through here in two steps: creation issues the GL calls without
// looking at the outcome, and a separate check reads the status, logs a failure and deletes the
// object. Names are passed by reference to the checks and deletes, which store kGLUnsetName once
// an object is gone, so both that value and 0 count as no object. Deleting the program in use also
// clears the cached program state that draws depend on.
bool IsObject(GLuint name)
{
    return name != 0 && name != kGLUnsetName;
}

// The line is the caller's, so the log entry points at the check that failed and not at this
// helper.
void LogError(const char* message, int line)
{
    LogMessage(message, 0, "", line, kLogError, 0, 0, 0);
}

// The object's info log (shader or program, by the query pair given); empty when the driver
// reports no log. The text is zero-terminated whatever the driver writes.
template <typename GetIv, typename GetLog> std::vector<char> ReadInfoLog(GetIv getIv, GetLog getLog, GLuint object)
{
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return {};
    // One zeroed byte more than the driver asks for: a length of 20 allocates 21, the driver may
    // write 20, and the last byte remains the terminator.
    std::vector<char> log(size_t(length) + 1, '\0');
    getLog(object, length, nullptr, log.data());
    return log;
}
} // namespace

// The source must be zero-terminated, because no length is passed. A failed compile still returns
// a name, so the result needs CheckShaderCompiled.
GLuint GLCallLayerGLES::CreateShader(int32_t stage, const char* source)
{
    const GLuint shader = gl.CreateShader(GetGLShaderStage(stage));
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

bool GLCallLayerGLES::CheckShaderCompiled(GLuint& shader)
{
    // Starting from GL_FALSE means that a query which fails and writes nothing counts as a failed
    // compile.
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;

    const std::vector<char> log = ReadInfoLog(gl.GetShaderiv, gl.GetShaderInfoLog, shader);
    if (!log.empty())
    {
        GLint sourceLength = 0;
        gl.GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength >= 1)
        {
            std::vector<char> source(size_t(sourceLength) + 1, '\0');
            gl.GetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.GetShaderiv(shader, GL_SHADER_TYPE, &type);
            const uint32_t stage = GetShaderStageFromGLType(GLenum(type));
            LogPrintf("-------- Shader compilation failed\n");
            PrintLongText(source.data());
            LogPrintf("-------- failed compiling:\n");
            // A type with no matching stage has no name to look up, so that line is left out of
            // the report.
            if (stage != kGLUnsupported)
                PrintLongText(GetShaderStageName(int32_t(stage)));
            PrintLongText(log.data());
        }
    }
    else
    {
        LogError("GLSL compilation failed, no infolog provided", __LINE__);
    }
    DeleteShader(shader);
    // DeleteShader returns early for 0, so this line is what turns a shader name of 0 into
    // kGLUnsetName as well.
    shader = kGLUnsetName;
    return false;
}

void GLCallLayerGLES::DeleteShader(GLuint& shader)
{
    if (!IsObject(shader))
        return;
    gl.DeleteShader(shader);
    shader = kGLUnsetName;
}

// Attaches without linking, so state that GL reads at link time can still be set before
// LinkProgram. Only 0 marks an absent stage; kGLUnsetName would be passed on to AttachShader.
GLuint GLCallLayerGLES::CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                      GLuint fragment)
{
    const GLuint program = gl.CreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            gl.AttachShader(program, shader);
    return program;
}

// The link result is not looked at here; CheckProgramLinked has to follow before the program is
// used.
GLuint GLCallLayerGLES::CreateLinkedComputeProgram(GLuint compute)
{
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, compute);
    gl.LinkProgram(program);
    return program;
}

void GLCallLayerGLES::LinkProgram(GLuint program)
{
    gl.LinkProgram(program);
}

bool GLCallLayerGLES::CheckProgramLinked(GLuint& program)
{
    GLint status = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    const std::vector<char> log = ReadInfoLog(gl.GetProgramiv, gl.GetProgramInfoLog, program);
    if (!log.empty())
    {
        const std::string message = std::string("-------- GLSL link error: ") + log.data() + "\n\n";
        LogError(message.c_str(), __LINE__);
    }
    else
    {
        LogError("-------- GLSL link failed, no info log provided.", __LINE__);
    }
    // Goes through DeleteProgram so that a program that is current is also taken out of the cache.
    DeleteProgram(program);
    return false;
}

void GLCallLayerGLES::DeleteProgram(GLuint& program)
{
    if (!IsObject(program))
        return;
    // GL keeps a current program alive until another is in use, so it is released first. Clearing
    // m_Program stops UseProgram from skipping a later program that gets the same name, and
    // clearing the tessellation flag stops Primitive from returning patches.
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        gl.UseProgram(0);
    }
    gl.DeleteProgram(program);
    program = kGLUnsetName;
}

void GLCallLayerGLES::SetObjectLabel(int32_t kind, GLuint name, GLsizei length, const char* text)
{
    if (!GetGLESCaps().hasDebugLabel)
        return;
    gl.LabelObjectEXT(Translation().ObjectKind(kind), name, length, text);
}

// Without label support neither length nor text is written, so the caller must set both
// beforehand.
void GLCallLayerGLES::GetObjectLabel(int32_t kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* text)
{
    if (!GetGLESCaps().hasDebugLabel)
        return;
    gl.GetObjectLabelEXT(Translation().ObjectKind(kind), name, bufferSize, length, text);
}
