/*
 * Checks how a class's record of script methods is built, keyed, shared and freed. Acquiring a
 * record for a class sorts its methods into fixed slots and message slots, and a method that
 * breaks a rule leaves its slot null and logs an error, so the tests empty the log first and then
 * compare both slot and text. The later tests go through MonoScript, whose Rebuild takes a
 * reference to the record in the manager's map and whose CleanupBeforeDestroy gives it back. They
 * expect the map to hold no record for their classes at the end, which works only if each holder
 * releases what it took.
 */
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Mirel::ScriptRuntime;
using namespace MonoTestGame;

namespace
{
// A record held for the test's scope.
struct HeldRecord
{
    // A null class is allowed: it still yields a record, and the destructor and operator-> rely on
    // that without a check.
    explicit HeldRecord(RuntimeClass* klass) : record(AcquireScriptCache(klass, false, nullptr)) {}
    // Gives back the one reference taken by the constructor, so a holder must not be copied.
    ~HeldRecord() { record->Release(); }
    MonoScriptCache* operator->() const { return record; }
    MonoScriptCache* record;
};

// Asks the runtime directly for the expected method, so that the record's choice is compared with
// an independent answer. The parameter count tells overloads of one name apart.
MethodRecord* OwnMethod(RuntimeClass* klass, const char* name, int parameterCount)
{
    return RuntimeApiClassGetMethodFromName(klass, name, parameterCount);
}

// Message slots are numbered by position in the identifier list, so the tests look the number up
// instead of fixing it. The result is -1 for a message that is not in the list.
int32_t MessageIndex(const MessageDescriptor& message)
{
    const dynamic_array<MessageDescriptor*>& list = *GetMessageIdentifierList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Descriptors are matched by address, not by content, so the global descriptor itself has
        // to be passed.
        if (list[i] == &message)
            return int32_t(i);
    }
    return -1;
}
} // namespace

TEST(MonoScriptCache, FixedSlotsTakeTheFirstDeclaredMethodOfAName)
{
    // Drops what earlier tests logged; the empty-log check below would otherwise fail on their
    // messages.
    mono_test::TakeLog();
    {
        HeldRecord record(UpdateFirst::StaticClass());
        EXPECT_EQ(record->GetMethod(kScriptUpdate), OwnMethod(UpdateFirst::StaticClass(), "Update", 0));
        EXPECT_EQ(mono_test::TakeLog(), "");
    }
    {
        HeldRecord record(UpdateSecond::StaticClass());
        // The first Update decides alone. As it takes parameters, the slot stays null and the
        // error is logged, with no second try on another overload.
        EXPECT_EQ(record->GetMethod(kScriptUpdate), nullptr);
        const std::string log = mono_test::TakeLog();
        EXPECT_NE(log.find("Script error (UpdateSecond): Update() can not take parameters."), std::string::npos) << log;
    }
    {
        // A derived method hides the base's; a static one does not.
        HeldRecord derived(DerivedMover::StaticClass());
        EXPECT_EQ(derived->GetMethod(kScriptUpdate), OwnMethod(DerivedMover::StaticClass(), "Update", 0));
        HeldRecord withStatic(StaticUpdater::StaticClass());
        EXPECT_EQ(withStatic->GetMethod(kScriptUpdate), OwnMethod(BaseMover::StaticClass(), "Update", 0));
    }
}

TEST(MonoScriptCache, CoroutineRules)
{
    mono_test::TakeLog();
    HeldRecord coroutine(CoroutineStart::StaticClass());
    MethodRecord* start = OwnMethod(CoroutineStart::StaticClass(), "Start", 0);
    // A Start that is a coroutine fills the coroutine slot only, so a null in the plain slot does
    // not mean that the class has no Start.
    EXPECT_EQ(coroutine->GetMethod(kScriptStart), nullptr);
    EXPECT_EQ(coroutine->GetMethod(kScriptCoroutineStart), start);
    EXPECT_EQ(mono_test::TakeLog(), "");

    HeldRecord plain(PlainStart::StaticClass());
    MethodRecord* plainStart = OwnMethod(PlainStart::StaticClass(), "Start", 0);
    // An ordinary Start fills both slots with the same method. A caller that reads the coroutine
    // slot therefore finds Start in either case, and comparing the two slots tells which kind it
    // is.
    EXPECT_EQ(plain->GetMethod(kScriptStart), plainStart);
    EXPECT_EQ(plain->GetMethod(kScriptCoroutineStart), plainStart);

    HeldRecord update(CoroutineUpdate::StaticClass());
    // Start may be a coroutine but Update may not: here the method is refused altogether instead
    // of moving to another slot.
    EXPECT_EQ(update->GetMethod(kScriptUpdate), nullptr);
    EXPECT_NE(mono_test::TakeLog().find("Script error (CoroutineUpdate): Update() can not be a coroutine."),
              std::string::npos);
}

TEST(MonoScriptCache, MessageParameterRules)
{
    const int32_t collision = MessageIndex(kOnCollisionEnter);
    // Asserted, because the index is used for slot lookups in several of the checks below.
    ASSERT_GE(collision, 0);
    mono_test::TakeLog();

    HeldRecord collides(Collides::StaticClass());
    EXPECT_EQ(collides->GetMessageMethod(collision), OwnMethod(Collides::StaticClass(), "OnCollisionEnter", 1));
    EXPECT_NE(collides->GetMessageMethod(MessageIndex(kOnApplicationQuit)), nullptr);
    EXPECT_EQ(mono_test::TakeLog(), "");

    // A bool parameter is a bool with or without a script manager (tools and tests build records
    // without one); an int where a bool is sent is refused.
    Object* manager = GetGlobalManager(kManagerMonoManager);
    for (const bool withManager : {false, true})
    {
        // The first pass runs with the slot empty, the second with the manager back in place. Both
        // must give the same methods and the same errors.
        SetGlobalManager(kManagerMonoManager, withManager ? manager : nullptr);
        // Declared inside the loop so that each pass releases its record before the next one
        // acquires its own.
        HeldRecord pauses(Pauses::StaticClass());
        EXPECT_EQ(pauses->GetMessageMethod(MessageIndex(kOnApplicationPause)),
                  OwnMethod(Pauses::StaticClass(), "OnApplicationPause", 1));
        EXPECT_EQ(pauses->GetMessageMethod(MessageIndex(kOnApplicationFocus)), nullptr);
        const std::string log = mono_test::TakeLog();
        EXPECT_NE(log.find("Script error: OnApplicationFocus\nThis message parameter has to be of type: "),
                  std::string::npos);
        // The log is searched for the accepted message too: a correct slot with a stray error
        // would pass the checks above.
        EXPECT_EQ(log.find("OnApplicationPause"), std::string::npos) << log;
    }
    // The loop uses only EXPECT checks, which do not leave the test, so the slot is restored even
    // when one of them fails.
    SetGlobalManager(kManagerMonoManager, manager);

    // A message that sends a value accepts a method with one parameter or none. Two are refused,
    // even if the first has the right type.
    HeldRecord twice(CollidesTwice::StaticClass());
    EXPECT_EQ(twice->GetMessageMethod(collision), nullptr);
    EXPECT_NE(mono_test::TakeLog().find("Script error: OnCollisionEnter\nThe message must have 0 or 1 parameters.\n"
                                        "The message will be ignored."),
              std::string::npos);

    // System.Object is accepted for every message that has a parameter, refused where it has none.
    HeldRecord objects(TakesObjects::StaticClass());
    EXPECT_NE(objects->GetMessageMethod(collision), nullptr);
    EXPECT_NE(objects->GetMessageMethod(MessageIndex(kOnJointBreak)), nullptr);
    EXPECT_NE(objects->GetMessageMethod(MessageIndex(kOnApplicationPause)), nullptr);
    EXPECT_EQ(objects->GetMessageMethod(MessageIndex(kOnApplicationQuit)), nullptr);
    EXPECT_NE(mono_test::TakeLog().find("Script error: OnApplicationQuit\nThe message may not have any parameters.\n"),
              std::string::npos);
}

TEST(MonoScriptCache, CheckedSlotsCompareParameterLists)
{
    mono_test::TakeLog();
    HeldRecord record(RendersOne::StaticClass());
    // Checked slots compare the number of parameters first: one where two are needed is enough to
    // refuse the method.
    EXPECT_EQ(record->GetMethod(kScriptRenderImageFilter), nullptr);
    EXPECT_NE(mono_test::TakeLog().find("Script error (RendersOne): OnRenderImage.\nThe function must have exactly 2 "
                                        "parameters.\nThe function will be ignored."),
              std::string::npos);
    EXPECT_EQ(record->GetMethod(kScriptSerializeNetView), OwnMethod(RendersOne::StaticClass(), "OnSerializeNetworkView", 1));

    RuntimeClass* texture = MonoTestEngine::RenderTexture::StaticClass();
    // Calls the check directly with a wrong expected type. The method has one parameter and one is
    // expected, so the count passes and only the type can fail; the error then lists the expected
    // type.
    EXPECT_FALSE(CheckMethodParameters(OwnMethod(RendersOne::StaticClass(), "OnSerializeNetworkView", 1),
                                       RendersOne::StaticClass(), &texture, 1, nullptr));
    EXPECT_NE(mono_test::TakeLog().find("Script error(RendersOne): OnSerializeNetworkView.\nThe function parameters "
                                        "have to be of type: RenderTexture.\nThe function will be ignored."),
              std::string::npos);
}

TEST(MonoScriptCache, ScriptTypesOfClassesThatAreNoScripts)
{
    struct Case
    {
        RuntimeClass* klass;
        int32_t type;
    };
    // The null class stands for a script whose class was not found. It gets a record like the
    // others, marked as missing.
    const Case cases[] = {
        {nullptr, kScriptTypeScriptMissing},
        {AbstractScript::StaticClass(), kScriptTypeClassIsAbstract},
        {NotAScript::StaticClass(), kScriptTypeClassNotInheritingFromMonoBehaviour},
        {Settings::StaticClass(), kScriptTypeScriptableObjectDerived},
    };
    for (const Case& c : cases)
    {
        HeldRecord record(c.klass);
        EXPECT_EQ(record->scriptType, c.type);
        // Records with a negative type carry no methods, while those of zero and above do. Code
        // that reads a slot can therefore depend on the type check.
        EXPECT_EQ(record->methods.empty(), c.type < 0);
    }
    EXPECT_STREQ(ScriptTypeErrorMessage(kScriptTypeClassIsAbstract, "").c_str(),
                 "The class named 'Unknown' is abstract. The script class can't be abstract!");
    EXPECT_STREQ(ScriptTypeErrorMessage(kScriptTypeScriptMissing, "X").c_str(),
                 "The referenced script on this Behaviour is missing!");
    EXPECT_STREQ(ScriptTypeErrorMessage(1, "X").c_str(), "");
    // The sign decides: 2 is a usable script type, -1 an error type.
    EXPECT_TRUE(IsValidScriptType(2));
    EXPECT_FALSE(IsValidScriptType(-1));
}

TEST(MonoScriptCache, KeysNameTheClassByAssemblyNamespaceAndNesting)
{
    EXPECT_STREQ(GetScriptCacheKeyText(nullptr).c_str(), "ClassNotFound");
    // The parts are joined by colons and a nested class follows its outer one after a plus sign. A
    // class without a namespace keeps both colons, as in MonoTests.dll::Outer+Inner, so it can't
    // be confused with a namespace of the same name.
    EXPECT_STREQ(GetScriptCacheKeyText(PlainStart::StaticClass()).c_str(), "MonoTests.dll:Game:PlainStart");
    EXPECT_STREQ(GetScriptCacheKeyText(Outer::Inner::StaticClass()).c_str(), "MonoTests.dll::Outer+Inner");
    EXPECT_NE(ComputeScriptCacheKey(PlainStart::StaticClass()), ComputeScriptCacheKey(nullptr));
}

TEST(MonoScriptCache, SharedByScriptsOfOneClassAndFreedWithTheLast)
{
    MonoManager& manager = mono_test::Manager();
    const uint32_t key = ComputeScriptCacheKey(DerivedMover::StaticClass());
    // The counts below hold only if nobody else has this class's record at the start.
    ASSERT_EQ(manager.FindScriptCache(key), nullptr);
    MonoScript first(kMemDefault), second(kMemDefault);
    // The first Rebuild creates the record and enters it in the map; the second finds it there by
    // key and only adds a reference.
    first.Rebuild(DerivedMover::StaticClass());
    second.Rebuild(DerivedMover::StaticClass());
    ASSERT_EQ(first.GetScriptCache(), second.GetScriptCache());
    EXPECT_EQ(manager.FindScriptCache(key), first.GetScriptCache());
    // Two holders and the map's own reference.
    EXPECT_EQ(first.GetScriptCache()->GetRefCount(), 3);

    // Takes the count from 3 to 2: the second script and the map remain, so the record must stay
    // findable.
    first.CleanupBeforeDestroy();
    EXPECT_EQ(first.GetScriptCache(), nullptr);
    EXPECT_EQ(manager.FindScriptCache(key), second.GetScriptCache());
    EXPECT_EQ(second.GetScriptCache()->GetRefCount(), 2);
    // Now only the map's own reference would be left, which must not keep the record alive, so the
    // entry goes as well.
    second.CleanupBeforeDestroy();
    EXPECT_EQ(manager.FindScriptCache(key), nullptr);
}

// The engine's clean-up empties the manager slots before it destroys the scripts that remain: the
// last script's release still takes its record out of the map of the manager that holds it.
TEST(MonoScriptCache, ReleasedAfterTheManagersSlotWasEmptied)
{
    MonoManager& manager = mono_test::Manager();
    const uint32_t key = ComputeScriptCacheKey(DerivedMover::StaticClass());
    ASSERT_EQ(manager.FindScriptCache(key), nullptr);
    MonoScript script(kMemDefault);
    script.Rebuild(DerivedMover::StaticClass());
    ASSERT_EQ(manager.FindScriptCache(key), script.GetScriptCache());

    // Makes sure that putting this manager back below restores exactly what the slot held.
    ASSERT_EQ(GetGlobalManager(kManagerMonoManager), &manager);
    SetGlobalManager(kManagerMonoManager, nullptr);
    // With the slot empty, the release can't find the manager through it and has to get there from
    // the record.
    script.CleanupBeforeDestroy();
    SetGlobalManager(kManagerMonoManager, &manager);
    EXPECT_EQ(manager.FindScriptCache(key), nullptr);
}

// The loading thread links scripts while the main thread links and drops others of the same
// classes: the record map must stay consistent and every record be freed exactly once.
TEST(MonoScriptCache, LinkingFromTwoThreads)
{
    RuntimeClass* classes[] = {BaseMover::StaticClass(), PlainStart::StaticClass(), Collides::StaticClass()};
    // Seed 1 is the loading thread, which must attach to the runtime before it touches classes.
    // Seed 2 is the main thread, which needs no attaching here.
    auto work = [&classes](int seed)
    {
        RuntimeThread* attached = seed == 1 ? RuntimeApiThreadAttach(RuntimeApiGetDomain()) : nullptr;
        // Each thread has its own scripts; only the records and the map behind them are shared.
        MonoScript scripts[3] = {MonoScript(kMemDefault), MonoScript(kMemDefault), MonoScript(kMemDefault)};
        // The lookup at the end of each pass reads the map while the other thread may change it.
        // Its result is dropped, as the other thread could free that record at once.
        for (int i = 0; i < 400; ++i)
        {
            MonoScript& script = scripts[(i + seed) % 3];
            // As 7 leaves 1 when divided by 3, script and class indexes are equal: for i = 4 and
            // seed 1, 5 % 3 and 29 % 3 are both 2. Each script is thus linked again to the same
            // class, while the two threads are on different classes at equal i.
            script.Rebuild(classes[(i * 7 + seed) % 3]);
            // In the other passes the script keeps its record, so a later Rebuild has to replace a
            // link that is still held.
            if (i % 5 == 0)
                script.CleanupBeforeDestroy();
            (void)mono_test::Manager().FindScriptCache(ComputeScriptCacheKey(classes[i % 3]));
        }
        // The records are given back here, while the thread is still attached; the scripts'
        // destructors run only after the detach.
        for (MonoScript& script : scripts)
            script.CleanupBeforeDestroy();
        if (attached != nullptr)
            RuntimeApiThreadDetach(attached);
    };
    std::thread loading(work, 1);
    work(2);
    // The map may be checked only when both threads have released their records, and the thread
    // uses the local class array until then.
    loading.join();
    for (RuntimeClass* klass : classes)
        EXPECT_EQ(mono_test::Manager().FindScriptCache(ComputeScriptCacheKey(klass)), nullptr);
}
