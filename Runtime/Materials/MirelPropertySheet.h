#pragma once

#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <functional>
#include <map>

// A material's saved properties and texture environments, as asset files store them.

class ShaderPropertySheet;
class Texture;

// A saved texture environment: the texture and its scale and offset, as a material stores them.
struct MirelTexEnv
{
    Vector2f m_Scale {1.0f, 1.0f};
    Vector2f m_Offset {0.0f, 0.0f};
    PPtr<Texture> m_Texture;
};

// A material's saved properties: what is stored in asset files, keyed by property name id (ordered
// by the integer id in memory; stored by name text, sorted by it). Every four-float property is a
// colour here, colour or not. Owned by its material; main thread.
class MirelPropertySheet
{
public:
    template <class T>
    using Map = std::map<int32_t, T, std::less<int32_t>, LabelStlAllocator<std::pair<const int32_t, T>, kMemMaterial>>;
    using TexEnvMap = Map<MirelTexEnv>;
    using FloatMap = Map<float>;
    using ColorMap = Map<ColorRGBAf>;

    // Adds every property the sheet declares that is missing here, with the sheet's value (gamma);
    // existing entries are never changed. True when anything was added.
    bool AddMissingFrom(const ShaderPropertySheet& sheet);
    // Overwrites the sheet's values with the saved ones of the properties the sheet holds; saved
    // entries the sheet does not declare stay here but do not reach it.
    void ApplyTo(ShaderPropertySheet& sheet) const;
    // Inserts every entry of other whose id is missing here.
    void MergeFrom(const MirelPropertySheet& other);
    void Clear();

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

// The texture a saved environment names, or none when it does not resolve to a texture.
Texture* ResolveSavedTexture(const PPtr<Texture>& texture);
