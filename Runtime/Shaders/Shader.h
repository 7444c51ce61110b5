#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Corvan
{
class RuntimeShader;
}

// A shader: the object that owns a run-time shader tree. For now a plain object with the instance
// id it is known by; the shader asset grows from it (text, sub-program blob, parsing, the name
// map). Main thread.
class Shader
{
public:
    explicit Shader(int32_t instanceId);
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader();

    int32_t GetInstanceID() const { return m_InstanceId; }
    Corvan::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Takes the tree (the previous one is destroyed).
    void SetRuntimeShader(Corvan::RuntimeShader* tree);

    // The compiled sub-programs the asset carries beside its text (decompressed); the builder
    // reads the variants its text names by index from them.
    const std::vector<uint8_t>& GetCompiledPrograms() const { return m_CompiledPrograms; }
    void SetCompiledPrograms(std::vector<uint8_t> blob) { m_CompiledPrograms = std::move(blob); }
    // Loaded from an asset file, as opposed to made from a string at run time; the two get
    // different words when no sub-shader runs.
    bool IsPersistent() const { return m_Persistent; }
    void SetPersistent(bool persistent) { m_Persistent = persistent; }

    // The built-in error shader, none until the built-in shaders load.
    static Shader* GetErrorShader();
    // Pass application reports shaders to repair: their ids (0 for none) are queued.
    static void MarkNeedsErrorShader(Shader* shader);
    static void MarkNeedsVariantPurge(Shader* shader);
    static const std::vector<int32_t>& GetNeedsErrorShaderQueue();
    static const std::vector<int32_t>& GetNeedsVariantPurgeQueue();
    static void ClearRepairQueues();

    // Stand-ins for the built-in error and clear shaders until those load from the built-in
    // resources (null removes them); the caller keeps ownership.
    static void InstallBuiltinShaders(Shader* errorShader, Shader* clearShader);

private:
    int32_t m_InstanceId;
    Corvan::RuntimeShader* m_RuntimeShader = nullptr;
    std::vector<uint8_t> m_CompiledPrograms;
    bool m_Persistent = false;
};

// The engine's internal clear shader; none until the built-in shaders load.
Shader* GetInternalClearShader();

// The shader of that name among the dependencies (the ids of the shaders being loaded) or the
// loaded shaders; none while shaders cannot be found by name.
Shader* FindShaderForDependency(const core::string& name, std::vector<int32_t>& dependencies, bool baked);
