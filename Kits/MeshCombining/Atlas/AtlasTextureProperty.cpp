/*
 * Builds atlas texture properties from a plain name and a normal-map flag, and copies the names of
 * a property list into an array.
 */
#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Kits::MeshCombining
{
namespace SR = Mirel::ScriptRuntime;

Ref<AtlasTextureProperty> AtlasTextureProperty::Make(const char* name, bool storesNormals)
{
    Ref<AtlasTextureProperty> property(SR::New<AtlasTextureProperty>());
    property->propertyName = System::String::New(name);
    property->storesNormals = storesNormals;
    return property;
}

Ref<AtlasTextureProperty::NameArray> AtlasTextureProperty::NamesOf(const Ref<PropertyList>& properties)
{
    // Tested before Count() reads through the reference; an empty list passes and gives an array
    // of length 0.
    if (properties.IsNull())
        SR::Raise<System::NullReferenceException>("The property list is null");
    Ref<NameArray> names = NameArray::New(properties->Count());
    for (int32_t i = 0; i < properties->Count(); ++i)
        (*names)[i] = (*properties)[i]->propertyName;
    return names;
}

} // namespace Kits::MeshCombining
