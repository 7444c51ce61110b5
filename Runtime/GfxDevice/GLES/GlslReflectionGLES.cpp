/*
 * Turns the uniform blocks and uniforms GL reports for a linked program into entries of a
 * parameter record, and filters repeated vector uploads. ReflectGlslProgram records the blocks
 * first, then renames each uniform through GetGlslEngineUniformName and sorts it by GL type into
 * value, matrix or texture entries. A value entry holds either a GL location with block index -1
 * or a byte offset with the index of its block. GlslUniformCacheGLES::Allocate reads the finished
 * record, so it runs after reflection; SetVector then indexes the cache by location.
 */
#include "Runtime/GfxDevice/GLES/GlslReflectionGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <cstring>

namespace
{
// Names read back from GL: at most this many characters with the terminator.
constexpr GLsizei kNameCapacity = 1024;
// Longer arrays are logged and cut to elements 0 to 98. The log text in ReflectGlslProgram spells
// the limit out and has to change with it.
constexpr int32_t kMaxArraySize = 99;

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

struct ValueType
{
    int32_t baseType;
    int32_t columns;
};

// Leaves `value` unwritten for matrices, samplers and other types, so read it only after a true
// result.
bool ValueTypeOf(GLenum type, ValueType& value)
{
    switch (type)
    {
    case GL_FLOAT: value = {0, 1}; return true;
    case GL_FLOAT_VEC2: value = {0, 2}; return true;
    case GL_FLOAT_VEC3: value = {0, 3}; return true;
    case GL_FLOAT_VEC4: value = {0, 4}; return true;
    case GL_INT: value = {1, 1}; return true;
    case GL_INT_VEC2: value = {1, 2}; return true;
    case GL_INT_VEC3: value = {1, 3}; return true;
    case GL_INT_VEC4: value = {1, 4}; return true;
    case GL_UNSIGNED_INT: value = {5, 1}; return true;
    case GL_UNSIGNED_INT_VEC2: value = {5, 2}; return true;
    case GL_UNSIGNED_INT_VEC3: value = {5, 3}; return true;
    case GL_UNSIGNED_INT_VEC4: value = {5, 4}; return true;
    case GL_BOOL: value = {2, 1}; return true;
    case GL_BOOL_VEC2: value = {2, 2}; return true;
    case GL_BOOL_VEC3: value = {2, 3}; return true;
    case GL_BOOL_VEC4: value = {2, 4}; return true;
    default: return false;
    }
}

// Zero stands for anything that is not a listed sampler; ReflectGlslProgram tests for it before it
// spends a texture unit.
int32_t TextureDimensionOf(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
        return 2;
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return 4;
    default:
        return 0;
    }
}
} // namespace

std::string GetGlslEngineUniformName(const std::string& glName)
{
    static const char* const kLightFields[4][2] = {
        {"diffuse", "mirel_LightColor"},
        {"position", "mirel_LightPosition"},
        {"spotDirection", "mirel_SpotDirection"},
        {"atten", "mirel_LightAtten"},
    };
    constexpr const char* kLightPrefix = "_glesLightSource[";
    // The prefix is 17 characters, so index 17 is the light digit; the size test keeps the fixed
    // indexes in range. "_glesLightSource[0].position" yields the field "position" and becomes
    // "mirel_LightPosition0". A light above 3 or an unlisted field ends in the empty result.
    if (glName.rfind(kLightPrefix, 0) == 0 && glName.size() > 19 && glName[17] >= '0' && glName[17] <= '3' &&
        glName[18] == ']' && glName[19] == '.')
    {
        const std::string field = glName.substr(20);
        for (const auto& row : kLightFields)
            if (field == row[0])
                return std::string(row[1]) + glName[17];
    }
    if (glName == "_glesLightModel.ambient")
        return "glstate_lightmodel_ambient";
    // The prefix is 11 characters: "hlslcc_zcmp_ShadowMap" gives "_ShadowMap".
    if (glName.rfind("hlslcc_zcmp", 0) == 0)
        return glName.substr(11);
    return std::string();
}

void ReflectGlslProgram(GLCallLayerGLES& layer, uint32_t program, GpuProgramParameters& parameters)
{
    const GLEntryPointsGLES& gl = layer.gl;
    const GLESCapabilities& gles = GetGLESCaps();
    std::vector<char> nameBuffer(kNameCapacity);

    if (gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            GLsizei length = 0;
            gl.GetActiveUniformBlockName(program, GLuint(block), kNameCapacity, &length, nameBuffer.data());
            GLint size = 0;
            gl.GetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            parameters.AddConstantBuffer(std::string(nameBuffer.data(), size_t(std::clamp(length, 0, kNameCapacity - 1))).c_str(),
                                         size);
            // Binding point and block index are the same number, so the block index stored with a
            // value also names its binding point.
            gl.UniformBlockBinding(program, GLuint(block), GLuint(block));
        }
    }

    GLint uniforms = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int32_t textureUnit = 0;
    for (GLint uniform = 0; uniform < uniforms; ++uniform)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, GLuint(uniform), kNameCapacity, &length, &arraySize, &type, nameBuffer.data());
        // A growable name: element digits appended to a name of the buffer's full length fit.
        std::string glName(nameBuffer.data(), size_t(std::clamp(length, 0, kNameCapacity - 1)));
        if (glName.rfind("gl_", 0) == 0)
            continue;
        const std::string engineName = GetGlslEngineUniformName(glName);

        GLint location = gl.GetUniformLocation(program, glName.c_str());
        int32_t blockIndex = -1;
        // GL gives block members no location, so the byte offset takes its place and the block
        // index tells the two apart: a vec4 at offset 32 of block 1 is recorded as 32 with 1.
        if (location == -1 && gles.hasUniformBuffers)
        {
            const GLuint index = GLuint(uniform);
            GLint offset = -1;
            GLint block = -1;
            gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            blockIndex = block;
        }

        // GL reports an array under its first element's name. The suffix alone is enough, so an
        // array declared with length one still counts as an array.
        const bool zeroSuffix = EndsWith(glName, "[0]");
        const bool isArray = zeroSuffix || arraySize > 1;
        if (arraySize > kMaxArraySize)
        {
            MIREL_LOG_ERROR("GLSL: array sizes larger than 99 not supported");
            arraySize = kMaxArraySize;
        }
        // The GL name without "[0]": the base element lookups start from.
        const std::string base = zeroSuffix ? glName.substr(0, glName.size() - 3) : glName;
        const std::string& name = !engineName.empty() ? engineName : (isArray ? base : glName);

        ValueType value;
        if (ValueTypeOf(type, value))
        {
            if (!isArray)
            {
                parameters.AddValueParam(location, value.baseType, value.columns, name.c_str(), blockIndex, nullptr);
                continue;
            }
            const GLint baseLocation = gl.GetUniformLocation(program, base.c_str());
            // Column count 0 sets the whole-array entry apart from its elements. A vec4 array
            // `_Weights` of size 3 gives `_Weights` with 0 columns, then `_Weights0`, `_Weights1`
            // and `_Weights2` with 4.
            parameters.AddValueParam(baseLocation >= 0 ? baseLocation : location, value.baseType, 0, name.c_str(),
                                     blockIndex, nullptr);
            for (int32_t i = 0; i < std::max(arraySize, 1); ++i)
            {
                const std::string element = name + std::to_string(i);
                // Members of a block have no base location and are reached by offset instead: 16
                // bytes is the std140 stride for arrays of scalars and vectors, so an array at 32
                // continues at 48 and 64.
                const GLint elementLocation =
                    baseLocation >= 0 ? gl.GetUniformLocation(program, (base + "[" + std::to_string(i) + "]").c_str())
                                      : location + 16 * i;
                parameters.AddValueParam(elementLocation, value.baseType, value.columns, element.c_str(), blockIndex,
                                         nullptr);
            }
            continue;
        }
        if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            const int32_t size = type == GL_FLOAT_MAT3 ? 3 : 4;
            if (!isArray)
            {
                parameters.AddMatrixParam(location, 0, name.c_str(), size, size, blockIndex, nullptr);
                continue;
            }
            for (int32_t i = 0; i < std::max(arraySize, 1); ++i)
            {
                const GLint elementLocation =
                    gl.GetUniformLocation(program, (base + "[" + std::to_string(i) + "]").c_str());
                parameters.AddMatrixParam(elementLocation, 0, (name + std::to_string(i)).c_str(), size, size,
                                          blockIndex, nullptr);
            }
            continue;
        }
        if (const int32_t dimension = TextureDimensionOf(type))
        {
            // Only recognised samplers advance the counter, so units run from 0 without gaps.
            // Uniform1i writes to the program in use, which is why this one must be current.
            const int32_t unit = textureUnit++;
            gl.Uniform1i(location, unit);
            parameters.AddTextureParam(unit, -1, name.c_str(), dimension, nullptr);
        }
    }
}

void GlslUniformCacheGLES::Allocate(const GpuProgramParameters& parameters)
{
    int32_t highest = -1;
    for (const GpuProgramValueParam& param : parameters.GetValueParams())
        if (param.rowCount == 1 && param.arraySize <= 1 && !param.isMatrix)
            highest = std::max(highest, param.index);
    // With no matching parameter `highest` stays -1 and the cache is empty; a highest location of
    // 5 gives 6 entries, or 24 words. All-ones words are NaN as floats, so a finite first value
    // differs and the first upload goes through.
    m_Entries.assign(size_t(highest + 1) * 4, 0xFFFFFFFFu);
}

// The comparison is on raw float bits, before any conversion: 1.0 followed by 1.5 for an integer
// uniform sends 1 twice. The program must be in use, as the GL calls name only a location. Setting
// a cached uniform by another route would leave its entry stale.
void GlslUniformCacheGLES::SetVector(GLCallLayerGLES& layer, int32_t location, int32_t baseType, int32_t columns,
                                     const float* value)
{
    columns = std::clamp(columns, 1, 4);
    uint32_t words[4] = {};
    std::memcpy(words, value, size_t(columns) * 4);
    // Locations outside the table bypass the cache and upload on each call. With 24 words,
    // location 5 fits exactly (5 * 4 + 4 = 24) and location 6 does not.
    if (location >= 0 && size_t(location) * 4 + 4 <= m_Entries.size())
    {
        uint32_t* entry = &m_Entries[size_t(location) * 4];
        if (std::memcmp(entry, words, size_t(columns) * 4) == 0)
            return;
        std::memcpy(entry, words, size_t(columns) * 4);
    }
    const GLEntryPointsGLES& gl = layer.gl;
    if (baseType != 0)
    {
        GLint integers[4] = {};
        for (int32_t i = 0; i < columns; ++i)
            integers[i] = GLint(value[i]);
        switch (columns)
        {
        case 1: gl.Uniform1iv(location, 1, integers); break;
        case 2: gl.Uniform2iv(location, 1, integers); break;
        case 3: gl.Uniform3iv(location, 1, integers); break;
        default: gl.Uniform4iv(location, 1, integers); break;
        }
        return;
    }
    switch (columns)
    {
    case 1: gl.Uniform1fv(location, 1, value); break;
    case 2: gl.Uniform2fv(location, 1, value); break;
    case 3: gl.Uniform3fv(location, 1, value); break;
    default: gl.Uniform4fv(location, 1, value); break;
    }
}
