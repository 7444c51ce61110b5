/*
 * Carries procedural materials from a request on the main thread through linking and computation
 * on the worker and back. QueueSubstance and RequestPack copy a material into a snapshot and
 * append it to the outgoing commands; PackSnapshots links snapshots and posts them back;
 * StartSubstanceComputation feeds one snapshot's inputs and outputs to the kit;
 * ApplySnapshotToMaterial writes the state back and frees the snapshot. Snapshots hold counted
 * references to the holder and package data, so they have to end in DestroySnapshot. Materials and
 * textures are looked up by instance ID each time, so one destroyed meanwhile is skipped.
 */
#include "Runtime/Graphics/Substance/GenerationJobs.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Graphics/Substance/SubstanceLinking.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include <cstring>
#include <set>
#include <utility>

namespace TK = Mirel::TextureKit;

namespace
{
// Makes destination a full copy of source, giving up destination's own counted references for new
// ones on source's holder and package data. Used from material to snapshot, both for a new one and
// for one already queued, and from snapshot back to material.
void CopyBlock(const ProceduralMaterialData& source, ProceduralMaterialData& destination)
{
    // References first, so that refreshing a snapshot from its own material never drops the last one.
    if (source.holder != nullptr)
        source.holder->references.fetch_add(1);
    if (source.packageData != nullptr)
        source.packageData->AddReference();
    if (destination.holder != nullptr)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->ReleaseHolder(destination.holder);
    SubstancePackageData::Release(destination.packageData);
    destination.instanceID = source.instanceID;
    destination.holder = source.holder;
    destination.packageData = source.packageData;
    destination.m_PrototypeName = source.m_PrototypeName;
    destination.m_Flags = source.m_Flags;
    destination.m_Inputs = source.m_Inputs;
    destination.imageInputs = source.imageInputs;
    destination.outputs = source.outputs;
    destination.m_Hash = source.m_Hash;
    destination.m_LoadingBehavior = source.m_LoadingBehavior;
    // The copied flag may be out of date, so it is worked out again: an output counts as generated
    // only if its texture object exists now. ApplySubstanceOutputs requests the outputs that have
    // a texture ID but are not generated.
    for (SubstanceOutputDesc& output : destination.outputs)
        output.generated = output.textureInstanceID != 0 && FindObjectInInstanceIDMap(output.textureInstanceID) != nullptr;
}

// Decides the route in QueueSubstance: a linked material is computed, one without a handle has to
// be packed first.
bool IsLinked(const ProceduralMaterialData& data)
{
    return data.holder != nullptr && data.holder->handle != nullptr;
}

// The command carries the raw pointer, so from here on whoever handles the command is responsible
// for the snapshot.
void AppendSnapshot(SubstanceSystem& system, int32_t type, ProceduralMaterialData* snapshot)
{
    SubstanceCommand command;
    command.type = type;
    command.snapshot = snapshot;
    system.AppendOutgoing(command);
}
} // namespace

// The caller owns the result and must pass it on in a command or to DestroySnapshot, or its
// references are never given back.
ProceduralMaterialData* CreateSnapshot(const ProceduralMaterial& material)
{
    ProceduralMaterialData* snapshot = MIREL_NEW(ProceduralMaterialData, kMemSubstance);
    CopyBlock(material.GetData(), *snapshot);
    return snapshot;
}

void DestroySnapshot(ProceduralMaterialData* snapshot)
{
    if (snapshot == nullptr)
        return;
    if (snapshot->holder != nullptr)
    {
        // The system's release is used while there is one; otherwise the count is lowered
        // directly, so it stays right for the other users of the holder.
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->ReleaseHolder(snapshot->holder);
        else
            snapshot->holder->references.fetch_sub(1);
    }
    SubstancePackageData::Release(snapshot->packageData);
    MIREL_DELETE(snapshot, kMemSubstance);
}

// Routes a request by link state: a linked material gets a command in the outgoing batch, an
// unlinked one a pack request. Unusable or frozen materials are turned away first. Where a request
// folds into one already waiting, the pending generation count is lowered by one.
void QueueSubstance(SubstanceSystem& system, ProceduralMaterial& material, bool fromWorker)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.HasFlag(kProceduralUnusable) || !material.CheckNotFrozen("QueueSubstance"))
        return;
    if (IsLinked(data))
    {
        int32_t type = kSubstanceGenerate;
        SubstanceCommandBatch& outgoing = system.GetOutgoing();
        if (fromWorker)
        {
            // Materials sharing this handle give up their copies of the input images. A buffer
            // that names a texture is filled again by ApplySubstanceInputs, which fetches the
            // pixels when it finds the texels empty.
            if (const std::set<int32_t>* users = system.GetHandleUsers(data.holder->handle))
                for (int32_t user : *users)
                    if (auto* other = dynamic_cast<ProceduralMaterial*>(FindObjectInInstanceIDMap(user)))
                        for (SubstanceImageInputBuffer& buffer : other->GetData().imageInputs)
                        {
                            // Clearing alone would keep the capacity; the shrink asks for the
                            // memory itself to be given back.
                            buffer.texels.clear();
                            buffer.texels.shrink_to_fit();
                        }
            // One such command for each holder is enough, so a second material on the same holder
            // adds none.
            for (const SubstanceCommand& command : outgoing)
                if (command.type == kSubstanceReleaseSnapshotBudget && command.snapshot->holder == data.holder)
                    return;
            type = kSubstanceReleaseSnapshotBudget;
        }
        else
        {
            for (const SubstanceCommand& command : outgoing)
            {
                if (command.type == kSubstanceGenerate && command.snapshot->instanceID == data.instanceID)
                {
                    // One computation a frame: the queued one takes this request's state.
                    CopyBlock(data, *command.snapshot);
                    // Two requests now share one computation, so the count for this one is taken
                    // back; otherwise it would wait for a generation that never comes.
                    material.AddPendingGenerations(-1);
                    return;
                }
            }
        }
        // The state is copied now. Later edits to the material reach the job only if another
        // request refreshes the queued snapshot.
        AppendSnapshot(system, type, CreateSnapshot(material));
        return;
    }
    const int32_t behavior = data.m_LoadingBehavior;
    const bool playMode = IsPlayModeActive();
    // Must be set before RequestPack, because the snapshot copies the flags. PackSnapshots reads
    // it there and queues a computation for a material that would otherwise only be linked in play
    // mode.
    if (playMode && (behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache))
        data.m_Flags |= kProceduralForceGenerate;
    // True from RequestPack means a pack command was already waiting, so this request's count is
    // given back, except for bake-and-discard materials in play mode.
    if (RequestPack(system, material) && !(playMode && behavior == kProceduralBakeAndDiscard))
        material.AddPendingGenerations(-1);
}

// Returns true only when a pack command for this material is already in the outgoing batch. False
// covers both a newly appended command and a material that needs none because it is unusable or
// linked.
bool RequestPack(SubstanceSystem& system, ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    if (data.HasFlag(kProceduralUnusable) || IsLinked(data))
        return false;
    for (const SubstanceCommand& command : system.GetOutgoing())
        if (command.type == kSubstanceAddToPackList && command.snapshot->instanceID == data.instanceID)
            return true;
    AppendSnapshot(system, kSubstanceAddToPackList, CreateSnapshot(material));
    system.AddPendingPackRequest();
    return false;
}

namespace
{
// Both hooks are optional: without the load hook each cache read is a miss, without the save hook
// nothing is written.
SubstanceCacheLoad s_CacheLoad = nullptr;
SubstanceCacheSave s_CacheSave = nullptr;

// The flag freezes size and seed: their values are not sent to the kit, though a dirty one still
// requests the outputs it alters.
bool IsConstantInput(const ProceduralMaterialData& snapshot, const SubstanceInput& input)
{
    return snapshot.HasFlag(kProceduralConstantSizeAndSeed) &&
           (input.name == "$outputsize" || input.name == "$randomseed");
}

// Once inputs have changed since load, the material neither reads nor writes the cache, whatever
// its loading behavior.
bool UsesCache(const ProceduralMaterialData& snapshot)
{
    return (snapshot.m_LoadingBehavior == kProceduralCache ||
            snapshot.m_LoadingBehavior == kProceduralDoNothingAndCache) &&
           !snapshot.HasFlag(kProceduralInputsChangedSinceLoad);
}

// The snapshot as the texture cache reads a material; lives on the worker for one call and is
// never registered with the object system.
class SnapshotCacheView : public ProceduralMaterial
{
public:
    // Makes a slot for each output, including those without a texture, which hasTexture marks. The
    // view refers to the snapshot instead of copying it, so the snapshot must outlive the view.
    explicit SnapshotCacheView(ProceduralMaterialData& snapshot)
        : ProceduralMaterial(kMemSubstance), m_Snapshot(snapshot), m_Slots(kMemSubstance)
    {
        for (const SubstanceOutputDesc& entry : snapshot.outputs)
        {
            ProceduralTextureSlot slot;
            slot.uid = entry.GetGraphUid();
            slot.outputID = uint32_t(entry.textureInstanceID);
            slot.outputKind = entry.usageMode;
            slot.textureFormat = entry.generationFormat;
            slot.hasTexture = entry.textureInstanceID != 0;
            m_Slots.push_back(slot);
        }
    }
    int32_t GetLoadingBehavior() const override { return m_Snapshot.m_LoadingBehavior; }
    uint32_t GetFlags() const override { return m_Snapshot.m_Flags; }
    // Writes through, so a flag changed by the cache stays on the snapshot after the view is gone.
    void SetFlags(uint32_t flags) override { m_Snapshot.m_Flags = flags; }
    Hash128 GetHash() const override { return m_Snapshot.m_Hash; }
    const dynamic_array<ProceduralTextureSlot>& GetTextureSlots() const override { return m_Slots; }
    // Takes the pixel data by moving it and only collects it; ReadCachedSubstanceOutputs turns the
    // collected images into results afterwards.
    void ApplyCachedImages(std::vector<ProceduralCachedImage>& images) override
    {
        for (ProceduralCachedImage& image : images)
            read.push_back(std::move(image));
    }

    std::vector<ProceduralCachedImage> read;

private:
    ProceduralMaterialData& m_Snapshot;
    dynamic_array<ProceduralTextureSlot> m_Slots;
};

void Report(SubstanceSystem& system, const ProceduralMaterialData& snapshot, const char* message, uint32_t code)
{
    system.ReportSubstanceError(message, snapshot.instanceID, code);
}

// Pass 0 sends values and gathers the graph UIDs of the outputs they alter in requested; pass 1
// sends hints and clears the flags. The order matters, since pass 0 selects its inputs by the very
// flags that pass 1 clears.
void ApplySubstanceInputs(SubstanceSystem& system, ProceduralMaterialData& snapshot, int pass,
                          std::set<uint32_t>& requested, bool& changed)
{
    TK::Kit& kit = system.GetKit();
    TK::EngineHandle* handle = snapshot.holder->handle;
    size_t image = 0;
    for (SubstanceInput& input : snapshot.m_Inputs)
    {
        const bool constant = IsConstantInput(snapshot, input);
        const bool dirty = input.HasFlag(kSubstanceInputDirty);
        const bool isImage = input.internalType == int32_t(TK::kInputImage);
        // Dirty is tested before constant, so a dirty constant input still goes on and requests
        // its outputs, while a settled one is skipped in both passes.
        if (dirty)
            changed = true;
        else if (constant)
            continue;
        if (pass == 1)
        {
            // A hint names the input without a value. An input that must never be hinted skips the
            // kit call but still counts as a change. The hint-next flag is not cleared here,
            // unlike the changed flag.
            if (input.HasFlag(kSubstanceInputChanged) || input.HasFlag(kSubstanceInputHintNext))
            {
                if (!input.HasFlag(kSubstanceInputNeverHint))
                {
                    const TK::Code code = kit.SetInput(handle, TK::kSetInputHint, input.internalIndex,
                                                       uint32_t(input.internalType), nullptr);
                    if (code != TK::kOk)
                        Report(system, snapshot, "Failed to apply substance input as hint", code);
                }
                changed = true;
                input.flags &= ~uint32_t(kSubstanceInputChanged);
            }
            if (dirty)
                input.flags &= ~uint32_t(kSubstanceInputDirty);
        }
        else if (dirty || input.HasFlag(kSubstanceInputChanged) || isImage)
        {
            if (!constant)
            {
                TK::Code code = TK::kOk;
                const uint32_t type = uint32_t(input.internalType);
                if (input.internalType >= 0 && input.internalType <= 3)
                {
                    code = kit.SetInput(handle, TK::kSetInputValue, input.internalIndex, type, input.value.scalar);
                }
                else if (IsSubstanceIntegerType(input.internalType))
                {
                    // Integers are stored in the same scalar array as the other numeric types, so
                    // they are converted one by one; the cast cuts toward zero, and 2.9 is sent as
                    // 2.
                    const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                               int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                    code = kit.SetInput(handle, TK::kSetInputValue, input.internalIndex, type, values);
                }
                else if (isImage)
                {
                    if (image < snapshot.imageInputs.size())
                    {
                        SubstanceImageInputBuffer& buffer = snapshot.imageInputs[image];
                        // Texels may be empty because QueueSubstance dropped them to save memory;
                        // the texture ID is what allows them to be fetched again.
                        if (buffer.texels.empty() && buffer.textureID != 0)
                        {
                            // The texture's pixels are the main thread's to read.
                            SubstanceImage fetched;
                            if (system.FetchImage(snapshot.instanceID, buffer.textureID, fetched))
                            {
                                buffer.texels = std::move(fetched.texels);
                                buffer.width = fetched.width;
                                buffer.height = fetched.height;
                            }
                        }
                        TK::ImageDesc desc;
                        // If the fetch failed, the descriptor is still sent, with a null texel
                        // pointer.
                        desc.texels = buffer.texels.empty() ? nullptr : buffer.texels.data();
                        desc.width = uint32_t(buffer.width);
                        desc.height = uint32_t(buffer.height);
                        code = kit.SetInput(handle, TK::kSetInputValue, input.internalIndex, type, &desc);
                    }
                    else
                    {
                        Report(system, snapshot, "Failed to apply substance input image", 0);
                    }
                }
                else
                {
                    Report(system, snapshot, "Unsupported substance input type", 0);
                }
                if (code != TK::kOk)
                    Report(system, snapshot, "Failed to apply substance input", 0);
            }
            // Done outside the constant test, so outputs altered by a dirty size or seed are
            // requested although the value itself was not sent.
            requested.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        // Buffers in imageInputs follow the order of the image inputs, so the index moves on even
        // when nothing was sent. With a number, an image and a second image, the last one reads
        // imageInputs[1].
        if (isImage)
            ++image;
    }
}

// Narrows requested to outputs that have a texture and were not served by the cache, then pushes
// them to the kit: as a request in pass 0, as a hint in pass 1. Also rebuilds the system's pending
// map from linked UID to texture ID on each call.
void ApplySubstanceOutputs(SubstanceSystem& system, ProceduralMaterialData& snapshot, int pass,
                           std::set<uint32_t>& requested, bool& changed, const std::set<uint32_t>& cachedUids)
{
    // An output that was never generated is requested even if no input touched it; this is what
    // gives a new texture its first image.
    if (pass == 0)
        for (const SubstanceOutputDesc& entry : snapshot.outputs)
            if (entry.textureInstanceID != 0 && !entry.generated)
            {
                requested.insert(entry.GetGraphUid());
                changed = true;
            }
    std::map<uint32_t, int32_t>& pending = system.GetPendingOutputs();
    pending.clear();
    std::vector<uint32_t> uids;
    for (const SubstanceOutputDesc& entry : snapshot.outputs)
    {
        // Both sets hold graph UIDs, while the kit and the pending map use linked UIDs, so each
        // output is filtered by one and pushed by the other.
        if (entry.textureInstanceID == 0 || requested.count(entry.GetGraphUid()) == 0 ||
            cachedUids.count(entry.GetGraphUid()) != 0)
            continue;
        pending[entry.GetLinkedUid()] = entry.textureInstanceID;
        uids.push_back(entry.GetLinkedUid());
    }
    // No output is left to compute. Resetting changed lets StartSubstanceComputation stop before
    // the kit runs. Emptying requested makes pass 1 end here as well, which undoes any change its
    // hints have recorded meanwhile.
    if (uids.empty())
    {
        requested.clear();
        changed = false;
        return;
    }
    const TK::Code code = system.GetKit().PushOutputs(snapshot.holder->handle,
                                                      pass == 0 ? TK::kPushOutputsRequest : TK::kPushOutputsHint,
                                                      uids.data(), uint32_t(uids.size()));
    if (code != TK::kOk)
        Report(system, snapshot, "Failed to apply substance texture outputs", code);
}

// ID 0 stands for no object, and an ID that belongs to another type of object also gives null.
ProceduralMaterial* FindMaterial(int32_t materialID)
{
    return materialID == 0 ? nullptr : dynamic_cast<ProceduralMaterial*>(FindObjectInInstanceIDMap(materialID));
}
} // namespace

void SetSubstanceOutputCache(SubstanceCacheLoad load, SubstanceCacheSave save)
{
    s_CacheLoad = load;
    s_CacheSave = save;
}

// Returns the load hook's answer, which the caller takes as everything served. After a partial hit
// the loaded images stay in results and their UIDs in cachedUids, so only the remaining outputs
// are computed.
bool ReadCachedSubstanceOutputs(ProceduralMaterialData& snapshot, std::map<int32_t, SubstanceOutputResult>& results,
                                std::set<uint32_t>& cachedUids)
{
    if (s_CacheLoad == nullptr || !UsesCache(snapshot))
        return false;
    SnapshotCacheView view(snapshot);
    const bool all = s_CacheLoad(view, cachedUids);
    for (ProceduralCachedImage& image : view.read)
    {
        for (const SubstanceOutputDesc& entry : snapshot.outputs)
        {
            if (entry.GetGraphUid() != image.uid || entry.textureInstanceID == 0)
                continue;
            // The view's image data dies with the view, so the pixels are copied into a buffer
            // from the allocator whose OnFree releases results.
            auto* pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(image.data.size(), 16));
            if (pixels == nullptr)
                break;
            std::memcpy(pixels, image.data.data(), image.data.size());
            SubstanceOutputResult& result = results[entry.textureInstanceID];
            // An entry for this texture may already own pixels; they are freed before the pointer
            // is replaced.
            SubstanceSystem::OnFree(result.pixels);
            result.pixels = pixels;
            result.width = image.desc.width;
            result.height = image.desc.height;
            result.format = image.desc.pixelFormat;
            result.channelOrder = image.desc.channelOrder;
            result.mipCount = image.desc.mipCount;
            break;
        }
    }
    return all;
}

// Hands results to the save hook without copying: each output borrows the result's pixels, so
// results must stay untouched until the hook returns.
void WriteCachedSubstanceOutputs(ProceduralMaterialData& snapshot,
                                 const std::map<int32_t, SubstanceOutputResult>& results,
                                 const std::set<uint32_t>& cachedUids)
{
    if (s_CacheSave == nullptr || !UsesCache(snapshot))
        return;
    std::vector<ProceduralGeneratedOutput> outputs;
    for (const auto& [textureID, result] : results)
    {
        ProceduralGeneratedOutput output;
        // The texture's instance ID, cast the same way as in the slots of SnapshotCacheView, so
        // outputs and slots can be matched even for negative IDs.
        output.outputID = uint32_t(textureID);
        output.desc.width = result.width;
        output.desc.height = result.height;
        output.desc.pixelFormat = result.format;
        output.desc.channelOrder = result.channelOrder;
        output.desc.mipCount = result.mipCount;
        output.data = result.pixels;
        outputs.push_back(output);
    }
    SnapshotCacheView view(snapshot);
    s_CacheSave(view, outputs, cachedUids);
}

// Returns false when there is no linked handle or nothing needs computing; true for an unusable
// snapshot, a full cache hit or a run handed to the kit. Inputs and outputs are visited twice,
// first for the request, then for the hints.
bool StartSubstanceComputation(SubstanceSystem& system, ProceduralMaterialData& snapshot,
                               std::map<int32_t, SubstanceOutputResult>& results)
{
    if (snapshot.HasFlag(kProceduralUnusable))
        return true;
    std::set<uint32_t> cachedUids;
    // Tried before the handle is checked, so a full cache hit works even for a material that is
    // not linked.
    if (ReadCachedSubstanceOutputs(snapshot, results, cachedUids))
    {
        // No pass will run to clear these flags, and leaving them set would make the next
        // computation treat the cached state as dirty.
        for (SubstanceInput& input : snapshot.m_Inputs)
            input.flags &= ~uint32_t(kSubstanceInputDirty);
        snapshot.m_Flags &= ~uint32_t(kProceduralAllInputsDirty);
        return true;
    }
    if (snapshot.holder == nullptr || snapshot.holder->handle == nullptr)
        return false;
    TK::Kit& kit = system.GetKit();
    TK::EngineHandle* handle = snapshot.holder->handle;
    system.ActivateMemoryBudget(*snapshot.holder);
    // Read before the flag is cleared: the local copy decides below both which outputs to request
    // and whether to start at all.
    const bool all = snapshot.HasFlag(kProceduralAllInputsDirty);
    snapshot.m_Flags &= ~uint32_t(kProceduralAllInputsDirty);
    const bool readable = snapshot.HasFlag(kProceduralReadable);
    std::set<uint32_t> requested;
    bool changed = false;
    // Each step feeds the next. Take a dirty input that alters output 7: pass 0 sends the value,
    // sets changed and puts 7 in requested; the outputs call pushes its linked UID, if it has a
    // texture and is not cached; pass 1 clears the flag and pushes the same UID as a hint.
    ApplySubstanceInputs(system, snapshot, 0, requested, changed);
    if (all || readable)
        for (const SubstanceOutputDesc& entry : snapshot.outputs)
            requested.insert(entry.GetGraphUid());
    ApplySubstanceOutputs(system, snapshot, 0, requested, changed, cachedUids);
    ApplySubstanceInputs(system, snapshot, 1, requested, changed);
    ApplySubstanceOutputs(system, snapshot, 1, requested, changed, cachedUids);
    // Values may already have been pushed to the handle, so the batch is ended on this way out
    // just as after a start.
    if (!readable && !all && !changed)
    {
        kit.EndBatch(handle);
        return false;
    }
    const TK::Code code = kit.Start(handle);
    if (code != TK::kOk)
        Report(system, snapshot, "Failed to start substance computation", code);
    kit.EndBatch(handle);
    WriteCachedSubstanceOutputs(snapshot, results, cachedUids);
    return true;
}

// Takes ownership of the snapshot and frees it even when the material no longer exists.
void ApplySnapshotToMaterial(ProceduralMaterialData* snapshot)
{
    if (ProceduralMaterial* material = FindMaterial(snapshot->instanceID))
    {
        ProceduralMaterialData& data = material->GetData();
        // Values set while the job ran survive it.
        const std::vector<SubstanceInput> kept = data.m_Inputs;
        CopyBlock(*snapshot, data);
        // Matched by index and limited to the shorter list. Only the values are kept; the input
        // flags come from the snapshot, where the computation cleared them.
        for (size_t i = 0; i < data.m_Inputs.size() && i < kept.size(); ++i)
            data.m_Inputs[i].value = kept[i].value;
        for (SubstanceOutputDesc& entry : data.outputs)
        {
            auto* texture = dynamic_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(entry.textureInstanceID));
            if (texture == nullptr)
                continue;
            SubstanceOutputDesc& desc = texture->GetOutputDesc();
            // These two fields belong to the live texture and may have moved on since the snapshot
            // was taken, so they are carried across the assignment of the whole descriptor.
            const int32_t uploadState = desc.uploadState;
            const uint32_t runtimeFlags = desc.runtimeFlags;
            desc = entry;
            desc.uploadState = uploadState;
            desc.runtimeFlags = runtimeFlags;
            // Stricter than the test in CopyBlock: the texture must hold a generated image, not
            // merely exist. Both copies get the same answer.
            desc.generated = texture->GetGenerated().width != 0;
            entry.generated = desc.generated;
        }
    }
    DestroySnapshot(snapshot);
}

const char* ProceduralMaterialJobs::GetMaterialName(int32_t materialID)
{
    ProceduralMaterial* material = FindMaterial(materialID);
    return material != nullptr ? material->GetName() : nullptr;
}

// False tells the caller that the material is gone and no count was lowered.
bool ProceduralMaterialJobs::DecrementPendingGenerations(int32_t materialID)
{
    ProceduralMaterial* material = FindMaterial(materialID);
    if (material == nullptr)
        return false;
    material->AddPendingGenerations(-1);
    return true;
}

void ProceduralMaterialJobs::ReleaseFirstResultsHold(int32_t materialID)
{
    ProceduralMaterial* material = FindMaterial(materialID);
    if (material == nullptr || !material->GetData().HasFlag(kProceduralHoldsFirstResults))
        return;
    // Clearing the flag together with lowering the user count makes a second call return early, so
    // the hold is given back only once.
    material->GetData().m_Flags &= ~uint32_t(kProceduralHoldsFirstResults);
    if (LinkedSubstanceData* holder = material->GetData().holder)
        holder->users.fetch_sub(1);
}

bool ProceduralMaterialJobs::UploadResult(int32_t textureID, const SubstanceOutputResult& result)
{
    auto* texture = textureID == 0 ? nullptr : dynamic_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(textureID));
    if (texture == nullptr)
        return false;
    // The material may be gone while its texture lives on; the upload then goes ahead without a
    // name and as not readable.
    ProceduralMaterial* material = FindMaterial(texture->GetSubstanceMaterialID());
    texture->UploadSubstanceResult(result, material != nullptr ? material->GetName() : nullptr,
                                   material != nullptr && material->GetData().HasFlag(kProceduralReadable));
    return true;
}

bool ProceduralMaterialJobs::UpdateAnimatedTime(int32_t materialID, float time)
{
    ProceduralMaterial* material = FindMaterial(materialID);
    if (material == nullptr)
        return false;
    material->UpdateAnimatedTime(time);
    return true;
}

void ProceduralMaterialJobs::ApplySnapshot(ProceduralMaterialData* snapshot, bool queue)
{
    // Read first, because applying the snapshot deletes it.
    const int32_t materialID = snapshot->instanceID;
    ApplySnapshotToMaterial(snapshot);
    // Queued only after the apply, so QueueSubstance sees the handle just copied into the material
    // and can take the computation route.
    if (queue && m_System != nullptr)
        if (ProceduralMaterial* material = FindMaterial(materialID))
            QueueSubstance(*m_System, *material, false);
}

// Takes the worker branch of QueueSubstance: for a linked material it drops shared input images
// and appends the budget release, not a computation.
void ProceduralMaterialJobs::QueueFromWorker(int32_t materialID)
{
    if (m_System != nullptr)
        if (ProceduralMaterial* material = FindMaterial(materialID))
            QueueSubstance(*m_System, *material, true);
}

bool ProceduralMaterialJobs::ReadImageInput(int32_t, int32_t textureID, SubstanceImage& destination)
{
    // Readable procedural outputs serve their kept pixels; other textures are not read here.
    auto* texture = textureID == 0 ? nullptr : dynamic_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(textureID));
    if (texture == nullptr)
        return false;
    ProceduralMaterial* material = FindMaterial(texture->GetSubstanceMaterialID());
    if (!texture->ReadPixels(destination.texels, material != nullptr ? material->GetName() : nullptr,
                             material != nullptr && material->GetData().HasFlag(kProceduralReadable)))
        return false;
    // Set only after a successful read, so a failure leaves the destination's size as it was.
    destination.width = texture->GetBakedParameters().width;
    destination.height = texture->GetBakedParameters().height;
    return true;
}

// Links the whole list, then posts each snapshot back to the main thread with a command that says
// whether to compute next. Without a system the list is left as it is, still owned by the caller.
void ProceduralMaterialJobs::PackSnapshots(std::vector<ProceduralMaterialData*>& list)
{
    if (m_System == nullptr)
        return;
    PackSubstances(*m_System, list);
    const bool playMode = IsPlayModeActive();
    bool queueAgain = false;
    // Held over the whole loop, so the main thread sees the snapshots and the closing command as
    // one group.
    m_System->LockIncoming();
    for (ProceduralMaterialData* snapshot : list)
    {
        const int32_t behavior = snapshot->m_LoadingBehavior;
        const bool doNothing = behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache;
        SubstanceCommand command;
        command.snapshot = snapshot;
        // Unusable snapshots are only applied. A do-nothing material in play mode is also only
        // applied, unless the force flag is set; outside play mode it is applied and queued.
        if (snapshot->HasFlag(kProceduralUnusable) ||
            (!snapshot->HasFlag(kProceduralForceGenerate) && playMode && doNothing))
        {
            command.type = kSubstanceApply;
        }
        else
        {
            command.type = kSubstanceApplyAndQueue;
            // A do-nothing material queued through the force flag does not by itself ask for the
            // closing command.
            queueAgain = queueAgain || !doNothing;
        }
        m_System->PostToMainThread(command, false);
    }
    if (queueAgain && !list.empty())
    {
        SubstanceCommand command;
        command.type = kSubstanceQueueFromWorker;
        // One command stands for the whole list, using the last snapshot's material. It is posted
        // after the apply commands, and the ID is read before the lock is released, since the main
        // thread may free the snapshot after that.
        command.materialID = list.back()->instanceID;
        m_System->PostToMainThread(command, false);
    }
    m_System->UnlockIncoming();
    // Only the pointers are forgotten; the snapshots now travel with the posted commands.
    list.clear();
}

// Results are collected in the system's current result map. Without a system the answer is false,
// the same as for nothing to compute.
bool ProceduralMaterialJobs::StartComputation(ProceduralMaterialData& snapshot)
{
    return m_System != nullptr && StartSubstanceComputation(*m_System, snapshot, m_System->GetCurrentResults());
}
