/*
 * Holds the sampler state and device id that texture kinds share, and carries changes to the
 * device. A setter stores a new value and calls the virtual ApplySettings, whose base version
 * hands everything to GLTextureSettings::Apply. Anisotropy limits live in file-wide variables and
 * are combined with a texture's own request only at that point, so changing the filtering mode
 * means applying the settings of live textures again. The reload walks skip procedural textures
 * and finish by calling the installed callback. The id registry works only between InitializeClass
 * and CleanupClass.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>
#include <map>

namespace
{
// Procedural textures regenerate through their own material's reload, never through these walks.
constexpr ClassID kProceduralTextureClassID = 186;

// These limits never alter a texture's stored request; they only bound what the device is told.
int32_t s_UserMinAniso = 1;
int32_t s_UserMaxAniso = Texture::kMaximumAnisotropy;
int32_t s_AnisotropicFilteringMode = 1;
int32_t s_MasterTextureLimit = 0;

std::map<TextureId, Texture*>* s_TextureIdRegistry = nullptr;

// Without a device (the content builder, start-up before graphics) the id still comes from the
// device layer's one process-wide counter, so that ids never collide once a device exists.
TextureId TakeTextureID()
{
    // Asks the resource device, the same one CleanupBeforeDestroy returns the id to.
    GfxDevice* device = GetResourceGfxDevice();
    return device != nullptr ? device->CreateTextureID() : TakeNextTextureID();
}

// Every live texture, in instance-id order.
void CollectLiveTextures(dynamic_array<Object*>& textures)
{
    Object::FindObjectsOfType(Texture::kClassID, textures, true);
}

bool IsProceduralTexture(const Object& object)
{
    return object.GetClassID() == kProceduralTextureClassID;
}

Texture::TexturesReloadedFunction s_TexturesReloaded = nullptr;

// After the textures: the procedural materials reload theirs with the same flags (never created in
// this player: the procedural-material system is idle), and every live sprite is told to compute
// the data it derives from its texture again.
void ReloadTextureDependents(bool unload, bool load)
{
    (void)unload;
    (void)load;
    if (s_TexturesReloaded != nullptr)
        s_TexturesReloaded();
}
} // namespace

// --- GLTextureSettings ---

void GLTextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = 0;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int32_t GLTextureSettings::GetEffectiveAnisoLevel() const
{
    // A request of 0 opts out even of forced filtering. With limits 9 and 16, a request of 0 gives
    // 1, while 1 gives 9, 12 stays 12 and 20 gives 16.
    if (m_FilterMode == 0 || m_Aniso == 0)
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    if (m_Aniso > s_UserMaxAniso)
        return s_UserMaxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(GfxDevice& device, TextureId textureID, int32_t dimension, bool hasMipMap,
                              int32_t colorSpace, int32_t compareMode, bool nonPowerOfTwoImage) const
{
    GfxTextureParams params;
    params.dimension = dimension;
    // Scripts may set any number; the device indexes its tables with these.
    params.filter = std::clamp(m_FilterMode, 0, 2);
    params.wrap = std::clamp(m_WrapMode, 0, 1);
    // Runs after the clamp so that it overrides a repeat request. Volume and cube textures keep
    // the wrap they asked for.
    if (nonPowerOfTwoImage && GetGraphicsCaps().npotSupport < kNPOTFull && dimension == kTexDim2D)
        params.wrap = 1;
    params.anisotropy = GetEffectiveAnisoLevel();
    params.hasMips = hasMipMap;
    params.colorSpace = colorSpace;
    params.mipBias = m_MipBias;
    params.compareMode = compareMode;
    device.SetTextureParams(textureID, params);
}

// --- Texture ---

Texture::Texture(MemoryLabel label) : NamedObject(label), m_TextureID(TakeTextureID())
{
}

Texture::~Texture() = default;

void Texture::InitializeClass()
{
    // A repeated call keeps the registry and its entries.
    if (s_TextureIdRegistry == nullptr)
        s_TextureIdRegistry = new std::map<TextureId, Texture*>();
}

void Texture::CleanupClass()
{
    delete s_TextureIdRegistry;
    // The null pointer makes registry calls from textures cleaned up after this point do nothing.
    s_TextureIdRegistry = nullptr;
}

void Texture::CleanupBeforeDestroy()
{
    // The registry entry goes before the id is given back, so a lookup cannot reach this dying
    // texture through an id the device is free to hand out again.
    TextureIdRegistry::Erase(m_TextureID);
    if (GfxDevice* device = GetResourceGfxDevice())
        device->FreeTextureID(m_TextureID);
    // Zeroed only after both the registry and the device have used the id.
    m_TextureID = 0;
    Super::CleanupBeforeDestroy();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::ApplySettings()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // Unless the active colour space is 1 the device is told 0, whatever the texture stores.
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // The final false means this version never forces clamping because of the texture's size.
    m_TextureSettings.Apply(*device, m_TextureID, GetDimension(), HasMipMaps(), colorSpace, GetSamplerCompareMode(),
                            false);
}

void Texture::SetFilterMode(int32_t mode)
{
    if (mode == m_TextureSettings.m_FilterMode)
        return;
    // Stored unclamped: after a call with 7, GetFilterMode returns 7 while the device receives 2,
    // until CheckConsistency corrects the member.
    m_TextureSettings.m_FilterMode = mode;
    // A virtual call, so a subclass decides what applying means; for LowerResBlitTexture the
    // setters only store.
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (level == m_TextureSettings.m_Aniso)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (bias == m_TextureSettings.m_MipBias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (mode == m_TextureSettings.m_WrapMode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (mode == m_UsageMode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t colorSpace)
{
    if (colorSpace == m_ColorSpace)
        return;
    m_ColorSpace = colorSpace;
    // While the active colour space is not 1, this pushes 0 both before and after the change, and
    // the stored value takes effect at a later apply.
    ApplySettings();
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->GetNativeTexturePointer(m_TextureID) : nullptr;
}

bool Texture::CanReloadFromDisk() const
{
    // Tested first so that the persistent manager is asked only about objects that are persistent.
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->CanLoadObject(GetInstanceID());
}

void Texture::SetGlobalAnisotropicLimits(int32_t minimum, int32_t maximum)
{
    // Both limits are stored before the checks, which only log. Live textures are not updated
    // here: a direct caller's new limits reach a texture at its next apply, whereas
    // SetAnisotropicFilteringMode applies them itself.
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        MIREL_LOG_ERROR("gUserMinAniso < 1");
    if (maximum > kMaximumAnisotropy)
        MIREL_LOG_ERROR("gUserMaxAniso > 16");
}

void Texture::GetGlobalAnisotropicLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

void Texture::SetAnisotropicFilteringMode(int32_t mode, bool force)
{
    // Force matters when the limits were changed directly through SetGlobalAnisotropicLimits: the
    // mode still looks the same, yet its limits need restoring.
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
    switch (mode)
    {
    case 0:
        SetGlobalAnisotropicLimits(1, 1);
        break;
    case 2:
        SetGlobalAnisotropicLimits(kForcedMinimumAnisotropy, kMaximumAnisotropy);
        break;
    // An unknown mode is still remembered as given, so after a call with 5
    // GetAnisotropicFilteringMode returns 5 while the limits are those of mode 1.
    default:
        SetGlobalAnisotropicLimits(1, kMaximumAnisotropy);
        break;
    }
    // Applying again is enough because the requests were never overwritten. A trilinear texture
    // that asks for 4 gets 1 in mode 0, 9 in mode 2 and 4 again in mode 1.
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectLiveTextures(textures);
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->ApplySettings();
}

int32_t Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Set before the walk so that uploads reading the limit see the new value.
    s_MasterTextureLimit = limit;
    // Without a reload, textures already on the device keep the mip levels they were uploaded
    // with.
    if (!reloadTextures)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectLiveTextures(textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // A texture that is not reloadable would lose its contents, since an upload could not
        // bring them back after the unload.
        if (IsProceduralTexture(*texture) || !texture->IsReloadable())
            continue;
        // Not forced, so a texture may choose to keep its device copy.
        texture->UnloadFromGfx(false);
        texture->UploadToGfx();
    }
    ReloadTextureDependents(true, true);
}

void Texture::SetTexturesReloadedFunction(TexturesReloadedFunction function)
{
    s_TexturesReloaded = function;
}

int32_t Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    // By id: a texture's reload may destroy others (a render texture's surfaces), so each is found
    // again before it is touched.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(kClassID, ids, true);
    for (InstanceID id : ids)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        // A null object is one that an earlier reload in this loop destroyed.
        if (object == nullptr || IsProceduralTexture(*object))
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // Unload and load can be requested separately. When both are, each texture finishes its
        // pair before the next one is touched.
        if (unload)
            texture->UnloadFromGfx(forceUnload);
        if (load)
            texture->UploadToGfx();
    }
    ReloadTextureDependents(unload, load);
    // Procedural textures come back from their materials.
    ProceduralMaterial::RebuildAll(unload, load);
}

template <class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    // The subclasses store their own fields, the sampler settings among them.
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Texture)

// --- TextureIdRegistry ---

void TextureIdRegistry::Insert(TextureId id, Texture* texture)
{
    // emplace leaves an existing entry alone, so giving an id to another texture takes an Erase
    // first.
    if (s_TextureIdRegistry != nullptr)
        s_TextureIdRegistry->emplace(id, texture);
}

void TextureIdRegistry::Erase(TextureId id)
{
    // Erasing an absent id does nothing, which lets clean-up call this for textures that never
    // uploaded.
    if (s_TextureIdRegistry != nullptr)
        s_TextureIdRegistry->erase(id);
}

Texture* TextureIdRegistry::Find(TextureId id)
{
    if (s_TextureIdRegistry == nullptr)
        return nullptr;
    // Uses find because operator[] would insert a null entry for each unknown id and raise the
    // count.
    const auto found = s_TextureIdRegistry->find(id);
    return found != s_TextureIdRegistry->end() ? found->second : nullptr;
}

size_t TextureIdRegistry::Count()
{
    return s_TextureIdRegistry != nullptr ? s_TextureIdRegistry->size() : 0;
}

// --- LowerResBlitTexture ---

LowerResBlitTexture::LowerResBlitTexture(MemoryLabel label) : Texture(label)
{
}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // Not Texture's: the id was never entered in the registry and stays taken.
    if (GfxDevice* device = GetResourceGfxDevice())
        device->UnregisterNativeTexture(m_TextureID);
}

int32_t LowerResBlitTexture::GetDimension() const
{
    return kTexDim2D;
}

void LowerResBlitTexture::SetFrameSurface(GfxDevice& device, void* nativeTexture, int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    // An empty frame keeps texel sizes of 1 rather than infinities.
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    // A frame 600 high gives 1/600, which the Metal branch below turns into -1/600; an empty one
    // gives 1, or -1 on Metal.
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    if (device.GetRenderer() == kGfxRendererMetal)
        m_TexelSizeY = -m_TexelSizeY;
    // The wrapper's id stays the same from frame to frame while the native texture behind it may
    // change, so users of the id need no update.
    device.RegisterNativeTexture(m_TextureID, nativeTexture, kTexDim2D);
}

void ReloadAllTextures()
{
    Texture::ReloadAll(true, true, true);
}

uint8_t ScreenReadAllowed = 1;
