// The stored form of a material (version 6): the saved properties with property names as text,
// sorted by name so that a file does not depend on the id numbering of the run that wrote it, and
// the tag overrides as name and value texts. In memory both are interned ids. The working sheet
// and the shared data are never stored.
#include "Runtime/Materials/Material.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
constexpr int kMaterialVersion = 6;
constexpr int kPropertySheetVersion = 2;

// Byte-wise order of texts, whatever the signedness of char.
struct ByteLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        const size_t common = std::min(a.size(), b.size());
        const int order = common != 0 ? std::memcmp(a.data(), b.data(), common) : 0;
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

// A property name as stored: its text, not its id.
struct StoredPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
    bool operator<(const StoredPropertyName& other) const { return ByteLess()(name, other.name); }

    core::string name;
};

// The stored order of a texture environment differs from the one in memory.
struct StoredTexEnv
{
    static const char* GetTypeString() { return "MirelTexEnv"; }
    static constexpr uint64_t kMinimumStoredSize = 28;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }

    PPtr<Texture> m_Texture;
    Vector2f m_Scale {1.0f, 1.0f};
    Vector2f m_Offset {0.0f, 0.0f};
};

struct StoredColor
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Multimaps: sorted by name on write, and on read every stored entry is kept in stored order, so
// the first of equal names can win.
template <class Value>
using StoredEntries = std::multimap<StoredPropertyName, Value>;
using StoredTags = std::multimap<core::string, core::string, ByteLess>;

struct StoredPropertySheet
{
    static const char* GetTypeString() { return "MirelPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kPropertySheetVersion);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        read[0] = transfer.DidReadLastField();
        transfer.Transfer(m_Floats, "m_Floats");
        read[1] = transfer.DidReadLastField();
        transfer.Transfer(m_Colors, "m_Colors");
        read[2] = transfer.DidReadLastField();
    }

    StoredEntries<StoredTexEnv> m_TexEnvs;
    StoredEntries<float> m_Floats;
    StoredEntries<StoredColor> m_Colors;
    // Which maps the read found (a converting read may miss one).
    bool read[3] = {false, false, false};
};

template <class Saved, class Stored, class Convert>
void StoreEntries(const Saved& saved, Stored& stored, Convert convert)
{
    for (const auto& [id, value] : saved)
    {
        StoredPropertyName name;
        name.name = FastPropertyName::GetName(id);
        stored.emplace(std::move(name), convert(value));
    }
}

template <class Stored, class Saved, class Convert>
void ReadEntries(const Stored& stored, Saved& saved, Convert convert)
{
    saved.clear();
    for (const auto& [name, value] : stored)
        saved.try_emplace(GetPropertyID(name.name.c_str()), convert(value));
}

void WriteSavedProperties(const MirelPropertySheet& saved, StoredPropertySheet& stored)
{
    StoreEntries(saved.m_TexEnvs, stored.m_TexEnvs, [](const MirelTexEnv& env) {
        StoredTexEnv out;
        out.m_Texture = env.m_Texture;
        out.m_Scale = env.m_Scale;
        out.m_Offset = env.m_Offset;
        return out;
    });
    StoreEntries(saved.m_Floats, stored.m_Floats, [](float value) { return value; });
    StoreEntries(saved.m_Colors, stored.m_Colors, [](const ColorRGBAf& c) {
        StoredColor out;
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
        out.a = c.a;
        return out;
    });
}

void ReadSavedProperties(const StoredPropertySheet& stored, MirelPropertySheet& saved)
{
    if (stored.read[0])
        ReadEntries(stored.m_TexEnvs, saved.m_TexEnvs, [](const StoredTexEnv& env) {
            MirelTexEnv out;
            out.m_Scale = env.m_Scale;
            out.m_Offset = env.m_Offset;
            out.m_Texture = env.m_Texture;
            return out;
        });
    if (stored.read[1])
        ReadEntries(stored.m_Floats, saved.m_Floats, [](float value) { return value; });
    if (stored.read[2])
        ReadEntries(stored.m_Colors, saved.m_Colors,
                    [](const StoredColor& c) { return ColorRGBAf(c.r, c.g, c.b, c.a); });
}
} // namespace

namespace Mirel
{
template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMaterialVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The shader, then the saved textures in id order.
        transfer.Transfer(m_Shader, "m_Shader");
        for (auto& entry : m_SavedProperties.m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
        return;
    }
    else
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        StoredTags tags;
        StoredPropertySheet saved;
        if constexpr (TransferFunction::IsWriting())
        {
            // A built material completed its saved properties when it was built.
            if (!IsBuilt())
                if (Shader* shader = ResolveShader())
                    if (shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->GetDefaultProperties())
                        m_SavedProperties.AddMissingFrom(*shader->GetRuntimeShader()->GetDefaultProperties());
            for (const auto& [name, value] : m_StringTagMap)
                tags.emplace(ShaderTagIDToName(name), ShaderTagIDToName(value));
            WriteSavedProperties(m_SavedProperties, saved);
        }

        transfer.Transfer(tags, "stringTagMap");
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.DidReadLastField())
            {
                m_StringTagMap.clear();
                const core::string* previous = nullptr;
                for (const auto& [name, value] : tags)
                {
                    // Of equal names the first stored is kept.
                    if (previous != nullptr && !ByteLess()(*previous, name))
                        continue;
                    previous = &name;
                    m_StringTagMap.try_emplace(ShaderTagNameToID(name.c_str()), ShaderTagNameToID(value.c_str()));
                }
            }
        }

        transfer.Transfer(saved, "m_SavedProperties");
        if constexpr (TransferFunction::IsReading())
            if (transfer.DidReadLastField())
                ReadSavedProperties(saved, m_SavedProperties);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Material)
} // namespace Mirel
