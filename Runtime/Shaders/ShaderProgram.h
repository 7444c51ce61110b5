#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <vector>

// Shader programs: a pass's stage program and its compiled variants, chosen by keywords.

class GpuProgram;

// A stage program of a pass and its compiled variants: one sub-program per keyword combination the
// shader was built for. At draw time the pass asks for the variant that best fits the requested
// keywords; the answer is cached per requested set, so a repeated request is one hash probe, and
// a variant the device turned down is never chosen again.
//
//   Corvan::Program* program = MIREL_NEW(Corvan::Program, kMemShader, 2, kShaderStageVertex);
//   program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, type, code, &propertyIds));
//   ShaderKeywordSet chosen;
//   int32_t status;
//   Corvan::SubProgram* variant = program->GetSubProgram(shader, pass, requested, chosen, status);
//   ...
//   program->Release();
//
// Shared with the render thread through the reference count; the cache and the lists change only
// on the thread that applies passes (the main thread). Sub-programs are created with MIREL_NEW
// under kMemShader and given to the Program, which hands them back to the device on destruction.
namespace Corvan
{
class RuntimeShader;
class Pass;

// The stage numbers: a program's slot in its pass. Slot 0 stays empty.
enum ShaderStage : int32_t
{
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
};

// What GetSubProgram reports beside its answer.
enum SubProgramStatus : int32_t
{
    kSubProgramOk = 0,
    // The chosen variant cannot run on the device: it is marked unsupported and selection must
    // be repeated.
    kSubProgramRejected = 2,
};

// One compiled variant: its code until the device program exists, then the device program with
// the parameters and vertex bindings the device reported for it.
class SubProgram
{
public:
    // Copies the code and takes the current shader name; the device program is made on first use.
    // The property id list is the owning pass's and outlives this.
    SubProgram(int32_t programType, const std::vector<uint8_t>& code, const std::vector<int32_t>* propertyIds);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Makes the device program when there is none yet; once one exists the code and name go.
    void EnsureGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const ShaderChannelBindings& GetChannels() const { return m_Channels; }
    ShaderChannelBindings& GetChannels() { return m_Channels; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    // Empty once the device program exists.
    const std::vector<char>& GetCode() const { return m_Code; }
    const core::string& GetShaderName() const { return m_ShaderName; }
    const std::vector<int32_t>* GetPropertyIds() const { return m_PropertyIds; }

private:
    GpuProgramParameters* m_Parameters;
    ShaderChannelBindings m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    // The code with a terminating zero, since the device reads program text.
    std::vector<char> m_Code;
    core::string m_ShaderName;
    const std::vector<int32_t>* m_PropertyIds;
};

// The requested-set cache: open addressing over a power-of-two table of at least 32 buckets,
// grown when more than half full, probed at +1, +2, +3 ... from the hashed bucket. The set with
// keywords 0-63 and no others is the table's empty key; it is never cached, only matched.
class SubProgramCache
{
public:
    SubProgramCache();

    // True on a hit, with the cached answer (which may be none) in `value`. Inline: every pass
    // application asks once per stage.
    bool Find(const ShaderKeywordSet& key, SubProgram*& value) const;
    void Insert(const ShaderKeywordSet& key, SubProgram* value);
    // Back to 32 empty buckets.
    void Clear();

    int32_t GetCount() const { return m_Count; }
    int32_t GetBucketCount() const { return int32_t(m_Buckets.size()); }
    // Buckets inspected by every Find so far: what a lookup costs.
    uint64_t GetProbeCount() const { return m_Probes; }

    static uint64_t Hash(uint64_t firstWord);
    static bool IsEmptyKey(const ShaderKeywordSet& key);

private:
    struct Bucket
    {
        uint64_t word0;
        uint64_t word1;
        SubProgram* value;
    };
    void Rehash(size_t bucketCount);

    std::vector<Bucket> m_Buckets;
    int32_t m_Count = 0;
    mutable uint64_t m_Probes = 0;
};

class Program : public ThreadSharedObject
{
public:
    Program(int32_t variantCount, int32_t stage);

    // A loaded variant joins unless its device program already exists and was turned down; then
    // its set is marked unsupported and it is deleted at once.
    void AddSubProgram(SubProgram* subProgram);
    // The variant for `requested`, or none; `chosen` is the variant's set (`requested` when
    // none). Status kSubProgramRejected: the variant cannot run and was marked unsupported.
    SubProgram* GetSubProgram(const RuntimeShader* shader, const Pass* pass, const ShaderKeywordSet& requested,
                              ShaderKeywordSet& chosen, int32_t& status)
    {
        status = kSubProgramOk;
        chosen = requested;
        if (m_Variants.empty() && m_GpuProgramId == -1)
            return nullptr;
        SubProgram* cached = nullptr;
        if (m_Cache.Find(requested, cached))
        {
            if (cached != nullptr)
                chosen = cached->GetKeywords();
            return cached;
        }
        return ChooseSubProgram(shader, pass, requested, chosen, status);
    }
    // The index of the best-scoring candidate not listed as unsupported, -1 for none: each shared
    // keyword scores 1 and each keyword not requested costs 16; the earlier wins a tie.
    static int32_t FindBestVariant(const ShaderKeywordSet& requested, const std::vector<ShaderKeywordSet>& candidates,
                                   const std::vector<ShaderKeywordSet>& unsupported);
    void AddUnsupportedKeywords(const ShaderKeywordSet& keywords);
    // Deletes the variants compiled for the listed sets and empties the cache.
    void RemoveUnsupportedVariants(const std::vector<ShaderKeywordSet>& keywordSets);
    bool HasVariants() const { return m_HasVariants && !m_Variants.empty(); }
    void UpdateUsesShadows();
    bool UsesShadowKeywords() const { return m_UsesShadows; }

    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramId() const { return m_GpuProgramId; }
    void SetGpuProgramId(int32_t id) { m_GpuProgramId = id; }
    const std::vector<SubProgram*>& GetVariants() const { return m_Variants; }
    const std::vector<ShaderKeywordSet>& GetVariantKeywords() const { return m_VariantKeywords; }
    const std::vector<ShaderKeywordSet>& GetUnsupportedKeywords() const { return m_UnsupportedKeywords; }
    const SubProgramCache& GetCache() const { return m_Cache; }

protected:
    ~Program() override;

private:
    // GetSubProgram for a request the cache does not answer yet.
    SubProgram* ChooseSubProgram(const RuntimeShader* shader, const Pass* pass, const ShaderKeywordSet& requested,
                                 ShaderKeywordSet& chosen, int32_t& status);

    std::vector<SubProgram*> m_Variants;
    std::vector<ShaderKeywordSet> m_VariantKeywords;
    SubProgramCache m_Cache;
    int32_t m_GpuProgramId = -1;
    int32_t m_Stage;
    std::vector<ShaderKeywordSet> m_UnsupportedKeywords;
    bool m_HasVariants = false;
    bool m_UsesShadows = false;
};

inline bool SubProgramCache::Find(const ShaderKeywordSet& key, SubProgram*& value) const
{
    if (IsEmptyKey(key))
        return false;
    const uint64_t word0 = key.GetWord(0);
    const uint64_t word1 = key.GetWord(1);
    const size_t mask = m_Buckets.size() - 1;
    size_t index = size_t(Hash(word0)) & mask;
    // Never full (at most half), so an empty bucket ends every probe sequence.
    for (size_t step = 1;; ++step)
    {
        ++m_Probes;
        const Bucket& bucket = m_Buckets[index];
        if (bucket.word0 == word0 && bucket.word1 == word1)
        {
            value = bucket.value;
            return true;
        }
        if (bucket.word0 == ~uint64_t(0) && bucket.word1 == 0)
            return false;
        index = (index + step) & mask;
    }
}

inline uint64_t SubProgramCache::Hash(uint64_t w)
{
    uint64_t h = w * 4097 + 0x7ED55D16;
    h = h ^ (h >> 19) ^ 0xC761C23C;
    return h * 33 + 0x165667B1;
}

inline bool SubProgramCache::IsEmptyKey(const ShaderKeywordSet& key)
{
    return key.GetWord(0) == ~uint64_t(0) && key.GetWord(1) == 0;
}

} // namespace Corvan
