#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// MirelEngine.Shader: the script side of a shader asset: found by name, asked whether it runs on
// this device, and the global keywords every pass is drawn with. No managed field; each member is
// one internal call, and the native side raises NullReferenceException for a null or destroyed
// shader. Main thread, like every script.
namespace MirelEngine
{

class Shader : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Shader, Object, "MirelEngine", "Shader")
    // Twins of native shaders only: a script makes no shader of its own.
    Shader() {}

    // The shader of that name (legacy names included), or null.
    static Ref<Shader> Find(Ref<System::String> name) { return Ref<Shader>::FromObject(s_Find(name.Get())); }
    // False when none of its sub-shaders runs here and it draws as the error shader.
    bool get_isSupported() { return s_GetIsSupported(this) != 0; }
    void set_maximumLOD(int32_t value) { s_SetMaximumLOD(this, value); }
    // 0 batching allowed, 1 never batched, 2 not batched while its level of detail fades.
    int32_t get_disableBatching() { return s_GetDisableBatching(this); }
    // The keywords every pass is drawn with, beside each material's own.
    static void EnableKeyword(Ref<System::String> keyword) { s_EnableKeyword(keyword.Get()); }
    static void DisableKeyword(Ref<System::String> keyword) { s_DisableKeyword(keyword.Get()); }
    // The id that material properties of that name are set and read by; -1 for null or "".
    static int32_t PropertyToID(Ref<System::String> name) { return s_PropertyToID(name.Get()); }
    MIREL_METHOD(Find)
    MIREL_METHOD(get_isSupported)
    MIREL_METHOD(set_maximumLOD)
    MIREL_METHOD(get_disableBatching)
    MIREL_METHOD(EnableKeyword)
    MIREL_METHOD(DisableKeyword)
    MIREL_METHOD(PropertyToID)

private:
    using O = System::Object;
    using S = System::String;

public:
    MIREL_BOUND_MEMBER(s_Find, O*(S*), "MirelEngine.Shader::Find(System.String)");
    MIREL_BOUND_MEMBER(s_GetIsSupported, int32_t(O*), "MirelEngine.Shader::get_isSupported()");
    MIREL_BOUND_MEMBER(s_SetMaximumLOD, void(O*, int32_t), "MirelEngine.Shader::set_maximumLOD(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetDisableBatching, int32_t(O*), "MirelEngine.Shader::get_disableBatching()");
    MIREL_BOUND_MEMBER(s_EnableKeyword, void(S*), "MirelEngine.Shader::EnableKeyword(System.String)");
    MIREL_BOUND_MEMBER(s_DisableKeyword, void(S*), "MirelEngine.Shader::DisableKeyword(System.String)");
    MIREL_BOUND_MEMBER(s_PropertyToID, int32_t(S*), "MirelEngine.Shader::PropertyToID(System.String)");
};

} // namespace MirelEngine
