#include "Runtime/Graphics/GraphicsSettings.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    // Stored mode first, although the reference comes first in memory.
    transfer.Transfer(mode, "m_Mode");
    transfer.Transfer(shader, "m_Shader");
}
MIREL_INSTANTIATE_TRANSFERS(BuiltinShaderSettings)

template <class TransferFunction>
void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(useScreenSpaceShadows, "useScreenSpaceShadows");
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(PlatformShaderSettings)

GraphicsSettings::GraphicsSettings(MemoryLabel label)
    : GlobalGameManager(label), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label)
{
}

void GraphicsSettings::Reset()
{
    m_Deferred.mode = 1;
    m_DeferredReflections.mode = 1;
    m_LegacyDeferred.mode = 1;
    m_ShaderSettings.useScreenSpaceShadows = false;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int kind) const
{
    if (kind == 1)
        return m_DeferredReflections;
    if (kind == 2)
        return m_LegacyDeferred;
    return m_Deferred;
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_ShaderSettings, "m_ShaderSettings");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GraphicsSettings)

GraphicsSettings* GetGraphicsSettingsIfLoaded()
{
    return static_cast<GraphicsSettings*>(GetGlobalManager(kManagerGraphicsSettings));
}
