#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <map>

// The shader name map: the project's shaders by the names their sources declare.

class Shader;

// Orders shader references by instance id, as the map stores them.
struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

using ShaderObjectToNameMap = std::map<PPtr<Shader>, core::string, ShaderReferenceLess>;

// The stored wrapper of the project's shaders and their names.
struct NameToObjectMap
{
    MIREL_DECLARE_SERIALIZE(NameToObjectMap)

    ShaderObjectToNameMap objectToName;
};

// The shader name map: the project's shaders by the names declared in their sources, for
// Shader.Find, the fallbacks and dependencies of shaders that are not baked, and the engine's own
// effects; old built-in names translate to their current ones. Filled from the global settings;
// global manager slot 4. Main thread.
class ScriptMapper : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)

public:
    // With it set and m_PreloadShaders false, the shaders are neither read nor written.
    static constexpr uint32_t kSkipUnpreloadedShadersOption = 0x02000000;

    explicit ScriptMapper(MemoryLabel label);

    // The shader of that name, trying the current name of an old built-in name next; none.
    Shader* FindShader(const char* name) const;
    // Among the entries of that name, the last that resolves to a shader without hide flags 61,
    // or the first that resolves when every one has them; none.
    Shader* FindShaderInMap(const char* name) const;
    // The name index again from the map.
    void RebuildNameIndex();

    // Adds or renames an entry (the index follows).
    void AddShader(Shader& shader, const core::string& name);
    const ShaderObjectToNameMap& GetObjectToName() const { return m_Shaders.objectToName; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    // FindShader on the global name map; none without one.
    static Shader* FindShaderInGlobalMap(const char* name);

private:
    // Byte-wise, case-sensitive order, as strcmp.
    struct NameLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };

    NameToObjectMap m_Shaders;
    std::multimap<core::string, PPtr<Shader>, NameLess> m_NameIndex;
    bool m_PreloadShaders = false;
};

// The global name map, or none.
ScriptMapper* GetScriptMapperManager();

// The current name of an old built-in shader name (exact, case-sensitive); none for other names.
const char* LegacyShaderNameToCurrent(const char* name);
