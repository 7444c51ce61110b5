#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The player's start-up order for classes: the list, the registry, the class callbacks (which make
// the texture id registry).
class TextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

// What the device was told of a texture's sampler settings.
class SamplerRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    void SetTextureParams(TextureId texture, const GfxTextureParams& params) override
    {
        RecordingGfxDevice::SetTextureParams(texture, params);
        applied.push_back({texture, params});
    }
    struct Applied
    {
        TextureId texture;
        GfxTextureParams params;
    };
    std::vector<Applied> applied;
};

// The least concrete texture: its device-facing operations are counted into one journal shared by
// every texture of a test, in call order.
class JournalTexture : public Texture
{
public:
    explicit JournalTexture(MemoryLabel label) : Texture(label) {}

    int32_t GetDimension() const override { return dimension; }
    int32_t GetWidth() const override { return 4; }
    int32_t GetHeight() const override { return 4; }
    void ApplySettings() override
    {
        ++applyCount;
        Texture::ApplySettings();
    }
    bool IsReloadable() const override { return reloadable; }
    void UnloadFromGfx(bool force) override
    {
        Note(force ? "unload(force)" : "unload");
        if (destroyOnUnload != nullptr)
        {
            Object* victim = destroyOnUnload;
            destroyOnUnload = nullptr;
            DestroySingleObject(victim);
        }
    }
    void UploadToGfx() override { Note("upload"); }
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }

    void SetMipCount(int32_t count) { m_MipCount = count; }

    int32_t dimension = kTexDim2D;
    bool reloadable = true;
    int applyCount = 0;
    std::string name;
    std::vector<std::string>* journal = nullptr;
    Object* destroyOnUnload = nullptr;

private:
    void Note(const char* what) const
    {
        if (journal != nullptr)
            journal->push_back(name + " " + what);
    }
};

JournalTexture* MakeTexture(const char* name = "", std::vector<std::string>* journal = nullptr)
{
    auto* texture = MIREL_NEW(JournalTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*texture);
    texture->name = name;
    texture->journal = journal;
    return texture;
}

LowerResBlitTexture* MakeBlitTexture()
{
    auto* texture = MIREL_NEW(LowerResBlitTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*texture);
    return texture;
}

// Every test starts from the player's defaults and leaves them so.
class TextureTest : public testing::Test
{
protected:
    void SetUp() override { Restore(); }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        Restore();
    }
    static void Restore()
    {
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetMasterTextureLimit(0, false);
    }
};

TEST_F(TextureTest, ANewTextureHasTheDefaultSettingsAndItsOwnId)
{
    SamplerRecordingDevice device;
    SetGfxDevice(&device);
    JournalTexture* first = MakeTexture();
    JournalTexture* second = MakeTexture();
    EXPECT_EQ(first->GetFilterMode(), 1);
    EXPECT_EQ(first->GetAnisoLevel(), 1);
    EXPECT_EQ(first->GetMipMapBias(), 0.0f);
    EXPECT_EQ(first->GetWrapMode(), 0);
    EXPECT_EQ(first->GetMipCount(), 1);
    EXPECT_FALSE(first->HasMipMaps());
    EXPECT_EQ(first->GetTexelSizeX(), 1.0f);
    EXPECT_EQ(first->GetTexelSizeY(), 1.0f);
    EXPECT_EQ(first->GetUsageMode(), 0);
    EXPECT_EQ(first->GetStoredColorSpace(), 0);
    EXPECT_EQ(first->GetSharedData(), nullptr);
    EXPECT_EQ(first->GetSamplerCompareMode(), 2);
    EXPECT_EQ(first->GetUnscaledTextureID(), first->GetTextureID());
    EXPECT_EQ(first->GetGLWidth(), 4);
    EXPECT_TRUE(first->TypeFlagQuery());
    EXPECT_EQ(first->GetDynamicClassID(), 27);
    EXPECT_STREQ(ClassIdToName(27), "Texture");
    EXPECT_NE(first->GetTextureID(), 0);
    EXPECT_NE(second->GetTextureID(), first->GetTextureID());
    // Taken from the resource device.
    EXPECT_EQ(device.CallNames({"CreateTextureID"}).size(), 2u);

    // Only a persistent texture can reload from disk, and then only through the persistent
    // manager (none here).
    EXPECT_FALSE(first->CanReloadFromDisk());
    first->SetIsPersistent(true);
    EXPECT_FALSE(first->CanReloadFromDisk());
    first->SetIsPersistent(false);

    // Without a device the id comes from the same counter, so it is neither 0 nor a repeat.
    SetGfxDevice(nullptr);
    JournalTexture* third = MakeTexture();
    EXPECT_GT(third->GetTextureID(), second->GetTextureID());
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(third);
}

// Each setter applies the settings only when the value changes; the stored value is what was set.
TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    SamplerRecordingDevice device;
    SetGfxDevice(&device);
    JournalTexture* texture = MakeTexture();
    struct Case
    {
        const char* what;
        void (*set)(Texture&, int);
        int (*get)(const Texture&);
        int initial;
    };
    const Case cases[] = {
        {"filter", [](Texture& t, int v) { t.SetFilterMode(v); }, [](const Texture& t) { return t.GetFilterMode(); },
         1},
        {"aniso", [](Texture& t, int v) { t.SetAnisoLevel(v); }, [](const Texture& t) { return t.GetAnisoLevel(); }, 1},
        {"bias", [](Texture& t, int v) { t.SetMipMapBias(float(v) * 0.5f); },
         [](const Texture& t) { return int(t.GetMipMapBias() * 2.0f); }, 0},
        {"wrap", [](Texture& t, int v) { t.SetWrapMode(v); }, [](const Texture& t) { return t.GetWrapMode(); }, 0},
        {"usage", [](Texture& t, int v) { t.SetUsageMode(v); }, [](const Texture& t) { return t.GetUsageMode(); }, 0},
        {"colour space", [](Texture& t, int v) { t.SetStoredColorSpace(v); },
         [](const Texture& t) { return t.GetStoredColorSpace(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture->applyCount = 0;
        c.set(*texture, c.initial);
        EXPECT_EQ(texture->applyCount, 0);
        c.set(*texture, c.initial + 1);
        EXPECT_EQ(texture->applyCount, 1);
        EXPECT_EQ(c.get(*texture), c.initial + 1);
    }
    texture->applyCount = 0;
    texture->SetStoredColorSpaceNoDirty(0);
    EXPECT_EQ(texture->GetStoredColorSpace(), 0);
    EXPECT_EQ(texture->applyCount, 0);
    DestroySingleObject(texture);
}

// The base ApplySettings hands the device the texture's id, dimension, mips, settings and compare
// mode 2; the colour space only reaches it when the project renders linear (no player settings
// here: gamma).
TEST_F(TextureTest, ApplySettingsPushesTheSamplerSettings)
{
    SamplerRecordingDevice device;
    SetGfxDevice(&device);
    JournalTexture* texture = MakeTexture();
    texture->dimension = kTexDimCube;
    texture->SetMipCount(5);
    texture->SetStoredColorSpaceNoDirty(1);
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 4;
    texture->GetSettings().m_MipBias = -0.5f;
    texture->SetWrapMode(1);
    ASSERT_EQ(device.applied.size(), 1u);
    const SamplerRecordingDevice::Applied& applied = device.applied[0];
    EXPECT_EQ(applied.texture, texture->GetTextureID());
    EXPECT_EQ(applied.params.dimension, kTexDimCube);
    EXPECT_EQ(applied.params.filter, 2);
    EXPECT_EQ(applied.params.wrap, 1);
    EXPECT_EQ(applied.params.anisotropy, 4);
    EXPECT_EQ(applied.params.mipBias, -0.5f);
    EXPECT_TRUE(applied.params.hasMips);
    EXPECT_EQ(applied.params.colorSpace, 0);
    EXPECT_EQ(applied.params.compareMode, 2);

    // Values out of range (a script may set any) reach the device held to their ranges, and stay
    // stored as set.
    device.applied.clear();
    texture->SetFilterMode(7);
    texture->SetWrapMode(-3);
    ASSERT_EQ(device.applied.size(), 2u);
    EXPECT_EQ(device.applied[1].params.filter, 2);
    EXPECT_EQ(device.applied[1].params.wrap, 0);
    EXPECT_EQ(texture->GetFilterMode(), 7);
    EXPECT_EQ(texture->GetWrapMode(), -3);

    // Without a device nothing is applied, and nothing fails.
    SetGfxDevice(nullptr);
    texture->SetWrapMode(0);
    EXPECT_EQ(device.applied.size(), 2u);
    DestroySingleObject(texture);
}

// A texture at a size other than a power of two repeats only where the device can: 2D textures
// are clamped below full support, other dimensions never.
TEST_F(TextureTest, NonPowerOfTwoImagesClampWhereTheDeviceCannotRepeat)
{
    struct Case
    {
        bool nonPowerOfTwo;
        NPOTSupport support;
        int32_t dimension;
        int32_t wrap;
    };
    const Case cases[] = {
        {false, kNPOTNone, kTexDim2D, 0}, {true, kNPOTNone, kTexDim2D, 1}, {true, kNPOTRestricted, kTexDim2D, 1},
        {true, kNPOTFull, kTexDim2D, 0},  {true, kNPOTNone, kTexDim3D, 0}, {true, kNPOTNone, kTexDimCube, 0},
    };
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const NPOTSupport saved = caps.npotSupport;
    SamplerRecordingDevice device;
    GLTextureSettings settings;
    for (const Case& c : cases)
    {
        caps.npotSupport = c.support;
        device.applied.clear();
        settings.Apply(device, 7, c.dimension, false, 0, 1, c.nonPowerOfTwo);
        ASSERT_EQ(device.applied.size(), 1u);
        EXPECT_EQ(device.applied[0].params.wrap, c.wrap) << c.nonPowerOfTwo << " " << c.support << " " << c.dimension;
        EXPECT_EQ(device.applied[0].params.compareMode, 1);
        EXPECT_FALSE(device.applied[0].params.hasMips);
    }
    caps.npotSupport = saved;
}

TEST(GLTextureSettings, ResetAndConsistency)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);

    struct Case
    {
        int32_t filter, wrap;
        int32_t expectedFilter, expectedWrap;
    };
    const Case cases[] = {
        {7, -3, 2, 0}, {-1, 5, 0, 1}, {0, 0, 0, 0}, {2, 1, 2, 1}, {INT32_MIN, INT32_MAX, 0, 1},
    };
    for (const Case& c : cases)
    {
        settings.m_FilterMode = c.filter;
        settings.m_WrapMode = c.wrap;
        settings.m_Aniso = 40;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, c.expectedFilter) << c.filter;
        EXPECT_EQ(settings.m_WrapMode, c.expectedWrap) << c.wrap;
        // Anisotropy is held at application, never here.
        EXPECT_EQ(settings.m_Aniso, 40);
    }
    settings.m_MipBias = 3.0f;
    settings.Reset();
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);
}

// A loaded texture repairs its settings through the object's consistency check.
TEST_F(TextureTest, CheckConsistencyRepairsTheSettings)
{
    JournalTexture* texture = MakeTexture();
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetWrapMode(), 0);
    texture->SetUsageMode(6);
    texture->SetStoredColorSpaceNoDirty(1);
    texture->ResetToDefaults();
    EXPECT_EQ(texture->GetUsageMode(), 0);
    EXPECT_EQ(texture->GetStoredColorSpace(), 0);
    // The settings are the subclasses' to reset.
    EXPECT_EQ(texture->GetFilterMode(), 2);
    DestroySingleObject(texture);
}

TEST_F(TextureTest, EffectiveAnisotropyFollowsTheModeAndTheLimits)
{
    struct Case
    {
        int32_t mode;
        int32_t filter;
        int32_t aniso;
        int32_t expected;
    };
    const Case cases[] = {
        // Mode 1: limits (1, 16).
        {1, 1, 0, 1},
        {1, 1, 1, 1},
        {1, 1, 4, 4},
        {1, 2, 16, 16},
        {1, 1, 40, 16},
        {1, 1, -5, 1},
        // Point filtering ignores the request whatever it is.
        {1, 0, 40, 1},
        {2, 0, 4, 1},
        // Mode 2 forces at least 9; a request of 0 still means none.
        {2, 1, 1, 9},
        {2, 1, 12, 12},
        {2, 1, 40, 16},
        {2, 1, 0, 1},
        // Mode 0: limits (1, 1).
        {0, 1, 8, 1},
        // Any other mode takes mode 1's limits.
        {5, 1, 40, 16},
        {-1, 1, 4, 4},
    };
    GLTextureSettings settings;
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(settings.GetEffectiveAnisoLevel(), c.expected)
            << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
    Texture::SetAnisotropicFilteringMode(2);
    int32_t minimum = 0, maximum = 0;
    Texture::GetGlobalAnisotropicLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
}

// The limits are stored as given; out-of-range values are only reported.
TEST_F(TextureTest, AnisotropicLimitsAreReportedNotRefused)
{
    struct Case
    {
        int32_t minimum, maximum;
        bool reportsMinimum, reportsMaximum;
    };
    const Case cases[] = {{0, 32, true, true}, {1, 16, false, false}, {-4, 16, true, false}, {2, 17, false, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        Texture::SetGlobalAnisotropicLimits(c.minimum, c.maximum);
        int32_t minimum = 0, maximum = 0;
        Texture::GetGlobalAnisotropicLimits(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        const std::string text = log.Text();
        EXPECT_EQ(Contains(text, "gUserMinAniso < 1"), c.reportsMinimum) << text;
        EXPECT_EQ(Contains(text, "gUserMaxAniso > 16"), c.reportsMaximum) << text;
    }
    // Crossed limits: the minimum is tested first, so only a request above both gets the maximum.
    Texture::SetGlobalAnisotropicLimits(12, 4);
    GLTextureSettings settings;
    settings.m_Aniso = 8;
    EXPECT_EQ(settings.GetEffectiveAnisoLevel(), 12);
    settings.m_Aniso = 20;
    EXPECT_EQ(settings.GetEffectiveAnisoLevel(), 4);
}

// A change of mode re-applies every live texture's settings (the blit wrapper answers 27 too and
// applies nothing); the same mode again changes nothing unless forced.
TEST_F(TextureTest, SwitchingTheAnisotropicModeReappliesEveryTexture)
{
    SamplerRecordingDevice device;
    SetGfxDevice(&device);
    JournalTexture* first = MakeTexture();
    JournalTexture* second = MakeTexture();
    LowerResBlitTexture* blit = MakeBlitTexture();
    first->SetFilterMode(2);
    first->SetAnisoLevel(2);
    device.applied.clear();
    first->applyCount = second->applyCount = 0;

    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(first->applyCount, 1);
    EXPECT_EQ(second->applyCount, 1);
    ASSERT_EQ(device.applied.size(), 2u);
    for (const auto& applied : device.applied)
    {
        if (applied.texture == first->GetTextureID())
        {
            EXPECT_EQ(applied.params.anisotropy, 9);
        }
    }

    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(first->applyCount, 1);
    Texture::SetAnisotropicFilteringMode(2, true);
    EXPECT_EQ(first->applyCount, 2);
    EXPECT_EQ(second->applyCount, 2);
    EXPECT_EQ(device.applied.size(), 4u);
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(blit);
}

// A new limit uploads every reloadable texture again (unload without force, then upload) in id
// order; procedural textures and those that cannot reload are left alone; the same limit again,
// or a change without the reload flag, touches nothing.
TEST_F(TextureTest, TheMasterTextureLimitReloadsReloadableTextures)
{
    std::vector<std::string> journal;
    JournalTexture* a = MakeTexture("a", &journal);
    JournalTexture* fixed = MakeTexture("fixed", &journal);
    fixed->reloadable = false;
    JournalTexture* b = MakeTexture("b", &journal);

    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    // Run-time ids count downwards, so the newest texture comes first.
    EXPECT_EQ(journal, (std::vector<std::string>{"b unload", "b upload", "a unload", "a upload"}));

    journal.clear();
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_TRUE(journal.empty());
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_TRUE(journal.empty());
    DestroySingleObject(a);
    DestroySingleObject(fixed);
    DestroySingleObject(b);
}

// ReloadAll walks the textures in instance-id order, passes the force flag to the unload, and finds
// each texture again before touching it: one destroyed by another's reload is skipped, not read.
TEST_F(TextureTest, ReloadAllUnloadsAndUploadsEachLiveTexture)
{
    struct Case
    {
        bool unload, load, force;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, true, false, {"b unload", "b upload", "a unload", "a upload"}},
        {true, true, true, {"b unload(force)", "b upload", "a unload(force)", "a upload"}},
        {true, false, false, {"b unload", "a unload"}},
        {false, true, true, {"b upload", "a upload"}},
        {false, false, true, {}},
    };
    std::vector<std::string> journal;
    JournalTexture* a = MakeTexture("a", &journal);
    JournalTexture* b = MakeTexture("b", &journal);
    for (const Case& c : cases)
    {
        journal.clear();
        Texture::ReloadAll(c.unload, c.load, c.force);
        EXPECT_EQ(journal, c.expected) << c.unload << c.load << c.force;
    }

    // Not reloadable does not matter here: the texture decides for itself.
    a->reloadable = false;
    b->destroyOnUnload = a;
    journal.clear();
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"b unload", "b upload"}));

    // The device's reload after a context loss forces the unload.
    journal.clear();
    ReloadAllTextures();
    EXPECT_EQ(journal, (std::vector<std::string>{"b unload(force)", "b upload"}));
    DestroySingleObject(b);
}

// The registry keeps the first texture entered under an id; destroying a texture takes its id out
// of the registry, gives it back to the resource device and leaves 0.
TEST_F(TextureTest, TheIdRegistryFollowsUploadsAndDestruction)
{
    SamplerRecordingDevice device;
    SetGfxDevice(&device);
    JournalTexture* first = MakeTexture();
    JournalTexture* second = MakeTexture();
    const TextureId id = first->GetTextureID();
    const size_t before = TextureIdRegistry::Count();
    EXPECT_EQ(TextureIdRegistry::Find(id), nullptr);
    TextureIdRegistry::Insert(id, first);
    TextureIdRegistry::Insert(id, second);
    EXPECT_EQ(TextureIdRegistry::Find(id), first);
    EXPECT_EQ(TextureIdRegistry::Count(), before + 1);

    device.ClearCalls();
    first->CleanupBeforeDestroy();
    EXPECT_EQ(first->GetTextureID(), 0);
    EXPECT_EQ(TextureIdRegistry::Find(id), nullptr);
    EXPECT_EQ(TextureIdRegistry::Count(), before);
    const std::vector<GfxDeviceCall> freed = device.CallsOf("FreeTextureID");
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].arguments, std::to_string(id));
    DestroySingleObject(first);
    DestroySingleObject(second);
}

// The base stores only the named object's part, under its own class name; the settings are stored
// field by field, four bytes each, in the order filter, anisotropy, bias, wrap.
TEST_F(TextureTest, StoredForms)
{
    JournalTexture* texture = MakeTexture();
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, texture, sizeof(JournalTexture));
    texture->TransferGenerateTypeTree(build);
    EXPECT_EQ(Dump(tree), "Texture Base\n"
                          "  string m_Name\n"
                          "    Array Array\n"
                          "      int size\n"
                          "      char data\n");
    DestroySingleObject(texture);

    GLTextureSettings settings;
    settings.m_FilterMode = 2;
    settings.m_Aniso = 9;
    settings.m_MipBias = -1.0f;
    settings.m_WrapMode = 1;
    TypeTree settingsTree;
    settingsTree.Reset();
    TypeTreeBuildTransfer settingsBuild(settingsTree, kNoTransferOptions);
    settingsBuild.Transfer(settings, "m_TextureSettings");
    EXPECT_EQ(Dump(settingsTree), "GLTextureSettings m_TextureSettings\n"
                                  "  int m_FilterMode\n"
                                  "  int m_Aniso\n"
                                  "  float m_MipBias\n"
                                  "  int m_WrapMode\n");

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.Begin(sink);
        write.Transfer(settings, "m_TextureSettings");
        EXPECT_TRUE(write.Finish());
    }
    ASSERT_EQ(bytes.size(), 16u);
    int32_t words[4];
    std::memcpy(words, bytes.data(), sizeof(words));
    float bias = 0.0f;
    std::memcpy(&bias, &words[2], sizeof(bias));
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 9);
    EXPECT_EQ(bias, -1.0f);
    EXPECT_EQ(words[3], 1);
}

// The wrapper takes the frame's size and texel sizes (negative vertically on Metal) and enters
// the native texture under its id; its clean-up only leaves the device's texture map, so its id
// is neither freed nor taken out of the registry.
TEST_F(TextureTest, TheLowerResolutionBlitTextureWrapsTheFrame)
{
    CreateTextureIdMap();
    struct Case
    {
        int32_t renderer;
        int32_t width, height;
        float texelX, texelY;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 400, 200, 1.0f / 400.0f, 1.0f / 200.0f},
        {kGfxRendererMetal, 400, 200, 1.0f / 400.0f, -1.0f / 200.0f},
        // An empty frame keeps finite texel sizes.
        {kGfxRendererOpenGLES3x, 0, 0, 1.0f, 1.0f},
    };
    int native = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        SamplerRecordingDevice device(c.renderer);
        SetGfxDevice(&device);
        LowerResBlitTexture* blit = MakeBlitTexture();
        EXPECT_EQ(blit->GetDynamicClassID(), 27);
        EXPECT_EQ(blit->GetDimension(), kTexDim2D);
        const TextureId id = blit->GetTextureID();
        blit->SetFrameSurface(device, &native, c.width, c.height);
        EXPECT_EQ(blit->GetWidth(), c.width);
        EXPECT_EQ(blit->GetHeight(), c.height);
        EXPECT_EQ(blit->GetTexelSizeX(), c.texelX);
        EXPECT_EQ(blit->GetTexelSizeY(), c.texelY);
        EXPECT_EQ(GetTextureIdMap()->Find(id), &native);
        // Nothing of the device sampler state is the wrapper's.
        blit->ApplySettings();
        blit->SetFilterMode(0);
        EXPECT_TRUE(device.applied.empty());
        ImageBuffer image;
        EXPECT_FALSE(blit->ExtractImage(image, 0, false, 0));

        TextureIdRegistry::Insert(id, blit);
        device.ClearCalls();
        blit->CleanupBeforeDestroy();
        EXPECT_EQ(GetTextureIdMap()->Find(id), nullptr);
        EXPECT_EQ(blit->GetTextureID(), id);
        EXPECT_EQ(TextureIdRegistry::Find(id), blit);
        EXPECT_TRUE(device.CallsOf("FreeTextureID").empty());
        TextureIdRegistry::Erase(id);
        DestroySingleObject(blit);
        SetGfxDevice(nullptr);
    }
    DestroyTextureIdMap();
}
} // namespace
