#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// One texture property of a result material that gets its own atlas, and the ways an atlas is
// packed. Properties compare by identity, not by name. Plain script class.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

enum class AtlasPackingMode : int32_t
{
    EnginePacker = 0,
    RectPacker = 1,
    RenderedRectPacker = 2,
};
MIREL_ENUM(AtlasPackingMode, "Kits.MeshCombining", "AtlasPackingMode")
MIREL_ENUM_VALUES(AtlasPackingMode, {"EnginePacker", AtlasPackingMode::EnginePacker},
                  {"RectPacker", AtlasPackingMode::RectPacker},
                  {"RenderedRectPacker", AtlasPackingMode::RenderedRectPacker})

class AtlasTextureProperty : public System::Object
{
    MIREL_CLASS(AtlasTextureProperty, System::Object, "Kits.MeshCombining", "AtlasTextureProperty")
    using PropertyList = System::Collections::Generic::List<Ref<AtlasTextureProperty>>;
    using NameArray = System::TypeArrayOf<System::String>;

    static Ref<AtlasTextureProperty> Make(const char* name, bool storesNormals);
    // The names in list order; a null list raises the null-reference error.
    static Ref<NameArray> NamesOf(const Ref<PropertyList>& properties);

    MIREL_FIELD(Ref<System::String>, propertyName);
    MIREL_FIELD(bool, storesNormals) = false;
};

} // namespace Kits::MeshCombining
