/*
 * Keeps colours and floats by name in parallel lists, where one index serves a name and its value;
 * setters overwrite in place or append, and getters return zeros for an unknown name.
 */
#include "ScriptAPI/Graphics/Material.h"

namespace MirelEngine
{

int32_t Material::IndexOf(const Ref<NameList>& names, const Ref<System::String>& name)
{
    // The lists are made on the first set, so null counts as empty.
    const int32_t count = names.IsNull() ? 0 : names->Count();
    for (int32_t i = 0; i < count; ++i)
        if (System::String::Equals((*names)[i], name))
            return i;
    return -1;
}

void Material::SetColor(Ref<System::String> name, Color value)
{
    if (const int32_t index = IndexOf(m_ColorNames, name); index >= 0)
    {
        (*m_Colors)[index] = value;
        return;
    }
    if (m_ColorNames.IsNull())
    {
        m_ColorNames = NameList::New();
        m_Colors = ColorList::New();
    }
    // Name and value are added together, or later indices would no longer match.
    m_ColorNames->Add(name);
    m_Colors->Add(value);
}

Color Material::GetColor(Ref<System::String> name)
{
    const int32_t index = IndexOf(m_ColorNames, name);
    return index < 0 ? Color{0.0f, 0.0f, 0.0f, 0.0f} : (*m_Colors)[index];
}

void Material::SetFloat(Ref<System::String> name, float value)
{
    if (const int32_t index = IndexOf(m_FloatNames, name); index >= 0)
    {
        (*m_Floats)[index] = value;
        return;
    }
    if (m_FloatNames.IsNull())
    {
        m_FloatNames = NameList::New();
        m_Floats = FloatList::New();
    }
    m_FloatNames->Add(name);
    m_Floats->Add(value);
}

float Material::GetFloat(Ref<System::String> name)
{
    const int32_t index = IndexOf(m_FloatNames, name);
    // A stored 0 reads the same as a missing name.
    return index < 0 ? 0.0f : (*m_Floats)[index];
}

} // namespace MirelEngine
