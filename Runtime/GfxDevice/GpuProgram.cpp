/*
 * Creates GPU programs from a numeric program type. The type's range selects GLSL or Metal, the
 * renderer must belong to that family, and the factory registered for the backend then builds the
 * program. The factory table starts empty, so registration has to come before creation. A separate
 * check answers from the same type ranges, using the resource device's renderer, without building
 * anything. GpuProgramOutput owns the parameter and channel objects, made on first request.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

namespace
{
// An empty slot makes creation return null. The table has no lock, so registering must not overlap
// creation on another thread.
GpuProgramFactory s_Factories[kGpuProgramBackendCount] = {};

bool IsGLFamily(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// The API levels a GLSL type was compiled for.
bool GLSLTypeMatchesLevel(int32_t type, int32_t level)
{
    // Inclusive lowest and highest level, one row per type counted from kGpuProgramGLSLFirst: the
    // second row accepts levels 3 and 4. The index isn't checked here, so callers test the GLSL
    // range first.
    static const int32_t kLevels[][2] = {{4, 4}, {3, 4}, {2, 4}, {1, 4}, {6, 13}, {9, 13}, {11, 13}};
    const int32_t* range = kLevels[type - kGpuProgramGLSLFirst];
    return level >= range[0] && level <= range[1];
}

// Types 2-5 are also made where the capabilities say the device runs that level's programs.
bool GLSLTypeCompatible(int32_t type)
{
    const GLESCapabilities& caps = GetGraphicsCaps().gles;
    switch (type)
    {
    case 2:
    case 3:
        return caps.hasES31Compatibility;
    case 4:
        return caps.hasES3Compatibility;
    case 5:
        return caps.hasES2Compatibility;
    default:
        return false;
    }
}

int32_t ResourceRenderer()
{
    const GfxDevice* device = GetResourceGfxDevice();
    // Having no device counts as the null renderer, for which CheckGpuProgramTypeSupport accepts
    // every type.
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

// These types are recognised but never built here, so creation refuses them without the error
// logged for unknown ones.
bool IsOtherPlatformType(int32_t type)
{
    return type == kGpuProgramNone || (type >= 9 && type <= 22);
}
} // namespace

GpuProgramOutput::GpuProgramOutput() = default;

GpuProgramOutput::~GpuProgramOutput()
{
    // The parameter object's lists go in reverse order of creation with it.
    m_Channels.reset();
    // Explicit resets fix the order, channels before parameters, whatever order the members are
    // declared in.
    m_Parameters.reset();
}

// Repeated calls return the same object, so what earlier callers put in it is kept. The reference
// lasts only while this output holds the object.
GpuProgramParameters& GpuProgramOutput::CreateParameters()
{
    if (m_Parameters == nullptr)
        m_Parameters = std::make_unique<GpuProgramParameters>();
    return *m_Parameters;
}

ShaderChannelBindings& GpuProgramOutput::CreateChannels()
{
    if (m_Channels == nullptr)
        m_Channels = std::make_unique<ShaderChannelBindings>();
    return *m_Channels;
}

GpuProgramTypeSupport CheckGpuProgramTypeSupport(int32_t programType)
{
    const int32_t renderer = ResourceRenderer();
    if (renderer == kGfxRendererNull)
        return kGpuProgramTypeSupported;
    if (IsOtherPlatformType(programType))
        return kGpuProgramTypeUnavailable;
    // Only the level range counts here; the capability flags that widen creation are not
    // consulted.
    if (programType >= kGpuProgramGLSLFirst && programType <= kGpuProgramGLSLLast)
        return IsGLFamily(renderer) && GLSLTypeMatchesLevel(programType, GetGraphicsCaps().gles.apiLevel)
                   ? kGpuProgramTypeSupported
                   : kGpuProgramTypeUnavailable;
    if (programType >= kGpuProgramMetalFirst && programType <= kGpuProgramMetalLast)
        return renderer == kGfxRendererMetal ? kGpuProgramTypeSupported : kGpuProgramTypeUnavailable;
    return kGpuProgramTypeUnknown;
}

void RegisterGpuProgramFactory(GpuProgramBackend backend, GpuProgramFactory factory)
{
    // An index outside the table is ignored. Registering again replaces the earlier factory, and
    // passing null empties the slot.
    if (backend >= 0 && backend < kGpuProgramBackendCount)
        s_Factories[backend] = factory;
}

GpuProgram* CreateGpuProgramForRenderer(int32_t renderer, int32_t programType, const char* source,
                                        GpuProgramOutput& output)
{
    if (IsOtherPlatformType(programType))
        return nullptr;
    if (programType >= kGpuProgramGLSLFirst && programType <= kGpuProgramGLSLLast)
    {
        if (!IsGLFamily(renderer))
            return nullptr;
        // Either test is enough: type 4 outside its level range is still built when
        // hasES3Compatibility is set. Types without a flag depend on the level alone.
        if (!GLSLTypeMatchesLevel(programType, GetGraphicsCaps().gles.apiLevel) && !GLSLTypeCompatible(programType))
            return nullptr;
        GpuProgramFactory factory = s_Factories[kGpuProgramBackendGLSL];
        return factory != nullptr ? factory(programType, source, output) : nullptr;
    }
    if (programType >= kGpuProgramMetalFirst && programType <= kGpuProgramMetalLast)
    {
        if (renderer != kGfxRendererMetal)
            return nullptr;
        GpuProgramFactory factory = s_Factories[kGpuProgramBackendMetal];
        return factory != nullptr ? factory(programType, source, output) : nullptr;
    }
    // Reached only by types outside all the ranges above; the other refusals return null without
    // logging here.
    LogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
               "asset from an old Mirel version.",
               0, "", 0, kLogError, 0, 0, 0);
    return nullptr;
}
