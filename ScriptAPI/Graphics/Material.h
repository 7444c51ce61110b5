#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

// A render material as scripts hand it around: a reference that renderers hold in their material
// slots, with the main texture's scale and the colour and float properties scripts set by name.
// The engine's material (with its shader) does not exist yet; until it does this is a data asset
// of the script API, so that references to it are engine object references which copies of
// prefabs keep, and the properties are stored on it as named values that nothing draws. Its
// managed name is "MirelEngine.Rendering.Material", as the engine's class table maps
// "MirelEngine.Material" to the native material class. Instances come from
// ScriptableObject::CreateInstance. Main thread, like every script.
namespace MirelEngine
{

class Material : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Material, ScriptableObject, "MirelEngine.Rendering", "Material")
    Material() {}
    using MaterialArray = System::TypeArrayOf<Material>;
    using NameList = System::Collections::Generic::List<Ref<System::String>>;
    using ColorList = System::Collections::Generic::List<Color>;
    using FloatList = System::Collections::Generic::List<float>;

    MIREL_FIELD_F(Vector2, m_MainTextureScale, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) =
        Vector2{1.0f, 1.0f};
    // Parallel lists: the value of a named property sits at its name's index.
    MIREL_FIELD_F(Ref<NameList>, m_ColorNames, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<ColorList>, m_Colors, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<NameList>, m_FloatNames, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<FloatList>, m_Floats, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Vector2 get_mainTextureScale() const { return m_MainTextureScale; }
    void set_mainTextureScale(Vector2 value) { m_MainTextureScale = value; }
    MIREL_METHOD(get_mainTextureScale)
    MIREL_METHOD(set_mainTextureScale)

    // A property never set reads as clear black, or 0.
    void SetColor(Ref<System::String> name, Color value);
    Color GetColor(Ref<System::String> name);
    void SetFloat(Ref<System::String> name, float value);
    float GetFloat(Ref<System::String> name);
    MIREL_METHOD(SetColor)
    MIREL_METHOD(GetColor)
    MIREL_METHOD(SetFloat)
    MIREL_METHOD(GetFloat)

private:
    // The name's index in the list, or -1.
    static int32_t IndexOf(const Ref<NameList>& names, const Ref<System::String>& name);
};

} // namespace MirelEngine
