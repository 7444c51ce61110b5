#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Modules/GIChangeListener.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// Slots are only stored and handed back, so any distinct address stands in for a module.
template <class Interface>
Interface* FakeModule(uintptr_t tag)
{
    return reinterpret_cast<Interface*>(tag * 16);
}

struct Slot
{
    std::function<void*()> get;
    std::function<void(uintptr_t)> set;
};

#define MIREL_SLOT(Getter, Setter, Interface)                                                           \
    Slot { [] { return static_cast<void*>(Getter()); }, [](uintptr_t tag) { Setter(tag ? FakeModule<Interface>(tag) : nullptr); } }
} // namespace

TEST(ModuleInterfaces, EverySlotHoldsItsOwnModule)
{
    const std::vector<Slot> slots = {
        MIREL_SLOT(GetAnimationStateNetworkProvider, SetAnimationStateNetworkProvider, IAnimationStateNetworkProvider),
        MIREL_SLOT(GetAnimationModule, SetAnimationModule, IAnimation),
        MIREL_SLOT(GetEnlightenModule, SetEnlightenModule, IEnlighten),
        MIREL_SLOT(GetIMGUIModule, SetIMGUIModule, IIMGUI),
        MIREL_SLOT(GetPhysics2DModule, SetPhysics2DModule, IPhysics2D),
        MIREL_SLOT(GetPhysicsModule, SetPhysicsModule, IPhysics),
        MIREL_SLOT(GetTextRenderingModule, SetTextRenderingModule, TextRendering::ITextRendering),
        MIREL_SLOT(GetRaycastInterface, SetRaycastInterface, IRaycast),
        MIREL_SLOT(GetTerrainManager, SetTerrainManager, ITerrainManager),
        MIREL_SLOT(GetAudioModule, SetAudioModule, IAudio),
        MIREL_SLOT(GetParticleSystemModule, SetParticleSystemModule, IParticleSystem),
        MIREL_SLOT(GetGIChangeListener, SetGIChangeListener, GIChangeListener),
    };
    // The physics module publishes itself and its raycasts when the runtime starts, and so do the
    // audio, 2D physics, realtime GI and terrain modules (the terrain its manager); the others are
    // absent here.
    IPhysics* const published = GetPhysicsModule();
    ITerrainManager* const terrains = GetTerrainManager();
    IRaycast* const raycast = GetRaycastInterface();
    IAudio* const audio = GetAudioModule();
    IPhysics2D* const physics2D = GetPhysics2DModule();
    IEnlighten* const gi = GetEnlightenModule();
    EXPECT_NE(published, nullptr);
    EXPECT_NE(gi, nullptr);
    EXPECT_NE(raycast, nullptr);
    EXPECT_NE(audio, nullptr);
    EXPECT_NE(physics2D, nullptr);
    EXPECT_NE(terrains, nullptr);
    SetTerrainManager(nullptr);
    SetPhysicsModule(nullptr);
    SetRaycastInterface(nullptr);
    SetAudioModule(nullptr);
    SetPhysics2DModule(nullptr);
    SetEnlightenModule(nullptr);
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.get(), nullptr);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].set(i + 1);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].get(), reinterpret_cast<void*>((i + 1) * 16)) << i;
    for (const Slot& slot : slots)
        slot.set(0);
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.get(), nullptr);
    SetPhysicsModule(published);
    SetRaycastInterface(raycast);
    SetAudioModule(audio);
    SetPhysics2DModule(physics2D);
    SetEnlightenModule(gi);
    SetTerrainManager(terrains);

    EXPECT_EQ(GetPauseHookInterface(), nullptr);
    EXPECT_EQ(GetTerrainPhysicsInterface(), nullptr);
    EXPECT_EQ(GetCullingInterface(), nullptr);
    EXPECT_EQ(GetFrameTimingInterface(), nullptr);
    EXPECT_EQ(GetVRDisplayInterface(), nullptr);
}

namespace
{
class ISample
{
public:
    virtual int Answer() const = 0;

protected:
    ~ISample() = default;
};

class SampleModule final : public ISample
{
public:
    SampleModule() { ++s_Live; }
    ~SampleModule() { --s_Live; }
    int Answer() const override { return 42; }
    static inline int s_Live = 0;
};

ISample* g_Sample = nullptr;
ISample* GetSample() { return g_Sample; }
void SetSample(ISample* sample) { g_Sample = sample; }
} // namespace

TEST(ModuleInterfaces, ShutDownClearsWhatStartUpInstalled)
{
    InstallModuleInterface<SampleModule>(&SetSample, kMemDefault);
    ASSERT_NE(GetSample(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetSample()) % 16, 0u);
    EXPECT_EQ(GetSample()->Answer(), 42);
    EXPECT_EQ(SampleModule::s_Live, 1);

    UninstallModuleInterface<SampleModule>(&GetSample, &SetSample, kMemDefault);
    EXPECT_EQ(GetSample(), nullptr);
    EXPECT_EQ(SampleModule::s_Live, 0);
    // A second shut-down finds nothing to free.
    UninstallModuleInterface<SampleModule>(&GetSample, &SetSample, kMemDefault);
    EXPECT_EQ(GetSample(), nullptr);
}

TEST(ModuleInterfaces, WithoutStereoDisplayThePauseRequestPassesThrough)
{
    for (int requested : {0, 1, 2, -1, INT_MAX, INT_MIN})
        EXPECT_EQ(FilterPauseThroughVRDisplay(requested), requested);
}

TEST(ActiveColorSpace, UnknownWithoutPlayerSettingsAndCacheKept)
{
    ASSERT_EQ(GetManagerTable().managers[kManagerPlayerSettings], nullptr);
    EXPECT_EQ(GetCachedActiveColorSpace(), -1);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetCachedActiveColorSpace(), -1);
}
