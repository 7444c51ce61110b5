/*
 * Runs the iOS script calls for notifications, the no-backup file flag and advert releases against
 * host services. A managed holder carries a native pointer in its field: InitWrapper fills it for
 * a local notification, a test fills it by hand for a remote one, the property calls read through
 * it, and Destroy frees the object and clears the field. The fixture keeps a strong handle to each
 * holder made by NewLocal and destroys it in teardown. It then restores the host settings shared
 * by the tests and drains the service journal. Presented notifications leave through a presenter
 * function that a test installs.
 */
#include "Platform/Host/HostNotifications.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/Services/PushStandIn.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCalls/Platform/iOSBindings.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using internal_call_testing::String;
using internal_call_testing::Text;

// The managed side of a notification: the native holder is its first field.
class NotificationHolder : public System::Object
{
    // One class serves local and remote notifications alike. The native side takes a plain
    // ManagedObject and reaches the pointer without knowing this type, so the field's position
    // matters and not its name.
    MIREL_CLASS(NotificationHolder, System::Object, "MirelEngine", "TestNotificationHolder")
    MIREL_FIELD(System::IntPtr, m_Ptr);
};

// Returns a holder whose pointer is still empty; InitWrapper or SetPointerHolderField has to fill
// it before the property calls accept it. No handle is taken here, so NewLocal adds one for
// holders that must last until teardown.
ManagedObject* NewHolder()
{
    // A local static runs the registration once, on the first call, however many holders the tests
    // make.
    static const bool registered = [] {
        SR::RegisterClass<NotificationHolder>(SR::RuntimeApiGetCoreImage());
        return true;
    }();
    (void)registered;
    ManagedObject* holder = ScriptingObjectNew(NotificationHolder::StaticClass());
    EXPECT_NE(holder, nullptr);
    return holder;
}

// What a call raises when its holder is null or empty: the exception's type name and its message,
// compared as a pair.
const auto kGetRef = Exception("NullReferenceException", "GetRef");

class iOSBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        BridgeTests::EnsureBridgeTestRuntime();
        // This suite's process enters only these calls.
        static const bool registered = [] {
            RegisteriOSBindings();
            return true;
        }();
        (void)registered;
        // Looked up after the registration above, because Call finds a function by its registered
        // name.
        m_Init = Call<void(ManagedObject*)>("MirelEngine.iOS.LocalNotification::InitWrapper");
        m_Destroy = Call<void(ManagedObject*)>("MirelEngine.iOS.LocalNotification::Destroy");
    }
    void TearDown() override
    {
        // Destroy needs the holder itself, so the target is fetched first and the handle freed
        // afterwards. Destroying an already empty holder does nothing, so a test may also destroy
        // one on its own.
        for (ScriptingGCHandle holder : m_Holders)
        {
            m_Destroy(ScriptingGCHandleGetTarget(holder));
            ScriptingGCHandleFree(holder);
        }
        // These settings outlive the fixture. A presenter left in place could also refer to a
        // local variable of a test that has already returned.
        Mirel::Host::SetLocalNotificationClassAvailableForTesting(true);
        Mirel::Host::SetLocalNotificationPresenter(nullptr);
        // The result is dropped on purpose: taking the journal empties it, so no entry carries
        // over into the next test.
        Mirel::Services::TakeJournal();
    }

    // A local notification between its InitWrapper and the fixture's Destroy.
    ManagedObject* NewLocal()
    {
        ManagedObject* holder = NewHolder();
        m_Init(holder);
        m_Holders.push_back(ScriptingGCHandleNew(holder));
        return holder;
    }

    // Captures from the fixture's construction on, so a test can require at its end that nothing
    // was logged at all.
    LogCapture m_Log;
    void (*m_Init)(ManagedObject*) = nullptr;
    void (*m_Destroy)(ManagedObject*) = nullptr;
    // Strong handles: the collector does not look into the fixture.
    std::vector<ScriptingGCHandle> m_Holders;
};

} // namespace

// Texts cross as UTF-8 and a null string clears the property; booleans come back as 0 or 1.
TEST_F(iOSBindings, LocalNotificationPropertiesCrossAsScriptsSeeThem)
{
    ManagedObject* local = NewLocal();
    // The four text properties follow the same rules, so the names of their calls are put together
    // from the prefix and the property.
    for (const char* property : {"alertBody", "alertAction", "alertLaunchImage", "soundName"})
    {
        SCOPED_TRACE(property);
        const std::string prefix = std::string("MirelEngine.iOS.LocalNotification::");
        auto* get = Call<ManagedString*(ManagedObject*)>((prefix + "get_" + property).c_str());
        auto* set = Call<void(ManagedObject*, ManagedString*)>((prefix + "set_" + property).c_str());
        EXPECT_EQ(get(local), nullptr);
        set(local, String("Brücke"));
        // The ü takes two bytes in UTF-8, so the round trip also covers a character outside ASCII.
        EXPECT_EQ(Text(get(local)), "Brücke");
        set(local, String(""));
        // An empty text is a value of its own and does not read back as the null of an unset
        // property.
        EXPECT_EQ(Text(get(local)), "");
        set(local, nullptr);
        EXPECT_EQ(get(local), nullptr);
    }

    auto* getHasAction = Call<int32_t(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_hasAction");
    auto* setHasAction = Call<void(ManagedObject*, int32_t)>("MirelEngine.iOS.LocalNotification::set_hasAction");
    // A new notification has its action switched on before any setter has run.
    EXPECT_EQ(getHasAction(local), 1);
    setHasAction(local, 0);
    EXPECT_EQ(getHasAction(local), 0);
    setHasAction(local, 7);
    // Any nonzero number counts as true, so the 7 comes back as 1 and not as 7.
    EXPECT_EQ(getHasAction(local), 1);

    auto* getBadge = Call<int32_t(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_applicationIconBadgeNumber");
    auto* setBadge =
        Call<void(ManagedObject*, int32_t)>("MirelEngine.iOS.LocalNotification::set_applicationIconBadgeNumber");
    auto* getInterval = Call<int32_t(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_repeatInterval");
    auto* setInterval = Call<void(ManagedObject*, int32_t)>("MirelEngine.iOS.LocalNotification::set_repeatInterval");
    setBadge(local, -3);
    // A negative badge number is kept as given and not raised to 0.
    EXPECT_EQ(getBadge(local), -3);
    setInterval(local, 16);
    EXPECT_EQ(getInterval(local), 16);

    auto* getZone = Call<ManagedString*(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_timeZone");
    auto* setZone = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.iOS.LocalNotification::set_timeZone");
    EXPECT_EQ(getZone(local), nullptr);
    setZone(local, nullptr);
    // Clearing a time zone that was never set is accepted and leaves it unset.
    EXPECT_EQ(getZone(local), nullptr);

    auto* defaultSound = Call<ManagedString*()>("MirelEngine.iOS.LocalNotification::get_defaultSoundName");
    EXPECT_EQ(Text(defaultSound()), Mirel::Host::kLocalNotificationDefaultSoundName);
}

// The repeat calendar is an index into the calendar list; one past it (or below it) is ignored.
TEST_F(iOSBindings, RepeatCalendarPastTheListIsIgnored)
{
    auto* get = Call<int32_t(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_repeatCalendar");
    auto* set = Call<void(ManagedObject*, int32_t)>("MirelEngine.iOS.LocalNotification::set_repeatCalendar");
    ManagedObject* local = NewLocal();
    // Without a calendar of its own the notification reports the device's.
    EXPECT_EQ(get(local), GetNotificationCalendarIndex(Mirel::Host::GetCurrentCalendarIdentifier()));
    set(local, 2);
    EXPECT_EQ(get(local), 2);
    const int32_t count = GetNotificationCalendarCount();
    // Two indices at or beyond the end and one below the start; after each of them the 2 set
    // before must still be there.
    for (int32_t index : {count, count + 5, -1})
    {
        set(local, index);
        EXPECT_EQ(get(local), 2) << index;
    }
    set(local, count - 1);
    // The last index in the list is accepted, which shows that the upper bound is not one too low.
    EXPECT_EQ(get(local), count - 1);
}

// A fire date of 0 is the first instant of 2001 (UTC): that is what the notification service is
// handed when the notification is presented, and what the script reads back.
TEST_F(iOSBindings, FireDateZeroIsTheFirstInstantOf2001)
{
    auto* getFireDate = Call<double(ManagedObject*)>("MirelEngine.iOS.LocalNotification::GetFireDate");
    auto* setFireDate = Call<void(ManagedObject*, double)>("MirelEngine.iOS.LocalNotification::SetFireDate");
    auto* setAlertBody = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.iOS.LocalNotification::set_alertBody");
    auto* present = Call<void(ManagedObject*)>("MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow");
    // As the player hands presented notifications to the notification service's stand-in.
    Mirel::Host::SetLocalNotificationPresenter([](const Mirel::Host::LocalNotification& notification) {
        // The presenter's argument may lack an alert body, which becomes an empty text. The fire
        // date is passed on as it is, so that a missing date stays missing in the journal.
        Mirel::Services::PresentLocalNotification(notification.alertBody.value_or(std::string()), notification.fireDate,
                                                  nullptr);
    });
    // Drops earlier entries, so that the comparison at the end sees only the three notifications
    // presented here.
    Mirel::Services::TakeJournal();

    ManagedObject* local = NewLocal();
    // The getter answers 0.0 for an unset date as well as for a date of 0. Only the journal tells
    // them apart: the first entry has no fireDate, while the second names the start of 2001.
    EXPECT_EQ(getFireDate(local), 0.0);
    setAlertBody(local, String("Come back"));
    present(local);
    setFireDate(local, 0.0);
    EXPECT_EQ(getFireDate(local), 0.0);
    present(local);
    // 2001 is not a leap year, so 365 days lead to 2002-01-01, and 3661.75 seconds more are 1
    // hour, 1 minute and 1.75 seconds. The getter returns the fraction too, while the journal
    // shows whole seconds, 01:01:01.
    setFireDate(local, 86400.0 * 365 + 3661.75);
    EXPECT_EQ(getFireDate(local), 86400.0 * 365 + 3661.75);
    present(local);
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (std::vector<std::string>{
                  R"(Push.PresentLocalNotification(alertBody="Come back"))",
                  R"(Push.PresentLocalNotification(alertBody="Come back", fireDate="2001-01-01T00:00:00Z"))",
                  R"(Push.PresentLocalNotification(alertBody="Come back", fireDate="2002-01-01T01:01:01Z"))",
              }));
}

// User information crosses as a Hashtable; a key that is not a string raises and leaves what the
// notification had.
TEST_F(iOSBindings, UserInfoKeysMustBeStrings)
{
    auto* get = Call<ManagedObject*(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_userInfo");
    auto* set = Call<void(ManagedObject*, ManagedObject*)>("MirelEngine.iOS.LocalNotification::set_userInfo");
    ManagedObject* local = NewLocal();
    EXPECT_EQ(get(local), nullptr);

    SR::Ref<System::Collections::Hashtable> info(System::Collections::Hashtable::New());
    info->Add(SR::Ref<System::Object>(ScriptingStringNew("level")), SR::Box(int32_t(3)));
    set(local, info.Get());

    SR::Ref<System::Collections::Hashtable> numeric(System::Collections::Hashtable::New());
    // The key is the boxed number and the value is a string, so it is the key that gets refused.
    numeric->Add(SR::Box(int32_t(1)), SR::Ref<System::Object>(ScriptingStringNew("one")));
    EXPECT_EQ(Raised([&] { set(local, numeric.Get()); }), Exception("MirelException", "Invalid key/value type."));

    auto* back = static_cast<System::Collections::Hashtable*>(get(local));
    ASSERT_NE(back, nullptr);
    // Reading gives a Hashtable other than the one passed in. Its single "level" entry comes from
    // the first set, since the refused one replaced nothing.
    EXPECT_NE(back, info.Get());
    EXPECT_EQ(back->get_Count(), 1);
    EXPECT_EQ(SR::Unbox<int32_t>(back->get_Item(SR::Ref<System::Object>(ScriptingStringNew("level")))), 3);
    set(local, nullptr);
    EXPECT_EQ(get(local), nullptr);
}

// Every call on a notification reads its holder first: a null receiver, a holder never made and
// one already destroyed raise "GetRef" (nothing is read or written through a stale pointer), and
// destroying again does nothing.
TEST_F(iOSBindings, NotificationCallsWithoutTheirHolderRaiseGetRef)
{
    const std::string local = "MirelEngine.iOS.LocalNotification::";
    const std::string remote = "MirelEngine.iOS.RemoteNotification::";
    // Brings calls of different signatures into one shape, a function of the receiver alone, so
    // that one loop can try each bad receiver on each of them.
    std::vector<std::pair<std::string, std::function<void(ManagedObject*)>>> calls;
    auto add = [&](const std::string& name, auto call) { calls.emplace_back(name, call); };
    for (const char* property : {"timeZone", "alertBody", "alertAction", "alertLaunchImage", "soundName"})
    {
        auto* get = Call<ManagedString*(ManagedObject*)>((local + "get_" + property).c_str());
        auto* set = Call<void(ManagedObject*, ManagedString*)>((local + "set_" + property).c_str());
        // The function pointers are captured by value, because get and set are locals of this loop
        // and are gone when the collected calls run.
        add(local + "get_" + property, [get](ManagedObject* n) { get(n); });
        add(local + "set_" + property, [set](ManagedObject* n) { set(n, String("x")); });
        // Null is tried as well as a text, since clearing a property must read the holder first
        // just as storing one does.
        add(local + "set_" + property + "(null)", [set](ManagedObject* n) { set(n, nullptr); });
    }
    for (const char* property : {"repeatInterval", "repeatCalendar", "hasAction", "applicationIconBadgeNumber"})
    {
        auto* get = Call<int32_t(ManagedObject*)>((local + "get_" + property).c_str());
        auto* set = Call<void(ManagedObject*, int32_t)>((local + "set_" + property).c_str());
        add(local + "get_" + property, [get](ManagedObject* n) { get(n); });
        add(local + "set_" + property, [set](ManagedObject* n) { set(n, 1); });
    }
    auto* getFireDate = Call<double(ManagedObject*)>((local + "GetFireDate").c_str());
    auto* setFireDate = Call<void(ManagedObject*, double)>((local + "SetFireDate").c_str());
    auto* getUserInfo = Call<ManagedObject*(ManagedObject*)>((local + "get_userInfo").c_str());
    auto* setUserInfo = Call<void(ManagedObject*, ManagedObject*)>((local + "set_userInfo").c_str());
    add(local + "GetFireDate", [getFireDate](ManagedObject* n) { getFireDate(n); });
    add(local + "SetFireDate", [setFireDate](ManagedObject* n) { setFireDate(n, 1.0); });
    add(local + "get_userInfo", [getUserInfo](ManagedObject* n) { getUserInfo(n); });
    add(local + "set_userInfo", [setUserInfo](ManagedObject* n) { setUserInfo(n, nullptr); });
    auto* present = Call<void(ManagedObject*)>("MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow");
    add("PresentLocalNotificationNow", [present](ManagedObject* n) { present(n); });
    for (const char* property : {"alertBody", "soundName"})
    {
        auto* get = Call<ManagedString*(ManagedObject*)>((remote + "get_" + property).c_str());
        add(remote + "get_" + property, [get](ManagedObject* n) { get(n); });
    }
    for (const char* property : {"hasAction", "applicationIconBadgeNumber"})
    {
        auto* get = Call<int32_t(ManagedObject*)>((remote + "get_" + property).c_str());
        add(remote + "get_" + property, [get](ManagedObject* n) { get(n); });
    }
    auto* remoteUserInfo = Call<ManagedObject*(ManagedObject*)>((remote + "get_userInfo").c_str());
    add(remote + "get_userInfo", [remoteUserInfo](ManagedObject* n) { remoteUserInfo(n); });

    // Two ways to an empty holder: this one never went through InitWrapper, the other is
    // initialised and then destroyed.
    ManagedObject* neverMade = NewHolder();
    ManagedObject* destroyed = NewHolder();
    m_Init(destroyed);
    m_Destroy(destroyed);
    // The second call has to find the cleared field. If Destroy left the old pointer there, the
    // same object would be freed twice.
    m_Destroy(destroyed);
    EXPECT_EQ(GetPointerHolderField(destroyed), nullptr);
    for (const auto& entry : calls)
    {
        const std::string& name = entry.first;
        const std::function<void(ManagedObject*)>& call = entry.second;
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { call(neverMade); }), kGetRef);
        EXPECT_EQ(Raised([&] { call(destroyed); }), kGetRef);
        // The notification to present is an argument, not a receiver.
        EXPECT_EQ(Raised([&] { call(nullptr); }),
                  name == "PresentLocalNotificationNow" ? Exception("NullReferenceException", "(null)") : kGetRef);
    }
    // InitWrapper stores its pointer into the receiver, so it cannot do without one either.
    EXPECT_EQ(Raised([&] { m_Init(nullptr); }), kGetRef);
    // The destroying calls take what they are given.
    auto* remoteDestroy = Call<void(ManagedObject*)>((remote + "Destroy").c_str());
    m_Destroy(nullptr);
    remoteDestroy(nullptr);
    remoteDestroy(neverMade);
    // Refusals are reported as exceptions only and leave nothing in the log.
    EXPECT_EQ(m_Log.Text(), "");
}

// Presenting needs a notification: null raises "(null)" and reaches no presenter.
TEST_F(iOSBindings, PresentingNothingRaises)
{
    auto* present = Call<void(ManagedObject*)>("MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow");
    int presented = 0;
    Mirel::Host::SetLocalNotificationPresenter([&](const Mirel::Host::LocalNotification&) { ++presented; });
    EXPECT_EQ(Raised([&] { present(nullptr); }), Exception("NullReferenceException", "(null)"));
    EXPECT_EQ(presented, 0);
    present(NewLocal());
    // One valid notification reaches the presenter, so the 0 above came from the refusal and not
    // from a presenter that was never installed.
    EXPECT_EQ(presented, 1);

    // A holder without the platform's notification inside presents nothing and answers empty values.
    Mirel::Host::SetLocalNotificationClassAvailableForTesting(false);
    ManagedObject* empty = NewLocal();
    // InitWrapper still makes the native holder when the notification class is unavailable; only
    // the notification inside is absent. That is why the calls below answer with empty values and
    // do not raise GetRef.
    ASSERT_NE(GetPointerHolderField(empty), nullptr);
    present(empty);
    EXPECT_EQ(presented, 1);
    auto* setBody = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.iOS.LocalNotification::set_alertBody");
    auto* getBody = Call<ManagedString*(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_alertBody");
    auto* getHasAction = Call<int32_t(ManagedObject*)>("MirelEngine.iOS.LocalNotification::get_hasAction");
    auto* setFireDate = Call<void(ManagedObject*, double)>("MirelEngine.iOS.LocalNotification::SetFireDate");
    auto* getFireDate = Call<double(ManagedObject*)>("MirelEngine.iOS.LocalNotification::GetFireDate");
    // The setters accept their values and drop them, as the getters below show.
    setBody(empty, String("x"));
    setFireDate(empty, 5.0);
    EXPECT_EQ(getBody(empty), nullptr);
    // An ordinary new notification answers 1 here, so the 0 comes from the absent notification and
    // not from the usual default.
    EXPECT_EQ(getHasAction(empty), 0);
    EXPECT_EQ(getFireDate(empty), 0.0);
}

// A received remote notification's record is read through its holder and freed by Destroy.
TEST_F(iOSBindings, RemoteNotificationReadsItsRecord)
{
    const std::string remote = "MirelEngine.iOS.RemoteNotification::";
    auto* alertBody = Call<ManagedString*(ManagedObject*)>((remote + "get_alertBody").c_str());
    auto* soundName = Call<ManagedString*(ManagedObject*)>((remote + "get_soundName").c_str());
    auto* hasAction = Call<int32_t(ManagedObject*)>((remote + "get_hasAction").c_str());
    auto* badge = Call<int32_t(ManagedObject*)>((remote + "get_applicationIconBadgeNumber").c_str());
    auto* userInfo = Call<ManagedObject*(ManagedObject*)>((remote + "get_userInfo").c_str());
    auto* destroy = Call<void(ManagedObject*)>((remote + "Destroy").c_str());

    // Does by hand for a remote notification what InitWrapper does for a local one: parses the
    // JSON, builds a record from it and stores the record in a new holder. From then on the record
    // belongs to the holder, and Destroy has to free it.
    auto received = [](const char* json) {
        Mirel::Host::PlistValue payload;
        std::string error;
        EXPECT_TRUE(Mirel::Host::PlistFromJson(json, std::strlen(json), payload, error)) << error;
        ManagedObject* holder = NewHolder();
        SetPointerHolderField(holder,
                              MIREL_NEW(RemoteNotificationRecord, kMemDefault, ParseRemoteNotification(payload)));
        return holder;
    };

    ManagedObject* full =
        received(R"({"aps": {"alert": {"body": "Bridge ready", "show-view": false}, "badge": 4, "sound": "ding.caf"},
                     "level": 12})");
    EXPECT_EQ(Text(alertBody(full)), "Bridge ready");
    EXPECT_EQ(Text(soundName(full)), "ding.caf");
    // The payload sets "show-view" to false, which switches the action off. Without that key, as
    // in the bare payload below, the answer is 1.
    EXPECT_EQ(hasAction(full), 0);
    EXPECT_EQ(badge(full), 4);
    auto* info = static_cast<System::Collections::Hashtable*>(userInfo(full));
    ASSERT_NE(info, nullptr);
    // The payload has two top-level keys, but "aps" is not part of the user information, so only
    // "level" is left.
    EXPECT_EQ(info->get_Count(), 1);
    // A whole number from the JSON arrives boxed as int64_t, unlike the int32_t that a script
    // stores in a local notification, and it has to be unboxed as that type.
    EXPECT_EQ(SR::Unbox<int64_t>(info->get_Item(SR::Ref<System::Object>(ScriptingStringNew("level")))), 12);
    destroy(full);
    EXPECT_EQ(GetPointerHolderField(full), nullptr);
    EXPECT_EQ(Raised([&] { badge(full); }), kGetRef);
    destroy(full);

    // Missing texts and user information read as null.
    ManagedObject* bare = received(R"({"aps": {}})");
    EXPECT_EQ(alertBody(bare), nullptr);
    EXPECT_EQ(soundName(bare), nullptr);
    EXPECT_EQ(hasAction(bare), 1);
    EXPECT_EQ(userInfo(bare), nullptr);
    destroy(bare);

    // A user-information key that is not a string raises when it is read.
    Mirel::Host::PlistValue numeric = Mirel::Host::PlistValue::MakeDictionary();
    // Built without JSON, because the keys of a JSON object are always strings and cannot express
    // the integer 1.
    numeric.entries.emplace_back(Mirel::Host::PlistValue::MakeInt(1), Mirel::Host::PlistValue::MakeString("one"));
    ManagedObject* odd = NewHolder();
    auto* record = MIREL_NEW(RemoteNotificationRecord, kMemDefault);
    // The record owns its user information through a unique_ptr, so freeing the record frees the
    // dictionary as well.
    record->userInfo = std::make_unique<Mirel::Host::PlistValue>(std::move(numeric));
    SetPointerHolderField(odd, record);
    // The key is checked when the Hashtable is asked for, not when the record is stored. The
    // failed read leaves the record in its holder, so it still has to be destroyed.
    EXPECT_EQ(Raised([&] { userInfo(odd); }), Exception("MirelException", "Invalid key/value type."));
    destroy(odd);
}

// The backup flag is the attribute with the single byte 1 on a file that exists; a missing path
// or a null one changes nothing and raises nothing.
TEST_F(iOSBindings, SetNoBackupFlagMarksExistingFilesOnly)
{
    auto* setFlag = Call<void(ManagedString*)>("MirelEngine.iOS.Device::SetNoBackupFlag");
    TempFolder folder;
    const std::string file = folder.PathOf("save.dat");
    std::ofstream(file) << "x";
    const char* attribute = "user.com.apple.MobileBackup";

    setFlag(String(file.c_str()));
    // Larger than the single byte expected, so that a value of two to four bytes would show up as
    // a wrong length.
    unsigned char value[4] = {};
    const ssize_t length = getxattr(file.c_str(), attribute, value, sizeof(value));
    // Some file systems keep no user attributes. The test is skipped there, since a failure would
    // say nothing about the call itself.
    if (length < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_EQ(length, 1) << std::strerror(errno);
    EXPECT_EQ(value[0], 1);
    setFlag(String(file.c_str()));
    // Marking a file a second time leaves the same single byte and does not add to it.
    EXPECT_EQ(getxattr(file.c_str(), attribute, value, sizeof(value)), 1);

    const std::string missing = folder.PathOf("missing.dat");
    EXPECT_EQ(Raised([&] { setFlag(String(missing.c_str())); }).first, "<nothing raised>");
    // Trying to mark a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Raised([&] { setFlag(nullptr); }).first, "<nothing raised>");

    // A path with a NUL names no file, not the file its first part names.
    const std::string other = folder.PathOf("other.dat");
    std::ofstream(other) << "y";
    // Read as a C string, this path would end at the NUL and name other.dat, which does exist. The
    // -1 below shows that this file was left unmarked.
    const std::string cut = other + std::string(1, '\0') + "tail";
    // The length is passed along, since a string made from the bare pointer would lose everything
    // from the NUL on.
    setFlag(ScriptingStringNewWithLength(cut.data(), cut.size()));
    EXPECT_EQ(getxattr(other.c_str(), attribute, value, sizeof(value)), -1);
    EXPECT_EQ(m_Log.Text(), "");
}

// The advertisement objects are released through the shell's services, once each; a null
// pointer, or no shell, releases nothing.
TEST_F(iOSBindings, AdvertReleasesReachTheShell)
{
    auto* destroyBanner = Call<void(void*)>("MirelEngine.iOS.ADBannerView::Native_DestroyBanner");
    auto* destroyInterstitial = Call<void(void*)>("MirelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial");
    // Static, so that the lambdas below can reach it without capturing anything.
    static std::vector<std::string> s_Released;
    // A static keeps its contents when the test is repeated in one process, so it is emptied
    // first.
    s_Released.clear();
    // Only the addresses of these two variables matter; they serve as opaque non-null pointers.
    int banner = 0;
    int interstitial = 0;

    destroyBanner(&banner);
    destroyInterstitial(&interstitial);
    // No services are installed yet, so both releases are dropped. The list at the end shows that
    // they are not delivered later either.
    EXPECT_TRUE(s_Released.empty());

    iOSAdvertServices services;
    // Records whether the pointer was set: "banner 1" for a real one, while a null that got
    // through would add "banner 0" and fail the comparison.
    services.destroyBanner = [](void* view) { s_Released.push_back("banner " + std::to_string(view != nullptr)); };
    services.destroyInterstitial = [](void* ad) {
        s_Released.push_back("interstitial " + std::to_string(ad != nullptr));
    };
    SetiOSAdvertServices(services);
    destroyBanner(&banner);
    destroyBanner(nullptr);
    destroyInterstitial(&interstitial);
    destroyInterstitial(nullptr);
    // Installs an empty set of services again, so that the lambdas do not stay in place after this
    // test.
    SetiOSAdvertServices(iOSAdvertServices());
    EXPECT_EQ(s_Released, (std::vector<std::string>{"banner 1", "interstitial 1"}));
}
