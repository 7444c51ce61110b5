#pragma once

// Reads a linked GLSL program's uniform blocks, values and samplers back from GL into its
// parameter record under the engine's property names, and uploads vector values only when they
// changed since the last upload to that program.
#include <cstdint>
#include <string>
#include <vector>

class GLCallLayerGLES;
class GpuProgramParameters;

// The engine name a built-in GL uniform is registered under ("_glesLightSource[2].atten" is
// "mirel_LightAtten2"; "hlslcc_zcmp" prefixes are cut); empty when the GL name stands as it is.
std::string GetGlslEngineUniformName(const std::string& glName);

// Uniform blocks, values, matrices and samplers of the program, which must be current. Samplers
// get units in reflection order and have them set at once.
void ReflectGlslProgram(GLCallLayerGLES& layer, uint32_t program, GpuProgramParameters& parameters);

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
