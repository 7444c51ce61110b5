#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

// MirelEngine.Material: the script side of the engine's material: a shader with the property
// values it is drawn with. A script makes one from a shader or as a copy of another material; the
// constructor makes the native material and binds this object to it, while twins of loaded
// materials are made by the engine without running one. No managed field: every member is an
// internal call, and a null or destroyed material raises NullReferenceException. Properties go by
// name or by the id Shader.PropertyToID gives the name; a property the material does not have
// reads as 0, clear black, no texture, or a scale of one and no offset. Main thread, like every
// script.
namespace MirelEngine
{

class Material : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Material, Object, "MirelEngine", "Material")
    using MaterialArray = System::TypeArrayOf<Material>;

    // Twins of native materials only.
    Material() {}
    // A new material of the shader, with its declared defaults and its name.
    explicit Material(Ref<Shader> shader) { s_CreateWithShader(this, shader.Get()); }
    // A new material with the source's shader, name, saved values and settings.
    explicit Material(Ref<Material> source) { s_CreateWithMaterial(this, source.Get()); }

    // The error shader when its own is missing; setting null leaves the material without one.
    Ref<Shader> get_shader() { return Ref<Shader>::FromObject(s_GetShader(this)); }
    void set_shader(Ref<Shader> value) { s_SetShader(this, value.Get()); }
    MIREL_METHOD(get_shader)
    MIREL_METHOD(set_shader)

    void SetColor(int32_t id, Color value)
    {
        s_SetColor(this, id, BindingOf<Mirel::ScriptRuntime::BindingColor>(value));
    }
    void SetColor(Ref<System::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    Color GetColor(int32_t id)
    {
        Color value{};
        s_GetColor(this, id, BindingOf<Mirel::ScriptRuntime::BindingColor>(value));
        return value;
    }
    Color GetColor(Ref<System::String> name) { return GetColor(Shader::PropertyToID(name)); }
    MIREL_METHOD_SIG(SetColor, void (Material::*)(Ref<System::String>, Color))
    MIREL_METHOD_SIG(GetColor, Color (Material::*)(Ref<System::String>))
    // Vectors are colour properties: a vector set reads back as the colour (x, y, z, w) and the
    // other way round.
    void SetVector(Ref<System::String> name, Vector4 value) { SetColor(name, Color{value.x, value.y, value.z, value.w}); }
    Vector4 GetVector(Ref<System::String> name)
    {
        const Color colour = GetColor(name);
        return Vector4{colour.r, colour.g, colour.b, colour.a};
    }
    MIREL_METHOD(SetVector)
    MIREL_METHOD(GetVector)
    // The main colour, "_Color".
    Color get_primaryColor() { return GetColor(MainColorName()); }
    void set_primaryColor(Color value) { SetColor(MainColorName(), value); }
    MIREL_METHOD(get_primaryColor)
    MIREL_METHOD(set_primaryColor)

    void SetFloat(int32_t id, float value) { s_SetFloat(this, id, value); }
    void SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    float GetFloat(int32_t id) { return s_GetFloat(this, id); }
    float GetFloat(Ref<System::String> name) { return GetFloat(Shader::PropertyToID(name)); }
    MIREL_METHOD_SIG(SetFloat, void (Material::*)(Ref<System::String>, float))
    MIREL_METHOD_SIG(GetFloat, float (Material::*)(Ref<System::String>))
    // Integers are float properties: 7 reads back through GetFloat as 7.0.
    void SetInt(Ref<System::String> name, int32_t value) { SetFloat(name, float(value)); }
    MIREL_METHOD(SetInt)

    void SetTexture(int32_t id, Ref<Texture> value) { s_SetTexture(this, id, value.Get()); }
    void SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
    Ref<Texture> GetTexture(int32_t id) { return Ref<Texture>::FromObject(s_GetTexture(this, id)); }
    Ref<Texture> GetTexture(Ref<System::String> name) { return GetTexture(Shader::PropertyToID(name)); }
    MIREL_METHOD_SIG(SetTexture, void (Material::*)(Ref<System::String>, Ref<Texture>))
    MIREL_METHOD_SIG(GetTexture, Ref<Texture> (Material::*)(Ref<System::String>))
    // The main texture, "_MainTex".
    Ref<Texture> get_primaryTexture() { return GetTexture(Shader::PropertyToID(MainTextureName())); }
    void set_primaryTexture(Ref<Texture> value) { SetTexture(Shader::PropertyToID(MainTextureName()), value); }
    MIREL_METHOD(get_primaryTexture)
    MIREL_METHOD(set_primaryTexture)

    bool HasProperty(int32_t id) { return s_HasProperty(this, id) != 0; }
    bool HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }
    MIREL_METHOD_SIG(HasProperty, bool (Material::*)(Ref<System::String>))

    // A texture property's scale and offset; setting one keeps the other.
    Vector2 GetTextureScale(Ref<System::String> name)
    {
        const Vector4 st = GetTextureScaleAndOffset(name);
        return Vector2{st.x, st.y};
    }
    Vector2 GetTextureOffset(Ref<System::String> name)
    {
        const Vector4 st = GetTextureScaleAndOffset(name);
        return Vector2{st.z, st.w};
    }
    void SetTextureScale(Ref<System::String> name, Vector2 value)
    {
        s_SetTextureScale(this, name.Get(), BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
    }
    void SetTextureOffset(Ref<System::String> name, Vector2 value)
    {
        s_SetTextureOffset(this, name.Get(), BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
    }
    // The main texture's offset and scale.
    Vector2 get_primaryTextureOffset() { return GetTextureOffset(MainTextureName()); }
    void set_primaryTextureOffset(Vector2 value) { SetTextureOffset(MainTextureName(), value); }
    Vector2 get_primaryTextureScale() { return GetTextureScale(MainTextureName()); }
    void set_primaryTextureScale(Vector2 value) { SetTextureScale(MainTextureName(), value); }
    MIREL_METHOD(GetTextureScale)
    MIREL_METHOD(GetTextureOffset)
    MIREL_METHOD(SetTextureScale)
    MIREL_METHOD(SetTextureOffset)
    MIREL_METHOD(get_primaryTextureOffset)
    MIREL_METHOD(set_primaryTextureOffset)
    MIREL_METHOD(get_primaryTextureScale)
    MIREL_METHOD(set_primaryTextureScale)

    // The passes of the shader's first sub-shader; SetPass sets one up for immediate drawing and
    // answers whether it could (an index outside them is logged and refused).
    int32_t get_passCount() { return s_GetPassCount(this); }
    bool SetPass(int32_t pass) { return s_SetPass(this, pass) != 0; }
    // A negative queue draws in the shader's own.
    void set_renderQueue(int32_t value) { s_SetRenderQueue(this, value); }
    // Every value and setting of the source, keeping this material's shader; null is logged.
    void CopyPropertiesFromMaterial(Ref<Material> source) { s_CopyPropertiesFromMaterial(this, source.Get()); }
    void EnableKeyword(Ref<System::String> keyword) { s_EnableKeyword(this, keyword.Get()); }
    void DisableKeyword(Ref<System::String> keyword) { s_DisableKeyword(this, keyword.Get()); }
    MIREL_METHOD(get_passCount)
    MIREL_METHOD(SetPass)
    MIREL_METHOD(set_renderQueue)
    MIREL_METHOD(CopyPropertiesFromMaterial)
    MIREL_METHOD(EnableKeyword)
    MIREL_METHOD(DisableKeyword)

private:
    using O = System::Object;
    using S = System::String;
    using C = Mirel::ScriptRuntime::BindingColor;
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using V4 = Mirel::ScriptRuntime::BindingVector4;

    // The names the engine's shaders give their main colour and main texture.
    static Ref<System::String> MainColorName() { return System::String::New("_Color"); }
    static Ref<System::String> MainTextureName() { return System::String::New("_MainTex"); }
    Vector4 GetTextureScaleAndOffset(Ref<System::String> name)
    {
        Vector4 st{};
        s_GetTextureScaleAndOffset(this, name.Get(), BindingOf<V4>(st));
        return st;
    }

public:
    MIREL_BOUND_MEMBER(s_GetShader, O*(O*), "MirelEngine.Material::get_shader()");
    MIREL_BOUND_MEMBER(s_SetShader, void(O*, O*), "MirelEngine.Material::set_shader(MirelEngine.Shader)");
    MIREL_BOUND_MEMBER(
        s_SetColor, void(O*, int32_t, const C*),
        "MirelEngine.Material::INTERNAL_CALL_SetColor(MirelEngine.Material,System.Int32,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(
        s_GetColor, void(O*, int32_t, C*),
        "MirelEngine.Material::INTERNAL_CALL_GetColor(MirelEngine.Material,System.Int32,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetTexture, void(O*, int32_t, O*),
                       "MirelEngine.Material::SetTexture(System.Int32,MirelEngine.Texture)");
    MIREL_BOUND_MEMBER(s_GetTexture, O*(O*, int32_t), "MirelEngine.Material::GetTexture(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetTextureScaleAndOffset, void(O*, S*, V4*),
                       "MirelEngine.Material::Internal_GetTextureScaleAndOffset(MirelEngine.Material,System.String,"
                       "MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(s_SetTextureOffset, void(O*, S*, const V2*),
                       "MirelEngine.Material::INTERNAL_CALL_SetTextureOffset(MirelEngine.Material,System.String,"
                       "MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetTextureScale, void(O*, S*, const V2*),
                       "MirelEngine.Material::INTERNAL_CALL_SetTextureScale(MirelEngine.Material,System.String,"
                       "MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetFloat, void(O*, int32_t, float),
                       "MirelEngine.Material::SetFloat(System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_GetFloat, float(O*, int32_t), "MirelEngine.Material::GetFloat(System.Int32)");
    MIREL_BOUND_MEMBER(s_HasProperty, int32_t(O*, int32_t), "MirelEngine.Material::HasProperty(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetPassCount, int32_t(O*), "MirelEngine.Material::get_passCount()");
    MIREL_BOUND_MEMBER(s_SetPass, int32_t(O*, int32_t), "MirelEngine.Material::SetPass(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetRenderQueue, void(O*, int32_t), "MirelEngine.Material::set_renderQueue(System.Int32)");
    MIREL_BOUND_MEMBER(s_CreateWithShader, void(O*, O*),
                       "MirelEngine.Material::Internal_CreateWithShader(MirelEngine.Material,MirelEngine.Shader)");
    MIREL_BOUND_MEMBER(s_CreateWithMaterial, void(O*, O*),
                       "MirelEngine.Material::Internal_CreateWithMaterial(MirelEngine.Material,MirelEngine.Material)");
    MIREL_BOUND_MEMBER(s_CopyPropertiesFromMaterial, void(O*, O*),
                       "MirelEngine.Material::CopyPropertiesFromMaterial(MirelEngine.Material)");
    MIREL_BOUND_MEMBER(s_EnableKeyword, void(O*, S*), "MirelEngine.Material::EnableKeyword(System.String)");
    MIREL_BOUND_MEMBER(s_DisableKeyword, void(O*, S*), "MirelEngine.Material::DisableKeyword(System.String)");
};

} // namespace MirelEngine
