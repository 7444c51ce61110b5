// Remote notification payloads come from outside as JSON: any bytes are either refused as JSON or
// become property-list values that parse as a remote notification, convert to managed values
// (or raise "Invalid key/value type." for what has no managed form) and back, and after one round
// the two conversions agree with each other.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"

#include "Platform/Host/Device/PropertyList.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    StartScriptFieldTestRuntime();
    return 0;
}

namespace
{
// The managed form of the value, or null when the conversion raised its one message.
ManagedObject* ToManaged(const Mirel::Host::PlistValue& value)
{
    try
    {
        return PlistToManaged(value);
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        fuzz::Require(ScriptingStringToUTF8(e.GetException()->_message.Get()) == "Invalid key/value type.");
        return nullptr;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mirel::Host::PlistValue payload;
    std::string error;
    if (!Mirel::Host::PlistFromJson(reinterpret_cast<const char*>(data), size, payload, error))
    {
        fuzz::Require(!error.empty() && payload.kind == Mirel::Host::PlistValue::Null);
        return 0;
    }
    const RemoteNotificationRecord record = ParseRemoteNotification(payload);
    fuzz::Require(record.userInfo == nullptr || record.userInfo->kind == Mirel::Host::PlistValue::Dictionary);

    ManagedObject* managed = ToManaged(payload);
    if (managed == nullptr)
        return 0;
    const Mirel::Host::PlistValue back = ManagedToPlist(managed);
    fuzz::Require(back.kind != Mirel::Host::PlistValue::Null);
    ManagedObject* again = ToManaged(back);
    fuzz::Require(again != nullptr);
    const Mirel::Host::PlistValue backAgain = ManagedToPlist(again);
    // Dictionaries come back in the hash table's order: compared as JSON, whose objects are sorted.
    fuzz::Require(Mirel::Host::PlistToJson(backAgain) == Mirel::Host::PlistToJson(back));
    return 0;
}
