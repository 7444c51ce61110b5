/*
 * Stores the render-path shaders and turns them into usable materials on request. Transfer carries
 * the references and modes to and from serialized data; later PrepareMaterial resolves a reference
 * through its instance ID and fills or re-points the caller's material slot. Warm-up resolves its
 * list in the same way, so a reference that leads to no object is tolerated in both places.
 */
#include "Runtime/Graphics/GraphicsSettings.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <string>

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    // Stored mode first, although the reference comes first in memory.
    transfer.Transfer(mode, "m_Mode");
    transfer.Transfer(shader, "m_Shader");
}
MIREL_INSTANTIATE_TRANSFERS(BuiltinShaderSettings)

void BuiltinShaderSettings::PrepareMaterial(Mirel::Material*& material, int minimumPassCount) const
{
    // The type is checked before the cast because the ID may lead to no object or to one of
    // another class. Either way the caller's slot keeps what it held.
    Object* object = DereferenceInstanceID(shader.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Shader::kClassID))
        return;
    Shader& resolved = static_cast<Shader&>(*object);
    const Corvan::RuntimeShader* tree = resolved.GetRuntimeShader();
    // The sub-shader count is tested before the active sub-shader is asked for its passes. With
    // minimumPassCount 2, a shader with one pass is reported and refused, while one with two or
    // more goes on.
    if (tree == nullptr || tree->GetSubShaderCount() == 0 ||
        tree->GetActiveSubShader().GetPassCount() < minimumPassCount)
    {
        const std::string message =
            "This custom render path shader needs to have at least " + std::to_string(minimumPassCount) + " passes.";
        LogMessage(message.c_str(), 0, "", 0, kLogError, resolved.GetInstanceID(), 0, 0);
        return;
    }
    // The slot is a reference to the caller's pointer, so a new material is kept there and reused
    // by later calls. SetShader runs only when the shader differs.
    if (material == nullptr)
        material = Mirel::Material::CreateMaterial(resolved, 61);
    else if (material->GetShader() != &resolved)
        material->SetShader(&resolved);
}

template <class TransferFunction>
void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(useScreenSpaceShadows, "useScreenSpaceShadows");
    // A lone bool would leave the following data unaligned.
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(PlatformShaderSettings)

GraphicsSettings::GraphicsSettings(MemoryLabel label)
    : GlobalGameManager(label), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label)
{
}

void GraphicsSettings::Reset()
{
    // These are the same values as the member initialisers in the header; keep the two in step.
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
    // Unknown kinds land here too, so a reference to a member is returned for every value. The
    // non-const overload casts this result and writes through it, so it must never refer to a
    // temporary.
    return m_Deferred;
}

void GraphicsSettings::WarmUpPreloadedShaders() const
{
    // The count is taken once: a warm-up does not change the list, and what it loads cannot.
    const size_t count = m_PreloadedShaders.size();
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = DereferenceInstanceID(m_PreloadedShaders[i].GetInstanceID());
        if (object != nullptr && IsDerivedFrom(*object, ShaderVariantCollection::kClassID))
            static_cast<ShaderVariantCollection*>(object)->WarmUp();
    }
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The base class's data comes first, then the version, then the fields; the order of these
    // calls is the order in which the fields are visited.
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
    // The cast is unchecked and relies on the slot holding this class; a null pointer stays null
    // through it.
    return static_cast<GraphicsSettings*>(GetGlobalManager(kManagerGraphicsSettings));
}
