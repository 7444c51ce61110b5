/*
 * Turns what GL reports about a linked program into named parameters. ReflectGlslProgram drives
 * the pass: uniform blocks and counter bindings first, then one walk over the active uniforms that
 * sorts them by type, and last the storage buffers, which claim counters by name. The order
 * matters, because a counter finds its binding through the list read before the walk. The helpers
 * keep no state and hand results on through vectors and one reused uniform record. The uniform
 * cache stands apart: it is sized from the recorded parameters and later skips uploads whose bits
 * did not change.
 */
#include "Runtime/GfxDevice/GLES/Shaders/GlslReflectionGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// An array above this size is reported and cut, so its elements from index 99 up get no parameter.
constexpr int32_t kMaxArraySize = 99;

// The size test comes first because the subtraction would wrap on a shorter text: "a" against
// "[0]" stops at 1 >= 3.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// A name GL wrote into a buffer of kGlslNameCapacity characters, with the length it reported.
using NameBuffer = std::array<char, size_t(kGlslNameCapacity)>;

std::string ReadName(GLsizei length, const NameBuffer& buffer)
{
    // The clamp to 0 to 1023 keeps the read inside the buffer whatever length came back; a length
    // of 0 gives an empty name.
    return std::string(buffer.data(), size_t(std::clamp(length, 0, kGlslNameCapacity - 1)));
}

// GL writes nothing when it refuses a query, so the value set beforehand comes back as the
// fallback.
GLint ReadResourceInteger(const GLEntryPointsGLES& gl, GLuint program, GLenum interface, GLuint index,
                          GLenum property, GLint fallback)
{
    GLint value = fallback;
    gl.GetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}

// Storage buffers in binding order, one per binding: of blocks sharing a binding the last read
// stands, as it would overwrite the others' table entry.
std::vector<GlslStorageBlock> ByBinding(std::vector<GlslStorageBlock> blocks)
{
    // The sort must be stable: blocks of equal binding stay in the order they were read, which is
    // what makes the last one win. Bindings 2, 0, 2 become 0, 2, 2, and the second 2 then replaces
    // the first.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const GlslStorageBlock& a, const GlslStorageBlock& b) { return a.binding < b.binding; });
    std::vector<GlslStorageBlock> unique;
    for (GlslStorageBlock& block : blocks)
    {
        if (!unique.empty() && unique.back().binding == block.binding)
            unique.back() = std::move(block);
        else
            unique.push_back(std::move(block));
    }
    return unique;
}
} // namespace

// A linear search of the table. The shape is written only on a match, so after a false return it
// holds whatever it held before.
bool GetGlslUniformShape(uint32_t type, GlslUniformShape& shape)
{
    struct Entry
    {
        GLenum type;
        GlslUniformShape shape;
    };
    static const Entry kShapes[] = {
        {GL_FLOAT, {0, 1, 1}},
        {GL_FLOAT_VEC2, {0, 1, 2}},
        {GL_FLOAT_VEC3, {0, 1, 3}},
        {GL_FLOAT_VEC4, {0, 1, 4}},
        {GL_INT, {1, 1, 1}},
        {GL_INT_VEC2, {1, 1, 2}},
        {GL_INT_VEC3, {1, 1, 3}},
        {GL_INT_VEC4, {1, 1, 4}},
        {GL_UNSIGNED_INT, {5, 1, 1}},
        {GL_UNSIGNED_INT_VEC2, {5, 1, 2}},
        {GL_UNSIGNED_INT_VEC3, {5, 1, 3}},
        {GL_UNSIGNED_INT_VEC4, {5, 1, 4}},
        {GL_BOOL, {2, 1, 1}},
        {GL_BOOL_VEC2, {2, 1, 2}},
        {GL_BOOL_VEC3, {2, 1, 3}},
        {GL_BOOL_VEC4, {2, 1, 4}},
        {GL_FLOAT_MAT2, {0, 2, 2}},
        {GL_FLOAT_MAT2x3, {0, 2, 3}},
        {GL_FLOAT_MAT2x4, {0, 2, 4}},
        {GL_FLOAT_MAT3x2, {0, 3, 2}},
        {GL_FLOAT_MAT3, {0, 3, 3}},
        {GL_FLOAT_MAT3x4, {0, 3, 4}},
        {GL_FLOAT_MAT4x2, {0, 4, 2}},
        {GL_FLOAT_MAT4x3, {0, 4, 3}},
        {GL_FLOAT_MAT4, {0, 4, 4}},
    };
    for (const Entry& entry : kShapes)
        if (entry.type == type)
        {
            shape = entry.shape;
            return true;
        }
    return false;
}

// Shadow and integer samplers count the same as the plain ones of their dimension. A type that
// gives 0, such as a 2D array sampler, takes no texture unit in ReflectGlslProgram.
int32_t GetGlslSamplerDimension(uint32_t type)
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

bool IsGlslImageType(uint32_t type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

// Overwrites the caller's record in place. After a false return the name, size and type are new
// but the location and block index are still those of the uniform before, so the record must be
// skipped.
bool ReadGlslActiveUniform(GLCallLayerGLES& layer, uint32_t program, int32_t index, bool blocks, bool counters,
                           GlslActiveUniform& uniform)
{
    const GLEntryPointsGLES& gl = layer.gl;
    NameBuffer nameBuffer = {};
    GLsizei length = 0;
    GLint arraySize = 0;
    GLenum type = 0;
    gl.GetActiveUniform(program, GLuint(index), kGlslNameCapacity, &length, &arraySize, &type, nameBuffer.data());
    // A growable name: element digits appended to a name of the buffer's full length fit.
    uniform.name = ReadName(length, nameBuffer);
    uniform.arraySize = arraySize;
    uniform.type = type;
    if (uniform.name.rfind("gl_", 0) == 0)
        return false;
    // GL gives -1 for members of uniform blocks and for atomic counters, since neither has a
    // location. That -1 is what leads on to the offset queries below.
    uniform.location = gl.GetUniformLocation(program, uniform.name.c_str());
    uniform.blockIndex = -1;
    if (uniform.location != -1 || !blocks)
        return true;
    const GLuint at = GLuint(index);
    GLint offset = -1;
    GLint block = -1;
    gl.GetActiveUniformsiv(program, 1, &at, GL_UNIFORM_OFFSET, &offset);
    gl.GetActiveUniformsiv(program, 1, &at, GL_UNIFORM_BLOCK_INDEX, &block);
    // Some ES drivers refuse GL_ATOMIC_COUNTER_BUFFER_INDEX in glGetActiveUniformsiv; the program
    // interface query answers it everywhere.
    if (block < 0 && counters)
        block = ReadResourceInteger(gl, program, GL_UNIFORM, at, GL_ATOMIC_COUNTER_BUFFER_INDEX, block);
    // The location field changes meaning here: a member 32 bytes into block 1 is handed back with
    // location 32 and block index 1.
    uniform.location = offset;
    uniform.blockIndex = block;
    return true;
}

std::vector<GlslUniformBlock> ReadGlslUniformBlocks(GLCallLayerGLES& layer, uint32_t program)
{
    const GLEntryPointsGLES& gl = layer.gl;
    NameBuffer nameBuffer = {};
    std::vector<GlslUniformBlock> blocks;
    // Starts at 0 so that a refused query leaves the loop with nothing to do.
    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    for (GLint block = 0; block < count; ++block)
    {
        GLsizei length = 0;
        gl.GetActiveUniformBlockName(program, GLuint(block), kGlslNameCapacity, &length, nameBuffer.data());
        GLint size = 0;
        gl.GetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        blocks.push_back({ReadName(length, nameBuffer), size});
        // With the two numbers equal, the block index kept with each member also tells which
        // binding point its buffer belongs at. GL keeps this in the program until it is linked
        // again.
        gl.UniformBlockBinding(program, GLuint(block), GLuint(block));
    }
    return blocks;
}

// A buffer whose binding can't be read still adds a -1. Skipping it would shift later entries, and
// counters look their binding up by position.
std::vector<int32_t> ReadGlslAtomicCounterBindings(GLCallLayerGLES& layer, uint32_t program)
{
    const GLEntryPointsGLES& gl = layer.gl;
    std::vector<int32_t> bindings;
    GLint count = 0;
    gl.GetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
        bindings.push_back(ReadResourceInteger(gl, program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), GL_BUFFER_BINDING, -1));
    return bindings;
}

bool AddGlslPendingCounter(std::vector<GlslPendingCounter>& counters, const std::string& name, int32_t bufferIndex,
                           int32_t offset, const std::vector<int32_t>& atomicBindings)
{
    // The suffix has 8 characters, so 9 is the shortest name with something before it: "a_counter"
    // gives "a", while "_counter" alone is refused.
    if (name.size() < 9 || !EndsWith(name, "_counter"))
        return false;
    std::string base = name.substr(0, name.size() - 8);
    // With bindings {3, 5}, buffer index 1 gives 5, and both -1 and 2 give -1.
    const int32_t binding =
        bufferIndex >= 0 && size_t(bufferIndex) < atomicBindings.size() ? atomicBindings[size_t(bufferIndex)] : -1;
    // Interned before the next line moves the string away. Storage blocks are matched by this id,
    // not by text.
    const int32_t nameID = InternShaderPropertyName(base.c_str());
    counters.push_back({std::move(base), nameID, binding, offset});
    return true;
}

std::vector<GlslStorageBlock> ReadGlslStorageBlocks(GLCallLayerGLES& layer, uint32_t program,
                                                    std::vector<GlslPendingCounter>& counters)
{
    const GLEntryPointsGLES& gl = layer.gl;
    NameBuffer nameBuffer = {};
    std::vector<GlslStorageBlock> blocks;
    GLint count = 0;
    gl.GetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        gl.GetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kGlslNameCapacity, &length,
                                  nameBuffer.data());
        // The name id stays -1 only until the name is interned just below; a binding that can't be
        // read counts as 0.
        GlslStorageBlock block = {ReadName(length, nameBuffer), -1,
                                  ReadResourceInteger(gl, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING, 0),
                                  -1, 0};
        block.nameID = InternShaderPropertyName(block.name.c_str());
        const auto counter = std::find_if(counters.begin(), counters.end(), [&block](const GlslPendingCounter& c) {
            return c.nameID == block.nameID;
        });
        if (counter != counters.end())
        {
            block.counterBinding = counter->binding;
            block.counterOffset = counter->offset;
            // Erased only after its fields are copied, since this ends the iterator. A counter so
            // serves one block at most, and those left in the list are registered on their own by
            // the caller.
            counters.erase(counter);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// An empty result means no renaming applies, and the caller then keeps the GL name.
std::string GetGlslEngineUniformName(const std::string& glName)
{
    static const char* const kLightFields[4][2] = {
        {"diffuse", "mirel_LightColor"},
        {"position", "mirel_LightPosition"},
        {"spotDirection", "mirel_SpotDirection"},
        {"atten", "mirel_LightAtten"},
    };
    constexpr const char* kLightPrefix = "_glesLightSource[";
    // The prefix fills characters 0 to 16, which puts the light's digit at 17, "]" at 18 and "."
    // at 19. The size test covers those reads and lets the field start at 20, where a name that
    // ends after the dot yields an empty field and matches no row.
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
    // The prefix is 11 characters long: "hlslcc_zcmp_ShadowMap" becomes "_ShadowMap". A name that
    // is nothing but the prefix comes out empty and so stands unchanged.
    if (glName.rfind("hlslcc_zcmp", 0) == 0)
        return glName.substr(11);
    return std::string();
}

void ReflectGlslProgram(GLCallLayerGLES& layer, uint32_t program, GpuProgramParameters& parameters)
{
    const GLEntryPointsGLES& gl = layer.gl;
    const GLESCapabilities& gles = GetGLESCaps();
    const bool compute = GetGraphicsCaps().supportsComputeShaders;

    if (gles.hasUniformBuffers)
        for (const GlslUniformBlock& block : ReadGlslUniformBlocks(layer, program))
            parameters.AddConstantBuffer(block.name.c_str(), block.size);

    // Has to run before the uniform walk, where each counter's buffer index is looked up in this
    // list.
    if (compute)
        parameters.SetAtomicCounterBindings(ReadGlslAtomicCounterBindings(layer, program));

    std::vector<GlslPendingCounter> counters;
    GLint uniforms = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int32_t textureUnit = 0;
    GlslActiveUniform uniform;
    for (GLint index = 0; index < uniforms; ++index)
    {
        if (!ReadGlslActiveUniform(layer, program, index, gles.hasUniformBuffers, compute, uniform))
            continue;
        // Refers into the shared record, so it holds only until the next uniform is read.
        const std::string& glName = uniform.name;
        const std::string engineName = GetGlslEngineUniformName(glName);
        const GLint location = uniform.location;
        const int32_t blockIndex = uniform.blockIndex;
        int32_t arraySize = uniform.arraySize;

        // Either sign is enough: an array of one element has size 1 but may carry "[0]", and a
        // name without the suffix can still have a size above 1.
        const bool zeroSuffix = EndsWith(glName, "[0]");
        const bool isArray = zeroSuffix || arraySize > 1;
        if (arraySize > kMaxArraySize)
        {
            MIREL_LOG_ERROR("GLSL: array sizes larger than 99 not supported");
            arraySize = kMaxArraySize;
        }
        // The GL name without "[0]": the base element lookups start from.
        const std::string base = zeroSuffix ? glName.substr(0, glName.size() - 3) : glName;
        // The name parameters are registered under. Lookups in GL must go on using the base name,
        // because GL doesn't know the engine's names.
        const std::string& name = !engineName.empty() ? engineName : (isArray ? base : glName);

        GlslUniformShape shape;
        // Matrices have a shape too, but with 2 or more rows, and fall through to the tests below.
        if (GetGlslUniformShape(uniform.type, shape) && shape.rows == 1)
        {
            if (!isArray)
            {
                parameters.AddValueParam(location, shape.baseType, shape.columns, name.c_str(), blockIndex, nullptr);
                continue;
            }
            // For an array in a uniform block this is -1, and the byte offset in the location is
            // used instead.
            const GLint baseLocation = gl.GetUniformLocation(program, base.c_str());
            // The array as a whole goes in first with 0 columns, then each element under its own
            // name: "_Values[0]" of size 3 gives "_Values", "_Values0", "_Values1" and "_Values2".
            parameters.AddValueParam(baseLocation >= 0 ? baseLocation : location, shape.baseType, 0, name.c_str(),
                                     blockIndex, nullptr);
            // A reported size of 0 still yields element 0.
            for (int32_t i = 0; i < std::max(arraySize, 1); ++i)
            {
                const std::string element = name + std::to_string(i);
                // GL is asked for each element's location outside a block. Inside one the elements
                // lie 16 bytes apart, the std140 stride of scalar and vector arrays: from offset
                // 32, element 2 is at 64.
                const GLint elementLocation =
                    baseLocation >= 0 ? gl.GetUniformLocation(program, (base + "[" + std::to_string(i) + "]").c_str())
                                      : location + 16 * i;
                parameters.AddValueParam(elementLocation, shape.baseType, shape.columns, element.c_str(), blockIndex,
                                         nullptr);
            }
            continue;
        }
        if (uniform.type == GL_FLOAT_MAT3 || uniform.type == GL_FLOAT_MAT4)
        {
            const int32_t size = uniform.type == GL_FLOAT_MAT3 ? 3 : 4;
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
        if (const int32_t dimension = GetGlslSamplerDimension(uniform.type))
        {
            const int32_t unit = textureUnit++;
            // This writes to whichever program is current, not to the one passed in, which is why
            // the program must be current. The unit, not the location, is what the texture
            // parameter records.
            gl.Uniform1i(location, unit);
            parameters.AddTextureParam(unit, -1, name.c_str(), dimension, nullptr);
            continue;
        }
        if (IsGlslImageType(uniform.type))
        {
            // ES doesn't let the application set an image uniform's unit; the shader's layout
            // fixes it, so it is read back here.
            GLint unit = 0;
            gl.GetUniformiv(program, location, &unit);
            parameters.AddImageParam(unit, name.c_str(), nullptr);
            continue;
        }
        // For a counter the block index is its counter buffer and the location its byte offset.
        // Without compute support the list of bindings was never read.
        if (uniform.type == GL_UNSIGNED_INT_ATOMIC_COUNTER && compute)
            AddGlslPendingCounter(counters, name, blockIndex, location, parameters.GetAtomicCounterBindings());
    }

    if (!compute)
        return;
    // The records sit at their bindings; the counters left over have none.
    for (const GlslStorageBlock& block : ByBinding(ReadGlslStorageBlocks(layer, program, counters)))
        parameters.AddBufferParam(block.binding, block.name.c_str(), nullptr, block.counterBinding,
                                  block.counterOffset);
    // The matched counters were taken off the list while the storage blocks were read, before the
    // loop above began.
    for (const GlslPendingCounter& counter : counters)
        parameters.AddBufferParam(-1, counter.name.c_str(), nullptr, counter.binding, counter.offset);
}

// Also forgets what was sent before, so it has to run again if the program's uniform values are
// reset.
void GlslUniformCacheGLES::Allocate(const GpuProgramParameters& parameters)
{
    int32_t highest = -1;
    for (const GpuProgramValueParam& param : parameters.GetValueParams())
        if (param.rowCount == 1 && param.arraySize <= 1 && !param.isMatrix)
            highest = std::max(highest, param.index);
    // A highest location of 5 gives 6 entries, 24 words; with no fitting parameter the cache is
    // empty and nothing is ever skipped. As a float the filler is a NaN, so the first ordinary
    // value differs from it and is sent.
    m_Entries.assign(size_t(highest + 1) * 4, 0xFFFFFFFFu);
}

// Uploads to the current program, so the program this cache belongs to must be the current one.
// Values are compared by their bits: 0.0 and -0.0 count as different.
void GlslUniformCacheGLES::SetVector(GLCallLayerGLES& layer, int32_t location, int32_t baseType, int32_t columns,
                                     const float* value)
{
    // Keeps both the copy into four words and the entry within bounds; the value must hold at
    // least this many floats.
    columns = std::clamp(columns, 1, 4);
    uint32_t words[4] = {};
    std::memcpy(words, value, size_t(columns) * 4);
    // Locations without an entry, -1 among them, skip the cache and are sent on every call. With
    // 24 words, location 5 just fits (5 * 4 + 4 = 24) and 6 doesn't.
    if (location >= 0 && size_t(location) * 4 + 4 <= m_Entries.size())
    {
        uint32_t* entry = &m_Entries[size_t(location) * 4];
        if (std::memcmp(entry, words, size_t(columns) * 4) == 0)
            return;
        // The floats are stored as they came, before any truncation, so an integer uniform given
        // 1.2 and then 1.7 is sent twice although both become 1.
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
