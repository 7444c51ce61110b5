/*
 * Checks how a shader program picks the variant that best fits a set of requested keywords, builds
 * its device program on first use and remembers the answer. No real GPU is involved: VariantDevice
 * reads the variant's code as an instruction to accept, refuse or not return a program, and it
 * records the calls it gets. Most tests build a program with MakeProgram, ask it through Get, and
 * then look at the variants, the unsupported sets, the cache and the recorded calls. Two tests go
 * directly to the scoring function and the cache, without a device.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Corvan::Program;
using Corvan::SubProgram;

namespace
{
// These indices and the built-in keywords stand for arbitrary features. Indices from 64 up, such
// as the 100 used further down, fall in the second word of a keyword set.
constexpr int32_t kA = 40;
constexpr int32_t kB = 41;
constexpr int32_t kC = 42;
constexpr int32_t kFog = kShaderKeywordFogLinear;
constexpr int32_t kShadows = kShaderKeywordShadowsScreen;

// An empty list gives the set with no keywords, which the tests use for the plain variant.
ShaderKeywordSet Keys(std::initializer_list<int32_t> indices)
{
    ShaderKeywordSet set;
    for (int32_t index : indices)
        set.Enable(index);
    return set;
}

// Applying does nothing, because the tests only look at whether the program exists and at its
// notSupported flag.
class TestGpuProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// The program code says what the device makes of it: "reject" a program that failed to build,
// "missing" no program, "outputs" a program that reports parameters and vertex bindings.
class VariantDevice : public RecordingGfxDevice
{
public:
    explicit VariantDevice(int32_t renderer = kGfxRendererOpenGLES3x) : RecordingGfxDevice(renderer) {}

    GpuProgram* CreateGpuProgram(int32_t /*programType*/, const char* source, GpuProgramOutput& output) override
    {
        // Counted before the code is looked at, so calls that return null count too.
        ++created;
        if (std::strcmp(source, "missing") == 0)
            return nullptr;
        if (std::strcmp(source, "outputs") == 0)
        {
            output.CreateParameters().AddConstantBuffer("Globals", 64);
            // Binds source 3 to target 1, which a test later reads back as channels[1] == 3.
            // Control then falls through, so "outputs" also yields a usable program.
            output.CreateChannels().Bind(3, 1);
        }
        TestGpuProgram* program = new TestGpuProgram;
        program->notSupported = std::strcmp(source, "reject") == 0;
        return program;
    }

    int32_t created = 0;
};

class ShaderProgramTests : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        // Releasing the program makes destroy calls to the current device, so it comes before the
        // device is unset. A test that releases the program itself has to set the pointer to null,
        // or it would be released twice.
        if (program != nullptr)
            program->Release();
        SetGfxDevice(nullptr);
    }

    SubProgram* Variant(ShaderKeywordSet keywords, const char* code = "ok")
    {
        // The bytes carry no terminating zero, yet CreateGpuProgram compares the source as a C
        // string, so the tests rely on SubProgram to terminate it.
        const std::vector<uint8_t> bytes(code, code + std::strlen(code));
        SubProgram* variant = MIREL_NEW(SubProgram, kMemShader, kGpuProgramGLSLFirst, bytes, &propertyIds);
        variant->SetKeywords(keywords);
        return variant;
    }
    // Variants are added in list order, so the nth entry is GetVariants()[n], counting from zero.
    // The program takes them over and destroys them with itself. An earlier program is not
    // released here; callers that loop do that first.
    Program& MakeProgram(std::initializer_list<std::pair<ShaderKeywordSet, const char*>> variants)
    {
        program = MIREL_NEW(Program, kMemShader, int32_t(variants.size()), Corvan::kShaderStageFragment);
        for (const auto& [keywords, code] : variants)
            program->AddSubProgram(Variant(keywords, code));
        return *program;
    }
    SubProgram* Get(const ShaderKeywordSet& requested, ShaderKeywordSet* chosen = nullptr, int32_t* status = nullptr)
    {
        ShaderKeywordSet chosenSet;
        // Starts at -1 so that a status GetSubProgram never wrote is not mistaken for a real one.
        int32_t statusValue = -1;
        SubProgram* answer = program->GetSubProgram(nullptr, nullptr, requested, chosenSet, statusValue);
        if (chosen != nullptr)
            *chosen = chosenSet;
        if (status != nullptr)
            *status = statusValue;
        return answer;
    }

    VariantDevice device;
    std::vector<int32_t> propertyIds;
    Program* program = nullptr;
};
} // namespace

TEST(ShaderProgramBestVariant, ScoresSharedKeywordsAgainstUnrequestedOnes)
{
    struct Case
    {
        const char* what;
        std::vector<ShaderKeywordSet> candidates;
        ShaderKeywordSet requested;
        std::vector<ShaderKeywordSet> unsupported;
        int32_t expected;
    };
    // The rows can be read as one point per shared keyword and minus 16 per unrequested one. For a
    // request of {kA}, {kA, kB} gets 1 - 16 = -15 and loses to {kA} with 1. In the last row {kB,
    // kC} gets -32 and is still chosen, because a bad fit beats no answer; -1 is left for when no
    // supported candidate remains. The result indexes the full candidate list, with unsupported
    // entries still counted.
    const Case cases[] = {
        {"fog variant shares one, the empty one none", {Keys({}), Keys({kFog})}, Keys({kFog, kShadows}), {}, 1},
        {"nothing requested: fog costs 16", {Keys({}), Keys({kFog})}, Keys({}), {}, 0},
        {"two shared beat one", {Keys({kA, kB}), Keys({kA})}, Keys({kA, kB}), {}, 0},
        {"an unrequested keyword costs 16", {Keys({kA, kB}), Keys({kA})}, Keys({kA}), {}, 1},
        {"a tie keeps the earlier", {Keys({kA}), Keys({kB}), Keys({kA})}, Keys({kA, kB}), {}, 0},
        {"the best unsupported falls to the next", {Keys({kA, kB}), Keys({kA}), Keys({})}, Keys({kA, kB}),
         {Keys({kA, kB})}, 1},
        {"every candidate unsupported", {Keys({kA}), Keys({})}, Keys({kA}), {Keys({kA}), Keys({})}, -1},
        {"no candidates", {}, Keys({kA}), {}, -1},
        {"the second word counts", {Keys({kA}), Keys({kA, 100})}, Keys({kA, 100}), {}, 1},
        {"only worse-than-empty candidates still answer", {Keys({kB, kC})}, Keys({kA}), {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Program::FindBestVariant(c.requested, c.candidates, c.unsupported), c.expected) << c.what;
}

TEST_F(ShaderProgramTests, PicksTheBestVariantAndAnswersARepeatFromOneCacheProbe)
{
    MakeProgram({{Keys({}), "ok"}, {Keys({kFog}), "ok"}});
    ShaderKeywordSet chosen;
    int32_t status = -1;
    EXPECT_EQ(Get(Keys({kFog, kShadows}), &chosen, &status), program->GetVariants()[1]);
    // The chosen set is that of the variant, not the request: kShadows is missing because no
    // variant has it.
    EXPECT_EQ(chosen, Keys({kFog}));
    EXPECT_EQ(status, Corvan::kSubProgramOk);
    EXPECT_EQ(Get(Keys({}), &chosen), program->GetVariants()[0]);
    EXPECT_EQ(chosen, Keys({}));
    // One device program for each of the two variants, both built when first chosen.
    EXPECT_EQ(device.created, 2);

    // The repeat is one probe of the cache.
    const uint64_t probes = program->GetCache().GetProbeCount();
    EXPECT_EQ(Get(Keys({kFog, kShadows}), &chosen, &status), program->GetVariants()[1]);
    EXPECT_EQ(program->GetCache().GetProbeCount(), probes + 1);
    EXPECT_EQ(chosen, Keys({kFog}));
    EXPECT_EQ(status, Corvan::kSubProgramOk);
    EXPECT_EQ(device.created, 2);

    // A set marked unsupported empties the cache: the cached answer of that set is not given again.
    program->AddUnsupportedKeywords(Keys({kFog}));
    // With {kFog} ruled out, the empty variant is the best one left. It already has its device
    // program from the earlier request.
    EXPECT_EQ(Get(Keys({kFog, kShadows}), &chosen, &status), program->GetVariants()[0]);
    EXPECT_EQ(chosen, Keys({}));
    EXPECT_EQ(status, Corvan::kSubProgramOk);
}

TEST_F(ShaderProgramTests, AVariantTheDeviceRejectsIsNeverChosenAgain)
{
    // A program that failed to build and no program at all must lead to the same outcome.
    for (const char* code : {"reject", "missing"})
    {
        SCOPED_TRACE(code);
        if (program != nullptr)
            program->Release();
        MakeProgram({{Keys({}), "ok"}, {Keys({kFog}), code}});
        ShaderKeywordSet chosen;
        int32_t status = -1;
        // The request that discovers the failure still gets the rejected variant back, with the
        // status telling the caller so. Only later requests fall back to another one.
        EXPECT_EQ(Get(Keys({kFog, kShadows}), &chosen, &status), program->GetVariants()[1]);
        EXPECT_EQ(status, Corvan::kSubProgramRejected);
        EXPECT_EQ(chosen, Keys({kFog}));
        // Both the requested set and the variant's own set are marked, in that order. Nothing is
        // cached, so the next request chooses afresh.
        EXPECT_EQ(program->GetUnsupportedKeywords(),
                  (std::vector<ShaderKeywordSet> {Keys({kFog, kShadows}), Keys({kFog})}));
        EXPECT_EQ(program->GetCache().GetCount(), 0);
        EXPECT_TRUE(program->HasVariants());

        for (const ShaderKeywordSet& requested : {Keys({kFog, kShadows}), Keys({kFog})})
        {
            EXPECT_EQ(Get(requested, &chosen, &status), program->GetVariants()[0]);
            EXPECT_EQ(status, Corvan::kSubProgramOk);
            EXPECT_EQ(chosen, Keys({}));
        }
    }
}

TEST_F(ShaderProgramTests, TheNullDeviceTakesEveryVariant)
{
    VariantDevice nullDevice(kGfxRendererNull);
    SetGfxDevice(&nullDevice);
    // The same "reject" code that fails on the other device has to be accepted here, with nothing
    // marked as unsupported.
    MakeProgram({{Keys({}), "ok"}, {Keys({kFog}), "reject"}});
    int32_t status = -1;
    EXPECT_EQ(Get(Keys({kFog}), nullptr, &status), program->GetVariants()[1]);
    EXPECT_EQ(status, Corvan::kSubProgramOk);
    EXPECT_TRUE(program->GetUnsupportedKeywords().empty());
    // nullDevice is a local and is gone before TearDown runs, so the program has to be released
    // while it still exists.
    program->Release();
    program = nullptr;
}

TEST_F(ShaderProgramTests, NoVariantAnswersNoneAndOnlyAProgramWithAnIdCachesIt)
{
    MakeProgram({});
    // Without an id the missing answer is not cached, so the count stays at 0.
    EXPECT_EQ(Get(Keys({kFog})), nullptr);
    EXPECT_EQ(program->GetCache().GetCount(), 0);
    EXPECT_FALSE(program->HasVariants());

    program->SetGpuProgramId(5);
    ShaderKeywordSet chosen;
    EXPECT_EQ(Get(Keys({kFog}), &chosen), nullptr);
    // With no variant to name, the chosen set is simply the requested one.
    EXPECT_EQ(chosen, Keys({kFog}));
    EXPECT_EQ(program->GetCache().GetCount(), 1);
    const uint64_t probes = program->GetCache().GetProbeCount();
    // A null answer can be a cache hit as well: the repeat costs a single probe.
    EXPECT_EQ(Get(Keys({kFog})), nullptr);
    EXPECT_EQ(program->GetCache().GetProbeCount(), probes + 1);
}

TEST_F(ShaderProgramTests, TheDeviceProgramIsMadeOnFirstUseWithWhatTheDeviceReports)
{
    MakeProgram({{Keys({}), "outputs"}, {Keys({kA}), "reject"}});
    SubProgram& plain = *program->GetVariants()[0];
    // Adding a variant builds nothing. Until the first request it keeps its code, and -1 marks a
    // channel that is not bound.
    EXPECT_EQ(plain.GetGpuProgram(), nullptr);
    EXPECT_EQ(std::string(plain.GetCode().data()), "outputs");
    EXPECT_EQ(plain.GetChannels().channels[1], -1);

    Get(Keys({}));
    ASSERT_NE(plain.GetGpuProgram(), nullptr);
    // The code is dropped once the device has its program, while the parameters and channels the
    // device reported are kept in the variant.
    EXPECT_TRUE(plain.GetCode().empty());
    EXPECT_EQ(plain.GetParameters().GetConstantBuffers().size(), 1u);
    EXPECT_EQ(plain.GetChannels().channels[1], 3);
    EXPECT_EQ(device.CallsOf("SetGpuProgramName").size(), 1u);

    // A program that failed to build still exists: its code goes, but it gets no name.
    Get(Keys({kA}));
    EXPECT_NE(program->GetVariants()[1]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(program->GetVariants()[1]->GetCode().empty());
    EXPECT_EQ(device.CallsOf("SetGpuProgramName").size(), 1u);
}

TEST_F(ShaderProgramTests, ALoadedVariantAlreadyRejectedIsDroppedAndMarked)
{
    MakeProgram({{Keys({}), "ok"}});
    SubProgram* rejected = Variant(Keys({kA}), "reject");
    // Building before adding means the variant is already known to be rejected when AddSubProgram
    // sees it. It then never joins the list, its keywords are marked, and its device program is
    // destroyed, so the pointer is not used again.
    rejected->EnsureGpuProgram();
    program->AddSubProgram(rejected);
    EXPECT_EQ(program->GetVariants().size(), 1u);
    EXPECT_EQ(program->GetUnsupportedKeywords(), std::vector<ShaderKeywordSet> {Keys({kA})});
    EXPECT_EQ(device.CallsOf("DestroyGpuProgram").size(), 1u);
}

TEST_F(ShaderProgramTests, RemovingUnsupportedSetsPurgesTheirVariantsAndEmptiesTheCache)
{
    MakeProgram({{Keys({kA}), "ok"}, {Keys({kB}), "ok"}, {Keys({kA}), "ok"}, {Keys({kC}), "ok"}});
    SubProgram* b = program->GetVariants()[1];
    SubProgram* c = program->GetVariants()[3];
    // Twenty different requests all resolve to the kB variant but fill twenty cache entries. That
    // is more than half of 32 buckets, so the table has grown to 64.
    for (int32_t i = 0; i < 20; ++i)
        Get(Keys({kB, 64 + i}));
    EXPECT_EQ(program->GetCache().GetBucketCount(), 64);

    program->RemoveUnsupportedVariants({Keys({kA})});
    // Each gap is filled from the end, so order is not kept: of kA, kB, kA, kC, the last one moves
    // to the front and kC, kB remain. The keyword list has to move in step, since both are matched
    // by index.
    EXPECT_EQ(program->GetVariants(), (std::vector<SubProgram*> {c, b}));
    EXPECT_EQ(program->GetVariantKeywords(), (std::vector<ShaderKeywordSet> {Keys({kC}), Keys({kB})}));
    EXPECT_EQ(device.CallsOf("DestroySubProgram").size(), 2u);
    // Cached answers point at variants, some of which are now destroyed, so the cache is emptied
    // and goes back to 32 buckets.
    EXPECT_EQ(program->GetCache().GetCount(), 0);
    EXPECT_EQ(program->GetCache().GetBucketCount(), 32);

    program->Release();
    program = nullptr;
    // The recorded count is cumulative: two from the purge and two from releasing the program.
    EXPECT_EQ(device.CallsOf("DestroySubProgram").size(), 4u);
}

TEST_F(ShaderProgramTests, OnlyDepthScreenAndCubeShadowKeywordsCount)
{
    struct Case
    {
        int32_t keyword;
        bool shadows;
    };
    // The last row puts a keyword in the second word, where it must not be taken for a shadow
    // keyword of the first.
    const Case cases[] = {
        {kShaderKeywordShadowsDepth, true}, {kShaderKeywordShadowsScreen, true}, {kShaderKeywordShadowsCube, true},
        {kShaderKeywordShadowsSoft, false}, {kShaderKeywordShadowsOff, false},   {64 + 7, false},
    };
    for (const Case& c : cases)
    {
        if (program != nullptr)
            program->Release();
        MakeProgram({{Keys({}), "ok"}, {Keys({kA, c.keyword}), "ok"}});
        // The answer is worked out from the variants as they are now, so this comes after they
        // have been added.
        program->UpdateUsesShadows();
        EXPECT_EQ(program->UsesShadowKeywords(), c.shadows) << c.keyword;
    }
}

TEST(ShaderProgramCache, GrowsPastHalfFullAndNeverStoresTheEmptyKey)
{
    Corvan::SubProgramCache cache;
    std::vector<ShaderKeywordSet> keys;
    // Seventeen keys are one more than half of 32 buckets, just enough to force the table to 64.
    // Keyword 100 is in each key, and the first index makes them differ.
    for (int32_t i = 0; i < 17; ++i)
        keys.push_back(Keys({i, 100}));
    // The values are made-up addresses, 8 to 136, that are compared but never dereferenced.
    // Starting from i + 1 keeps the first one from being null.
    for (size_t i = 0; i < keys.size(); ++i)
        cache.Insert(keys[i], reinterpret_cast<SubProgram*>(uintptr_t(i + 1) * 8));
    EXPECT_EQ(cache.GetBucketCount(), 64);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Each key must still be found after the table has grown, with its own value.
        SubProgram* value = nullptr;
        ASSERT_TRUE(cache.Find(keys[i], value));
        EXPECT_EQ(value, reinterpret_cast<SubProgram*>(uintptr_t(i + 1) * 8));
    }

    // All 64 bits of the first word set and none in the second is how the cache marks a free
    // bucket. Storing that key would make a used bucket look free, so Insert ignores it and the
    // count stays at 17.
    ShaderKeywordSet emptyKey;
    for (int32_t i = 0; i < 64; ++i)
        emptyKey.Enable(i);
    cache.Insert(emptyKey, nullptr);
    SubProgram* value = nullptr;
    EXPECT_FALSE(cache.Find(emptyKey, value));
    EXPECT_EQ(cache.GetCount(), 17);
}
