/*
 * Picks the compiled variant that best fits a keyword request, builds its device program on first
 * use and remembers the answer per requested set. GetSubProgram probes the cache and comes to
 * ChooseSubProgram only on a miss; that scores the variants, tries the winner on the device and
 * either caches it or marks its set unsupported, so that a repeated request falls on another.
 * Variants and their keyword sets sit in two lists that must stay in step, index by index. The
 * cache holds plain pointers to variants the program owns, so RemoveUnsupportedVariants empties it
 * before deleting any.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <bit>
#include <limits>

namespace Corvan
{
namespace
{
constexpr size_t kMinCacheBuckets = 32;
// These two words together mark a free bucket. Find and IsEmptyKey in the header spell out the
// same values, so all must change together.
constexpr uint64_t kEmptyWord0 = ~uint64_t(0);
constexpr uint64_t kEmptyWord1 = 0;

void DeleteCorvanSubProgram(SubProgram* subProgram)
{
    MIREL_DELETE(subProgram, kMemShader);
}

// The null device runs nothing, so every variant counts as runnable on it.
bool IsNullDevice()
{
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr && device->GetRenderer() == kGfxRendererNull;
}

bool IsRunnable(const GpuProgram* program)
{
    return program != nullptr && program->IsSupported();
}

// For a request of bits 7 and 20, a candidate with only 7 scores 1, one with both scores 2, and
// one with 7, 20 and 23 scores 2 - 16 = -14. The candidate without keywords scores 0 and so beats
// that last one.
int32_t Score(const ShaderKeywordSet& candidate, const ShaderKeywordSet& requested)
{
    int32_t shared = 0;
    int32_t extra = 0;
    for (int word = 0; word < 2; ++word)
    {
        shared += std::popcount(candidate.GetWord(word) & requested.GetWord(word));
        extra += std::popcount(candidate.GetWord(word) & ~requested.GetWord(word));
    }
    return shared - 16 * extra;
}

bool Contains(const std::vector<ShaderKeywordSet>& sets, const ShaderKeywordSet& keywords)
{
    for (const ShaderKeywordSet& set : sets)
    {
        if (set == keywords)
            return true;
    }
    return false;
}
} // namespace

SubProgram::SubProgram(int32_t programType, const std::vector<uint8_t>& code, const std::vector<int32_t>* propertyIds)
    : m_Parameters(MIREL_NEW(GpuProgramParameters, kMemShader)), m_ProgramType(programType),
      m_Code(code.begin(), code.end()), m_ShaderName(GetCurrentShaderName()), m_PropertyIds(propertyIds)
{
    m_Code.push_back('\0');
    // The device deletes sub-programs given back to it through this layer's deleter.
    SetSubProgramDeleter(&DeleteCorvanSubProgram);
}

SubProgram::~SubProgram()
{
    // Programs go back to the device that made them; after graphics shut-down there is none.
    GfxDevice* device = GetGfxDevicePtr();
    if (m_GpuProgram != nullptr && device != nullptr)
        device->DestroyGpuProgram(m_GpuProgram);
    MIREL_DELETE(m_Parameters, kMemShader);
}

// When the device returns no program, the code is kept and the next call tries again. A program
// that exists but is unsupported is kept too, and is not built a second time.
void SubProgram::EnsureGpuProgram()
{
    if (m_GpuProgram != nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GpuProgramOutput output;
    const char* source = m_Code.empty() ? "" : m_Code.data();
    m_GpuProgram = device.CreateGpuProgram(m_ProgramType, source, output);
    if (IsRunnable(m_GpuProgram))
        device.SetGpuProgramName(m_GpuProgram, m_ShaderName.c_str());
    // Copied into the object this variant already owns, so references handed out by GetParameters
    // stay valid.
    if (output.GetParameters() != nullptr && output.GetParameters() != m_Parameters)
        *m_Parameters = *output.GetParameters();
    if (output.GetChannels() != nullptr)
        m_Channels = *output.GetChannels();
    if (m_GpuProgram != nullptr)
    {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<char>().swap(m_Code);
        m_ShaderName = core::string();
    }
}

SubProgramCache::SubProgramCache()
{
    Clear();
}

void SubProgramCache::Insert(const ShaderKeywordSet& key, SubProgram* value)
{
    if (IsEmptyKey(key))
        return;
    // Grows before probing, because a rehash moves the buckets. With 32 buckets, 16 entries fit
    // (16 * 2 = 32); an insert after that doubles the table to 64.
    if (size_t(m_Count + 1) * 2 > m_Buckets.size())
        Rehash(m_Buckets.size() * 2);
    const uint64_t word0 = key.GetWord(0);
    const uint64_t word1 = key.GetWord(1);
    const size_t mask = m_Buckets.size() - 1;
    // Only the first word is hashed: sets that differ just in keywords 64-127 start at the same
    // bucket and are told apart by probing.
    size_t index = size_t(Hash(word0)) & mask;
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.word0 == word0 && bucket.word1 == word1)
        {
            bucket.value = value;
            return;
        }
        // Entries are never removed singly, so the first free bucket proves the key absent, and
        // Find will stop at the same place.
        if (bucket.word0 == kEmptyWord0 && bucket.word1 == kEmptyWord1)
        {
            bucket = {word0, word1, value};
            ++m_Count;
            return;
        }
        index = (index + step) & mask;
    }
}

void SubProgramCache::Clear()
{
    m_Buckets.assign(kMinCacheBuckets, Bucket{kEmptyWord0, kEmptyWord1, nullptr});
    m_Count = 0;
}

void SubProgramCache::Rehash(size_t bucketCount)
{
    std::vector<Bucket> old;
    old.swap(m_Buckets);
    m_Buckets.assign(bucketCount, Bucket{kEmptyWord0, kEmptyWord1, nullptr});
    const size_t mask = bucketCount - 1;
    for (const Bucket& entry : old)
    {
        if (entry.word0 == kEmptyWord0 && entry.word1 == kEmptyWord1)
            continue;
        size_t index = size_t(Hash(entry.word0)) & mask;
        // The old keys are all different, so a free bucket is enough and no key is compared. The
        // count stays as it was.
        for (size_t step = 1; m_Buckets[index].word0 != kEmptyWord0 || m_Buckets[index].word1 != kEmptyWord1; ++step)
            index = (index + step) & mask;
        m_Buckets[index] = entry;
    }
}

Program::Program(int32_t variantCount, int32_t stage) : ThreadSharedObject(kMemShader), m_Stage(stage)
{
    if (variantCount > 0)
    {
        m_Variants.reserve(size_t(variantCount));
        m_VariantKeywords.reserve(size_t(variantCount));
    }
}

Program::~Program()
{
    GfxDevice* device = GetGfxDevicePtr();
    for (SubProgram* variant : m_Variants)
    {
        if (device != nullptr)
            device->DestroySubProgram(variant);
        else
            DeleteCorvanSubProgram(variant);
    }
}

// Takes ownership. The keyword set is copied here, so it must be set on the sub-program
// beforehand. A variant without a device program joins untested; ChooseSubProgram tests it when it
// is first picked.
void Program::AddSubProgram(SubProgram* subProgram)
{
    m_HasVariants = true;
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram == nullptr || gpuProgram->IsSupported() || IsNullDevice())
    {
        m_Variants.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        return;
    }
    m_UnsupportedKeywords.push_back(subProgram->GetKeywords());
    DeleteCorvanSubProgram(subProgram);
}

SubProgram* Program::ChooseSubProgram(const RuntimeShader* /*shader*/, const Pass* /*pass*/,
                                      const ShaderKeywordSet& requested, ShaderKeywordSet& chosen, int32_t& status)
{
    const int32_t index = FindBestVariant(requested, m_VariantKeywords, m_UnsupportedKeywords);
    // Unsupported sets only grow, and each new one empties the cache, so a cached answer stays true.
    if (index < 0)
    {
        // "No variant" is cached as well, so a request that cannot be met is not scored again each
        // time. The caller's chosen set still equals the requested one.
        m_Cache.Insert(requested, nullptr);
        return nullptr;
    }

    SubProgram* variant = m_Variants[size_t(index)];
    chosen = variant->GetKeywords();
    variant->EnsureGpuProgram();
    if (!IsRunnable(variant->GetGpuProgram()) && !IsNullDevice())
    {
        // Nothing is cached for a rejected request, and the variant stays in the list, so the
        // returned pointer remains valid until the purge. Marking the chosen set makes the next
        // attempt pass over it, so repeated attempts run out of variants at the latest.
        AddUnsupportedKeywords(requested);
        AddUnsupportedKeywords(chosen);
        m_HasVariants = true;
        status = kSubProgramRejected;
        return variant;
    }
    m_Cache.Insert(requested, variant);
    return variant;
}

int32_t Program::FindBestVariant(const ShaderKeywordSet& requested, const std::vector<ShaderKeywordSet>& candidates,
                                 const std::vector<ShaderKeywordSet>& unsupported)
{
    int32_t best = std::numeric_limits<int32_t>::min();
    int32_t result = -1;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const int32_t score = Score(candidates[i], requested);
        // The strict comparison lets the earlier candidate win a tie, and it comes first to spare
        // the list search for candidates that could not win anyway.
        if (score > best && !Contains(unsupported, candidates[i]))
        {
            best = score;
            result = int32_t(i);
        }
    }
    return result;
}

void Program::AddUnsupportedKeywords(const ShaderKeywordSet& keywords)
{
    if (Contains(m_UnsupportedKeywords, keywords))
        return;
    m_UnsupportedKeywords.push_back(keywords);
    // A cached answer may be a variant of these keywords, which the purge then destroys: the
    // answers are chosen again.
    m_Cache.Clear();
}

void Program::RemoveUnsupportedVariants(const std::vector<ShaderKeywordSet>& keywordSets)
{
    m_Cache.Clear();
    GfxDevice* device = GetGfxDevicePtr();
    for (const ShaderKeywordSet& keywords : keywordSets)
    {
        size_t k = 0;
        while (k < m_Variants.size())
        {
            if (!(m_VariantKeywords[k] == keywords))
            {
                ++k;
                continue;
            }
            if (device != nullptr)
                device->DestroySubProgram(m_Variants[k]);
            else
                DeleteCorvanSubProgram(m_Variants[k]);
            // The last entry fills the gap in both lists, and k stays put because the moved entry
            // has not been compared yet. This changes the order of the variants, which decides
            // ties.
            m_Variants[k] = m_Variants.back();
            m_VariantKeywords[k] = m_VariantKeywords.back();
            m_Variants.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

// The flag is a snapshot of the current variants, so call this again after variants are added or
// removed. A set with bit 7 has 0x80 in its first word, which meets the mask 0x1C0.
void Program::UpdateUsesShadows()
{
    m_UsesShadows = false;
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
    {
        if ((keywords.GetWord(0) & kShadowShaderKeywordsMask) != 0)
            m_UsesShadows = true;
    }
}

} // namespace Corvan
