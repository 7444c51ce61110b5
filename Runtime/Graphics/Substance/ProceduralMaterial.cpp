/*
 * Keeps a procedural material's serialized settings, its output textures and the data block that
 * generation jobs snapshot in step with one another. Loading rebinds the package, image inputs and
 * outputs, completes the alpha-source ids and may queue a first generation; later changes go
 * through RebuildTextures, which counts a pending generation and queues the work. A clone starts
 * on its source's textures and gets its own at its first rebuild. The flags in m_Data steer these
 * paths, and bake-and-discard materials skip generation in play mode.
 */
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Graphics/Substance/GenerationJobs.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
SubstancePackageResolver s_PackageResolver = nullptr;

ProceduralTexture* ResolveTexture(InstanceID id)
{
    return id == 0 ? nullptr : dynamic_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(id));
}

bool IsBakeAndDiscardInPlayMode(const ProceduralMaterialData& data)
{
    return data.m_LoadingBehavior == kProceduralBakeAndDiscard && IsPlayModeActive();
}
} // namespace

void SetSubstancePackageResolver(SubstancePackageResolver resolver)
{
    s_PackageResolver = resolver;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label) : Material(label)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadCounterAtCreation = system->GetLoadCounter();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // Destroyed without its clean-up (never registered): the references still go.
    if (m_Data.holder != nullptr || m_Data.packageData != nullptr)
        UnlinkMaterialData(m_Data);
}

// A remap visits just the object references, image-input textures included. In the full transfer,
// data that lacks a field leaves the member as it stands, so fallback values are set before the
// field is read.
template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
    }
    else
    {
        if constexpr (TransferFunction::IsConvertingRead())
            m_GenerateMipmaps = true;
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        if constexpr (TransferFunction::IsConvertingRead())
        {
            // Older data keeps one size for both edges.
            int32_t maximumSize = 0;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (transfer.DidReadLastField())
                m_Width = m_Height = maximumSize;
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
        {
            // Old data says "generate at load" with a flag; a stored behaviour overrides it.
            m_Data.m_LoadingBehavior = m_Data.HasFlag(kProceduralGenerateAtLoad) ? kProceduralGenerate : kProceduralDoNothing;
            // The behaviour set above now carries the first bit, and a fresh load has no changes
            // yet. With stored flags 0x5 and no stored behaviour, the material ends up with
            // behaviour 1 and flags 0x80004.
            m_Data.m_Flags &= ~uint32_t(kProceduralGenerateAtLoad | kProceduralInputsChangedSinceLoad);
            m_Data.m_Flags |= kProceduralAllInputsDirty;
        }
        else
        {
            // Clears the bit in the live object after m_Flags was passed on, so written data can
            // still hold it; the reading branch drops it.
            m_Data.m_Flags &= ~uint32_t(kProceduralInputsChangedSinceLoad);
        }
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Align();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
    // Linked data is kept with the package per prototype name, so an empty one falls back to the
    // object's name.
    if (m_Data.m_PrototypeName.empty())
        m_Data.m_PrototypeName = GetName();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ProceduralMaterial)

void ProceduralMaterial::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_Data.instanceID = GetInstanceID();
    // Binding comes first: it fills m_Data.outputs, which the alpha fix searches, and may set
    // kProceduralUnusable, which is tested before queuing.
    RebindSubstanceObjects();
    FixAlphaSourceUIDs();
    SubstanceSystem* system = GetSubstanceSystem();
    const int32_t behavior = m_Data.m_LoadingBehavior;
    // Written as exclusions, so behaviours 1 and 4 generate, and so does a value outside the enum.
    const bool generatesAtLoad = behavior != kProceduralDoNothing && behavior != kProceduralDoNothingAndCache &&
                                 behavior != kProceduralBakeAndKeep && behavior != kProceduralBakeAndDiscard;
    if (generatesAtLoad && !m_Data.HasFlag(kProceduralUnusable))
    {
        m_PendingGenerations = 1;
        if (system != nullptr)
            QueueSubstance(*system, *this, false);
    }
    if (system != nullptr && m_Data.HasFlag(kProceduralAnimated))
        system->AddAnimated(GetInstanceID());
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    Unlink();
    // Unlinking leaves the animated bit alone, so this test still tells whether the id has to be
    // taken off the animated list.
    if (SubstanceSystem* system = GetSubstanceSystem())
        if (m_Data.HasFlag(kProceduralAnimated))
            system->RemoveAnimated(GetInstanceID());
}

void ProceduralMaterial::Unlink()
{
    UnlinkMaterialData(m_Data);
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone that still shares textures goes to CloneOutputTextures, which requests the pack and
    // counts it itself, so this path must not count or queue as well.
    if (m_Data.HasFlag(kProceduralCloneNeedsOwnTextures))
    {
        CloneOutputTextures();
        return;
    }
    if (IsBakeAndDiscardInPlayMode(m_Data))
        return;
    ++m_PendingGenerations;
    if (SubstanceSystem* system = GetSubstanceSystem())
        QueueSubstance(*system, *this, false);
}

// Unloading and reloading can be asked for in one call or in two. The system is waited for before
// any texture is touched, and again after the rebuilds are queued.
void ProceduralMaterial::RebuildAll(bool unload, bool reload)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(kClassID, ids, true);
    if (ids.empty())
        return;
    WaitForIdle(system, nullptr);
    for (InstanceID id : ids)
    {
        auto* material = dynamic_cast<ProceduralMaterial*>(FindObjectInInstanceIDMap(id));
        if (material == nullptr)
            continue;
        bool rebuild = reload;
        if (unload)
        {
            for (PPtr<ProceduralTexture>& slot : material->m_Textures)
            {
                ProceduralTexture* texture = ResolveTexture(slot.GetInstanceID());
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetOutputDesc().uploadState;
                // A texture in any state but baked or generated is not unloaded, and one such
                // texture is enough to cancel the rebuild of the whole material.
                if (state != SubstanceOutputDesc::kBaked && state != SubstanceOutputDesc::kGenerated)
                {
                    rebuild = false;
                    continue;
                }
                // A zero size makes the next result upload anew, and makes RebindSubstanceObjects
                // record the output as not generated.
                texture->ForgetGeneratedSize();
                texture->UnloadFromGfx(false);
            }
        }
        if (!rebuild)
            continue;
        if (material->m_Data.m_LoadingBehavior == kProceduralBakeAndDiscard)
        {
            for (PPtr<ProceduralTexture>& slot : material->m_Textures)
                if (ProceduralTexture* texture = ResolveTexture(slot.GetInstanceID()))
                    texture->UploadBakedData();
            continue;
        }
        material->m_Data.MarkAllInputsDirty();
        material->m_Data.m_Flags |= kProceduralAllInputsDirty;
        material->RebuildTextures();
    }
    WaitForIdle(system, nullptr);
}

// Gives a clone textures of its own and requests its pack. The flag is cleared first, even when
// play mode leaves the shared textures in place, so later rebuilds take the ordinary path.
void ProceduralMaterial::CloneOutputTextures()
{
    m_Data.m_Flags &= ~uint32_t(kProceduralCloneNeedsOwnTextures);
    if (IsBakeAndDiscardInPlayMode(m_Data))
        return;
    for (PPtr<ProceduralTexture>& texture : m_Textures)
    {
        ProceduralTexture* source = ResolveTexture(texture.GetInstanceID());
        ProceduralTexture* clone = source != nullptr ? source->CreateCloneFor(GetInstanceID()) : nullptr;
        // An output that could not be cloned gets id 0, and the rebinding below then leaves the
        // material marked unusable.
        texture.SetInstanceID(clone != nullptr ? clone->GetInstanceID() : 0);
    }
    m_Data.MarkAllInputsDirty();
    RebindSubstanceObjects();
    if (m_Data.m_LoadingBehavior == kProceduralDoNothing || m_Data.m_LoadingBehavior == kProceduralDoNothingAndCache)
        m_Data.m_Flags |= kProceduralForceGenerate;
    SubstanceSystem* system = GetSubstanceSystem();
    // RequestPack returns true when a request was already pending; the count then stays as it is
    // instead of rising twice for one pack.
    if (system == nullptr || !RequestPack(*system, *this))
        ++m_PendingGenerations;
}

// Derives the block's package, image textures and outputs from the serialized references, setting
// those that no longer resolve to 0. A failed step sets kProceduralUnusable and returns with the
// remaining steps undone.
void ProceduralMaterial::RebindSubstanceObjects()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kProceduralUnusable;
        return;
    }
    // The resolver must hand over a reference that this material then owns, since the pointer is
    // stored below without AddReference.
    SubstancePackageData* package =
            s_PackageResolver != nullptr && !m_SubstancePackage.IsNull() ? s_PackageResolver(m_SubstancePackage.GetInstanceID())
                                                                         : nullptr;
    if (package == nullptr)
    {
        m_SubstancePackage.SetInstanceID(0);
        if (m_Data.m_LoadingBehavior != kProceduralBakeAndDiscard)
        {
            m_Data.m_Flags |= kProceduralUnusable;
            return;
        }
    }
    // The new reference replaces the one held (the same data when the package did not change).
    SubstancePackageData::Release(m_Data.packageData);
    m_Data.packageData = package;

    // Buffers are numbered by image inputs alone: with internal types 0, 5, 1, 5, the second and
    // fourth inputs get buffers 0 and 1.
    size_t image = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        Object* texture = FindObjectInInstanceIDMap(input.value.texture.GetInstanceID());
        if (texture == nullptr)
            input.value.texture.SetInstanceID(0);
        if (m_Data.imageInputs.size() <= image)
            m_Data.imageInputs.resize(image + 1);
        m_Data.imageInputs[image].textureID = input.value.texture.GetInstanceID();
        ++image;
    }

    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = ResolveTexture(m_Textures[i].GetInstanceID());
        if (texture == nullptr)
        {
            m_Textures[i].SetInstanceID(0);
            m_Data.outputs[i] = SubstanceOutputDesc();
            m_Data.outputs[i].textureInstanceID = 0;
            m_Data.m_Flags |= kProceduralUnusable;
            return;
        }
        SubstanceOutputDesc entry = texture->GetOutputDesc();
        entry.generated = texture->GetGenerated().width != 0;
        entry.usageMode = texture->GetUsageMode();
        m_Data.outputs[i] = entry;
        // The first material to bind a texture stays its owner, so a clone that still shares
        // textures does not take them from its source.
        if (texture->GetSubstanceMaterialID() == 0)
            texture->SetSubstanceMaterialID(GetInstanceID());
    }
}

// Completes an alpha source known by its type but lacking a graph UID in the high half. The first
// output of that type wins; without one the entry stays unchanged. A stored 0x7 and a source with
// graph UID 0x12 give 0x1200000007, the low half being kept.
void ProceduralMaterial::FixAlphaSourceUIDs()
{
    for (SubstanceOutputDesc& entry : m_Data.outputs)
    {
        if (entry.AlphaSource == 0 || (entry.m_AlphaSourceUID >> 32) != 0)
            continue;
        for (const SubstanceOutputDesc& source : m_Data.outputs)
        {
            if (source.Type == entry.AlphaSource)
            {
                entry.m_AlphaSourceUID = (uint64_t(source.GetGraphUid()) << 32) | (entry.m_AlphaSourceUID & 0xFFFFFFFFu);
                break;
            }
        }
    }
}

// The clone starts without linked data and on its source's textures, which CloneOutputTextures
// replaces at the first RebuildTextures call.
ProceduralMaterial* ProceduralMaterial::CreateClone(const ProceduralMaterial& source)
{
    auto* clone = static_cast<ProceduralMaterial*>(ProduceObject(kClassID, 0, kMemMaterial, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Data.m_PrototypeName = source.m_Data.m_PrototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Data.m_Inputs = source.m_Data.m_Inputs;
    clone->m_Data.m_LoadingBehavior = source.m_Data.m_LoadingBehavior;
    clone->m_Data.m_Hash = source.m_Data.m_Hash;
    clone->m_Data.instanceID = clone->GetInstanceID();
    clone->m_Data.packageData = source.m_Data.packageData;
    // The clone needs its own reference before rebinding, which may release the one held.
    if (clone->m_Data.packageData != nullptr)
        clone->m_Data.packageData->AddReference();
    // Set before rebinding, which may add kProceduralUnusable; assigning the flags afterwards
    // would wipe that.
    clone->m_Data.m_Flags = (source.m_Data.m_Flags & ~uint32_t(kProceduralConstantSizeAndSeed)) |
                            kProceduralCloneNeedsOwnTextures | kProceduralSharedLinkedData;
    if (!source.m_Data.HasFlag(kProceduralFrozen))
        clone->RebindSubstanceObjects();
    return clone;
}

// The rate is an interval in milliseconds, while time is in seconds. At a rate of 100 with the
// last step at 2.0, a time of 2.05 is refused and 2.2 goes through. A time before the last step
// passes at once, so a restarted clock does not stall the animation.
bool ProceduralMaterial::UpdateAnimatedTime(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return false;
    if (!(time < m_LastAnimatedTime || time - m_LastAnimatedTime > float(m_AnimationUpdateRate) / 1000.0f))
        return false;
    m_LastAnimatedTime = time;
    SubstanceValueRequest value;
    value.scalar[0] = time;
    SetInputValueByName("$time", value);
    RebuildTextures();
    return true;
}

// Every name is tried before any label, so a label cannot hide an input whose name is the same.
// The pointer leads into m_Inputs and must not outlive a resize of it.
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValueByName(const char* name, const SubstanceValueRequest& value)
{
    if (IsBakeAndDiscardInPlayMode(m_Data))
    {
        char line[512];
        std::snprintf(line, sizeof(line),
                      "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName());
        LogMessage(line, 0, __FILE__, __LINE__, kLogScriptingWarning, GetInstanceID(), 0, 0);
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input != nullptr && !m_Data.HasFlag(kProceduralUnusable))
        SetInputValue(m_Data, *input, value);
}

bool ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if (!m_Data.HasFlag(kProceduralFrozen))
        return true;
    // The scripting layer lies above this one: the refusal is logged, and the caller stops.
    LogFormatted(kLogError, __FILE__, __LINE__,
                 "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used "
                 "anymore.",
                 GetName(), operation);
    return false;
}

// The list lives in a member and is rebuilt on each call, so a reference kept from an earlier call
// sees its entries replaced.
const dynamic_array<ProceduralTextureSlot>& ProceduralMaterial::GetTextureSlots() const
{
    m_Slots.clear();
    for (const SubstanceOutputDesc& entry : m_Data.outputs)
    {
        ProceduralTextureSlot slot;
        slot.uid = entry.GetGraphUid();
        slot.outputID = uint32_t(entry.textureInstanceID);
        slot.outputKind = entry.usageMode;
        slot.textureFormat = entry.generationFormat;
        slot.hasTexture = ResolveTexture(entry.textureInstanceID) != nullptr;
        m_Slots.push_back(slot);
    }
    return m_Slots;
}

// Images are matched to outputs by graph UID; one without a match, or whose texture is gone, is
// skipped.
void ProceduralMaterial::ApplyCachedImages(std::vector<ProceduralCachedImage>& images)
{
    for (ProceduralCachedImage& image : images)
    {
        for (const SubstanceOutputDesc& entry : m_Data.outputs)
        {
            if (entry.GetGraphUid() != image.uid)
                continue;
            ProceduralTexture* texture = ResolveTexture(entry.textureInstanceID);
            if (texture == nullptr)
                break;
            SubstanceOutputResult result;
            // This points into the image's own bytes, so they must stay in place until the upload
            // returns.
            result.pixels = image.data.data();
            result.width = image.desc.width;
            result.height = image.desc.height;
            result.format = image.desc.pixelFormat;
            result.channelOrder = image.desc.channelOrder;
            result.mipCount = image.desc.mipCount;
            texture->UploadSubstanceResult(result, GetName(), m_Data.HasFlag(kProceduralReadable));
            break;
        }
    }
}
