#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.SystemInfo: the device and its graphics capabilities. Every member is one internal
// call; the device strings are worked out by the platform layer once and kept. Main thread.
namespace MirelEngine
{

// 0..21 are valid formats (10 and 21 have no name here); SupportsRenderTextureFormat refuses any
// other value.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    ARGBInt = 17,
    RGInt = 18,
    RInt = 19,
    BGRA32 = 20,
};
MIREL_ENUM(RenderTextureFormat, "MirelEngine", "RenderTextureFormat")

class SystemInfo : public System::Object
{
    MIREL_CLASS(SystemInfo, System::Object, "MirelEngine", "SystemInfo")

public:
    // The operating system's name and version joined with one blank.
    static Ref<System::String> get_operatingSystem() { return s_GetOperatingSystem(); }
    static Ref<System::String> get_graphicsDeviceVersion() { return s_GetGraphicsDeviceVersion(); }
    static int32_t get_graphicsShaderLevel() { return s_GetGraphicsShaderLevel(); }
    static bool get_supportsRenderTextures() { return s_GetSupportsRenderTextures() != 0; }
    static bool get_supportsImageEffects() { return s_GetSupportsImageEffects() != 0; }
    static bool get_supportsComputeShaders() { return s_GetSupportsComputeShaders() != 0; }
    // False without render textures; a format of 22 or more (or a negative one) raises
    // ArgumentException "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat".
    static bool SupportsRenderTextureFormat(RenderTextureFormat format)
    {
        return s_SupportsRenderTextureFormat(int32_t(format)) != 0;
    }
    // The non-power-of-two texture support level.
    static int32_t get_npotSupport() { return s_GetNpotSupport(); }
    static Ref<System::String> get_deviceUniqueIdentifier() { return s_GetDeviceUniqueIdentifier(); }
    static Ref<System::String> get_deviceName() { return s_GetDeviceName(); }
    static Ref<System::String> get_deviceModel() { return s_GetDeviceModel(); }

    MIREL_BOUND_MEMBER(s_GetOperatingSystem, System::String*(), "MirelEngine.SystemInfo::get_operatingSystem()");
    MIREL_BOUND_MEMBER(s_GetGraphicsDeviceVersion, System::String*(), "MirelEngine.SystemInfo::get_graphicsDeviceVersion()");
    MIREL_BOUND_MEMBER(s_GetGraphicsShaderLevel, int32_t(), "MirelEngine.SystemInfo::get_graphicsShaderLevel()");
    MIREL_BOUND_MEMBER(s_GetSupportsRenderTextures, int32_t(), "MirelEngine.SystemInfo::get_supportsRenderTextures()");
    MIREL_BOUND_MEMBER(s_GetSupportsImageEffects, int32_t(), "MirelEngine.SystemInfo::get_supportsImageEffects()");
    MIREL_BOUND_MEMBER(s_GetSupportsComputeShaders, int32_t(), "MirelEngine.SystemInfo::get_supportsComputeShaders()");
    MIREL_BOUND_MEMBER(s_SupportsRenderTextureFormat, int32_t(int32_t),
                       "MirelEngine.SystemInfo::SupportsRenderTextureFormat(MirelEngine.RenderTextureFormat)");
    MIREL_BOUND_MEMBER(s_GetNpotSupport, int32_t(), "MirelEngine.SystemInfo::get_npotSupport()");
    MIREL_BOUND_MEMBER(s_GetDeviceUniqueIdentifier, System::String*(), "MirelEngine.SystemInfo::get_deviceUniqueIdentifier()");
    MIREL_BOUND_MEMBER(s_GetDeviceName, System::String*(), "MirelEngine.SystemInfo::get_deviceName()");
    MIREL_BOUND_MEMBER(s_GetDeviceModel, System::String*(), "MirelEngine.SystemInfo::get_deviceModel()");
};

} // namespace MirelEngine
