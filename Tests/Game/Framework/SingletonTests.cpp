/*
 * Exercises the singleton bases through small script classes defined here, with each case running
 * in a scene supplied by the shared framework fixture. The classes are registered once per suite
 * into a test assembly; cases then add them to game objects, query the static accessors, and
 * compare object identity, start counts and captured log text. Hooks report back to the cases
 * through two pieces of file-level state: the string behind Trace(), and s_Log, which shows what
 * has been logged so far. SetUp prepares both before a case, and TearDown resets the static state
 * that would otherwise carry over into the next one.
 */
#include "Game/Framework/Injection/PersistentSingleton.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/Framework/Utilities/Diagnostics/Assert.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace singleton_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// The string is a function-local static, so hooks and cases share one object. Hooks append to it,
// and a case must clear it between steps or the marks of earlier calls stay in front.
std::string& Trace()
{
    static std::string trace;
    return trace;
}

// The running test's log, so that hooks can tell whether the state line came before them.
LogCapture* s_Log = nullptr;
// Gives the end of a hook's mark: with the state line already in the log, "before" becomes
// "before(logged);", otherwise "before;". It only reads the log, so a state line left over from an
// earlier call also counts; take the log before the call under test. Without a log it answers ";".
const char* Logged()
{
    return s_Log != nullptr && s_Log->Text().find("Application became") != std::string::npos ? "(logged);" : ";";
}

// The counter belongs to the instance, so a case can tell which of several components received the
// start call and how often.
class Audio final : public Tarnwell::SingletonComponent<Audio>
{
    MIREL_CLASS(Audio, Tarnwell::SingletonComponent<Audio>, "SingletonTests", "Audio")
    MIREL_FIELD(int32_t, starts) = 0;
    void OnSingletonStart() { ++starts; }
    MIREL_METHOD(OnSingletonStart)
};

// Serves as the singleton only when made while s_Candidate is set.
class Picky final : public Tarnwell::SingletonComponent<Picky>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Picky, Tarnwell::SingletonComponent<Picky>, "SingletonTests", "Picky")
    Picky() { candidate = s_Candidate; }
    // Set once in the constructor and not tied to the static flag afterwards. A component made as
    // a non-candidate therefore stays one when the flag goes back to true, which the later search
    // relies on.
    MIREL_FIELD(bool, candidate);
    MIREL_STATIC_FIELD(bool, s_Candidate) = true;
    bool IsSingletonCandidate() override { return candidate; }
};

// A plain component without a singleton base; PersistentSingleton::Instance creates it and its
// host object on demand.
class Keeper final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Keeper, MirelEngine::MonoBehaviour, "SingletonTests", "Keeper")
};

// Used only as a second type to ask for while a Keeper already holds the single place.
class Other final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Other, MirelEngine::MonoBehaviour, "SingletonTests", "Other")
};

// The dependency set is empty, so there is nothing to wait for; the cases still run two frames
// before they expect the instance to be in place.
class Profile final : public Tarnwell::SingletonBehaviour<Profile>
{
    MIREL_CLASS(Profile, Tarnwell::SingletonBehaviour<Profile>, "SingletonTests", "Profile")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
};

// Each hook leaves a mark in Trace(), so the order of hooks and event handlers can be compared as
// one string. The state hooks also record whether the log line was there before them.
class Starter final : public Tarnwell::ApplicationBehaviour<Starter>
{
    MIREL_CLASS(Starter, Tarnwell::ApplicationBehaviour<Starter>, "SingletonTests", "Starter")
    void BeforeQuit() override { Trace() += "beforeQuit;"; }
    void AfterQuit() override { Trace() += "afterQuit;"; }
    void BeforeStateChange() override { Trace() += std::string("before") + Logged(); }
    void AfterStateChange() override { Trace() += std::string("after") + Logged(); }
};

// Handed to OpenAssemblies as a callback, which supplies the image. A script class added for these
// cases belongs in this list too.
void RegisterSingletonTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Audio>(image);
    SR::RegisterClass<Picky>(image);
    SR::RegisterClass<Keeper>(image);
    SR::RegisterClass<Other>(image);
    SR::RegisterClass<Profile>(image);
    SR::RegisterClass<Starter>(image);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last match, so overlapping matches count: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SingletonTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("SingletonTests.dll", &RegisterSingletonTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Trace().clear();
        // Drops whatever the base setup logged, so that a case may compare the log with an empty
        // string.
        TakeLog();
        s_Log = &m_Log;
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so a hook that runs during it takes the null branch of
        // Logged().
        s_Log = nullptr;
        // This flag is static and two cases leave it set. Without the reset, a later case would
        // get null from PersistentSingleton::Instance.
        Tarnwell::PersistentSingleton::quitting = false;
        FrameworkTest::TearDown();
    }
};

TEST_F(SingletonTest, AMissingInstanceIsReportedOnceAndAPresenceQueryIsSilent)
{
    EXPECT_TRUE(Audio::get_Instance().IsNull());
    EXPECT_EQ(Count(TakeLog(), "No instance of singleton Audio"), 1u);
    EXPECT_TRUE(Audio::get_InstanceIfExists().IsNull());
    // The previous TakeLog emptied the log, so this covers the InstanceIfExists query alone.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SingletonTest, TheFirstRegistrationStaysAndTheSearchFindsTheNextOneAfterIt)
{
    Ref<Audio> first = AddScript<Audio>(MakeGameObject("First"));
    EXPECT_EQ(Audio::get_Instance().Get(), first.Get());
    EXPECT_EQ(first->starts, 1);
    Ref<MirelEngine::GameObject> secondObject = MakeGameObject("Second");
    Ref<Audio> second = AddScript<Audio>(secondObject);
    EXPECT_EQ(Count(TakeLog(), "A second instance registered as singleton Audio"), 1u);
    EXPECT_EQ(Audio::get_Instance().Get(), first.Get());
    // The start call goes to the component that became the instance; a second registration is
    // counted but not started.
    EXPECT_EQ(second->starts, 0);

    // The first goes: one registration is left, so the instance is searched for and found.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(first->get_gameObject().Get()), false);
    EXPECT_EQ(Audio::get_Instance().Get(), second.Get());
    // The last goes: the instance is cleared, and the start message is due for the next one found.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(secondObject.Get()), false);
    // The count went 1, 2, 1, 0 over the two additions and two removals. Reaching zero is what
    // makes the next component start afresh.
    EXPECT_EQ(Tarnwell::Singleton<Audio>::registrations.Get(), 0);
    EXPECT_TRUE(Audio::get_InstanceIfExists().IsNull());
    Ref<Audio> third = AddScript<Audio>(MakeGameObject("Third"));
    EXPECT_EQ(third->starts, 1);
    EXPECT_EQ(Audio::get_Instance().Get(), third.Get());
}

TEST_F(SingletonTest, ANonCandidateNeitherRegistersNorIsFound)
{
    // The flag is lowered only around this one AddScript, because the constructor reads it there.
    Picky::s_Candidate = false;
    AddScript<Picky>(MakeGameObject("Skipped"));
    Picky::s_Candidate = true;
    EXPECT_EQ(Tarnwell::Singleton<Picky>::registrations.Get(), 0);
    // The skipped component is still in the scene, so null here means that the search passed it
    // over, not that there was nothing to find.
    EXPECT_TRUE(Picky::get_InstanceIfExists().IsNull());
    Ref<Picky> taken = AddScript<Picky>(MakeGameObject("Taken"));
    EXPECT_EQ(Picky::get_Instance().Get(), taken.Get());
}

TEST_F(SingletonTest, APersistentSingletonIsMadeOnceAndNotWhileQuitting)
{
    Ref<Keeper> first = Tarnwell::PersistentSingleton::Instance<Keeper>();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(Tarnwell::PersistentSingleton::Instance<Keeper>().Get(), first.Get());
    Ref<MirelEngine::GameObject> host = first->get_gameObject();
    EXPECT_EQ(host->get_name()->ToUTF8(), "Keeper (Persistent)");
    EXPECT_EQ(MirelEngine::GameObject::Find(System::String::New("Keeper (Persistent)")).Get(), host.Get());
    // Counting in the scene rules out a second Keeper that the identity check above could not
    // reveal.
    EXPECT_EQ(MirelEngine::Object::FindObjectsOfType(SR::TypeOf<Keeper>())->GetLength(), 1);
    // One component class serves the program.
    EXPECT_EQ(routine_test::RaisedClass([] { Tarnwell::PersistentSingleton::Instance<Other>(); }),
              "InvalidCastException");

    // A destroyed one is replaced; once quitting, nothing is made.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(host.Get()), false);
    Ref<Keeper> replacement = Tarnwell::PersistentSingleton::Instance<Keeper>();
    ASSERT_FALSE(replacement.IsNull());
    // The replacement has to go first. Otherwise a null result below could not be told from a
    // refusal to hand out an existing instance.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(replacement->get_gameObject().Get()), false);
    Tarnwell::PersistentSingleton::SetQuitting();
    EXPECT_TRUE(Tarnwell::PersistentSingleton::Instance<Keeper>().IsNull());
}

TEST_F(SingletonTest, AFailedAssertionCarriesTheMessageInside)
{
    Game::Assert::IsTrue(true, System::String::New("unused"));
    try
    {
        Game::Assert::IsTrue(false, System::String::New("the count is off"));
        // Reached only if IsTrue returned normally; without it, a missing exception would let the
        // case pass.
        FAIL() << "no assertion error";
    }
    catch (const SR::ManagedException& raised)
    {
        Ref<System::Exception> error(raised.GetException());
        // The outer exception has a fixed text, and the caller's message travels in the inner one,
        // so both levels are checked.
        EXPECT_STREQ(error->GetRuntimeClass()->name, "AssertionException");
        EXPECT_EQ(error->get_Message()->ToUTF8(), "Assertion failed");
        ASSERT_FALSE(error->get_InnerException().IsNull());
        EXPECT_STREQ(error->get_InnerException()->GetRuntimeClass()->name, "InvalidOperationException");
        EXPECT_EQ(error->get_InnerException()->get_Message()->ToUTF8(), "the count is off");
    }
}

TEST_F(SingletonTest, ASingletonBehaviourIsFoundAgainAfterItsInstanceIsDestroyed)
{
    Ref<MirelEngine::GameObject> firstObject = MakeGameObject("FirstProfile");
    Ref<Profile> first = AddScript<Profile>(firstObject);
    Frames(2);
    EXPECT_EQ(Profile::get_Instance().Get(), first.Get());
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(firstObject.Get()), false);
    EXPECT_FALSE(Profile::Exists());
    // Empties the log so that the count below belongs to the one failed lookup after it.
    TakeLog();
    EXPECT_TRUE(Profile::get_Instance().IsNull());
    EXPECT_EQ(Count(TakeLog(), "No instance of singleton Profile"), 1u);
    Ref<Profile> second = AddScript<Profile>(MakeGameObject("SecondProfile"));
    Frames(2);
    EXPECT_TRUE(Profile::Exists());
    EXPECT_EQ(Profile::get_Instance().Get(), second.Get());
}

TEST_F(SingletonTest, TheApplicationBehaviourBracketsItsEventsAndLogsAroundThem)
{
    Ref<Starter> starter = AddScript<Starter>(MakeGameObject("Starter"));
    Frames(2);
    TakeLog();
    // No subscribers: the hooks still run in order.
    starter->OnApplicationStateChanged(true);
    EXPECT_EQ(Trace(), "before;after;");
    Trace().clear();
    starter->add_StateChanged(Ref(Starter::StateHandler::FromLambda([](bool state) {
        Trace() += state ? "active;" : "inactive;";
    })));
    // The earlier call with true left its own state line in the log. Logged() would match it and
    // mark the "before" hook as logged whatever the order was.
    TakeLog();
    starter->OnApplicationStateChanged(false);
    std::string log = TakeLog();
    EXPECT_EQ(Trace(), "before(logged);inactive;after(logged);"); // the inactive line comes first
    EXPECT_NE(log.find("Z Application became inactive"), std::string::npos) << log;
    Trace().clear();

    // The focus message carries the state: true is active again.
    bool focused = true;
    starter->SendMessage(System::String::New("OnApplicationFocus"),
                         Ref<System::Object>(SR::RuntimeApiObjectBox(SR::ResolveClass<bool>(), &focused)));
    EXPECT_EQ(Trace(), "before;active;after;"); // the active line comes last
    log = TakeLog();
    EXPECT_NE(log.find("Z Application became active"), std::string::npos) << log;
    Trace().clear();

    starter->add_Quitting(Ref(Starter::QuitHandler::FromLambda([] { Trace() += "quitting;"; })));
    // Called directly, so the program keeps running; the quitting flag it sets stays up until
    // TearDown.
    starter->OnApplicationQuit();
    EXPECT_EQ(Trace(), "beforeQuit;quitting;afterQuit;");
    EXPECT_NE(TakeLog().find("Application is quitting"), std::string::npos);
    EXPECT_TRUE(Tarnwell::PersistentSingleton::IsQuitting());
    // Quitting does not clear the instance of an ApplicationBehaviour that is still alive.
    EXPECT_EQ(Starter::get_Instance().Get(), starter.Get());
}
} // namespace singleton_test
