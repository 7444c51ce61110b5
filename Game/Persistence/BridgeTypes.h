#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The kinds of bridge parts, numbered as the save model's part records number them.
namespace Game
{

// What a link is made of. Cable resists stretching only. Lookups that know no entry for a value
// use Basic's.
enum class PartMaterial : int32_t
{
    None = 0,
    Basic = 1,
    Reinforced = 2,
    Cable = 3,
};
MIREL_ENUM(PartMaterial, "Game", "PartMaterial")
MIREL_ENUM_VALUES(PartMaterial, {"None", PartMaterial::None}, {"Basic", PartMaterial::Basic},
                  {"Reinforced", PartMaterial::Reinforced}, {"Cable", PartMaterial::Cable})

// What a link does: a deck carries vehicles and sits on the deck layer; 0 is unset.
enum class LinkRole : int32_t
{
    Unset = 0,
    Deck = 1,
    Support = 2,
};
MIREL_ENUM(LinkRole, "Game", "LinkRole")
MIREL_ENUM_VALUES(LinkRole, {"Unset", LinkRole::Unset}, {"Deck", LinkRole::Deck}, {"Support", LinkRole::Support})

} // namespace Game
