/*
 * Turns a list of material snapshots into one engine handle that they share. PackSubstances pushes
 * each snapshot's assembly into a single linker handle, has ShuffleOutputs set the output formats,
 * selects the outputs, links, and then looks every input up again in the resulting handle. UIDs
 * can be renamed along the way, so outputs carry a graph UID in the high half and the linked UID
 * in the low half, while inputs keep the two in separate fields. The collision callback writes
 * such renames into whichever snapshot is being pushed at that moment. Snapshots that fail before
 * the link drop out one by one, whereas a failed link or engine handle takes down everything
 * packed with it.
 */
#include "Runtime/Graphics/Substance/SubstanceLinking.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace TK = Mirel::TextureKit;

namespace
{
void LogWithID(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}

void MarkUnusable(const std::vector<ProceduralMaterialData*>& snapshots)
{
    for (ProceduralMaterialData* snapshot : snapshots)
        snapshot->m_Flags |= kProceduralUnusable;
}

// These two inputs can be folded into the linked data as constants, after which the engine may no
// longer list them. PackSubstances therefore accepts their absence when it matches inputs to
// descriptors.
bool IsConstantInput(const SubstanceInput& input)
{
    return input.name == "$outputsize" || input.name == "$randomseed";
}

// Replaces the linked half and keeps the graph half: 0x0000000500000005 with low 9 gives
// 0x0000000500000009.
uint64_t WithLow(uint64_t uid, uint32_t low)
{
    return (uid & 0xFFFFFFFF00000000ull) | low;
}

// The collision callback's view of the snapshot being pushed.
void OnUidCollision(void* user, TK::UidKind kind, uint32_t previousUid, uint32_t newUid)
{
    // The user pointer is the address of the local variable current in PackSubstances, not a
    // snapshot, so the callback follows the loop without being registered again. Null means no
    // snapshot is being pushed, and the rename is ignored.
    ProceduralMaterialData* snapshot = *static_cast<ProceduralMaterialData**>(user);
    if (snapshot == nullptr)
        return;
    if (kind == TK::UidKind::kOutput)
    {
        // Matching uses the graph half, which the rename leaves intact. The loop runs to the end
        // because one renamed output can also be the alpha source of several others.
        for (SubstanceOutputDesc& output : snapshot->outputs)
        {
            if (output.GetGraphUid() == previousUid)
                output.m_SubstanceTextureUID = WithLow(output.m_SubstanceTextureUID, newUid);
            if (uint32_t(output.m_AlphaSourceUID >> 32) == previousUid)
                output.m_AlphaSourceUID = WithLow(output.m_AlphaSourceUID, newUid);
        }
        return;
    }
    // Only linkedUid takes the new value. internalIdentifier stays the graph's own UID, so a later
    // pack can start from it again.
    for (SubstanceInput& input : snapshot->m_Inputs)
    {
        if (input.internalIdentifier == previousUid)
        {
            input.linkedUid = newUid;
            return;
        }
    }
}

// The inputs' UIDs from the package alone: a link of its assembly and the descriptors of a handle
// on it. False when any call failed.
bool ResolveIdentifiers(SubstanceSystem& system, ProceduralMaterialData& snapshot)
{
    TK::Kit& kit = system.GetKit();
    TK::LinkerContext* context = nullptr;
    TK::LinkerHandle* handle = nullptr;
    TK::EngineHandle* engine = nullptr;
    const std::vector<uint8_t>& assembly = snapshot.packageData->assembly;
    const void* bytes = nullptr;
    size_t size = 0;
    // The chain stops at the first failure, and the handles it did not reach stay null, which is
    // how the releases below know what exists.
    bool ok = kit.InitLinkerContext(&context, TK::kLinkerVersion, TK::kLinkerOptions) == TK::kOk &&
              kit.InitLinkerHandle(context, &handle) == TK::kOk &&
              kit.PushAssembly(handle, assembly.data(), assembly.size()) == TK::kOk &&
              kit.Link(handle, &bytes, &size) == TK::kOk &&
              kit.InitEngineHandle(&engine, system.GetEngineContext(), bytes, size) == TK::kOk;
    if (ok)
    {
        // internalIndex must still be the stored graph index here, since it addresses this
        // temporary handle. PackSubstances later overwrites it with the index in the merged
        // handle.
        for (SubstanceInput& input : snapshot.m_Inputs)
        {
            TK::InputDesc desc;
            if (kit.GetInputDesc(engine, input.internalIndex, &desc) == TK::kOk)
                input.internalIdentifier = desc.uid;
        }
    }
    // Released in reverse order of creation: the engine handle was built on bytes obtained from
    // the linker handle, which in turn came from the context.
    if (engine != nullptr)
        kit.ReleaseEngineHandle(engine);
    if (handle != nullptr)
        kit.ReleaseLinkerHandle(handle);
    if (context != nullptr)
        kit.ReleaseLinkerContext(context);
    return ok;
}

uint32_t KitFormatForGeneration(int32_t generationFormat)
{
    switch (generationFormat)
    {
        case 10:
            return TK::kFormatDXT1;
        case 12:
            return TK::kFormatDXT5;
        case 32:
        case 33:
            return TK::kFormatPVRTC4;
        case 34:
            return TK::kFormatETC1;
        default:
            return TK::kFormatRGBA8;
    }
}
} // namespace

bool SaveLinkedData(SubstancePackageData& package, const char* name, const void* bytes, size_t size)
{
    // An existing entry is never replaced. A holder made by PackSubstances may point straight into
    // the stored bytes, and assigning over them would pull the data from under its engine handle.
    if (package.linkedStore.count(name) != 0)
    {
        LogFormatted(kLogScriptingWarning, __FILE__, __LINE__,
                     "Trying to save linked substance data to a package that already has it");
        return false;
    }
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    package.linkedStore[name].assign(first, first + size);
    return true;
}

// Stops at the first refused output. Outputs handled before it keep their new UIDs, so the caller
// must drop the whole snapshot rather than use part of it.
uint32_t ShuffleOutputs(SubstanceSystem& system, TK::LinkerHandle* handle, ProceduralMaterialData& snapshot)
{
    for (SubstanceOutputDesc& output : snapshot.outputs)
    {
        const uint32_t uid = output.GetLinkedUid();
        // SetOutputFormat issues a new UID below. The one from before is kept because
        // PackSubstances selects outputs by it.
        output.preFormatUid = uid;
        TK::ShuffleRecord shuffle;
        // Slots in the target's channel order: alpha first for format 5.
        const bool alphaFirst = output.generationFormat == 5;
        // Format 5 gives r, g, b, a the slots 1, 2, 3, 0; the other formats give 0, 1, 2, 3.
        const int r = alphaFirst ? 1 : 0;
        const int g = r + 1;
        const int b = r + 2;
        const int a = alphaFirst ? 0 : 3;
        // Each target slot names its source output, the channel read from it and the range it maps
        // to. A range of 1 to 0 inverts the channel, and levelsApply has to be set whenever a slot
        // uses one.
        auto set = [&](int slot, uint32_t source, uint32_t channel, float low, float high) {
            shuffle.channels[slot] = {source, channel, low, high};
        };
        if (output.usageMode == 4)
        {
            // The colour channels keep their places and green alone is inverted.
            shuffle.levelsApply = 1;
            set(r, uid, 0, 0, 1);
            set(g, uid, 1, 1, 0);
            set(b, uid, 2, 0, 1);
            set(a, uid, 3, 0, 1);
        }
        else if (output.usageMode == 3)
        {
            // The three colour slots all repeat the inverted green channel, and the source's red
            // channel moves into alpha.
            shuffle.levelsApply = 1;
            set(r, uid, 1, 1, 0);
            set(g, uid, 1, 1, 0);
            set(b, uid, 1, 1, 0);
            set(a, uid, 0, 0, 1);
        }
        else
        {
            // The low half is used because the linker knows the alpha source by its linked UID,
            // which a collision may have changed.
            const uint32_t alphaUid = uint32_t(output.m_AlphaSourceUID);
            const bool fromAlphaSource = output.AlphaSource != 0 && alphaUid != 0;
            // A separate alpha source or a grayscale one is read from channel 0. Otherwise alpha
            // comes from the output's own channel 3.
            const uint32_t alphaChannel = fromAlphaSource || output.AlphaSourceIsGrayscale ? 0 : 3;
            const bool inverted = output.m_AlphaSourceIsInverted;
            shuffle.levelsApply = inverted ? 1 : 0;
            set(r, uid, 0, 0, 1);
            set(g, uid, 1, 0, 1);
            set(b, uid, 2, 0, 1);
            set(a, fromAlphaSource ? alphaUid : uid, alphaChannel, inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
        }
        uint32_t newUid = 0;
        const TK::Code code = system.GetKit().SetOutputFormat(handle, &newUid, KitFormatForGeneration(output.generationFormat),
                                                              uint32_t(output.m_Mipmaps), TK::kOutputFormatDerived, shuffle);
        if (code != TK::kOk)
            return code;
        output.m_SubstanceTextureUID = WithLow(output.m_SubstanceTextureUID, newUid);
        if (output.AlphaSource != 0)
        {
            // An input that changes the alpha source now changes this output too, so this output
            // joins the input's altered set. Graph UIDs are used on both sides because that set
            // stores them, and inserting one already present has no effect.
            const uint32_t graphAlpha = uint32_t(output.m_AlphaSourceUID >> 32);
            for (SubstanceInput& input : snapshot.m_Inputs)
                if (input.alteredTexturesUID.count(graphAlpha) != 0)
                    input.alteredTexturesUID.insert(output.GetGraphUid());
        }
    }
    return TK::kOk;
}

void PackSubstances(SubstanceSystem& system, const std::vector<ProceduralMaterialData*>& list)
{
    TK::Kit& kit = system.GetKit();
    TK::LinkerContext* context = nullptr;
    TK::LinkerHandle* handle = nullptr;
    ProceduralMaterialData* current = nullptr;
    // Registering the address of current before any push lets the callback attribute each rename.
    // Nothing has been linked yet if this fails, so the whole list is marked.
    if (kit.InitLinkerContext(&context, TK::kLinkerVersion, TK::kLinkerOptions) != TK::kOk ||
        kit.SetUidCollisionCallback(context, &OnUidCollision, &current) != TK::kOk ||
        kit.InitLinkerHandle(context, &handle) != TK::kOk)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Failed to initialize substance linker");
        MarkUnusable(list);
        if (handle != nullptr)
            kit.ReleaseLinkerHandle(handle);
        if (context != nullptr)
            kit.ReleaseLinkerContext(context);
        return;
    }
    // The pushed marks describe the content of this one linker handle and must be reset with it.
    // Left set, they would make the next pack skip the push into a fresh handle. The linked bytes
    // also come from the handle, so they have to be copied before this runs.
    auto releaseLinker = [&] {
        for (ProceduralMaterialData* snapshot : list)
        {
            if (snapshot->packageData != nullptr)
            {
                snapshot->packageData->pushed = false;
                snapshot->packageData->pushedNames.clear();
            }
        }
        kit.ReleaseLinkerHandle(handle);
        kit.ReleaseLinkerContext(context);
    };

    std::vector<ProceduralMaterialData*> packed;
    for (ProceduralMaterialData* snapshot : list)
    {
        if (snapshot->HasFlag(kProceduralUnusable) || snapshot->m_LoadingBehavior == kProceduralBakeAndDiscard)
            continue;
        SubstancePackageData* package = snapshot->packageData;
        if (package == nullptr)
        {
            snapshot->m_Flags |= kProceduralUnusable;
            continue;
        }
        current = snapshot;
        // UIDs return to their graph values before the push, because the push may rename them
        // through the callback. Resetting afterwards would wipe out those renames.
        for (SubstanceOutputDesc& output : snapshot->outputs)
            output.m_SubstanceTextureUID = WithLow(output.m_SubstanceTextureUID, output.GetGraphUid());
        // The first input stands for the rest: if its identifier is 0, the identifiers are
        // resolved from the package, otherwise the stored ones are used.
        if (!snapshot->m_Inputs.empty() && snapshot->m_Inputs[0].internalIdentifier == 0 &&
            !ResolveIdentifiers(system, *snapshot))
        {
            LogWithID("Failed to initialize substance linker", snapshot->instanceID);
            snapshot->m_Flags |= kProceduralUnusable;
            continue;
        }
        for (SubstanceInput& input : snapshot->m_Inputs)
            input.linkedUid = input.internalIdentifier;
        for (SubstanceOutputDesc& output : snapshot->outputs)
            output.m_AlphaSourceUID = WithLow(output.m_AlphaSourceUID, uint32_t(output.m_AlphaSourceUID >> 32));
        const std::string name(snapshot->m_PrototypeName.c_str());
        // A second material of the same prototype needs its own copy of the graph.
        if (!package->pushed || package->pushedNames.count(name) != 0)
        {
            // For snapshots A, B and A again from one package, the first A pushes the assembly, B
            // uses that copy, and the second A pushes another.
            if (kit.PushAssembly(handle, package->assembly.data(), package->assembly.size()) != TK::kOk)
            {
                LogWithID("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", snapshot->instanceID);
                snapshot->m_Flags |= kProceduralUnusable;
                continue;
            }
            package->pushed = true;
        }
        package->pushedNames.insert(name);
        // A snapshot that fails here never enters packed, so its outputs are not selected although
        // its assembly stays in the linker.
        if (const uint32_t code = ShuffleOutputs(system, handle, *snapshot); code != TK::kOk)
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Failed to pack substance (ShuffleOutputs, %d)", int(code));
            snapshot->m_Flags |= kProceduralUnusable;
            continue;
        }
        if (snapshot->HasFlag(kProceduralConstantSizeAndSeed))
        {
            for (const SubstanceInput& input : snapshot->m_Inputs)
            {
                if (!IsConstantInput(input))
                    continue;
                // Constants are whole numbers, so each scalar is truncated to an integer. The
                // linked UID addresses the input because a collision may have renamed it.
                const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                           int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                if (kit.SetInputConstant(handle, input.linkedUid, values) != TK::kOk)
                    break;
            }
        }
        packed.push_back(snapshot);
    }
    // From here on the linker works on the merged set, so a callback must no longer be credited to
    // the last snapshot.
    current = nullptr;

    if (!packed.empty())
    {
        // The selection is emptied first, so that what is linked is limited to outputs of
        // snapshots that got this far.
        if (kit.SelectOutputs(handle, TK::SelectMode::kClear, 0) != TK::kOk)
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkUnusable(packed);
            releaseLinker();
            return;
        }
        // Walking backwards keeps the erase harmless: removing entry i shifts only entries already
        // visited.
        for (size_t i = packed.size(); i-- > 0;)
        {
            for (const SubstanceOutputDesc& output : packed[i]->outputs)
            {
                if (const TK::Code code = kit.SelectOutputs(handle, TK::SelectMode::kSelect, output.preFormatUid);
                    code != TK::kOk)
                {
                    LogFormatted(kLogError, __FILE__, __LINE__,
                                 "Failed to pack substance (Substance_Linker_Select_Select, %d)", int(code));
                    packed[i]->m_Flags |= kProceduralUnusable;
                    packed.erase(packed.begin() + std::ptrdiff_t(i));
                    // The inner loop must end at once, since packed[i] is now a different snapshot
                    // or past the end.
                    break;
                }
            }
        }
    }
    if (packed.empty())
    {
        releaseLinker();
        return;
    }

    LinkedSubstanceData* holder = SubstanceSystem::CreateHolder();
    // Data kept under a prototype name may serve other materials later, so it is used only when
    // the block holds this one snapshot. A merged block would also contain other graphs.
    const bool single = packed.size() == 1 && packed[0]->HasFlag(kProceduralSharedLinkedData);
    SubstancePackageData& firstPackage = *packed[0]->packageData;
    const std::string firstName(packed[0]->m_PrototypeName.c_str());
    const void* linked = nullptr;
    size_t linkedSize = 0;
    // Bytes already stored under the name make the link unnecessary. linked then stays null, and
    // the branch below takes the stored copy instead.
    if (!(single && firstPackage.linkedStore.count(firstName) != 0) &&
        kit.Link(handle, &linked, &linkedSize) != TK::kOk)
    {
        LogWithID("Failed to pack substances (substanceLinkerHandleLink)", packed[0]->instanceID);
        MarkUnusable(packed);
        system.ReleaseHolder(holder);
        releaseLinker();
        return;
    }
    bool stored = false;
    if (single)
    {
        if (firstPackage.linkedStore.count(firstName) != 0 ||
            SaveLinkedData(firstPackage, firstName.c_str(), linked, linkedSize))
        {
            // The holder borrows the package's bytes. notOwned keeps ReleaseHolder from freeing
            // memory that belongs to the vector.
            const std::vector<uint8_t>& data = firstPackage.linkedStore[firstName];
            holder->data = data.data();
            holder->size = data.size();
            holder->notOwned = true;
            stored = true;
        }
        else
        {
            LogFormatted(kLogScriptingWarning, __FILE__, __LINE__, "Failed to save SBSBIN data for material %s",
                         firstName.c_str());
        }
    }
    if (!stored)
    {
        // At least one byte is requested, so a null result means failure even when the linked size
        // is 0.
        void* copy = SubstanceSystem::OnMalloc(std::max<size_t>(linkedSize, 1), 32);
        if (copy == nullptr)
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Could not allocate memory for Substance linked data");
            MarkUnusable(packed);
            system.ReleaseHolder(holder);
            releaseLinker();
            return;
        }
        if (linkedSize != 0)
            std::memcpy(copy, linked, linkedSize);
        holder->data = copy;
        holder->size = linkedSize;
    }
    // The linker can go now, as the holder points at its own copy or at the package's.
    releaseLinker();

    if (kit.InitEngineHandle(&holder->handle, system.GetEngineContext(), holder->data, holder->size) != TK::kOk)
    {
        // Cleared so that ReleaseHolder does not try to release a handle that was never made.
        holder->handle = nullptr;
        LogWithID("Failed to pack substances (substanceHandleInit)", packed[0]->instanceID);
        MarkUnusable(packed);
        system.ReleaseHolder(holder);
        return;
    }
    // Descriptors are read by rising index until the kit refuses one, so a position in descs
    // equals the input's index in the handle.
    std::vector<TK::InputDesc> descs;
    for (TK::InputDesc desc; kit.GetInputDesc(holder->handle, uint32_t(descs.size()), &desc) == TK::kOk;)
        descs.push_back(desc);
    for (ProceduralMaterialData* snapshot : packed)
    {
        bool missing = false;
        for (SubstanceInput& input : snapshot->m_Inputs)
        {
            const auto found = std::find_if(descs.begin(), descs.end(),
                                            [&](const TK::InputDesc& desc) { return desc.uid == input.linkedUid; });
            // Replaces the stored graph index with the one in the merged handle. For example, a
            // UID found at descs[7] gives 7, and one not found gives the largest uint32_t.
            input.internalIndex = found == descs.end() ? uint32_t(-1) : uint32_t(found - descs.begin());
            const bool constant = snapshot->HasFlag(kProceduralConstantSizeAndSeed) && IsConstantInput(input);
            missing = missing || (found == descs.end() && !constant);
        }
        if (missing)
        {
            LogWithID("Failed to pack substances (SubstanceInputDesc)", snapshot->instanceID);
            snapshot->m_Flags |= kProceduralUnusable;
            continue;
        }
        // Each linked snapshot takes a reference of its own. With two of them the count goes from
        // 1 to 3, then to 2 when the creator's reference is dropped below.
        holder->references.fetch_add(1);
        holder->users.fetch_add(1);
        snapshot->m_Flags |= kProceduralHoldsFirstResults;
        snapshot->holder = holder;
    }
    // If no snapshot took a reference, this drop is the last one and frees the holder with its
    // handle and data.
    system.ReleaseHolder(holder);
}
