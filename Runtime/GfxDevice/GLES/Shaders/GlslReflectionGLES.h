#pragma once

// Reads a linked GLSL program's uniform blocks, values, samplers, images, atomic counters and
// storage blocks back from GL into its parameter record under the engine's property names, and
// uploads vector values only when they changed since the last upload to that program. The compute
// programs' reflection shares its steps.
#include <cstdint>
#include <string>
#include <vector>

class GLCallLayerGLES;
class GpuProgramParameters;

// The engine name a built-in GL uniform is registered under ("_glesLightSource[2].atten" is
// "mirel_LightAtten2"; "hlslcc_zcmp" prefixes are cut); empty when the GL name stands as it is.
std::string GetGlslEngineUniformName(const std::string& glName);

// Uniform blocks, atomic-counter bindings, values, matrices, samplers, images and storage
// buffers of the program, which must be current. Samplers get units in reflection order and have
// them set at once. Storage buffers are registered in binding order, each with the atomic counter
// named after it plus "_counter"; counters without a storage block follow with binding -1.
void ReflectGlslProgram(GLCallLayerGLES& layer, uint32_t program, GpuProgramParameters& parameters);

// --- The steps the graphics and the compute reflections share ---

// Names come back from GL into buffers of this many characters with the terminator.
constexpr int32_t kGlslNameCapacity = 1024;

struct GlslUniformShape
{
    // 0 float, 1 signed integer, 2 boolean, 5 unsigned integer.
    int32_t baseType;
    // As the GL type names them: mat2x3 has rows 2 and columns 3.
    int32_t rows;
    int32_t columns;
};
// Values (rows 1) and matrices; false for every other type.
bool GetGlslUniformShape(uint32_t type, GlslUniformShape& shape);
// 2 two-dimensional, 3 three-dimensional, 4 cube; 0 when the type is no sampler of these.
int32_t GetGlslSamplerDimension(uint32_t type);
// The twelve 2D, 3D, cube and 2D-array image types.
bool IsGlslImageType(uint32_t type);

// One active uniform as reflection sees it.
struct GlslActiveUniform
{
    std::string name;
    int32_t arraySize = 0;
    uint32_t type = 0;
    // The location; for a member of a uniform block or an atomic counter, its byte offset.
    int32_t location = -1;
    // The uniform block a member lives in, or the atomic-counter buffer of a counter; -1 none.
    int32_t blockIndex = -1;
};
// Reads uniform `index`; false for the "gl_" names reflection skips. Offsets and block indices
// are read only with `blocks`, the atomic-counter buffer index only with `counters` as well.
bool ReadGlslActiveUniform(GLCallLayerGLES& layer, uint32_t program, int32_t index, bool blocks, bool counters,
                           GlslActiveUniform& uniform);

struct GlslUniformBlock
{
    std::string name;
    int32_t size;
};
// The active uniform blocks; block i is bound to binding point i.
std::vector<GlslUniformBlock> ReadGlslUniformBlocks(GLCallLayerGLES& layer, uint32_t program);

// The binding point of each atomic-counter buffer, by buffer index.
std::vector<int32_t> ReadGlslAtomicCounterBindings(GLCallLayerGLES& layer, uint32_t program);

// An atomic counter waiting for the storage block of its name.
struct GlslPendingCounter
{
    std::string name;
    int32_t nameID;
    int32_t binding;
    int32_t offset;
};
// A counter named at least one character plus "_counter" joins the list under the name without
// the suffix, at the binding of its buffer (-1 for an index past the list) and its offset; others
// are ignored (false).
bool AddGlslPendingCounter(std::vector<GlslPendingCounter>& counters, const std::string& name, int32_t bufferIndex,
                           int32_t offset, const std::vector<int32_t>& atomicBindings);

struct GlslStorageBlock
{
    std::string name;
    int32_t nameID;
    int32_t binding;
    // The matched counter's binding and offset; -1 and 0 without one.
    int32_t counterBinding;
    int32_t counterOffset;
};
// The active storage blocks in resource order; each takes the pending counter of its name off the
// list.
std::vector<GlslStorageBlock> ReadGlslStorageBlocks(GLCallLayerGLES& layer, uint32_t program,
                                                    std::vector<GlslPendingCounter>& counters);

// One 16-byte entry per uniform location of the program's single vectors, all bytes 0xFF until
// a value is sent.
class GlslUniformCacheGLES
{
public:
    // Sized for the highest location of a single-row, single-element value parameter.
    void Allocate(const GpuProgramParameters& parameters);
    // Sends the first `columns` words unless the cache already holds them; base type 0 float,
    // others are integers (the floats truncated).
    void SetVector(GLCallLayerGLES& layer, int32_t location, int32_t baseType, int32_t columns, const float* value);
    size_t GetEntryCount() const { return m_Entries.size() / 4; }

private:
    std::vector<uint32_t> m_Entries;
};
