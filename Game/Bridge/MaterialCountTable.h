#pragma once

#include "Game/Persistence/BridgeTypes.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

// A count of links per material, with an entry for every material from the start and after each
// reset. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MaterialCountTable final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialCountTable, System::Object, "Game", "MaterialCountTable")
    MaterialCountTable() { Reset(); }

    using Counts = System::Collections::Generic::Dictionary<PartMaterial, int32_t>;

    MIREL_FIELD(Ref<Counts>, counts);

    // 0 under every material.
    void Reset()
    {
        if (counts.IsNull())
            counts = Counts::New();
        for (PartMaterial material :
             {PartMaterial::None, PartMaterial::Basic, PartMaterial::Reinforced, PartMaterial::Cable})
            counts->set_Item(material, 0);
    }
    // A material without an entry raises KeyNotFoundException.
    int32_t get_Item(PartMaterial material) { return counts->get_Item(material); }
    void set_Item(PartMaterial material, int32_t count) { counts->set_Item(material, count); }
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
};

} // namespace Game
