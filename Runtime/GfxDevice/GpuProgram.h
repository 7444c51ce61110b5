#pragma once

#include <cstdint>
#include <memory>

// Device programs: the base of every program the device builds, and what program creation fills.

class GpuProgramParameters;
struct ShaderChannelBindings;

// The base of every device program (the GLSL program on OpenGL ES, the Metal program). Made by
// CreateGpuProgram for the shader code, which owns it and destroys it through the device. A
// program the backend failed to build is still made, marked not supported.
class GpuProgram
{
public:
    GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
    virtual ~GpuProgram() = default;
    // Makes the program current and applies a packed parameter stream (GpuProgramParameters).
    virtual void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* stream) = 0;
    virtual bool IsSupported() const { return !notSupported; }

    int32_t implType = -1;
    bool notSupported = false;
    uint8_t gpuProgramFlags = 0;
    int32_t gpuProgramData = 0;
};

// What program creation fills for the shader code: the parameter lists and the vertex-channel
// assignment, each made on request and owned here.
class GpuProgramOutput
{
public:
    GpuProgramOutput();
    ~GpuProgramOutput();
    GpuProgramOutput(const GpuProgramOutput&) = delete;
    GpuProgramOutput& operator=(const GpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParameters();
    ShaderChannelBindings& CreateChannels();
    GpuProgramParameters* GetParameters() const { return m_Parameters.get(); }
    ShaderChannelBindings* GetChannels() const { return m_Channels.get(); }
    // Trades what both hold; the objects themselves stay where they are.
    void Swap(GpuProgramOutput& other)
    {
        m_Parameters.swap(other.m_Parameters);
        m_Channels.swap(other.m_Channels);
    }

private:
    std::unique_ptr<GpuProgramParameters> m_Parameters;
    std::unique_ptr<ShaderChannelBindings> m_Channels;
    int32_t m_Reserved = 0;
};

// Program types as stored in shader data: 1 none, 2-8 GLSL for the API levels of the device's
// capabilities, 9-22 other platforms, 23 and 24 Metal.
enum GpuProgramType : int32_t
{
    kGpuProgramNone = 1,
    kGpuProgramGLSLFirst = 2,
    kGpuProgramGLSLLast = 8,
    kGpuProgramMetalFirst = 23,
    kGpuProgramMetalLast = 24,
};

// What CheckGpuProgramTypeSupport answers.
enum GpuProgramTypeSupport : int32_t
{
    kGpuProgramTypeSupported = 0,
    // A known type this device cannot create (another platform, API level or backend): the
    // shader loader drops its variants without a word.
    kGpuProgramTypeUnavailable = 1,
    // A type outside the table: the shader data comes from elsewhere, and the loader reports it.
    kGpuProgramTypeUnknown = 2,
};

// Whether the shader loader may create variants of a stored program type on the resource device,
// asked before creating them. The levels alone decide: the compatibility flags, with which
// creation also makes types 2-5 of another level, are not consulted. The null device answers
// kGpuProgramTypeSupported for every type, unknown ones included.
GpuProgramTypeSupport CheckGpuProgramTypeSupport(int32_t programType);

// The backend program classes, reached through the factories their libraries register (the
// OpenGL ES library for GLSL, the Metal library for Metal); none registered: no program.
using GpuProgramFactory = GpuProgram* (*)(int32_t programType, const char* source, GpuProgramOutput& output);
enum GpuProgramBackend : int32_t
{
    kGpuProgramBackendGLSL = 0,
    kGpuProgramBackendMetal = 1,
    kGpuProgramBackendCount = 2,
};
void RegisterGpuProgramFactory(GpuProgramBackend backend, GpuProgramFactory factory);

// The selection behind GfxDevice::CreateGpuProgram, for the renderer kind of the resource device.
GpuProgram* CreateGpuProgramForRenderer(int32_t renderer, int32_t programType, const char* source,
                                        GpuProgramOutput& output);
