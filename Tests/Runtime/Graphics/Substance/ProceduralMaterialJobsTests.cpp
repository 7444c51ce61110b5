// Procedural materials linked and generated through the system's worker by the generation jobs:
// over the recording kit (what is called how often) and over the CPU evaluator (the bytes), with
// the output cache of the caching loading behaviour.
#include "Platform/TextureKit/EvaluatorKit.h"
#include "Platform/TextureKit/RecordingKit.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/AssetBundles/ProceduralTextureCache.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Substance/GenerationJobs.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Platform/TextureKit/TextureKitTestSupport.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace procedural_jobs_tests
{
namespace
{
namespace TK = Mirel::TextureKit;
using Op = TK::RecordingKit::Op;

constexpr InstanceID kPackageID = 881;
constexpr uint32_t kOutputUid = 100;
// The package and the hand-written formulas below share these values, so changing one changes both
// sides of the byte comparison. A side of 64 pixels over 8 cells makes each noise cell 8 pixels
// wide.
constexpr uint32_t kSize = 64, kCells = 8, kSeed = 1234;
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kWarm[4] = {1.0f, 0.5f, 0.25f, 1.0f};

// The test holds one reference to the package from SetUp until TearDown, and ResolvePackage adds
// another for each caller it answers.
SubstancePackageData* s_Package = nullptr;

SubstancePackageData* ResolvePackage(InstanceID id)
{
    if (id != kPackageID || s_Package == nullptr)
        return nullptr;
    // The reference is added before the pointer is handed out, so a receiver that releases it does
    // not use up the test's own reference, which TearDown gives back.
    s_Package->AddReference();
    return s_Package;
}

// The package format's formulas, written out again: bytes, the noise lattice, the noise.
uint8_t Byte(float v)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // gives 0 instead of reaching the cast below.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Adding a half rounds to nearest, where the bare cast would truncate: 0.5 gives 127.5 + 0.5 =
    // 128.
    return uint8_t(v * 255.0f + 0.5f);
}
// Gives one pseudo-random value per lattice corner, the same for the same corner and seed. All
// steps work on uint32_t, so products wrap modulo 2^32 by definition; a wider or signed type would
// change the result.
float Lattice(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = (seed * 0x9E3779B9u) ^ (x * 0x85EBCA6Bu) ^ (y * 0xC2B2AE35u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The shift keeps the top 24 bits, which a float holds exactly, and 16777216 is 2^24. The
    // result is therefore in [0, 1) with no rounding.
    return float(h >> 8) / 16777216.0f;
}
// Bilinear blend of the four lattice corners around a pixel centre, with smoothed weights. The
// operations follow a fixed order because the test compares bytes exactly, and a regrouped float
// expression could round differently.
float OwnNoise(uint32_t x, uint32_t y)
{
    auto axis = [](uint32_t i, uint32_t& c0, uint32_t& c1) {
        // Pixel centres are sampled: pixel 0 falls at 0.5 * 8 / 64 = 0.0625 and pixel 63 at 63.5 *
        // 8 / 64 = 7.9375, so the cell index stays within 0 to 7.
        const float f = (float(i) + 0.5f) * float(kCells) / float(kSize);
        const float cell = std::floor(f);
        const float t = f - cell;
        c0 = uint32_t(cell) % kCells;
        // The far corner wraps, so cell 7 blends towards corner 0 and the pattern tiles across the
        // texture's edge.
        c1 = (c0 + 1) % kCells;
        // The weight curve is flat at both ends of a cell (0 gives 0, 0.5 gives 0.5, 1 gives 1),
        // so neighbouring cells join without a crease.
        return t * t * (3.0f - 2.0f * t);
    };
    uint32_t x0, x1, y0, y1;
    const float sx = axis(x, x0, x1);
    const float sy = axis(y, y0, y1);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    return lerp(lerp(Lattice(x0, y0, kSeed), Lattice(x1, y0, kSeed), sx),
                lerp(Lattice(x0, y1, kSeed), Lattice(x1, y1, kSeed), sx), sy);
}
// Gradient along x multiplied by the noise at 0.75 opacity.
std::vector<uint8_t> OwnEvaluation()
{
    // Pixels are appended row by row with four channels each, 64 * 64 * 4 = 16384 bytes, the
    // layout the generated output is compared in.
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const float t = (float(x) + 0.5f) / float(kSize);
            const float noise = OwnNoise(x, y);
            for (uint32_t c = 0; c < 4; ++c)
            {
                const float gradient = kBlack[c] + (kWarm[c] - kBlack[c]) * t;
                // Alpha takes no noise: a foreground of 1 makes the blend term zero, so alpha
                // stays at the gradient's 1.0 and is written as 255.
                const float foreground = c < 3 ? noise : 1.0f;
                // At 0.75 opacity a quarter of the gradient always remains: where the noise is 0
                // the result is 0.25 * gradient, and where it nears 1 the gradient is almost
                // unchanged.
                bytes.push_back(Byte(gradient + (gradient * foreground - gradient) * 0.75f));
            }
        }
    return bytes;
}

// Builds the graph that OwnEvaluation computes by hand: node 3 blends nodes 1 and 2, and the
// single output reads node 3. Colours, seed, cell count and opacity must match on both sides.
std::vector<uint8_t> PackageBytes()
{
    using namespace TK::Testing;
    TK::GraphOutput output;
    output.uid = kOutputUid;
    output.sourceUid = 3;
    output.mipCount = 1;
    return TK::WriteGraphPackage(Package(
            6, 6, {Gradient(1, kBlack, kWarm, 0), Noise(2, int32_t(kSeed), int32_t(kCells)),
                   Blend(3, 1, 2, 0, TK::BlendMode::kMultiply, 0.75f)},
            {output}));
}

// The system over one kit, installed, with the jobs attached.
struct SystemScope
{
    // The system takes the jobs in its constructor and the jobs get the system back through
    // Attach, so they are tied together in two steps. The system is installed globally before
    // generation is enabled.
    explicit SystemScope(TK::Kit& kit, bool enableGeneration) : system(kit, jobs)
    {
        jobs.Attach(&system);
        SetProceduralMaterialSystem(&system);
        if (enableGeneration)
        {
            // Generation is switched on through the system's command queue, like other work for
            // it. Leaving the command out gives a system that links but does not compute.
            SubstanceCommand command;
            command.type = kSubstanceEnableGeneration;
            system.AppendOutgoing(command);
        }
    }
    // The global pointer is cleared before the members are destroyed, so nothing can reach the
    // system through it while it is being torn down.
    ~SystemScope() { SetProceduralMaterialSystem(nullptr); }

    // Frames until nothing is outstanding; false after a few seconds.
    bool RunUntilIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The update runs on this thread before the busy check, so each call processes at
            // least one frame, even on an idle system. The short sleep then gives the worker time
            // to get on.
            UpdateProceduralMaterials(&system, false);
            if (!system.IsBusyNow())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Declared before the system because the system's constructor takes a reference to it. Members
    // are destroyed in reverse, so the jobs also outlive the system.
    ProceduralMaterialJobs jobs;
    SubstanceSystem system;
};

class ProceduralMaterialJobsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scope.Caps().maxTextureSize = 256;
        s_Package = new SubstancePackageData;
        s_Package->assembly = PackageBytes();
        SetSubstancePackageResolver(&ResolvePackage);
        // The recording kit answers each output with a 4 by 4 image of 64 equal bytes (4 * 4 * 4).
        // Both the size and the bytes differ from what the evaluator makes, so a test can tell
        // which kit an image came from.
        recording.SetDefaultOutput({nullptr, 4, 4, 0, 0, 1}, std::vector<uint8_t>(64, 7));
    }
    void TearDown() override
    {
        // The order matters: objects go while the system is still installed, the system then runs
        // until it has nothing outstanding, and only afterwards is it destroyed. The resolver is
        // removed before the package is released, since it hands out that same pointer.
        DestroyObjects();
        if (systemScope)
        {
            EXPECT_TRUE(systemScope->RunUntilIdle());
        }
        systemScope.reset();
        SetSubstancePackageResolver(nullptr);
        SubstancePackageData::Release(s_Package);
        s_Package = nullptr;
    }
    void DestroyObjects()
    {
        // IDs are kept instead of pointers, so an object that is already gone is simply not found.
        // Clearing the list lets a test call this itself and TearDown call it again.
        for (InstanceID id : objects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        objects.clear();
    }
    void Start(TK::Kit& kit, bool enableGeneration = true)
    {
        // A running scope has to be reset before another Start. The assignment builds the new
        // scope first and destroys the old one after it, and that destructor would clear the
        // global pointer the new scope has just set.
        systemScope = std::make_unique<SystemScope>(kit, enableGeneration);
    }
    template <class T>
    T* Make()
    {
        // The cast is unchecked: it relies on the factory registered for T's class ID producing a
        // T. The ID is recorded at once so that TearDown destroys the object even if the test
        // stops early.
        auto* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(object->GetInstanceID());
        return object;
    }
    // A material of the package with one RAW output, loaded with the behaviour and flags.
    ProceduralMaterial* Load(int32_t behavior, uint32_t flags)
    {
        auto* texture = Make<ProceduralTexture>();
        SubstanceOutputDesc& desc = texture->GetOutputDesc();
        // The upper 32 bits hold the graph UID and the lower 32 the linked UID; here both are 100.
        desc.m_SubstanceTextureUID = uint64_t(kOutputUid) << 32 | kOutputUid;
        desc.Type = 1;
        desc.Format = SubstanceOutputDesc::kFormatRAW;
        desc.m_Mipmaps = 1;
        desc.AlphaSourceIsGrayscale = false;
        texture->InitializeAfterLoad(0);
        auto* material = Make<ProceduralMaterial>();
        material->SetName("Bricks");
        material->GetPackage().SetInstanceID(kPackageID);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        material->GetData().m_LoadingBehavior = behavior;
        material->GetData().m_Flags = flags;
        // This name is the key under which linked data is kept in the package's linkedStore, which
        // the clone test looks up.
        material->GetData().m_PrototypeName = "bricks";
        material->GetData().m_Hash.u64[0] = 0x5151;
        material->InitializeAfterLoad(0);
        return material;
    }
    ProceduralTexture* OutputOf(ProceduralMaterial& material)
    {
        return dynamic_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(material.GetTextures()[0].GetInstanceID()));
    }
    // Starts of a computation: every budget change starts the handle too.
    size_t Computations() const
    {
        // Subtracting the budget changes leaves the real computations: one budget change and one
        // computation record two starts, and 2 - 1 = 1.
        return recording.CallsOf(Op::Start).size() - recording.CallsOf(Op::SetMemoryBudget).size();
    }
    std::vector<uint8_t> Pixels(ProceduralMaterial& material)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(OutputOf(material)->ReadPixels(pixels, material.GetName(), true));
        return pixels;
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope{device};
    // The kits outlive the system.
    TK::RecordingKit recording;
    std::unique_ptr<TK::Kit> evaluator = TK::CreateEvaluatorKit();
    std::unique_ptr<SystemScope> systemScope;
    std::vector<InstanceID> objects;
};
} // namespace

TEST_F(ProceduralMaterialJobsTest, EvaluatorGeneratesTheBytesOfTheGraphsFormulas)
{
    Start(*evaluator);
    ProceduralMaterial* material = Load(kProceduralGenerate, kProceduralReadable);
    // The request is counted as soon as the load queues it, before any frame has run, and falls
    // back to 0 once the result has arrived.
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    ASSERT_TRUE(systemScope->RunUntilIdle());

    EXPECT_EQ(material->GetPendingGenerations(), 0);
    EXPECT_FALSE(material->GetData().HasFlag(kProceduralUnusable));
    ProceduralTexture* texture = OutputOf(*material);
    EXPECT_EQ(texture->GetOutputDesc().uploadState, SubstanceOutputDesc::kGenerated);
    EXPECT_EQ(texture->GetGenerated().width, int32_t(kSize));
    EXPECT_EQ(texture->GetGenerated().height, int32_t(kSize));
    EXPECT_EQ(texture->GetGenerated().textureFormat, 4);
    // The readable RAW output's pixel read gives the generated bytes.
    const std::vector<uint8_t> expected = OwnEvaluation();
    const std::vector<uint8_t> pixels = Pixels(*material);
    ASSERT_EQ(pixels.size(), expected.size());
    // Differences are counted so that a failure reports one number instead of printing two vectors
    // of 16384 bytes.
    size_t mismatches = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        mismatches += pixels[i] != expected[i];
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(ProceduralMaterialJobsTest, TwoRebuildsInOneFrameGiveOneComputation)
{
    Start(recording);
    ProceduralMaterial* material = Load(kProceduralGenerate, kProceduralReadable);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    ASSERT_NE(material->GetData().holder, nullptr);
    // The load has already cost one computation, so the rebuilds are measured against this count.
    const size_t starts = Computations();
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(material->GetPendingGenerations(), 0);

    material->RebuildTextures();
    material->RebuildTextures();
    // The second rebuild joins the request that is still waiting, so the count is 1 and not 2.
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    EXPECT_EQ(Computations(), starts + 1);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
}

TEST_F(ProceduralMaterialJobsTest, ATextureResetGeneratesTheOutputsAgainAndSkipsMaterialsStillWaiting)
{
    Start(recording);
    ProceduralMaterial* generated = Load(kProceduralGenerate, kProceduralReadable);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    ASSERT_EQ(OutputOf(*generated)->GetOutputDesc().uploadState, SubstanceOutputDesc::kGenerated);
    // Loaded without generating: its output still shows the placeholder.
    ProceduralMaterial* waiting = Load(kProceduralDoNothing, 0);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    ASSERT_EQ(OutputOf(*waiting)->GetOutputDesc().uploadState, SubstanceOutputDesc::kPlaceholder);
    const size_t starts = Computations();

    // The reset unloads every texture and reloads them: only the generated material computes again,
    // and the reset returns with its outputs uploaded anew.
    ReloadAllTextures();
    // No frames are run between the reset and these checks, so they hold only if the reload itself
    // waits for the computation.
    EXPECT_EQ(Computations(), starts + 1);
    EXPECT_EQ(generated->GetPendingGenerations(), 0);
    EXPECT_EQ(OutputOf(*generated)->GetOutputDesc().uploadState, SubstanceOutputDesc::kGenerated);
    EXPECT_EQ(OutputOf(*generated)->GetGenerated().width, 4);
    EXPECT_EQ(waiting->GetPendingGenerations(), 0);
    EXPECT_EQ(OutputOf(*waiting)->GetOutputDesc().uploadState, SubstanceOutputDesc::kPlaceholder);
}

TEST_F(ProceduralMaterialJobsTest, AClonesSecondLinkReusesTheStoredLinkedData)
{
    Start(recording);
    ProceduralMaterial* material = Load(kProceduralGenerate, kProceduralReadable);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    // The baseline is taken after the original has linked. The first clone then adds exactly one
    // link and leaves its result in the package's store under the prototype name; the second clone
    // finds it there and adds none.
    const size_t links = recording.CountOf(Op::Link);

    auto* first = dynamic_cast<ProceduralMaterial*>(Mirel::Material::CreateInstanceCopy(material, 11, true));
    ASSERT_NE(first, nullptr);
    objects.push_back(first->GetInstanceID());
    first->RebuildTextures();
    ASSERT_TRUE(systemScope->RunUntilIdle());
    // The clone's texture can be recorded only after the rebuild. Until then the clone's list
    // still names the original's texture, which is already in the list of objects.
    objects.push_back(first->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(recording.CountOf(Op::Link), links + 1);
    EXPECT_EQ(s_Package->linkedStore.count("bricks"), 1u);
    EXPECT_NE(first->GetData().holder, nullptr);

    auto* second = dynamic_cast<ProceduralMaterial*>(Mirel::Material::CreateInstanceCopy(material, 12, true));
    ASSERT_NE(second, nullptr);
    objects.push_back(second->GetInstanceID());
    second->RebuildTextures();
    ASSERT_TRUE(systemScope->RunUntilIdle());
    objects.push_back(second->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(recording.CountOf(Op::Link), links + 1);
    EXPECT_NE(second->GetData().holder, nullptr);
    EXPECT_EQ(second->GetPendingGenerations(), 0);
    EXPECT_NE(second->GetTextures()[0].GetInstanceID(), material->GetTextures()[0].GetInstanceID());
}

TEST_F(ProceduralMaterialJobsTest, WithGenerationDisabledARequestIsAnsweredWithoutComputing)
{
    Start(recording, false);
    ProceduralMaterial* material = Load(kProceduralGenerate, kProceduralReadable);
    // Linking does not depend on generation being enabled, so the holder exists. The request still
    // has to be answered, or the pending count would never return to 0.
    ASSERT_TRUE(systemScope->RunUntilIdle());
    EXPECT_NE(material->GetData().holder, nullptr);
    EXPECT_EQ(Computations(), 0u);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    EXPECT_EQ(OutputOf(*material)->GetOutputDesc().uploadState, SubstanceOutputDesc::kPlaceholder);
}

TEST_F(ProceduralMaterialJobsTest, TheCachingBehaviourWritesItsOutputsAndALaterLoadReadsThem)
{
    TempFolder folder;
    // An existing manager is dropped before the root is changed, and the output cache is installed
    // before the load that should fill it.
    DestroyCachingManager();
    SetCachingRoot(core::string(folder.PathOf("MirelCache").c_str()));
    ProceduralTextureCache::InstallOutputCache();
    Start(*evaluator);
    ProceduralMaterial* material = Load(kProceduralCache, kProceduralReadable);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    EXPECT_TRUE(material->GetData().HasFlag(kProceduralOutputsCached));
    const std::vector<uint8_t> generated = Pixels(*material);
    EXPECT_EQ(generated, OwnEvaluation());

    // The path is the root, then Shared, then a folder named from the material's hash, then one
    // file per output named by its UID, here 100.cache.
    const std::string file = folder.PathOf("MirelCache/Shared/") +
                             ProceduralTextureCache::GetFolderName(material->GetHash()).c_str() + "/" +
                             std::to_string(kOutputUid) + ".cache";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 20u);
    uint32_t magic = 0, compressed = 0, uncompressed = 0;
    // The sizes are copied out with memcpy because a byte vector gives no typed access to its
    // contents. The two sizes at offsets 12 and 16 end the 20-byte header, and the compressed data
    // fills the rest of the file.
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&compressed, bytes.data() + 12, 4);
    std::memcpy(&uncompressed, bytes.data() + 16, 4);
    EXPECT_EQ(magic, 0xF0000D01u);
    EXPECT_EQ(bytes.size(), size_t(compressed) + 20);
    EXPECT_EQ(uncompressed, kSize * kSize * 4);

    // A later load of the same material, over a kit that would generate nothing like it.
    DestroyObjects();
    ASSERT_TRUE(systemScope->RunUntilIdle());
    // The old scope is reset explicitly so that its destructor runs before Start installs the next
    // system.
    systemScope.reset();
    Start(recording);
    ProceduralMaterial* again = Load(kProceduralCache, kProceduralReadable);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    EXPECT_EQ(Computations(), 0u);
    EXPECT_EQ(again->GetPendingGenerations(), 0);
    // The recording kit could only have supplied its 4 by 4 default image, so equal bytes show
    // that the pixels came from the cache file.
    EXPECT_EQ(Pixels(*again), generated);

    DestroyObjects();
    ProceduralTextureCache::RemoveOutputCache();
    DestroyCachingManager();
    SetCachingRoot(core::string());
}
// One computation by hand over the recording kit: what each kind of input pushes, what a failure
// reports, and which outputs are requested.
TEST_F(ProceduralMaterialJobsTest, AComputationPushesItsInputsAndRequestsTheOutputsTheyChange)
{
    Start(recording);
    ProceduralMaterial* material = Load(kProceduralDoNothing, 0);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    // A holder of the test's own, with a handle created in the system's engine context. The four
    // linked bytes are arbitrary, as the recording kit does not evaluate them.
    LinkedSubstanceData holder;
    const uint8_t linked[4] = {1, 2, 3, 4};
    ASSERT_EQ(recording.InitEngineHandle(&holder.handle, systemScope->system.GetEngineContext(), linked, 4), TK::kOk);

    struct InputCase
    {
        const char* name;
        int32_t internalType;
        uint32_t flags;
        // Graph UID of the output that the input changes; 0 stands for none and adds nothing to
        // the set.
        uint32_t altered;
    };
    const InputCase inputs[] = {
            {"colour", 3, kSubstanceInputDirty, 11},
            {"count", 8, kSubstanceInputChanged, 22},
            // No image buffer: reported, and the inputs after it are still pushed.
            {"image", 5, kSubstanceInputDirty, 33},
            {"enabled", 4, kSubstanceInputDirty | kSubstanceInputNeverHint, 0},
            // Clean: neither pushed nor changing any output.
            {"clean", 0, 0, 44},
    };
    ProceduralMaterialData snapshot;
    snapshot.instanceID = material->GetInstanceID();
    snapshot.holder = &holder;
    uint32_t index = 0;
    for (const InputCase& c : inputs)
    {
        SubstanceInput input;
        input.name = c.name;
        input.internalType = c.internalType;
        // The index equals the position in the table, so a recorded call can be matched to its
        // case: the image is 2 and is missing from the pushed values.
        input.internalIndex = index++;
        input.flags = c.flags;
        // The values tell truncation from other conversions: 2.75 gives 2 where rounding gives 3,
        // and -1.5 gives -1 where rounding down gives -2.
        input.value.scalar[0] = 2.75f;
        input.value.scalar[1] = -1.5f;
        if (c.altered != 0)
            input.alteredTexturesUID.insert(c.altered);
        snapshot.m_Inputs.push_back(input);
    }
    // Outputs already generated, by graph UID, with linked UIDs of their own.
    for (uint32_t graph : {11u, 22u, 33u, 44u})
    {
        SubstanceOutputDesc output;
        output.textureInstanceID = int32_t(1000 + graph);
        output.generated = true;
        // The linked UID is one more than the graph UID, which shows that inputs are matched to
        // outputs by graph UID while the kit is asked by linked UID: 11 is requested as 12.
        output.m_SubstanceTextureUID = uint64_t(graph) << 32 | (graph + 1);
        snapshot.outputs.push_back(output);
    }
    recording.ClearCalls();
    std::map<int32_t, SubstanceOutputResult> results;
    EXPECT_TRUE(StartSubstanceComputation(systemScope->system, snapshot, results));

    std::vector<TK::RecordingKit::Call> values, hints;
    for (const TK::RecordingKit::Call& call : recording.CallsOf(Op::SetInput))
        (call.flags == TK::kSetInputHint ? hints : values).push_back(call);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].index, 0u);
    EXPECT_EQ(values[0].floats[0], 2.75f);
    EXPECT_EQ(values[0].floats[1], -1.5f);
    // Integers are truncated.
    EXPECT_EQ(values[1].index, 1u);
    EXPECT_EQ(values[1].ints[0], 2);
    EXPECT_EQ(values[1].ints[1], -1);
    EXPECT_EQ(values[2].index, 3u);
    // The changed input is hinted; the one that never is, is not.
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].index, 1u);
    const std::vector<TK::RecordingKit::Call> pushes = recording.CallsOf(Op::PushOutputs);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].flags, TK::kPushOutputsRequest);
    // The output of the image input is requested too, although pushing the image failed. Only 45
    // is absent, because its input is clean.
    EXPECT_EQ(pushes[0].uids, (std::vector<uint32_t>{12, 23, 34}));
    EXPECT_EQ(pushes[1].flags, TK::kPushOutputsHint);
    EXPECT_EQ(recording.CallsOf(Op::EndBatch).size(), 1u);
    // The computation clears these marks in the snapshot it was given, which is why the same
    // snapshot has nothing to do on the next call.
    for (const SubstanceInput& input : snapshot.m_Inputs)
        EXPECT_EQ(input.flags & (kSubstanceInputDirty | kSubstanceInputChanged), 0u) << input.name.c_str();

    // The capture may start after the computation because the failure is only logged while frames
    // run, not at the moment the push fails.
    LogCapture log;
    ASSERT_TRUE(systemScope->RunUntilIdle());
    EXPECT_NE(log.Text().find("Failed to apply substance input image Material(Bricks) Error Code (0)"), std::string::npos)
            << log.Text();

    // Nothing dirty or changed, not readable: no start (the image is offered again, and again has
    // no buffer).
    recording.ClearCalls();
    EXPECT_FALSE(StartSubstanceComputation(systemScope->system, snapshot, results));
    EXPECT_EQ(Computations(), 0u);
    EXPECT_EQ(recording.CallsOf(Op::EndBatch).size(), 1u);
    // Readable: every output, every time.
    snapshot.m_Flags |= kProceduralReadable;
    recording.ClearCalls();
    EXPECT_TRUE(StartSubstanceComputation(systemScope->system, snapshot, results));
    EXPECT_EQ(Computations(), 1u);
    ASSERT_EQ(recording.CallsOf(Op::PushOutputs).size(), 2u);
    EXPECT_EQ(recording.CallsOf(Op::PushOutputs)[0].uids, (std::vector<uint32_t>{12, 23, 34, 45}));

    // The snapshot only borrows the holder, so it is detached before the handle goes. The result
    // pixels are freed here by hand, frames then run while the handle still exists, and the handle
    // made by this test is released last.
    snapshot.holder = nullptr;
    for (auto& [texture, result] : results)
        SubstanceSystem::OnFree(result.pixels);
    ASSERT_TRUE(systemScope->RunUntilIdle());
    recording.ReleaseEngineHandle(holder.handle);
}

} // namespace procedural_jobs_tests
