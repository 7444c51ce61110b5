#pragma once

// The GPU program of the OpenGL ES device: one combined GLSL text split into its stages,
// rewritten for the running level and driver, compiled, given fixed attribute locations, linked
// and reflected. A program that fails any step stays marked not supported. Built once on the
// thread that owns the GL context.
#include "Runtime/GfxDevice/GLES/Shaders/GlslReflectionGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GLCallLayerGLES;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    static constexpr int32_t kImplType = 6;

    // An empty source builds nothing and counts as supported. `shaderName` may be null.
    GlslGpuProgramGLES(const char* source, size_t length, GpuProgramOutput& output, const char* shaderName);
    ~GlslGpuProgramGLES() override;

    // The device applies GLSL programs itself.
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}

    uint32_t GetProgram() const { return m_Program; }
    // Shader names by stage slot: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    uint32_t GetShader(int slot) const { return m_Shaders[slot]; }
    bool HasGeometry() const { return m_HasGeometry; }
    bool HasHull() const { return m_HasHull; }
    bool HasDomain() const { return m_HasDomain; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInput; }
    int32_t GetPatchVertexCount() const { return m_PatchVertices; }
    GlslUniformCacheGLES& UniformCache() { return m_UniformCache; }
    // Which vertex channel feeds each attribute location.
    const ShaderChannelBindings& GetChannels() const { return m_Channels; }

private:
    bool Build(GLCallLayerGLES& layer, const std::string& source, GpuProgramOutput& output);

    GlslUniformCacheGLES m_UniformCache;
    ShaderChannelBindings m_Channels;
    uint32_t m_Shaders[6] = {};
    bool m_Linked[2] = {};
    bool m_HasGeometry = false;
    bool m_HasHull = false;
    bool m_HasDomain = false;
    uint32_t m_Program = 0;
    int32_t m_GeometryInput = 0;
    int32_t m_PatchVertices = 0;
};

// The factory the device registers for GLSL program types.
GpuProgram* CreateGlslGpuProgramGLES(int32_t programType, const char* source, GpuProgramOutput& output);
