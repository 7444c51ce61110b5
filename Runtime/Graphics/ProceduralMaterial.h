#pragma once

// The procedural material (class 185): a material whose textures the texture kit generates from one
// graph of a package, driven by named inputs. It loads its stored inputs and outputs, queues itself
// for linking and generation through the procedural-material system, follows the clock when
// animated, and offers the on-disk texture cache its loading behaviour, flags, hash and outputs.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;

// Named for stored type trees while the package class is not part of this build.
template <>
inline const char* PPtr<SubstanceArchive>::GetTypeString()
{
    return "PPtr<SubstanceArchive>";
}

// A generated image as the procedural-texture engine describes it: 8 bytes, stored as they are
// in the texture cache's files.
struct ProceduralImageDesc
{
    uint16_t width = 0;
    uint16_t height = 0;
    // Codes of the procedural-texture engine.
    uint8_t pixelFormat = 0;
    uint8_t channelOrder = 0;
    // 0: the full chain for the size.
    uint8_t mipCount = 0;
    uint8_t padding = 0;
};
static_assert(sizeof(ProceduralImageDesc) == 8);

// One output texture of a procedural material, as the texture cache sees it.
struct ProceduralTextureSlot
{
    // The 32-bit unique id that names its cache file.
    uint32_t uid = 0;
    // The generated output it receives.
    uint32_t outputID = 0;
    // Output kinds 3 and 4 keep an existing cache file.
    int32_t outputKind = 0;
    // The engine texture format its image data has (ImageSize.h).
    int32_t textureFormat = 0;
    // False while the material has no texture object for the output.
    bool hasTexture = false;
};

// One image the cache read back: its description and the uncompressed chain (label Substance,
// 16-byte aligned).
struct ProceduralCachedImage
{
    uint32_t uid = 0;
    ProceduralImageDesc desc;
    dynamic_array<uint8_t> data{kMemSubstance};
};

// One generated output handed to the cache to be saved.
struct ProceduralGeneratedOutput
{
    uint32_t outputID = 0;
    ProceduralImageDesc desc;
    const uint8_t* data = nullptr;
};

// The package's shared data for a package instance id, with a new reference; null when the package
// is gone. Installed by the layer that owns packages; none resolves nothing.
using SubstancePackageResolver = SubstancePackageData* (*)(InstanceID package);
void SetSubstancePackageResolver(SubstancePackageResolver resolver);

// Owned by the object system; main thread. Every call into the procedural-material system is
// skipped while none exists.
class ProceduralMaterial : public Mirel::Material
{
    MIREL_DECLARE_OBJECT_CLASS(ProceduralMaterial, Mirel::Material, 185)

public:
    // Loading behaviours that keep generated textures in the cache.
    static constexpr int32_t kBehaviorCache = 4;
    static constexpr int32_t kBehaviorDoNothingAndCache = 5;
    // Flag bits: the cache is not used at all / the textures were saved.
    static constexpr uint32_t kFlagDisableCache = 0x20000;
    static constexpr uint32_t kFlagTexturesCached = 0x10000;
    static constexpr int32_t kDefaultSize = 9;
    static constexpr int32_t kDefaultAnimationUpdateRate = 42;

    explicit ProceduralMaterial(MemoryLabel label);
    ~ProceduralMaterial() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;

    // --- What the texture cache reads ---

    virtual int32_t GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    virtual uint32_t GetFlags() const { return m_Data.m_Flags; }
    virtual void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    virtual Hash128 GetHash() const { return m_Data.m_Hash; }
    // One slot per output: the graph UID names its file, the output is its texture's instance id.
    virtual const dynamic_array<ProceduralTextureSlot>& GetTextureSlots() const;
    // Uploads each image to the output whose graph UID it carries.
    virtual void ApplyCachedImages(std::vector<ProceduralCachedImage>& images);

    // --- Generation ---

    // Drops the link: the handle's user, the linked data, the package's data; every input dirty.
    void Unlink();
    // Queues a computation (a clone first gets textures of its own); nothing for a bake-and-discard
    // material in play mode.
    void RebuildTextures();
    void CloneOutputTextures();
    // Resolves the package, image inputs and output textures into the material's block; a missing
    // package (unless baked and discarded) or output texture makes the material unusable.
    void RebindSubstanceObjects();
    // An output whose alpha comes from another takes that output's graph UID.
    void FixAlphaSourceUIDs();
    // A new material sharing the source's textures until its first rebuild.
    static ProceduralMaterial* CreateClone(const ProceduralMaterial& source);
    // Follows the clock at the update rate (a time going back always updates); true when it did.
    bool UpdateAnimatedTime(float time);
    // By name, else by label; refused for a bake-and-discard material in play mode and skipped for
    // an unusable one.
    void SetInputValueByName(const char* name, const SubstanceValueRequest& value);
    // False, with the error logged, when the material was frozen.
    bool CheckNotFrozen(const char* operation) const;
    // After the engine's texture reset: with unload, every material whose outputs all hold baked or
    // generated texels gives them up (one in another state keeps its textures and is not rebuilt);
    // then each rebuilt material uploads its baked texels again (bake and discard) or generates
    // anew with every input dirty. Waits for the system before and after; nothing without one.
    static void RebuildAll(bool unload, bool reload);

    // --- State ---

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    SubstanceInput* FindInput(const char* name);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    PPtr<SubstanceArchive>& GetPackage() { return m_SubstancePackage; }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void AddPendingGenerations(int32_t delta) { m_PendingGenerations += delta; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimatedTime() const { return m_LastAnimatedTime; }
    int32_t GetLoadCounterAtCreation() const { return m_LoadCounterAtCreation; }

private:
    int32_t m_PendingGenerations = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = kDefaultSize;
    int32_t m_Height = kDefaultSize;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = kDefaultAnimationUpdateRate;
    float m_LastAnimatedTime = 0.0f;
    int32_t m_LoadCounterAtCreation = 0;
    mutable dynamic_array<ProceduralTextureSlot> m_Slots{kMemSubstance};
};
