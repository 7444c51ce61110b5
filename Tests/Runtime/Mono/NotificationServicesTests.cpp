/*
 * Tests the notification bridge: payload parsing, the conversion between property-list values and
 * managed objects in both directions, time zone names, the handle of a local notification, and the
 * stores of received notifications. Failed conversions show up as managed exceptions, which
 * RaisedMessage turns into text that can be compared. The stores, the availability switch and the
 * zone folder are shared by the whole process, so the fixture puts them back after each test.
 */
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Platform/Host/HostNotifications.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::Host::PlistValue;

class Notifications : public testing::Test
{
protected:
    void SetUp() override { BridgeTests::EnsureBridgeTestRuntime(); }
    // Runs even when an ASSERT has left the test early, so a changed switch or zone folder does
    // not reach the next test.
    void TearDown() override
    {
        ResetNotificationStores();
        Mirel::Host::SetLocalNotificationClassAvailableForTesting(true);
        Mirel::Host::SetZoneInfoRootForTesting(std::string());
    }
};

// The message of the managed exception the call raises (empty when none).
template <class F>
std::string RaisedMessage(F&& call)
{
    // Catches managed exceptions alone; another C++ exception passes through to the test. An
    // exception with an empty message gives the same result as no exception.
    try
    {
        call();
    }
    catch (const SR::ManagedException& e)
    {
        return ScriptingStringToUTF8(e.GetException()->_message.Get());
    }
    return std::string();
}

PlistValue Json(const char* text)
{
    PlistValue value;
    std::string error;
    // EXPECT is used because ASSERT cannot leave a function that returns a value. After bad JSON
    // the failure is recorded and the test goes on with whatever the value holds.
    EXPECT_TRUE(Mirel::Host::PlistFromJson(text, std::strlen(text), value, error)) << error;
    return value;
}

// "aps" supplies the alert, badge and sound, and the entries beside it become the user info, which
// is null when there are none.
TEST_F(Notifications, RemotePayloadsAreParsed)
{
    struct Case
    {
        const char* json;
        const char* body;
        bool hasAction;
        int32_t badge;
        const char* sound;
        const char* userInfo; // JSON, or null for none
    };
    // The action is on unless "show-view" is false. Badges outside the 32-bit range are clamped,
    // so 1e12 gives INT_MAX and -5000000000 gives INT_MIN. An "aps" that is no dictionary leaves
    // the defaults.
    const Case cases[] = {
        {R"({"aps": {"badge": 3}, "id": "x"})", "", true, 3, "", R"({"id":"x"})"},
        {R"({"aps": {"alert": "Hello"}})", "Hello", true, 0, "", nullptr},
        {R"({"aps": {"alert": {"body": "B", "show-view": false}, "sound": "ding.caf"}, "n": [1, 2]})", "B", false, 0,
         "ding.caf", R"({"n":[1,2]})"},
        {R"({"aps": {"badge": 1e12}})", "", true, INT_MAX, "", nullptr},
        {R"({"aps": {"badge": -5000000000}})", "", true, INT_MIN, "", nullptr},
        {R"({"aps": "plain"})", "", true, 0, "", nullptr},
    };
    for (const Case& c : cases)
    {
        const RemoteNotificationRecord record = ParseRemoteNotification(Json(c.json));
        EXPECT_EQ(record.alertBody, c.body) << c.json;
        EXPECT_EQ(record.hasAction, c.hasAction) << c.json;
        EXPECT_EQ(record.badge, c.badge) << c.json;
        EXPECT_EQ(record.soundName, c.sound) << c.json;
        if (c.userInfo == nullptr)
            EXPECT_EQ(record.userInfo, nullptr) << c.json;
        else
        {
            ASSERT_NE(record.userInfo, nullptr) << c.json;
            EXPECT_EQ(Mirel::Host::PlistToJson(*record.userInfo), c.userInfo);
        }
    }
    // The first payload again, now through the store: without "aps" just "id" remains, hence a
    // count of 1.
    AddReceivedRemoteNotification(Json(R"({"aps": {"badge": 3}, "id": "x"})"));
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    auto* info = static_cast<System::Collections::Hashtable*>(
        GetRemoteNotificationUserInfo(*GetReceivedRemoteNotification(0)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_Count(), 1);
}

// A list of boxed bytes becomes one data value, and data comes back as a list of boxed bytes.
TEST_F(Notifications, BytesBecomeDataAndBack)
{
    SR::Ref<System::Collections::ArrayList> bytes(System::Collections::ArrayList::New());
    // The loop variable has the type uint8_t so that Box makes managed bytes; with plain ints the
    // list would not count as bytes.
    for (uint8_t b : {1, 2, 3})
        bytes->Add(SR::Box(b));
    const PlistValue data = ManagedToPlist(bytes.Get());
    ASSERT_EQ(data.kind, PlistValue::Data);
    EXPECT_EQ(data.bytes, (std::vector<uint8_t>{1, 2, 3}));

    // An empty list has no element that marks it as bytes, so it becomes an array.
    SR::Ref<System::Collections::ArrayList> empty(System::Collections::ArrayList::New());
    const PlistValue array = ManagedToPlist(empty.Get());
    EXPECT_EQ(array.kind, PlistValue::Array);
    EXPECT_TRUE(array.elements.empty());

    auto* list = static_cast<System::Collections::ArrayList*>(PlistToManaged(data));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(SR::Unbox<uint8_t>(list->get_Item(2)), 3);

    // An enumerator that gives more than the count fills the count and no more; one that gives
    // fewer leaves the rest zero.
    const PlistValue overlong = ManagedToPlist(BridgeTests::OverlongByteList::Make(3, 100));
    EXPECT_EQ(overlong.bytes, (std::vector<uint8_t>{1, 2, 3}));
    // The count says 4 but two elements fewer arrive, so the last two bytes stay zero.
    const PlistValue short_ = ManagedToPlist(BridgeTests::OverlongByteList::Make(4, -2));
    EXPECT_EQ(short_.bytes, (std::vector<uint8_t>{1, 2, 0, 0}));

    // A byte list with something else in it is refused.
    bytes->Add(SR::Box(int32_t(7)));
    // The value 7 would fit in a byte; it is the boxed type, a 32-bit integer, that is refused.
    EXPECT_EQ(RaisedMessage([&] { ManagedToPlist(bytes.Get()); }), "Invalid key/value type.");
}

TEST_F(Notifications, KeysMustBeTextBothWays)
{
    PlistValue numericKey = PlistValue::MakeDictionary();
    // Added to the entries directly, because Set is used with text keys and this key must be a
    // number.
    numericKey.entries.emplace_back(PlistValue::MakeInt(1), PlistValue::MakeString("one"));
    EXPECT_EQ(RaisedMessage([&] { PlistToManaged(numericKey); }), "Invalid key/value type.");

    SR::Ref<System::Collections::Hashtable> table(System::Collections::Hashtable::New());
    table->Add(SR::Box(int32_t(1)), SR::Ref<System::Object>(ScriptingStringNew("one")));
    EXPECT_EQ(RaisedMessage([&] { ManagedToPlist(table.Get()); }), "Invalid key/value type.");

    // Text keys convert; values that convert to nothing are left out.
    PlistValue dictionary = PlistValue::MakeDictionary();
    dictionary.Set("b", PlistValue::MakeBool(true));
    // 1LL << 40 is 1099511627776, too large for 32 bits, so the round trip shows that the full
    // width is kept.
    dictionary.Set("q", PlistValue::MakeInt64(1LL << 40));
    PlistValue odd;
    odd.kind = PlistValue::Number;
    // A number type that has no conversion. The entry is dropped without an exception, which is
    // why the table below holds 2 of the 3 entries.
    odd.numberType = "ii";
    dictionary.Set("odd", odd);
    auto* managed = static_cast<System::Collections::Hashtable*>(PlistToManaged(dictionary));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->get_Count(), 2);
    const PlistValue back = ManagedToPlist(managed);
    ASSERT_NE(back.Find("q"), nullptr);
    EXPECT_EQ(back.Find("q")->integer, 1LL << 40);
    EXPECT_EQ(back.Find("b")->numberType, "c");
    EXPECT_EQ(back.Find("odd"), nullptr);
    // A default-constructed value on its own raises an exception and does not turn into null.
    EXPECT_EQ(RaisedMessage([] { PlistToManaged(PlistValue()); }), "Invalid key/value type.");
}

// Seconds count from the start of 2001, which is 631139040000000000 ticks, and a second has
// 10,000,000 ticks. Negative values are earlier dates: -978307200 is the start of 1970.
TEST_F(Notifications, DatesRoundTripAndClamp)
{
    for (const double seconds : {0.0, 123456789.1234567, -978307200.0, 3.5e9})
    {
        ManagedObject* date = PlistToManaged(PlistValue::MakeDate(seconds));
        const PlistValue back = ManagedToPlist(date);
        ASSERT_EQ(back.kind, PlistValue::Date);
        // A tick is 1e-7 seconds, so a finer fraction cannot survive. The tolerance grows for
        // large values, to 3.5e-7 for 3.5e9, where a double is coarser too.
        EXPECT_NEAR(back.seconds, seconds, 1e-7 * std::max(1.0, std::fabs(seconds) / 1e9)) << seconds;
    }
    struct Case
    {
        double seconds;
        int64_t ticks;
    };
    // Values beyond the range of DateTime stop at its ends, infinity included. NaN counts as 0
    // seconds, and 1.0 lies 10,000,000 ticks after that.
    const Case cases[] = {
        {1e300, System::DateTime::kMaxTicks},
        {-1e300, 0},
        {std::nan(""), 631139040000000000},
        {std::numeric_limits<double>::infinity(), System::DateTime::kMaxTicks},
        {1.0, 631139040010000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationDateToTicks(c.seconds), c.ticks) << c.seconds;
}

// Nesting deeper than 64 levels is refused in both directions, before the stack is at risk.
TEST_F(Notifications, DeepNestingIsRefused)
{
    // Wraps a text in the given number of arrays, so a depth of 2 gives [["leaf"]].
    auto nested = [](int depth) {
        PlistValue value = PlistValue::MakeString("leaf");
        for (int i = 0; i < depth; ++i)
        {
            PlistValue array = PlistValue::MakeArray();
            array.elements.push_back(std::move(value));
            value = std::move(array);
        }
        return value;
    };
    // The limit itself still converts; one more level is refused.
    EXPECT_EQ(RaisedMessage([&] { PlistToManaged(nested(kMaxNotificationValueDepth)); }), "");
    EXPECT_EQ(RaisedMessage([&] { PlistToManaged(nested(kMaxNotificationValueDepth + 1)); }), "Invalid key/value type.");

    SR::Ref<System::Object> managed(ScriptingStringNew("leaf"));
    // The <= makes one list more than the limit, the same depth as the refused case above.
    for (int i = 0; i <= kMaxNotificationValueDepth; ++i)
    {
        SR::Ref<System::Collections::ArrayList> list(System::Collections::ArrayList::New());
        list->Add(managed);
        managed = list;
    }
    EXPECT_EQ(RaisedMessage([&] { ManagedToPlist(managed.Get()); }), "Invalid key/value type.");

    // The brackets are balanced and the JSON is well formed, so the depth is the one thing that
    // can make the parser refuse it.
    std::string deepJson(100, '[');
    deepJson += std::string(100, ']');
    PlistValue value;
    std::string error;
    EXPECT_FALSE(Mirel::Host::PlistFromJson(deepJson.data(), deepJson.size(), value, error));
    EXPECT_NE(error.find("64"), std::string::npos) << error;
}

// A zone must pass two checks: its name must be well formed, and a matching file must exist under
// the zone folder.
TEST_F(Notifications, TimeZonesAreLookedUpByIanaNameOnly)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // These cases look at the name alone. Leading slashes, "..", backslashes, spaces, line breaks
    // and an empty name are refused; digits, plus signs, hyphens and underscores may appear in
    // names such as "Etc/GMT+5".
    const Case cases[] = {{"Europe/Berlin", true}, {"Etc/GMT+5", true},      {"America/Port-au-Prince", true},
                          {"../etc/passwd", false}, {"/etc/passwd", false},  {"Europe/../../x", false},
                          {"a..b", false},          {"Europe/Berlin\n", false}, {"", false},
                          {"Zone name", false},     {"Europe\\Berlin", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Mirel::Host::IsValidTimeZoneName(c.name), c.valid) << c.name;

    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("mirel-zoneinfo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Test");
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // lookup reads it.
    std::ofstream((root / "Test" / "Zone").string()) << "TZif";
    // A directory where a zone file would be, to show that a path which merely exists is not
    // enough.
    std::filesystem::create_directories(root / "Test" / "Folder");
    Mirel::Host::SetZoneInfoRootForTesting(root.string());

    LocalNotificationHandle handle;
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetTimeZone(), nullptr);
    handle.SetTimeZone("Test/Zone");
    ASSERT_NE(handle.GetTimeZone(), nullptr);
    EXPECT_STREQ(handle.GetTimeZone(), "Test/Zone");
    // "Test/../Test/Zone" would lead to the existing file, so it must be refused for its name and
    // not for a failed lookup.
    for (const char* refused : {"Test/Missing", "Test/Folder", "../Test/Zone", "Test/../Test/Zone"})
    {
        // A new capture per name, so that the message found belongs to this refusal.
        LogCapture log;
        handle.SetTimeZone(refused);
        EXPECT_EQ(handle.GetTimeZone(), nullptr) << refused;
        EXPECT_NE(log.Text().find("Unknown time zone"), std::string::npos) << refused;
        // A refused name clears the zone that was set. Setting it again gives the next round
        // something to lose.
        handle.SetTimeZone("Test/Zone");
    }
    handle.SetTimeZone(nullptr);
    EXPECT_EQ(handle.GetTimeZone(), nullptr);
    std::filesystem::remove_all(root);
}

TEST_F(Notifications, LocalNotificationProperties)
{
    LocalNotificationHandle handle;
    // Zero stands for a fire date that was never set.
    EXPECT_EQ(handle.GetFireDate(), 0.0);
    handle.SetFireDate(1234.5);
    EXPECT_EQ(handle.GetFireDate(), 1234.5);
    EXPECT_EQ(handle.GetRepeatCalendar(), 0);
    handle.SetRepeatCalendar(8);
    EXPECT_EQ(handle.GetRepeatCalendar(), 8);
    // The count is one past the last valid index. Unlike a refused time zone, a refused calendar
    // leaves the earlier value, 8, in place.
    for (int32_t refused : {-1, GetNotificationCalendarCount(), INT_MAX})
    {
        handle.SetRepeatCalendar(refused);
        EXPECT_EQ(handle.GetRepeatCalendar(), 8) << refused;
    }
    handle.SetAlertBody("Come back");
    EXPECT_STREQ(handle.GetAlertBody(), "Come back");
    handle.SetAlertBody(nullptr);
    EXPECT_EQ(handle.GetAlertBody(), nullptr);
    EXPECT_TRUE(handle.GetHasAction());
    EXPECT_EQ(handle.GetUserInfo(), nullptr);

    SR::Ref<System::Collections::Hashtable> info(System::Collections::Hashtable::New());
    info->Add(SR::Ref<System::Object>(ScriptingStringNew("level")), SR::Box(int32_t(3)));
    handle.SetUserInfo(info.Get());
    auto* back = static_cast<System::Collections::Hashtable*>(handle.GetUserInfo());
    ASSERT_NE(back, nullptr);
    // The key is a new string object, so the lookup works by content, and the value comes back as
    // a 32-bit integer.
    EXPECT_EQ(SR::Unbox<int32_t>(back->get_Item(SR::Ref<System::Object>(ScriptingStringNew("level")))), 3);
    EXPECT_STREQ(GetDefaultNotificationSoundName(), "UILocalNotificationDefaultSoundName");

    // Without the platform's class every operation does nothing.
    Mirel::Host::SetLocalNotificationClassAvailableForTesting(false);
    // Created after the switch, so this handle has no notification behind it. Setters are ignored,
    // and getters return null or zero.
    LocalNotificationHandle none;
    EXPECT_FALSE(none.IsValid());
    none.SetAlertBody("x");
    none.SetFireDate(5.0);
    EXPECT_EQ(none.GetAlertBody(), nullptr);
    EXPECT_EQ(none.GetFireDate(), 0.0);
    EXPECT_EQ(none.GetUserInfo(), nullptr);
    // Has no result to check; the test passes if the call returns.
    none.PresentNow();
}

TEST_F(Notifications, StoresKeepCopies)
{
    Mirel::Host::LocalNotification local;
    local.alertBody = "hello";
    AddReceivedLocalNotification(local);
    // Changes the caller's object after it was stored; the store must still say "hello".
    local.alertBody = "changed";
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    EXPECT_EQ(*GetReceivedLocalNotification(0)->alertBody, "hello");
    // With one entry, index 1 is just past the end and gives null.
    EXPECT_EQ(GetReceivedLocalNotification(1), nullptr);

    // Null tells that no token has arrived yet. It holds here because the fixture resets the
    // stores after each test.
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), nullptr);
    std::vector<uint8_t> token = {9, 8, 7};
    SetRemoteNotificationDeviceToken(token.data(), token.size());
    token[0] = 0;
    EXPECT_EQ(*GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{9, 8, 7}));
    // An error without a text is stored as a fixed message, so that readers never see it as
    // missing.
    SetRemoteNotificationRegistrationError(nullptr);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
    SetRemoteNotificationRegistrationError("no network");
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "no network");
    ClearReceivedLocalNotifications();
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);
}

} // namespace
