/*
 * Turns shader text into a tree of sub-shaders and passes and looks after that tree for the
 * shader's life. ParseIfNeeded runs Parse and then SelectActiveSubShader, which also caches the
 * shadow caster pass; the cache points into the tree and must be dropped whenever the tree
 * changes. A shader that cannot be built stands on one default tree, shared by pointer and taken
 * from the error shader. Shaders reported as broken wait in queues until
 * ProcessPendingShaderChanges repairs them. Dependencies go through FindShaderForDependency, which
 * parses what it finds and cuts cycles.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kDecompressedSizeMetaFlags = 4;
constexpr uint32_t kBlobDataMetaFlags = 1;
constexpr uint32_t kBakedMetaFlags = 1;
// An LZ4 block cannot expand by more than this; a larger claim is not what the stored bytes hold.
constexpr uint64_t kMaxLz4Expansion = 255;
// The decoder takes int sizes.
constexpr uint64_t kMaxDecompressedSize = 0x7FFFFFFE;

// Cached, not owned; the destructor of the shader concerned clears it.
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Many shaders may point at this tree at once. DestroyOwnTree therefore passes it over, and
// DeleteDefaultShader first takes it away from its users.
Corvan::RuntimeShader* s_DefaultRuntimeShader = nullptr;
// Both queues hold instance ids instead of pointers, so a shader destroyed while it waits does not
// leave a dangling entry.
std::vector<int32_t> s_NeedsErrorShader;
std::vector<int32_t> s_NeedsVariantPurge;
// The shaders whose parse is running: a fallback or use-pass chain that comes back to one of
// them finds nothing instead of parsing it again.
std::vector<const Shader*> s_ShadersBeingParsed;
// Either hook may be unset; the two wrappers below then do nothing.
ShaderChangeHooks s_ChangeHooks;

void FlushChangedMaterials(bool loadShaders = true)
{
    if (s_ChangeHooks.flushChangedMaterials != nullptr)
        s_ChangeHooks.flushChangedMaterials(loadShaders);
}

void ReleaseImmediateDrawState(const Shader& shader)
{
    if (s_ChangeHooks.releaseImmediateDrawState != nullptr)
        s_ChangeHooks.releaseImmediateDrawState(shader);
}

bool IsBeingParsed(const Shader& shader)
{
    return std::find(s_ShadersBeingParsed.begin(), s_ShadersBeingParsed.end(), &shader) != s_ShadersBeingParsed.end();
}

Shader* ResolveShader(InstanceID instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFrom(*object, Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

// Parses a shader found as a dependency without disturbing the name the running parse reports.
void EnsureParsed(Shader& shader)
{
    if (!shader.NeedsParse() && shader.GetRuntimeShader() != nullptr)
        return;
    // Held as a copy because the nested parse changes the current name. Parse reads that name into
    // m_ParsedName at its end, so without the restore the outer shader would take the name of its
    // dependency.
    const core::string current = GetCurrentShaderName();
    shader.ParseIfNeeded();
    SetCurrentShaderName(current);
}
} // namespace

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label)
{
    if (s_DefaultRuntimeShader == nullptr)
        ResetGlobalMaximumLOD();
    // This may still be null when no default tree exists; the methods that use the tree check for
    // that.
    m_RuntimeShader = s_DefaultRuntimeShader;
    // Selecting works on the shared tree, so an object created on the loading thread leaves it
    // out; the parse after loading selects then.
    if (mode != kCreateObjectFromLoadingThread)
        SelectActiveSubShader();
}

Shader::~Shader()
{
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    // Not only at clean-up: a cached pointer must never outlive its shader.
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    // The tree is usually gone already through CleanupBeforeDestroy. DestroyOwnTree leaves the
    // pointer null, so a second call deletes nothing.
    DestroyOwnTree();
}

void Shader::DestroyOwnTree()
{
    // The shared tree is let go without being deleted, as other shaders may still stand on it.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        MIREL_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
}

void Shader::DropShadowCasterPass()
{
    // The pointer holds no reference on the pass, so nothing keeps the pass alive once its tree is
    // deleted.
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::CleanupBeforeDestroy()
{
    // The hook receives the shader while its tree still exists, so this comes before the tree is
    // destroyed.
    ReleaseImmediateDrawState(*this);
    DestroyOwnTree();
    DropShadowCasterPass();
    // Destruction runs under the object mutex, which a load must never be entered under.
    FlushChangedMaterials(false);
    TextAsset::CleanupBeforeDestroy();
}

void Shader::InitializeAfterLoad(int awakeMode)
{
    TextAsset::InitializeAfterLoad(awakeMode);
    ParseIfNeeded();
}

void Shader::PrepareAfterLoadThreaded()
{
    // A shader standing on the shared tree is marked for a parse of its own; the parse itself runs
    // later, in InitializeAfterLoad.
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        DropShadowCasterPass();
        m_NeedsParse = true;
    }
}

// Gives the name declared in the source as of the last parse. The object's own name is a different
// one and is reached through NamedObject::GetName.
const char* Shader::GetName() const
{
    return m_ParsedName.c_str();
}

void Shader::SetRuntimeShader(Corvan::RuntimeShader* tree)
{
    // Takes over the tree. Handing in the current one again must not delete it, hence the test.
    // The caster cache is left empty, so SelectActiveSubShader has to follow before shadows can
    // use it.
    if (m_RuntimeShader != tree)
        DestroyOwnTree();
    m_RuntimeShader = tree;
    DropShadowCasterPass();
}

bool Shader::SetScriptAndParse(const core::string& text)
{
    // Pending material changes are flushed while the old tree still stands.
    FlushChangedMaterials();
    SetScriptDontDirty(text);
    m_NeedsParse = true;
    DropShadowCasterPass();
    ParseIfNeeded();
    return IsSupported();
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse && m_RuntimeShader != nullptr)
        return;
    Parse();
    // The indices and the caster belong to one tree, so a new tree needs a new selection. After a
    // parse put off for lack of a device the tree is null and this just clears the cache.
    SelectActiveSubShader();
}

void Shader::Parse()
{
    m_NeedsParse = false;
    if (m_RuntimeShader != s_DefaultRuntimeShader)
    {
        ReleaseImmediateDrawState(*this);
        DestroyOwnTree();
    }
    m_RuntimeShader = nullptr;
    // Passes build device state objects: without a device (nothing draws then either) the parse
    // waits for the next ParseIfNeeded.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
    {
        m_NeedsParse = true;
        DropShadowCasterPass();
        return;
    }

    // Entered before the build, so that a dependency lookup made during it can see that this
    // shader is unfinished.
    s_ShadersBeingParsed.push_back(this);
    const core::string& text = GetScript();
    ShaderErrors errors;
    Corvan::ParserShader* parsed = nullptr;
    Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), m_Dependencies, m_ShaderIsBaked, parsed,
                                                      errors, device->GetRenderer(), this);
    Corvan::DestroyParserShader(parsed);
    s_ShadersBeingParsed.erase(std::find(s_ShadersBeingParsed.begin(), s_ShadersBeingParsed.end(), this));

    // clear alone keeps the capacity, so shrink_to_fit asks for the memory to be given back. From
    // here on GetSubProgramData answers false.
    m_SubProgramBlob.clear();
    m_SubProgramBlob.shrink_to_fit();
    DropShadowCasterPass();
    // Dependencies parsed during the build have put the name back through EnsureParsed, so this is
    // the name of this shader.
    m_ParsedName = GetCurrentShaderName();

    // Programs that did not survive loading were reported then; the text alone cannot draw.
    if (tree != nullptr && m_SubProgramsLost)
    {
        MIREL_DELETE(tree, kMemShader);
        m_RuntimeShader = s_DefaultRuntimeShader;
        return;
    }
    if (tree == nullptr)
    {
        LogPrintf("WARNING: Shader ");
        LogPrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        // If there is no shared tree yet, the pointer stays null and the next ParseIfNeeded tries
        // again.
        tree = s_DefaultRuntimeShader;
    }
    m_RuntimeShader = tree;
}

void Shader::SelectActiveSubShader()
{
    DropShadowCasterPass();
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->SelectActiveSubShader();
    m_ShadowCasterPass = FindShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

Corvan::Pass* Shader::FindShadowCasterPass(const Corvan::RuntimeShader* tree, int32_t& passIndex)
{
    passIndex = 0;
    if (tree == nullptr)
        return nullptr;
    // Takes the first sub-shader in order that has a caster, whether or not it is the active one.
    // Index 0 is also what a failed search leaves, so callers must go by the returned pointer.
    for (const Corvan::SubShader* subShader : tree->GetSubShaders())
    {
        const int32_t index = subShader->FindShadowCasterPass();
        if (index >= 0)
        {
            passIndex = index;
            return subShader->GetPass(index);
        }
    }
    return nullptr;
}

Corvan::Pass* Shader::GetShadowCasterPassOfSubShader(int32_t subShader, int32_t& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShader < 0 || subShader >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const Corvan::SubShader& candidate = m_RuntimeShader->GetSubShader(subShader);
    // A sub-shader that casts no shadows is refused here, before the shader-wide caster could
    // stand in for it.
    if (!candidate.castsShadows)
        return nullptr;
    // A sub-shader without a caster of its own borrows the cached one. If the cache holds pass 2
    // of sub-shader 1, asking for sub-shader 0 returns that pass with passIndex 2, which counts
    // within sub-shader 1 and not within 0.
    if (candidate.shadowCasterPass < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    passIndex = candidate.shadowCasterPass;
    return candidate.GetPass(candidate.shadowCasterPass);
}

int32_t Shader::FindSubShaderWithTag(int32_t tag, int32_t value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int32_t i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = m_RuntimeShader->GetSubShader(i).tags;
        const auto found = tags.find(tag);
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

Shader* Shader::FindDependencyShader(const char* name)
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    const core::string* shaderName = m_RuntimeShader->FindDependency(name);
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    // For a shader that is not baked this may add the found shader to m_Dependencies.
    return FindShaderForDependency(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

// The blob begins with a 4-byte count, followed by one 8-byte pair for each program: its offset
// from the start of the blob and its length. The pointer handed out lies inside the blob and is
// good only until the blob is changed or cleared, as Parse does.
bool Shader::GetSubProgramData(uint32_t index, const uint8_t*& data, uint32_t& length) const
{
    data = nullptr;
    length = 0;
    const uint64_t size = m_SubProgramBlob.size();
    if (size < 4)
        return false;
    uint32_t count = 0;
    std::memcpy(&count, m_SubProgramBlob.data(), 4);
    // The whole pair must lie inside the blob. Index 1 has its pair at bytes 12 to 19, so the size
    // must be at least 4 + 2 * 8 = 20. The 64-bit sum keeps a huge index from wrapping to a small
    // number.
    if (index >= count || 4 + (uint64_t(index) + 1) * 8 > size)
        return false;
    uint32_t range[2];
    std::memcpy(range, m_SubProgramBlob.data() + 4 + uint64_t(index) * 8, 8);
    // Added in 64 bits for the same reason: offset 0xFFFFFFF0 and length 0x20 would wrap to 0x10
    // in 32 bits and pass.
    if (uint64_t(range[0]) + range[1] > size)
        return false;
    data = m_SubProgramBlob.data() + range[0];
    length = range[1];
    return true;
}

bool Shader::IsSupported() const
{
    // Decided by pointer alone: standing on the shared tree marks a shader as unsupported, whether
    // a failed build, lost programs or PutOnDefaultTree put it there.
    return m_RuntimeShader != s_DefaultRuntimeShader;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

void Shader::SetMaximumLOD(int32_t lod)
{
    // The limit is kept in the tree, so setting it on the shared tree reaches each shader that
    // stands on it.
    if (m_RuntimeShader != nullptr && m_RuntimeShader->GetMaximumLOD() != lod)
        m_RuntimeShader->SetMaximumLOD(lod);
}

int32_t Shader::GetMaximumLOD() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetMaximumLOD() : -1;
}

int32_t Shader::GetBatchingMode() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetBatchingMode() : 0;
}

void Shader::EnableGlobalKeyword(const char* name)
{
    GetGlobalShaderPassContext().keywords.Enable(GetOrCreateShaderKeyword(name));
}

void Shader::DisableGlobalKeyword(const char* name)
{
    GetGlobalShaderPassContext().keywords.Disable(GetOrCreateShaderKeyword(name));
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    const int32_t mode = GetBatchingMode();
    if (mode == 1)
        return true;
    // Mode 2 refuses batching just while a fade is on: lodFade 0 answers false, 0.25 answers true.
    if (mode == 2)
        return lodFade != 0.0f;
    return false;
}

void Shader::DecompressSubProgramBlob(const std::vector<uint8_t>& stored, uint32_t decompressedSize)
{
    m_SubProgramsLost = false;
    m_SubProgramBlob.clear();
    bool decoded = false;
    // Checked before the resize, so that a damaged size cannot ask for a huge allocation. Ten
    // stored bytes may claim at most 2550.
    if (decompressedSize <= std::min<uint64_t>(uint64_t(stored.size()) * kMaxLz4Expansion, kMaxDecompressedSize))
    {
        m_SubProgramBlob.resize(decompressedSize);
        IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemShader);
        uint64_t consumed = stored.size();
        uint64_t produced = decompressedSize;
        // Both sizes are passed by address and the output size is compared afterwards, so a block
        // that decodes to fewer bytes than promised counts as a failure too.
        decoded = decompressor != nullptr &&
                  decompressor->Decompress(stored.data(), &consumed, m_SubProgramBlob.data(), &produced) &&
                  produced == decompressedSize;
        MIREL_DELETE(decompressor, kMemShader);
    }
    if (decoded)
        return;
    m_SubProgramBlob.clear();
    m_SubProgramBlob.shrink_to_fit();
    // Parse looks at this flag after the build and puts the shader on the default tree.
    m_SubProgramsLost = true;
    core::string message("Shader '");
    // The object's name is used because the declared one is known only after a parse, which comes
    // later than loading.
    message += NamedObject::GetName();
    message += "': its compiled programs could not be decompressed (";
    message += std::to_string(stored.size()).c_str();
    message += " stored bytes do not hold ";
    message += std::to_string(decompressedSize).c_str();
    message += ")";
    LogMessage(message.c_str(), 0, "", 0, kLogError, GetInstanceID(), 0, 0);
}

template <class TransferFunction>
void Shader::TransferSubProgramBlob(TransferFunction& transfer, uint32_t& decompressedSize)
{
    std::vector<uint8_t> stored;
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // The elements are marked, which the plain vector routine does not do.
        transfer.BeginTransfer("m_SubProgramBlob", "vector", &m_SubProgramBlob, kNoTransferFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
        uint8_t element = 0;
        transfer.Transfer(element, "data", kBlobDataMetaFlags);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(stored, "m_SubProgramBlob");
    // The byte array may end at any offset, so the stream is brought back to its boundary before
    // the next field; reading and writing must both do it.
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // An empty blob or a size of zero means there are no compiled programs to unpack, which is
        // not reported as a loss.
        if (!stored.empty() && decompressedSize != 0)
            DecompressSubProgramBlob(stored, decompressedSize);
    }
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // What is written is always the baked form without programs: the blob lives only until the parse.
    uint32_t decompressedSize = 0;
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The size goes before the blob because unpacking the blob needs it.
        transfer.Transfer(decompressedSize, "decompressedSize", kDecompressedSizeMetaFlags);
        TransferSubProgramBlob(transfer, decompressedSize);
    }

    std::vector<PPtr<Shader>> dependencies;
    // Dependencies are kept as bare ids and travel as references. A remap has to be given the
    // present list and also hand the changed one back, so it takes part both here and in the copy
    // below.
    if constexpr (!TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        dependencies.reserve(m_Dependencies.size());
        for (const int32_t id : m_Dependencies)
            dependencies.emplace_back(id);
    }
    transfer.Transfer(dependencies, "m_Dependencies");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_Dependencies.clear();
        for (const PPtr<Shader>& dependency : dependencies)
            m_Dependencies.push_back(dependency.GetInstanceID());
    }

    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked", kBakedMetaFlags);
        if constexpr (TransferFunction::IsReading())
            m_ShaderIsBaked = baked;
        transfer.Align();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Shader)

Shader* Shader::GetErrorShader()
{
    if (s_ErrorShader == nullptr)
    {
        if (Shader* shader = GetResourceManagerBuiltins().GetBuiltinResource<Shader>("Internal-ErrorShader.shader"))
        {
            s_ErrorShader = shader;
            // This may be null when the error shader could not be parsed yet; the branch below
            // picks the tree up on a later call.
            s_DefaultRuntimeShader = shader->GetRuntimeShader();
        }
    }
    else if (s_DefaultRuntimeShader == nullptr && s_ErrorShader->NeedsParse())
    {
        // Loaded before there was a device to build it for.
        s_ErrorShader->ParseIfNeeded();
        s_DefaultRuntimeShader = s_ErrorShader->GetRuntimeShader();
    }
    return s_ErrorShader;
}

Corvan::RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntimeShader;
}

Shader* GetInternalClearShader()
{
    // A failed lookup leaves null in the cache, so the next call looks again.
    if (s_ClearShader == nullptr)
        s_ClearShader = GetResourceManagerBuiltins().GetBuiltinResource<Shader>("Internal-Clear.shader");
    return s_ClearShader;
}

void Shader::MarkNeedsErrorShader(Shader* shader)
{
    // A null shader is queued as id 0, which still makes the queue non-empty, so the next
    // ProcessPendingShaderChanges runs through to its material flush.
    s_NeedsErrorShader.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::MarkNeedsVariantPurge(Shader* shader)
{
    s_NeedsVariantPurge.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

const std::vector<int32_t>& Shader::GetNeedsErrorShaderQueue()
{
    return s_NeedsErrorShader;
}

const std::vector<int32_t>& Shader::GetNeedsVariantPurgeQueue()
{
    return s_NeedsVariantPurge;
}

void Shader::ClearRepairQueues()
{
    s_NeedsErrorShader.clear();
    s_NeedsVariantPurge.clear();
}

void Shader::ProcessPendingShaderChanges()
{
    if (s_NeedsErrorShader.empty() && s_NeedsVariantPurge.empty())
        return;
    // Taken out first: what the steps below report again waits for the next call.
    std::vector<int32_t> purge;
    // Purging goes before the error queue is taken, because a shader that loses its last
    // sub-shader here is added to that queue and gets the default tree in this same call.
    purge.swap(s_NeedsVariantPurge);
    for (const int32_t id : purge)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
        {
            // No selection is made on a tree without sub-shaders; the cached caster is dropped and
            // the second loop replaces the tree.
            shader->DropShadowCasterPass();
            s_NeedsErrorShader.push_back(id);
            continue;
        }
        // The active and per-path indices and the cached caster may name what went.
        shader->SelectActiveSubShader();
    }

    std::vector<int32_t> broken;
    broken.swap(s_NeedsErrorShader);
    for (const int32_t id : broken)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->PutOnDefaultTree();
    }
    // Flushed last, when the shaders handled above stand on their final trees.
    FlushChangedMaterials();
}

void Shader::PutOnDefaultTree()
{
    // Draw state is released before the tree goes, in the same order as in CleanupBeforeDestroy
    // and Parse.
    ReleaseImmediateDrawState(*this);
    DestroyOwnTree();
    m_RuntimeShader = s_DefaultRuntimeShader;
    DropShadowCasterPass();
}

void Shader::DeleteDefaultShader()
{
    if (s_DefaultRuntimeShader == nullptr)
        return;
    // No shader may keep the tree that goes.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, shaders, false);
    for (Object* object : shaders)
    {
        Shader& shader = static_cast<Shader&>(*object);
        if (shader.m_RuntimeShader == s_DefaultRuntimeShader)
        {
            // The borrowed pointer is cleared before the delete below. With no tree, the next
            // ParseIfNeeded on this shader parses it again.
            shader.m_RuntimeShader = nullptr;
            shader.DropShadowCasterPass();
        }
    }
    MIREL_DELETE(s_DefaultRuntimeShader, kMemShader);
    s_DefaultRuntimeShader = nullptr;
}

void Shader::ShutdownShaders()
{
    DeleteDefaultShader();
    ClearCurrentShaderName();
}

ShaderChangeHooks& GetShaderChangeHooks()
{
    // Handed out by reference so that callers can fill in the hooks.
    return s_ChangeHooks;
}

// Finds the shader a fallback or dependency names. A baked shader searches just its stored list of
// ids; any other asks the global name map and notes the result in that list. Null means not found
// or still being parsed.
Shader* FindShaderForDependency(const core::string& name, std::vector<int32_t>& dependencies, bool baked)
{
    const core::string current = GetCurrentShaderName();
    Shader* found = nullptr;
    if (baked)
    {
        const char* currentName = nullptr;
        for (size_t i = 0; i < dependencies.size() && found == nullptr; ++i)
        {
            Shader* candidate = ResolveShader(dependencies[i]);
            // A candidate whose parse is running is skipped before EnsureParsed, which would
            // otherwise start that parse again.
            if (candidate == nullptr || IsBeingParsed(*candidate))
                continue;
            EnsureParsed(*candidate);
            if (candidate->GetParsedName() == name)
                found = candidate;
            else
            {
                // The translation is looked up when a candidate first fails to match, so a direct
                // hit on the first one costs no table scan. Each candidate is tested against both
                // names in turn, so an earlier one with the current name wins over a later one
                // with the exact name.
                if (currentName == nullptr)
                    currentName = LegacyShaderNameToCurrent(name.c_str());
                if (currentName != nullptr && std::strcmp(candidate->GetParsedName().c_str(), currentName) == 0)
                    found = candidate;
            }
        }
    }
    else
        found = ScriptMapper::FindShaderInGlobalMap(name.c_str());
    SetCurrentShaderName(current);
    // A shader whose parse is running is not there yet: a chain that returns to it ends here.
    if (found == nullptr || IsBeingParsed(*found))
        return nullptr;
    EnsureParsed(*found);
    // Each found shader is noted once, by instance id; Transfer writes this list out as the
    // shader's dependencies.
    if (!baked && std::find(dependencies.begin(), dependencies.end(), found->GetInstanceID()) == dependencies.end())
        dependencies.push_back(found->GetInstanceID());
    return found;
}
