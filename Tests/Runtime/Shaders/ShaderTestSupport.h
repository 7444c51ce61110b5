#pragma once

// Shader objects for tests: one made through the class registry and destroyed with its holder, and
// shaders put at the places of the built-in error and clear shaders, as the built-in resource
// file would hold them.
//
//   ShaderObject shader;                       // *shader: a Shader on the default tree
//   BuiltinShaderPlaces builtins;
//   Shader& error = builtins.Make("Internal-ErrorShader.shader");
//   error.SetRuntimeShader(tree);
//   Shader::GetErrorShader();                  // its tree is now the default tree
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace ShaderTesting
{
// The classes shaders need, registered on first use when the program has not registered the
// engine's class list (the device-level suites and benchmarks run without it).
inline void EnsureShaderClasses()
{
    if (FindClassRecord(Shader::kClassID) != nullptr)
        return;
    static const ImplementedClass kClasses[] = {
        Abstract<Object>(),          Abstract<GameManager>(), Abstract<GlobalGameManager>(),
        Concrete<EditorExtension>(), Abstract<NamedObject>(), Concrete<TextAsset>(),
        ConcreteWithMode<Shader>(),  Concrete<ScriptMapper>(),
    };
    RegisterClassList(kClasses, std::size(kClasses));
    InitializeClassRegistry();
}

inline Shader* ProduceShader(InstanceID instanceID = 0)
{
    EnsureShaderClasses();
    return static_cast<Shader*>(ProduceObject(Shader::kClassID, instanceID, kMemShader, kCreateObjectDefault));
}

class ShaderObject
{
public:
    ShaderObject() : m_Shader(ProduceShader()) {}
    ~ShaderObject() { DestroySingleObject(m_Shader); }
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    Shader& operator*() const { return *m_Shader; }
    Shader* operator->() const { return m_Shader; }
    Shader* get() const { return m_Shader; }

private:
    Shader* m_Shader;
};

class BuiltinShaderPlaces
{
public:
    BuiltinShaderPlaces()
    {
        if (GetPersistentManagerPtr() == nullptr)
        {
            CreatePersistentManager();
            m_OwnsPersistentManager = true;
        }
        DestroyBuiltinResources();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }
    ~BuiltinShaderPlaces()
    {
        for (Shader* shader : m_Made)
            DestroySingleObject(shader);
        Shader::DeleteDefaultShader();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
    }
    BuiltinShaderPlaces(const BuiltinShaderPlaces&) = delete;
    BuiltinShaderPlaces& operator=(const BuiltinShaderPlaces&) = delete;

    // A shader at the built-in place of that name.
    Shader& Make(const char* name)
    {
        InstanceID instanceID = 0;
        for (const BuiltinResourceEntry& entry : GetResourceManagerBuiltins().GetEntries())
        {
            if (entry.classID == Shader::kClassID && std::strcmp(entry.name, name) == 0)
                instanceID = entry.instanceID;
        }
        Shader* shader = ProduceShader(instanceID);
        m_Made.push_back(shader);
        return *shader;
    }
    // The error shader with that tree, made the default tree.
    Shader& MakeErrorShader(Corvan::RuntimeShader* tree)
    {
        Shader& shader = Make("Internal-ErrorShader.shader");
        shader.SetRuntimeShader(tree);
        Shader::GetErrorShader();
        return shader;
    }

private:
    std::vector<Shader*> m_Made;
    bool m_OwnsPersistentManager = false;
};
} // namespace ShaderTesting
