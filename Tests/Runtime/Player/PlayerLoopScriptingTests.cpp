#include "Runtime/Player/PlayerLoop.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The managed methods the player loop calls, declared in a small "MirelEngine.dll" of the test:
// each records its call, and the one named in s_ThrowIn raises instead.
namespace LoopTests
{
using Mirel::ScriptRuntime::ManagedArray;
using Mirel::ScriptRuntime::Ref;

// Names only, in reserved storage: recording a call allocates nothing.
std::vector<const char*> s_Calls;
std::string s_ThrowIn;
std::vector<int32_t> s_MouseArguments;
std::vector<void*> s_Screens;

void Record(const char* name)
{
    s_Calls.push_back(name);
    if (s_ThrowIn == name)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("%s failed", name);
}

class SendMouseEvents : public System::Object
{
    MIREL_CLASS(SendMouseEvents, System::Object, "MirelEngine", "SendMouseEvents")

    static void DoSendMouseEvents(int32_t mouseUsed)
    {
        s_MouseArguments.push_back(mouseUsed);
        Record("DoSendMouseEvents");
    }
    MIREL_METHOD(DoSendMouseEvents)
};

class Display : public System::Object
{
    MIREL_CLASS(Display, System::Object, "MirelEngine", "Display")

    static inline bool s_QueueAgain = false;
    static void FireDisplaysUpdated()
    {
        Record("FireDisplaysUpdated");
        if (s_QueueAgain)
            QueueDisplayListChangedEvent();
    }
    static void RecreateDisplayList(Ref<ManagedArray<System::IntPtr>> screens)
    {
        s_Screens.clear();
        for (int32_t i = 0; i < screens->GetLength(); ++i)
            s_Screens.push_back((*screens)[i].value);
        Record("RecreateDisplayList");
    }
    MIREL_METHOD(FireDisplaysUpdated)
    MIREL_METHOD(RecreateDisplayList)
};

class ADBannerView : public System::Object
{
    MIREL_CLASS(ADBannerView, System::Object, "MirelEngine.iOS", "ADBannerView")

    static void FireBannerWasClicked() { Record("FireBannerWasClicked"); }
    static void FireBannerWasLoaded() { Record("FireBannerWasLoaded"); }
    static void FireBannerFailedToLoad() { Record("FireBannerFailedToLoad"); }
    MIREL_METHOD(FireBannerWasClicked)
    MIREL_METHOD(FireBannerWasLoaded)
    MIREL_METHOD(FireBannerFailedToLoad)
};

class ADInterstitialAd : public System::Object
{
    MIREL_CLASS(ADInterstitialAd, System::Object, "MirelEngine.iOS", "ADInterstitialAd")

    static void FireInterstitialWasLoaded() { Record("FireInterstitialWasLoaded"); }
    static void FireInterstitialWasViewed() { Record("FireInterstitialWasViewed"); }
    MIREL_METHOD(FireInterstitialWasLoaded)
    MIREL_METHOD(FireInterstitialWasViewed)
};

// Counts its finalisations and notes the threads they ran on.
class Finalizable : public System::Object
{
    MIREL_CLASS(Finalizable, System::Object, "LoopTests", "Finalizable")

public:
    static inline int s_Finalized = 0;
    static inline bool s_OffMainThread = false;
    static inline std::thread::id s_MainThread;
    void Finalize() override
    {
        if (s_Finalized++ == 0)
            s_Calls.push_back("Finalize");
        if (std::this_thread::get_id() != s_MainThread)
            s_OffMainThread = true;
    }
};

void RegisterLoopTestEngine(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<SendMouseEvents>(image);
    RegisterClass<Display>(image);
    RegisterClass<ADBannerView>(image);
    RegisterClass<ADInterstitialAd>(image);
    RegisterClass<Finalizable>(image);
}
} // namespace LoopTests

namespace
{
using LoopTests::s_Calls;

void RecordGuiUpdateInput()
{
    s_Calls.push_back("guiUpdateInput");
}

void RecordWindBeforeUpdate()
{
    s_Calls.push_back("windBeforeUpdate");
}

void RecordCanvasBeforeRendering2()
{
    s_Calls.push_back("canvasBeforeRendering2");
}

// The engine started the player's way on the built data, the script runtime first; the script
// manager opens the test's "MirelEngine.dll" and fills the common table from it.
class PlayerLoopManagedCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet; // the table build reports the entries the test assembly lacks
        ASSERT_TRUE(PlayerInitScriptingRuntime(MIREL_DATA_DIR));
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &LoopTests::RegisterLoopTestEngine);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        PlayerLoadFirstScene();
        ASSERT_NE(GetBuildSettings(), nullptr);
        // Settles the events the start may have queued.
        PlayerLoop(true, true);
        s_Calls.clear();
        s_Calls.reserve(64);
        LoopTests::s_MouseArguments.clear();
        LoopTests::s_MouseArguments.reserve(64);
    }
    void TearDown() override
    {
        GetPlayerLoopHooks() = PlayerLoopHooks();
        LoopTests::s_ThrowIn.clear();
        s_Calls.clear();
        EXPECT_TRUE(PlayerCleanup(true));
    }

    // The calls one frame made.
    static std::vector<std::string> Frame()
    {
        s_Calls.clear();
        PlayerLoop(true, true);
        return Recorded();
    }
    static std::vector<std::string> Recorded() { return std::vector<std::string>(s_Calls.begin(), s_Calls.end()); }
};

using Calls = std::vector<std::string>;

// Once a frame between the GUI's input and the wind, with the argument 1, while the build uses
// mouse events; not at all when it does not.
TEST_F(PlayerLoopManagedCalls, MouseEventsAreSentOnceAFrameWhileTheBuildUsesThem)
{
    GetPlayerLoopHooks().guiUpdateInput = &RecordGuiUpdateInput;
    GetPlayerLoopHooks().windBeforeUpdate = &RecordWindBeforeUpdate;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Frame(), (Calls{"guiUpdateInput", "DoSendMouseEvents", "windBeforeUpdate"}));
    EXPECT_EQ(LoopTests::s_MouseArguments, (std::vector<int32_t>{1, 1, 1}));

    GetBuildSettings()->SetUsesOnMouseEvents(false);
    EXPECT_EQ(Frame(), (Calls{"guiUpdateInput", "windBeforeUpdate"}));
    GetBuildSettings()->SetUsesOnMouseEvents(true);
}

TEST_F(PlayerLoopManagedCalls, TheFrameEmptiesTheGUIEventQueue)
{
    InputEvent press(0);
    press.SetType(kEventMouseDown);
    GetGUIEventManager()->QueueEvent(press);
    Frame();
    EXPECT_EQ(GetGUIEventManager()->GetEventCount(), 0u);
}

// Each queued event calls its method once, in the table's order whatever the order of queueing,
// and is cleared: the next frame calls nothing.
TEST_F(PlayerLoopManagedCalls, QueuedHostEventsCallTheirMethodsOnceInTheTablesOrder)
{
    GetBuildSettings()->SetUsesOnMouseEvents(false);
    EXPECT_EQ(Frame(), Calls{});

    QueueAdvertisementEvent(kAdInterstitialWasViewed);
    QueueAdvertisementEvent(kAdInterstitialWasLoaded);
    QueueAdvertisementEvent(kAdBannerFailedToLoad);
    QueueAdvertisementEvent(kAdBannerWasLoaded);
    QueueAdvertisementEvent(kAdBannerWasClicked);
    QueueAdvertisementEvent(kAdBannerWasClicked);
    QueueDisplayListChangedEvent();
    EXPECT_EQ(Frame(), (Calls{"FireDisplaysUpdated", "FireBannerWasClicked", "FireBannerWasLoaded",
                              "FireBannerFailedToLoad", "FireInterstitialWasLoaded", "FireInterstitialWasViewed"}));
    EXPECT_EQ(Frame(), Calls{});

    QueueAdvertisementEvent(kAdBannerWasLoaded);
    EXPECT_EQ(Frame(), Calls{"FireBannerWasLoaded"});
    // Not an event: ignored.
    QueueAdvertisementEvent(kAdvertisementEventCount);
    EXPECT_EQ(Frame(), Calls{});

    // An event its own handler queues again is heard in the next frame, not lost.
    LoopTests::Display::s_QueueAgain = true;
    QueueDisplayListChangedEvent();
    EXPECT_EQ(Frame(), Calls{"FireDisplaysUpdated"});
    LoopTests::Display::s_QueueAgain = false;
    EXPECT_EQ(Frame(), Calls{"FireDisplaysUpdated"});
    EXPECT_EQ(Frame(), Calls{});
    GetBuildSettings()->SetUsesOnMouseEvents(true);
}

// A new display list reaches the scripts at once, with the screens' handles in order, and its
// event in the next frame.
TEST_F(PlayerLoopManagedCalls, TheDisplayListIsRecreatedAtOnceAndItsEventComesWithTheNextFrame)
{
    GetBuildSettings()->SetUsesOnMouseEvents(false);
    int screens[2];
    void* handles[2] = {&screens[1], &screens[0]};
    UpdateScriptDisplayList(handles, 2);
    EXPECT_EQ(Recorded(), Calls{"RecreateDisplayList"});
    EXPECT_EQ(LoopTests::s_Screens, (std::vector<void*>{&screens[1], &screens[0]}));
    EXPECT_EQ(Frame(), Calls{"FireDisplaysUpdated"});
    EXPECT_EQ(Frame(), Calls{});

    // No screen at all: an empty list.
    s_Calls.clear();
    UpdateScriptDisplayList(nullptr, 0);
    EXPECT_EQ(Recorded(), Calls{"RecreateDisplayList"});
    EXPECT_TRUE(LoopTests::s_Screens.empty());
    EXPECT_EQ(Frame(), Calls{"FireDisplaysUpdated"});
    GetBuildSettings()->SetUsesOnMouseEvents(true);
}

// A managed exception is logged once with its message, and the frame goes on: the later events,
// the mouse events and the rest of the frame still run.
TEST_F(PlayerLoopManagedCalls, AThrowingMethodIsLoggedOnceAndTheFrameGoesOn)
{
    GetPlayerLoopHooks().windBeforeUpdate = &RecordWindBeforeUpdate;
    QueueDisplayListChangedEvent();
    QueueAdvertisementEvent(kAdBannerWasClicked);
    {
        LoopTests::s_ThrowIn = "FireDisplaysUpdated";
        LogCapture capture;
        EXPECT_EQ(Frame(), (Calls{"FireDisplaysUpdated", "FireBannerWasClicked", "DoSendMouseEvents", "windBeforeUpdate"}));
        EXPECT_EQ(CountOf(capture.Text(), "FireDisplaysUpdated failed"), 1) << capture.Text();
    }
    {
        LoopTests::s_ThrowIn = "DoSendMouseEvents";
        LogCapture capture;
        EXPECT_EQ(Frame(), (Calls{"DoSendMouseEvents", "windBeforeUpdate"}));
        EXPECT_EQ(CountOf(capture.Text(), "DoSendMouseEvents failed"), 1) << capture.Text();
    }
}

// Allocated in a frame of its own, so that no stale stack slot keeps the objects alive.
__attribute__((noinline)) void AllocateUnreferenced(int count)
{
    for (int i = 0; i < count; ++i)
        Mirel::ScriptRuntime::New<LoopTests::Finalizable>();
}

__attribute__((noinline)) void ScrubStack()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

// Objects the collector found unreachable are finalised by the next frame, on the main thread,
// late in the frame; not before.
TEST_F(PlayerLoopManagedCalls, PendingFinalizersRunInTheNextFrameOnTheMainThread)
{
    constexpr int kObjects = 100;
    GetBuildSettings()->SetUsesOnMouseEvents(false);
    GetPlayerLoopHooks().canvasBeforeRendering2 = &RecordCanvasBeforeRendering2;
    LoopTests::Finalizable::s_MainThread = std::this_thread::get_id();
    LoopTests::Finalizable::s_Finalized = 0;
    AllocateUnreferenced(kObjects);
    ScrubStack();
    Mirel::ScriptRuntime::RuntimeApiCollect();
    EXPECT_EQ(LoopTests::Finalizable::s_Finalized, 0);

    EXPECT_EQ(Frame(), (Calls{"canvasBeforeRendering2", "Finalize"}));
    EXPECT_GE(LoopTests::Finalizable::s_Finalized, kObjects / 2);
    EXPECT_LE(LoopTests::Finalizable::s_Finalized, kObjects);
    EXPECT_FALSE(LoopTests::Finalizable::s_OffMainThread);
    GetBuildSettings()->SetUsesOnMouseEvents(true);
}

// The calls keep their invocations and arguments in the loop's frame: steady frames that call
// managed code allocate nothing on the engine's heaps.
TEST_F(PlayerLoopManagedCalls, FramesThatCallManagedCodeAllocateNothing)
{
    for (int i = 0; i < 3; ++i)
    {
        QueueAdvertisementEvent(kAdBannerWasLoaded);
        QueueDisplayListChangedEvent();
        PlayerLoop(false, true);
    }
    for (bool batchMode : {false, true})
    {
        for (int frame = 0; frame < 3; ++frame)
        {
            QueueAdvertisementEvent(kAdBannerWasLoaded);
            QueueDisplayListChangedEvent();
            s_Calls.clear();
            const uint64_t before = GetThreadAllocationCount();
            PlayerLoop(batchMode, true);
            EXPECT_EQ(GetThreadAllocationCount() - before, 0u) << (batchMode ? "batch" : "host") << " frame " << frame;
            EXPECT_EQ(Recorded(), (Calls{"FireDisplaysUpdated", "FireBannerWasLoaded", "DoSendMouseEvents"}));
        }
    }
}
} // namespace
