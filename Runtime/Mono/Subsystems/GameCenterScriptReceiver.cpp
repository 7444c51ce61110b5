/*
 * Carries game centre results from native code to managed scripts. Each Call or CallLeaderboard
 * overload wraps its data in a delivery, which Deliver runs at once or queues for the main thread;
 * the delivery then builds the managed arguments and invokes a static method of the platform class
 * or an instance method of a leaderboard object. Records are captured by value because a queued
 * delivery can outlive the caller's; method names are captured as bare pointers, so they must stay
 * valid until the delivery has run.
 */
#include "Runtime/Mono/Subsystems/GameCenterScriptReceiver.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
// The managed records' layouts: references are object pointers, the rest as declared.
struct ManagedUserProfileData
{
    // These structs are copied byte for byte into managed arrays or passed by address, so field
    // order, widths and padding have to match the managed declarations. They are also filled by
    // position: swapping two fields of the same type still compiles and silently exchanges their
    // values.
    ManagedString* userName;
    ManagedString* userID;
    int32_t isFriend;
    ManagedObject* image;
};

// With 8-byte pointers and doubles aligned to 8, the fields sit at offsets 0, 8, 16, 20 and 24,
// and tail padding makes the element 32 bytes, which is also the stride of the array built from
// it.
struct ManagedAchievementData
{
    ManagedString* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct ManagedAchievementDescriptionData
{
    ManagedString* identifier;
    ManagedString* title;
    ManagedObject* image;
    ManagedString* achievedDescription;
    ManagedString* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct ManagedScoreData
{
    ManagedString* category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ManagedString* formattedValue;
    ManagedString* playerID;
    int32_t rank;
};

// Keeps absent text apart from empty text: no value gives a null reference, while an empty string
// is converted like any other.
ManagedString* Text(const std::optional<std::string>& text)
{
    return text ? ScriptingStringFromText(*text) : nullptr;
}

ManagedScoreData ToManaged(const GcScoreData& record)
{
    return {Text(record.category), record.valueLow, record.valueHigh, record.date, Text(record.formattedValue),
            Text(record.playerID), record.rank};
}

// No records give an array of length 0, not null. The allocation, the element address and the copy
// all use sizeof(Managed), so they agree on the stride.
template <typename Managed, typename Record, typename Convert>
ScriptingArray* ToManagedArray(RuntimeClass* elementClass, const std::vector<Record>& records, Convert convert)
{
    ScriptingArray* array = ScriptingArrayNew(elementClass, int(sizeof(Managed)), int32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
    {
        const Managed element = convert(records[i]);
        std::memcpy(ScriptingArrayElementPtr(array, int32_t(i), int(sizeof(Managed))), &element, sizeof(Managed));
    }
    return array;
}

ScriptingArray* ToManagedScores(const std::vector<GcScoreData>& records)
{
    return ToManagedArray<ManagedScoreData>(GetCommonScriptingClasses().gcScoreData, records, &ToManaged);
}

// The platform's entry points, looked up once each for the platform class of the loaded scripts.
MethodRecord* EntryPoint(const char* name)
{
    // Keyed by name and emptied when the platform class changes, since methods found in the old
    // class are of no use after a reload. A miss is stored as null too, so the search is not
    // repeated, but the log line is written at every request.
    static std::map<std::string, MethodRecord*> found;
    static RuntimeClass* foundIn = nullptr;
    RuntimeClass* platform = GetCommonScriptingClasses().gameCenterPlatform;
    if (platform != foundIn)
    {
        found.clear();
        foundIn = platform;
    }
    auto [slot, added] = found.try_emplace(name, nullptr);
    if (added)
        slot->second = FindMethodByName(platform, name, -1, kFindMethodStaticOnly);
    if (slot->second == nullptr)
        LogPrintf("The social platform has no entry point %s.\n", name);
    return slot->second;
}

void Invoke(ScriptingInvocation& invocation)
{
    if (invocation.method != nullptr)
        invocation.Invoke();
}

// The fill function runs even when the method was not found, and Invoke then drops the call, so a
// fill must not rely on the method being there.
void InvokeEntryPoint(const char* method, const std::function<void(ScriptingArguments&)>& fill)
{
    ScriptingInvocation invocation(EntryPoint(method));
    fill(invocation.Arguments());
    Invoke(invocation);
}

// The handle is resolved only at delivery, so a leaderboard object that is gone by then is skipped
// quietly. The method is looked up on the object's own class at each call, and a missing one drops
// the call.
void InvokeLeaderboard(uintptr_t object, const char* method, const std::function<void(ScriptingArguments&)>& fill)
{
    ManagedObject* target = ScriptingGCHandleGetTarget(static_cast<ScriptingGCHandle>(object));
    if (target == nullptr)
        return;
    ScriptingInvocation invocation(FindMethodByName(target->GetRuntimeClass(), method, -1, kFindMethodInstanceOnly),
                                   target);
    fill(invocation.Arguments());
    Invoke(invocation);
}

// Looks at the first parameter only. A null method, or one that yields no parameter type, gives
// false, so the value is then added as an integer.
bool TakesBoolean(MethodRecord* method)
{
    RuntimeType* type = method != nullptr ? ScriptingMethodGetParameterType(method, 0) : nullptr;
    return type != nullptr && ScriptingClassFromType(type) == ScriptingGetCoreClasses().boolean;
}

// The owner of the receiver; SetGameCenterScriptReceiver is given only the bare pointer.
std::unique_ptr<ScriptGameCenterReceiver> s_Receiver;
void (*s_SetFocus)(bool) = nullptr;
} // namespace

// Creates an engine object, which is why the deliveries that use it ask for the main thread. A
// texture that cannot be initialised is destroyed again and the script gets null; an image without
// PNG data still gives a texture of its size, with no pixels loaded into it.
ManagedObject* MakeGameCenterTexture(const GameCenterImage& image)
{
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    if (!InitializeScriptTexture2D(*texture, image.width, image.height, image.format, image.mipMaps, false, nullptr))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    if (!image.png.empty())
        LoadImage(*texture, image.png.data(), image.png.size(), false, false);
    return ObjectToScriptingObject(texture);
}

// Keeps deliveries in order. The main thread first empties the queue, then runs its own delivery.
// Another thread queues when the main thread is needed or when something already waits: a profile
// queued from a worker thread makes the scores sent after it wait too, so they cannot overtake it.
// With an empty queue, a delivery that does not need the main thread runs on the calling thread.
void ScriptGameCenterReceiver::Deliver(bool needsMainThread, std::function<void()> delivery)
{
    if (CurrentThreadIsMainThread())
    {
        RunWaiting();
        return delivery();
    }
    if (needsMainThread || !m_Waiting.empty())
        return m_Waiting.push_back(std::move(delivery));
    delivery();
}

void ScriptGameCenterReceiver::RunWaiting()
{
    while (!m_Waiting.empty())
    {
        // Taken off the queue before it runs: a delivery may lead back into Deliver on this
        // thread, which empties the queue as well and would otherwise run the same entry again.
        std::function<void()> delivery = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        delivery();
    }
}

void ScriptGameCenterReceiver::OnMainThreadFrame()
{
    RunWaiting();
}

void ScriptGameCenterReceiver::Call(const char* method)
{
    Deliver(false, [method] { InvokeEntryPoint(method, [](ScriptingArguments&) {}); });
}

void ScriptGameCenterReceiver::Call(const char* method, int32_t value)
{
    Deliver(false, [method, value] {
        // One overload serves flags and numbers: a value of 2 arrives as true if the method's
        // first parameter is a boolean, and as 2 otherwise.
        const bool boolean = TakesBoolean(EntryPoint(method));
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) {
            if (boolean)
                arguments.AddBoolean(value != 0);
            else
                arguments.AddInt(value);
        });
    });
}

void ScriptGameCenterReceiver::Call(const char* method, const GcUserProfileData& record, int32_t index)
{
    Deliver(true, [method, record, index] {
        // A local of the delivery, so the address given to AddStruct stays valid until the
        // invocation is over.
        ManagedUserProfileData data{Text(record.userName), Text(record.userID), record.isFriend,
                                    MakeGameCenterTexture(record.image)};
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) {
            arguments.AddStruct(&data);
            arguments.AddInt(index);
        });
    });
}

void ScriptGameCenterReceiver::Call(const char* method, const GameCenterImage& image, int32_t index)
{
    Deliver(true, [method, image, index] {
        ManagedObject* texture = MakeGameCenterTexture(image);
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) {
            arguments.AddObject(texture);
            arguments.AddInt(index);
        });
    });
}

void ScriptGameCenterReceiver::Call(const char* method, const GcAchievementDescriptionData& record, int32_t index)
{
    Deliver(false, [method, record, index] {
        // The image slot stays null, so no texture is made and this record does not need the main
        // thread.
        ManagedAchievementDescriptionData data{Text(record.identifier),
                                               Text(record.title),
                                               nullptr,
                                               Text(record.achievedDescription),
                                               Text(record.unachievedDescription),
                                               record.hidden,
                                               record.maximumPoints};
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) {
            arguments.AddStruct(&data);
            arguments.AddInt(index);
        });
    });
}

void ScriptGameCenterReceiver::Call(const char* method, const std::vector<GcAchievementData>& records)
{
    Deliver(false, [method, records] {
        ScriptingArray* array = ToManagedArray<ManagedAchievementData>(
            GetCommonScriptingClasses().gcAchievementData, records, [](const GcAchievementData& record) {
                return ManagedAchievementData{ScriptingStringFromText(record.identifier), record.percentCompleted,
                                              record.completed, record.hidden, record.lastReportedDate};
            });
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) { arguments.AddArray(array); });
    });
}

void ScriptGameCenterReceiver::Call(const char* method, const std::vector<GcScoreData>& records)
{
    Deliver(false, [method, records] {
        ScriptingArray* array = ToManagedScores(records);
        InvokeEntryPoint(method, [&](ScriptingArguments& arguments) { arguments.AddArray(array); });
    });
}

void ScriptGameCenterReceiver::CallLeaderboard(uintptr_t object, const char* method,
                                               const std::vector<GcScoreData>& records)
{
    Deliver(false, [object, method, records] {
        ScriptingArray* array = ToManagedScores(records);
        InvokeLeaderboard(object, method, [&](ScriptingArguments& arguments) { arguments.AddArray(array); });
    });
}

void ScriptGameCenterReceiver::CallLeaderboard(uintptr_t object, const char* method, const GcScoreData& record)
{
    Deliver(false, [object, method, record] {
        ManagedScoreData data = ToManaged(record);
        InvokeLeaderboard(object, method, [&](ScriptingArguments& arguments) { arguments.AddStruct(&data); });
    });
}

void ScriptGameCenterReceiver::CallLeaderboard(uintptr_t object, const char* method, uint64_t value)
{
    // The script takes a 32-bit count; the platform's 64-bit one is cut to it.
    Deliver(false, [object, method, value] {
        // For example 4294967301, which is 2 to the power of 32 plus 5, reaches the script as 5.
        InvokeLeaderboard(object, method,
                          [&](ScriptingArguments& arguments) { arguments.AddInt(int32_t(uint32_t(value))); });
    });
}

void ScriptGameCenterReceiver::CallLeaderboard(uintptr_t object, const char* method, const std::string& text)
{
    Deliver(false, [object, method, text] {
        InvokeLeaderboard(object, method,
                          [&](ScriptingArguments& arguments) { arguments.AddString(text.c_str()); });
    });
}

void ScriptGameCenterReceiver::SetApplicationFocus(bool focused)
{
    // The handler is read when the delivery runs, so one set or cleared after queueing is the one
    // that counts.
    Deliver(true, [focused] {
        if (s_SetFocus != nullptr)
            s_SetFocus(focused);
    });
}

void ScriptGameCenterReceiver::Log(const std::string& text)
{
    // Printed through "%s" so that a percent sign in the text is not taken for a format.
    LogPrintf("%s", text.c_str());
}

// Deliveries that run off the main thread enter managed code on the calling thread, so it has to
// be attached first. A single member holds the attachment, so DetachThread must come before the
// next attach.
void ScriptGameCenterReceiver::AttachThread()
{
    m_Attached = ScriptingThreadAttach(ScriptingGetDomain());
}

void ScriptGameCenterReceiver::DetachThread()
{
    if (m_Attached != nullptr)
        ScriptingThreadDetach(m_Attached);
    m_Attached = nullptr;
}

void SetGameCenterFocusHandler(void (*setFocus)(bool))
{
    s_SetFocus = setFocus;
}

// Does nothing once a receiver exists. Without the platform class none is made, and a later call
// tries again.
void EnsureGameCenterScriptReceiver()
{
    if (s_Receiver != nullptr)
        return;
    // The lookups the receiver makes from other threads start from here, on the main thread.
    if (GetCommonScriptingClasses().gameCenterPlatform == nullptr)
        return;
    s_Receiver = std::make_unique<ScriptGameCenterReceiver>();
    SetGameCenterScriptReceiver(s_Receiver.get());
}

void RemoveGameCenterScriptReceiver()
{
    // The bridge is shut down while the receiver it was given still exists; resetting first would
    // leave it a dangling pointer. Deliveries still queued are dropped with the receiver.
    ShutDownGameCenterBridge();
    s_Receiver.reset();
}
