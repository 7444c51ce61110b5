#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"

namespace
{
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
std::vector<int32_t> s_NeedsErrorShader;
std::vector<int32_t> s_NeedsVariantPurge;
} // namespace

Shader::Shader(int32_t instanceId) : m_InstanceId(instanceId)
{
}

Shader::~Shader()
{
    SetRuntimeShader(nullptr);
}

void Shader::SetRuntimeShader(Corvan::RuntimeShader* tree)
{
    if (m_RuntimeShader == tree)
        return;
    if (m_RuntimeShader != nullptr)
        MIREL_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = tree;
}

Shader* Shader::GetErrorShader()
{
    return s_ErrorShader;
}

void Shader::MarkNeedsErrorShader(Shader* shader)
{
    s_NeedsErrorShader.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::MarkNeedsVariantPurge(Shader* shader)
{
    s_NeedsVariantPurge.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

const std::vector<int32_t>& Shader::GetNeedsErrorShaderQueue()
{
    return s_NeedsErrorShader;
}

const std::vector<int32_t>& Shader::GetNeedsVariantPurgeQueue()
{
    return s_NeedsVariantPurge;
}

void Shader::ClearRepairQueues()
{
    s_NeedsErrorShader.clear();
    s_NeedsVariantPurge.clear();
}

void Shader::InstallBuiltinShaders(Shader* errorShader, Shader* clearShader)
{
    s_ErrorShader = errorShader;
    s_ClearShader = clearShader;
}

Shader* GetInternalClearShader()
{
    return s_ClearShader;
}

Shader* FindShaderForDependency(const core::string& /*name*/, std::vector<int32_t>& /*dependencies*/, bool /*baked*/)
{
    // Shaders are not yet found by name: no loaded shader answers.
    return nullptr;
}
