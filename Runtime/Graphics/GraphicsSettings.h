#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// The project's graphics settings: the built-in render paths' shaders and the shaders every build includes.

class Shader;
class ShaderVariantCollection;
namespace Mirel
{
class Material;
}

// The shader of one built-in render path, and its mode (only the deferred reflections' mode is
// read: 0 switches them off).
struct BuiltinShaderSettings
{
    MIREL_DECLARE_SERIALIZE(BuiltinShaderSettings)

    // Makes the caller's material use this shader: none when the shader is missing; an error
    // and the slot unchanged when its active sub-shader has fewer passes than asked; else a new
    // hidden material, or the slot's material re-pointed when it uses another shader.
    void PrepareMaterial(Mirel::Material*& material, int minimumPassCount) const;

    PPtr<Shader> shader;
    int32_t mode = 1;
};

struct PlatformShaderSettings
{
    MIREL_DECLARE_SERIALIZE(PlatformShaderSettings)

    bool useScreenSpaceShadows = false;
};

// The project's graphics settings: the shaders of the built-in deferred render paths, the shaders
// always included in a build, the shader variant collections to warm up at start, and the
// screen-space-shadow switch. Global manager slot 6. Main thread.
class GraphicsSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)

public:
    explicit GraphicsSettings(MemoryLabel label);

    // The three modes back to 1 and screen-space shadows off; shader references and lists stay.
    void Reset() override;

    // Kind 1 the deferred reflections, kind 2 the light pre-pass, anything else deferred shading.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int kind) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int kind)
    {
        return const_cast<BuiltinShaderSettings&>(
            static_cast<const GraphicsSettings&>(*this).GetBuiltinShaderSettings(kind));
    }
    const PlatformShaderSettings& GetShaderSettings() const { return m_ShaderSettings; }
    // Warms up every preloaded collection that resolves (ShaderVariantCollection::WarmUp); the
    // others are skipped. Graphics start-up, once.
    void WarmUpPreloadedShaders() const;
    const dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    const dynamic_array<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() const
    {
        return m_PreloadedShaders;
    }
    dynamic_array<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders;
    dynamic_array<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    PlatformShaderSettings m_ShaderSettings;
};

// The manager in global manager slot 6, or null while none is loaded.
GraphicsSettings* GetGraphicsSettingsIfLoaded();
