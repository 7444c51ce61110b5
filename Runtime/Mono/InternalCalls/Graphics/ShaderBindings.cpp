/*
 * Carries calls made on the managed Shader class to native shaders, the name lookup and the global
 * keyword set. Arguments are unwrapped on the way in (receiver to Shader, managed string to UTF-8)
 * and results are wrapped on the way out. The two keyword calls change the one global pass
 * context, which is shared state, while the others concern a single shader or a name.
 * RegisterShaderBindings has to run before a script makes any of these calls.
 */
#include "Runtime/Mono/InternalCalls/Graphics/ShaderBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingShaderProperties.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>
#include <string>

namespace
{
// Callers dereference the result without a test, so they rely on the conversion raising for a bad
// receiver.
Shader* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Shader>(&self);
}

ManagedObject* Shader_Find(ManagedString* name)
{
    // The local string has to outlive the lookup, because c_str() points into it.
    const std::string text = ScriptingStringToUTF8(&name);
    return ObjectToScriptingObject(ScriptMapper::FindShaderInGlobalMap(text.c_str()));
}

int32_t Shader_get_isSupported(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->IsSupported());
}

void Shader_set_maximumLOD(ManagedObject* self, int32_t lod)
{
    Self(self)->SetMaximumLOD(lod);
}

int32_t Shader_get_disableBatching(ManagedObject* self)
{
    // The mode goes back as its raw integer, not folded to a boolean; a shader without a runtime
    // tree answers 0.
    const Corvan::RuntimeShader* tree = Self(self)->GetRuntimeShader();
    return tree != nullptr ? tree->GetBatchingMode() : 0;
}

// The global keywords: every pass drawn from now on requests them beside its material's.
void Shader_EnableKeyword(ManagedString* keyword)
{
    const std::string text = ScriptingStringToUTF8(&keyword);
    GetGlobalShaderPassContext().keywords.Enable(GetOrCreateShaderKeyword(text.c_str()));
}

void Shader_DisableKeyword(ManagedString* keyword)
{
    const std::string text = ScriptingStringToUTF8(&keyword);
    GetGlobalShaderPassContext().keywords.Disable(GetOrCreateShaderKeyword(text.c_str()));
}

int32_t Shader_PropertyToID(ManagedString* name)
{
    return ScriptingStringToPropertyID(name);
}
} // namespace

void RegisterShaderBindings()
{
    RegisterInternalCall("MirelEngine.Shader::Find(System.String)", &Shader_Find);
    RegisterInternalCall("MirelEngine.Shader::get_isSupported()", &Shader_get_isSupported);
    RegisterInternalCall("MirelEngine.Shader::set_maximumLOD(System.Int32)", &Shader_set_maximumLOD);
    RegisterInternalCall("MirelEngine.Shader::get_disableBatching()", &Shader_get_disableBatching);
    RegisterInternalCall("MirelEngine.Shader::EnableKeyword(System.String)", &Shader_EnableKeyword);
    RegisterInternalCall("MirelEngine.Shader::DisableKeyword(System.String)", &Shader_DisableKeyword);
    RegisterInternalCall("MirelEngine.Shader::PropertyToID(System.String)", &Shader_PropertyToID);
}
