/*
 * Connects managed code to the native platform services. A managed method reaches one of these
 * functions through the name registered for it; the function turns managed strings, arrays and
 * bools into native ones, calls the service and turns the answer back. No state is kept here:
 * whatever lasts between two calls lives behind the service functions. RegisterServiceBindings
 * ties the names to the functions and has to run before managed code makes the first of these
 * calls. The cloud store is the part that works in steps: CloudStore_Begin gives an id, which the
 * poll, the getters and the release then take.
 */
#include "Runtime/Mono/InternalCalls/Platform/ServiceBindings.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/AnalyticsSinkJournal.h"
#include "Platform/Services/CloudStoreStandIn.h"
#include "Platform/Services/GameCenterStandIn.h"
#include "Platform/Services/SocialNetworkStandIn.h"
#include "Platform/Services/NativeAnalytics.h"
#include "Platform/Services/NativeLogLine.h"
#include "Platform/Services/OnlineStandIns.h"
#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/VideoCapture.h"
#include "Runtime/Mono/Subsystems/GameCenterScriptReceiver.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Network/GameCenterBridge.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{
namespace Services = Mirel::Services;

// Tells null from empty, unlike the journalling calls below: a null entry or text gives false and
// nothing is sent, while an empty one is passed on. Otherwise the result is the relay's own
// answer.
int32_t PluginRelaySender_Send(ManagedString* entry, ManagedString* text)
{
    // Has to come before the conversion, because a null turned into an empty std::string can no
    // longer be told from a text that was empty.
    if (entry == nullptr || text == nullptr)
        return BoolToScriptingBool(false);
    const std::string entryText = ScriptingStringToUTF8(entry);
    const std::string textText = ScriptingStringToUTF8(text);
    return BoolToScriptingBool(Services::SendToPluginRelay(entryText, textText));
}

void VideoCapture_StartCapture()
{
    Services::StartVideoCapture();
}

void VideoCapture_StopCapture()
{
    Services::StopVideoCapture();
}

// Bools cross this border as int32_t in both directions, so the return type here stays int32_t and
// the native bool goes through BoolToScriptingBool.
int32_t VideoSharing_IsSupported()
{
    return BoolToScriptingBool(Services::VideoSharingIsSupported());
}

int32_t VideoSharing_IsRecordingSupported()
{
    return BoolToScriptingBool(Services::VideoSharingIsRecordingSupported());
}

void VideoSharing_ExcludeSingleCore(int32_t exclude)
{
    // Any nonzero number counts as true: 2 excludes just as 1 does.
    Services::VideoSharingExcludeSingleCore(exclude != 0);
}

// This and the next four calls share one service entry and differ only in the command text. The
// compiler cannot catch a mistyped text, so a change to one must be matched in
// VideoSharingCommand.
void VideoSharing_StartRecording()
{
    Services::VideoSharingCommand("StartRecording");
}

void VideoSharing_StopRecording()
{
    Services::VideoSharingCommand("StopRecording");
}

void VideoSharing_PauseRecording()
{
    Services::VideoSharingCommand("PauseRecording");
}

void VideoSharing_ResumeRecording()
{
    Services::VideoSharingCommand("ResumeRecording");
}

void VideoSharing_ShowSharing()
{
    Services::VideoSharingCommand("ShowSharing");
}

// Only the number of entries crosses, not the entries themselves, and it is handed on without a
// range check.
void VideoSharing_MergeMetadata(int32_t entryCount)
{
    Services::VideoSharingMergeMetadata(entryCount);
}

// --- The analytics sinks' journal: null texts are journalled as empty ones -----------------------

void AnalyticsSink_Initialize(ManagedString* identifier)
{
    Services::JournalAnalyticsInitialize(ScriptingStringToUTF8(identifier));
}

void AnalyticsSink_ReportNote(ManagedString* text)
{
    Services::JournalAnalyticsNote(ScriptingStringToUTF8(text));
}

void AnalyticsSink_ReportError(ManagedString* identifier, ManagedString* message)
{
    Services::JournalAnalyticsError(ScriptingStringToUTF8(identifier), ScriptingStringToUTF8(message));
}

void AnalyticsSink_ReportEvent(ManagedString* eventName)
{
    Services::JournalAnalyticsEvent(ScriptingStringToUTF8(eventName));
}

// The parameters as two string arrays of the same length, keys and values; null arrays for none.
void AnalyticsSink_ReportEventWithParameters(ManagedString* eventName, ScriptingArray* keys, ScriptingArray* values)
{
    // A null array counts as length 0, so null keys go with null or empty values and mean no
    // parameters.
    const int32_t count = keys != nullptr ? GetScriptingArrayLength(keys) : 0;
    // The loop below indexes both arrays by the keys' count, so the lengths must agree first: 3
    // keys with 2 values would have it read a third value that is not there. The test also stands
    // before the first C++ object is built, so an exception leaves nothing here to destroy.
    if (count != (values != nullptr ? GetScriptingArrayLength(values) : 0))
        RaiseArgumentException("The parameters' keys and values differ in number.");
    // Holds the pairs flat, key before value: keys {a, b} with values {1, 2} give a, 1, b, 2. Two
    // texts per parameter is why the reserve doubles the count.
    std::vector<std::string> texts;
    texts.reserve(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i)
    {
        // A null element becomes an empty text, so it keeps its place and the pairs after it stay
        // aligned.
        texts.push_back(ScriptingStringToUTF8(static_cast<ManagedString*>(ScriptingArrayGetObject(keys, i))));
        texts.push_back(ScriptingStringToUTF8(static_cast<ManagedString*>(ScriptingArrayGetObject(values, i))));
    }
    // Built only once the texts are complete, and the texts outlive the journal call. The pairs
    // therefore stay valid even if a parameter merely refers to its strings; filling both vectors
    // in one loop would rest on the reserve alone.
    std::vector<Services::AnalyticsParameter> parameters;
    parameters.reserve(size_t(count));
    // Steps from pair to pair. With four texts i takes 0 and 2; with none, 0 + 1 < 0 is false and
    // the loop is skipped, where a test against size() - 1 would wrap around to a huge number.
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        parameters.push_back({texts[i], texts[i + 1]});
    Services::JournalAnalyticsEventWithParameters(ScriptingStringToUTF8(eventName), parameters);
}

// Amount and price go on as they come, zero and negative ones included; only the texts are
// converted.
void AnalyticsSink_ReportAmountPurchase(int32_t amount, ManagedString* kind, float price, ManagedString* currency,
                                        ManagedString* receipt)
{
    Services::JournalAnalyticsAmountPurchase(amount, ScriptingStringToUTF8(kind), price,
                                             ScriptingStringToUTF8(currency), ScriptingStringToUTF8(receipt));
}

void AnalyticsSink_ReportProductPurchase(ManagedString* product, float price, ManagedString* currency,
                                         ManagedString* receipt)
{
    Services::JournalAnalyticsProductPurchase(ScriptingStringToUTF8(product), price, ScriptingStringToUTF8(currency),
                                              ScriptingStringToUTF8(receipt));
}

// The flag is a managed bool crossing as an int32_t, which is why it alone passes through
// ScriptingBoolToBool, while value and count stay numbers.
void AnalyticsSink_ReportItemPurchase(ManagedString* item, int32_t value, ManagedString* currency, int32_t flag,
                                      int32_t count)
{
    Services::JournalAnalyticsItemPurchase(ScriptingStringToUTF8(item), value, ScriptingStringToUTF8(currency),
                                           ScriptingBoolToBool(flag), count);
}

void AnalyticsSink_ReportCount(int32_t number)
{
    Services::JournalAnalyticsCount(number);
}

// --- The analytics SDK's binding, the analytics package and the native analytics helper ----------

// Keys and values as two string arrays of one length (null for none), as the sinks' parameters.
std::vector<std::string> ParameterTexts(ScriptingArray* keys, ScriptingArray* values)
{
    // The keys' length sets the count for both arrays, and a null array counts as empty.
    const int32_t count = keys != nullptr ? GetScriptingArrayLength(keys) : 0;
    // Guards the shared index below: a values array shorter than the keys would be read past its
    // end, and a longer one would lose its tail unnoticed.
    if (count != (values != nullptr ? GetScriptingArrayLength(values) : 0))
        RaiseArgumentException("The parameters' keys and values differ in number.");
    // The result is one flat list in which even indexes hold keys and odd ones values, so its size
    // is always twice the count. Callers walk it in steps of two.
    std::vector<std::string> texts;
    texts.reserve(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i)
    {
        texts.push_back(ScriptingStringToUTF8(static_cast<ManagedString*>(ScriptingArrayGetObject(keys, i))));
        texts.push_back(ScriptingStringToUTF8(static_cast<ManagedString*>(ScriptingArrayGetObject(values, i))));
    }
    return texts;
}

void AnalyticsBinding_StartSession(ManagedString* key)
{
    Services::JournalAnalyticsSessionStart(ScriptingStringToUTF8(key));
}

// Sends the event's name, its parameters and whether it is timed. Nothing is returned, so no
// handle exists by which a timed event could be ended later; AnalyticsBinding_EndTimedEvent goes
// by the name alone.
void AnalyticsBinding_LogEvent(ManagedString* eventName, ScriptingArray* keys, ScriptingArray* values, int32_t timed)
{
    // Must stay a named local: the parameters are made from its strings, and it has to live until
    // the journal call has returned. A mismatch in the arrays' lengths is raised inside this call,
    // before anything is journalled.
    const std::vector<std::string> texts = ParameterTexts(keys, values);
    std::vector<Services::AnalyticsParameter> parameters;
    // Two texts make one parameter, so six texts reserve room for three.
    parameters.reserve(texts.size() / 2);
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        parameters.push_back({texts[i], texts[i + 1]});
    Services::JournalAnalyticsSessionEvent(ScriptingStringToUTF8(eventName), parameters, ScriptingBoolToBool(timed));
}

// The name is the only link to the event begun by AnalyticsBinding_LogEvent, so managed code has
// to pass the same text to both.
void AnalyticsBinding_EndTimedEvent(ManagedString* eventName)
{
    Services::JournalAnalyticsEndTimedEvent(ScriptingStringToUTF8(eventName));
}

void AnalyticsPackage_Configure(int32_t flag, float sessionTimeout)
{
    Services::JournalAnalyticsPackageSettings(ScriptingBoolToBool(flag), sessionTimeout);
}

void AnalyticsPackage_Initialize(ManagedString* keyA, ManagedString* keyB, ManagedString* build)
{
    Services::JournalAnalyticsPackageInitialize(ScriptingStringToUTF8(keyA), ScriptingStringToUTF8(keyB),
                                                ScriptingStringToUTF8(build));
}

// The value crosses as a text, so a numeric value has to be formatted by the managed caller, and a
// null one arrives as empty.
void AnalyticsPackage_DesignEvent(ManagedString* eventName, ManagedString* value)
{
    Services::JournalAnalyticsPackageDesignEvent(ScriptingStringToUTF8(eventName), ScriptingStringToUTF8(value));
}

// The severity is passed on as a bare number with no check or translation, so the managed side's
// numbering has to be the one the journal expects.
void AnalyticsPackage_ErrorEvent(int32_t severity, ManagedString* message)
{
    Services::JournalAnalyticsPackageErrorEvent(severity, ScriptingStringToUTF8(message));
}

void AnalyticsPackage_PurchaseEvent(ManagedString* item, ManagedString* currency, int32_t amount, int32_t cart)
{
    Services::JournalAnalyticsPackagePurchaseEvent(ScriptingStringToUTF8(item), ScriptingStringToUTF8(currency),
                                                   amount, cart);
}

// This group calls helpers in the global namespace that take C strings, not the std::string
// functions of Mirel::Services. That is why the texts below are first stored in locals and then
// passed as pointers.
void NativeAnalytics_InstallExceptionHandler()
{
    NativeAnalyticsInstallExceptionHandler();
}

void NativeAnalytics_SetCrashReporting(int32_t enabled)
{
    NativeAnalyticsSetCrashReporting(ScriptingBoolToBool(enabled));
}

// Null texts cross as null pointers: the helper reports them as empty texts.
void NativeAnalytics_ReportError(ManagedString* errorId, ManagedString* message, ManagedString* info)
{
    // The three locals keep the converted texts alive during the call; c_str() on a temporary in
    // an earlier statement would leave a dangling pointer.
    const std::string id = ScriptingStringToUTF8(errorId);
    const std::string text = ScriptingStringToUTF8(message);
    const std::string details = ScriptingStringToUTF8(info);
    // The null tests look at the managed references, not at the converted strings, since after
    // conversion null and empty look the same.
    NativeAnalyticsReportError(errorId == nullptr ? nullptr : id.c_str(), message == nullptr ? nullptr : text.c_str(),
                               info == nullptr ? nullptr : details.c_str());
}

// Gives null when the helper has no identifier, so managed code must expect null as well as a
// text.
ManagedString* NativeAnalytics_GetAdvertisingId()
{
    // The helper hands over a heap buffer that this function then owns, and which has to be
    // released with std::free, not delete.
    char* identifier = NativeAnalyticsGetAdvertisingId();
    if (identifier == nullptr)
        return nullptr;
    // The managed string is made from the buffer before the buffer is freed; the other way round
    // it would read released memory.
    ManagedString* text = ScriptingStringNew(identifier);
    std::free(identifier);
    return text;
}

void NativeAnalytics_Log(ManagedString* message)
{
    const std::string text = ScriptingStringToUTF8(message);
    NativeAnalyticsLog(message == nullptr ? nullptr : text.c_str());
}

void NativeLog_LogLine(ManagedString* text)
{
    // Converted even when the text is null; the unused empty string does no harm, because the next
    // line then passes a null pointer instead.
    const std::string line = ScriptingStringToUTF8(text);
    NativeLogLine(text == nullptr ? nullptr : line.c_str());
}

// --- The advertising, push-notification and game-services stand-ins (game start-up) -------------

void Advertising_Start()
{
    Services::JournalAdvertisingStart();
}

void Advertising_SwitchOff()
{
    Services::JournalAdvertisingSwitchOff();
}

// The provider is named by text, so one call serves any number of them; a null provider reaches
// the journal as an empty name.
void Advertising_SetSuppressed(ManagedString* provider, int32_t suppressed)
{
    Services::JournalAdProviderSuppressed(ScriptingStringToUTF8(provider), suppressed != 0);
}

void Advertising_Refresh(ManagedString* provider)
{
    Services::JournalAdProviderRefresh(ScriptingStringToUTF8(provider));
}

// --- The advertising SDK's binding: a null location is asked as an empty one ----------------------

void AdSdk_Init(ManagedString* firstAppId, ManagedString* firstSignature, ManagedString* secondAppId,
                ManagedString* secondSignature, int32_t firstSessionInterstitials)
{
    Services::AdSdkInit(ScriptingStringToUTF8(firstAppId), ScriptingStringToUTF8(firstSignature),
                        ScriptingStringToUTF8(secondAppId), ScriptingStringToUTF8(secondSignature),
                        firstSessionInterstitials != 0);
}

// The kind is a template argument because the managed methods pass only a location. Each
// instantiation is a separate function with its own address, which is what the registration needs
// to tell an interstitial from a rewarded video.
template <Services::AdSdkKind Kind>
void AdSdk_Cache(ManagedString* location)
{
    Services::AdSdkCache(Kind, ScriptingStringToUTF8(location));
}

template <Services::AdSdkKind Kind>
int32_t AdSdk_Has(ManagedString* location)
{
    // Only asks and neither caches nor shows; the kind and location must be the ones given to
    // AdSdk_Cache for the answer to concern the same advertisement.
    return BoolToScriptingBool(Services::AdSdkHas(Kind, ScriptingStringToUTF8(location)));
}

template <Services::AdSdkKind Kind>
void AdSdk_Show(ManagedString* location)
{
    Services::AdSdkShow(Kind, ScriptingStringToUTF8(location));
}

void PushNotifications_SetDisabled(int32_t disabled)
{
    Services::JournalPushDisabled(disabled != 0);
}

// Name and value go on as a pair of texts, and a null value cannot be told from an empty one
// afterwards.
void PushNotifications_SetValue(ManagedString* name, ManagedString* value)
{
    Services::JournalPushValue(ScriptingStringToUTF8(name), ScriptingStringToUTF8(value));
}

void GameServices_SetImplementation(ManagedString* implementation)
{
    Services::JournalGameServicesImplementation(ScriptingStringToUTF8(implementation));
}

// --- The native half of the game's achievements binding, and the engine's social views ---------

void GameCenter_Authenticate(int32_t showLoginScreen)
{
    // A false showLoginScreen still makes the call; it only changes the argument.
    Services::GameCenterAuthenticate(showLoginScreen != 0);
}

int32_t GameCenter_IsAuthenticated()
{
    return BoolToScriptingBool(Services::GameCenterIsAuthenticated());
}

// Score and context are both 64 bits wide and next to each other, so swapping them would compile
// without complaint. The order here has to match the managed declaration.
void GameCenter_ReportScore(int64_t score, int64_t context, ManagedString* leaderboardId)
{
    Services::GameCenterReportScore(score, context, ScriptingStringToUTF8(leaderboardId));
}

void GameCenter_ReportAchievement(ManagedString* achievementId, float percent)
{
    Services::GameCenterReportAchievement(ScriptingStringToUTF8(achievementId), percent);
}

// Returns nothing, so the loaded achievements cannot come back through this call; the same holds
// for the descriptions.
void GameCenter_LoadAchievements()
{
    Services::GameCenterLoadAchievements();
}

void GameCenter_LoadDescriptions()
{
    Services::GameCenterLoadDescriptions();
}

void GameCenter_ResetAchievements()
{
    Services::GameCenterResetAchievements();
}

// The engine's social views: the platform's view on its achievements or leaderboards page.
void Social_ShowAchievementsUI()
{
    // The receiver is set up before the view is asked for, so that it is already there for
    // whatever the bridge reports back. These two views go through GameCenterCalls, not through
    // the Services functions used above.
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ShowAchievementsUI();
}

void Social_ShowLeaderboardUI()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ShowLeaderboardUI();
}

// Null texts are journalled as empty ones; the secret's value never reaches the journal.
void Store_Journal(ManagedString* backend, ManagedString* operation, ManagedString* product)
{
    // A call without an operation is dropped whole. Only null does this: an empty operation is
    // journalled, and so is a call whose backend or product is null.
    if (operation == nullptr)
        return;
    Services::JournalStoreCall(ScriptingStringToUTF8(backend), ScriptingStringToUTF8(operation),
                               ScriptingStringToUTF8(product));
}

// The secret travels as an argument of its own, apart from the texts meant for the journal.
// Folding it into the product or the operation would put it among them.
void Store_JournalSecret(ManagedString* backend, ManagedString* operation, ManagedString* product,
                         ManagedString* secret)
{
    // The same rule as in Store_Journal, tested before the secret is converted, so a dropped call
    // makes no native copy of it.
    if (operation == nullptr)
        return;
    Services::JournalStoreSecretCall(ScriptingStringToUTF8(backend), ScriptingStringToUTF8(operation),
                                     ScriptingStringToUTF8(product), ScriptingStringToUTF8(secret));
}

// --- The social network's SDK ------------------------------------------------------------------

void SocialNetwork_Initialize(ManagedString* call, ManagedString* appId, ManagedString* clientToken)
{
    // The call text is handed on unread, here and in the calls below; LogOut is the one that takes
    // none.
    Services::SocialNetworkInitialize(ScriptingStringToUTF8(call), ScriptingStringToUTF8(appId),
                                      ScriptingStringToUTF8(clientToken));
}

void SocialNetwork_LogIn(ManagedString* call, ManagedString* permission)
{
    Services::SocialNetworkLogIn(ScriptingStringToUTF8(call), ScriptingStringToUTF8(permission));
}

void SocialNetwork_LogOut()
{
    Services::SocialNetworkLogOut();
}

// The image itself does not cross: the service gets the field's name, the file's name and the
// number of bytes. Six of the eight arguments after the call are texts or counts of the same few
// types, so their order has to be kept by hand.
void SocialNetwork_GraphRequest(ManagedString* call, ManagedString* path, ManagedString* method,
                                ManagedString* captionField, ManagedString* caption, ManagedString* imageField,
                                ManagedString* fileName, int32_t byteCount)
{
    Services::SocialNetworkGraphRequest(ScriptingStringToUTF8(call), ScriptingStringToUTF8(path),
                                        ScriptingStringToUTF8(method), ScriptingStringToUTF8(captionField),
                                        ScriptingStringToUTF8(caption), ScriptingStringToUTF8(imageField),
                                        ScriptingStringToUTF8(fileName), byteCount);
}

void SocialNetwork_AppRequest(ManagedString* call, ManagedString* message)
{
    Services::SocialNetworkAppRequest(ScriptingStringToUTF8(call), ScriptingStringToUTF8(message));
}

void SocialNetwork_FeedShare(ManagedString* call, ManagedString* link, ManagedString* linkName,
                             ManagedString* caption, ManagedString* description, ManagedString* picture)
{
    Services::SocialNetworkFeedShare(ScriptingStringToUTF8(call), ScriptingStringToUTF8(link),
                                     ScriptingStringToUTF8(linkName), ScriptingStringToUTF8(caption),
                                     ScriptingStringToUTF8(description), ScriptingStringToUTF8(picture));
}
} // namespace

// The loopback cloud store: operations by id, polled once a frame by the game's provider.
int32_t CloudStore_IsAvailable()
{
    return BoolToScriptingBool(Services::CloudStoreIsAvailable());
}

// Starts an operation and returns its id, the handle for the poll, the getters and
// CloudStore_Release. A null name counts as empty and a null array as no bytes, so operations that
// need neither can pass null.
int32_t CloudStore_Begin(int32_t call, ManagedString* name, ScriptingArray* bytes)
{
    const std::string nameText = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
    const int32_t length = bytes != nullptr ? GetScriptingArrayLength(bytes) : 0;
    // Element 0 is asked for only when there is one; a null or empty array gives a null pointer,
    // which together with length 0 is a valid empty span. The 1 is the element size in bytes.
    const auto* data = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(bytes, 0, 1)) : nullptr;
    // The call number is cast without a check, so the managed constants have to equal the values
    // of CloudStoreCall. The span looks straight into the managed array; no copy is made here.
    return Services::CloudStoreBegin(static_cast<Services::CloudStoreCall>(call), nameText,
                                     std::span<const uint8_t>(data, size_t(length)));
}

// The state crosses as the enumerator's number, so reordering the native enum would change what
// managed code reads.
int32_t CloudStore_Poll(int32_t id)
{
    return static_cast<int32_t>(Services::CloudStorePoll(id));
}

// Null means that the operation has no file, while an existing file of no bytes gives an array of
// length 0. Callers can tell the two apart and should not test the length alone.
ScriptingArray* CloudStore_GetBytes(int32_t id)
{
    // Starts as false, so the result is null unless the service sets it.
    bool hasFile = false;
    const std::vector<uint8_t> data = Services::CloudStoreBytes(id, hasFile);
    if (!hasFile)
        return nullptr;
    // Prefers the class the manager already holds and searches the assemblies by name only when
    // there is no manager or its entry is null.
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    if (byteClass == nullptr)
        byteClass = FindClassInAssemblies("System", "Byte");
    ScriptingArray* array = ScriptingArrayNew(byteClass, 1, static_cast<int32_t>(data.size()));
    // Skips the copy when the allocation gave null, and for empty data, where there is no element
    // 0 to point at.
    if (array != nullptr && !data.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), data.data(), data.size());
    return array;
}

// The names whole, each after the one before and a NUL: a file name may hold a line break, never
// a NUL.
static std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The NUL goes between names, not after the last: "a" and "b" give three bytes, a, NUL, b.
        // An empty list gives an empty text, and so does a list holding one empty name.
        if (i > 0)
            text.push_back('\0');
        text += names[i];
    }
    return text;
}

ManagedString* CloudStore_GetNames(int32_t id)
{
    // The joined text is passed on as a std::string, which carries its length; going through
    // c_str() would cut the list at the first NUL, leaving only the first name.
    return ScriptingStringFromText(JoinNames(Services::CloudStoreNames(id)));
}

ManagedString* CloudStore_GetError(int32_t id)
{
    return ScriptingStringFromText(Services::CloudStoreError(id));
}

int32_t CloudStore_GetValue(int32_t id)
{
    return BoolToScriptingBool(Services::CloudStoreValue(id));
}

// Ends the id's use: read the bytes, names, error or value before this call, since they are looked
// up by the same id.
void CloudStore_Release(int32_t id)
{
    Services::CloudStoreRelease(id);
}

namespace
{
// Gives the document calls below one rule for names: null is treated as the empty name.
std::string TextOf(ManagedString* text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : std::string();
}

// Makes a managed byte array from native data, empty data giving an array of length 0. It takes
// the same steps as CloudStore_GetBytes, so a change to one belongs in the other too. Null comes
// back when the allocation gives null.
ScriptingArray* ByteArrayOf(const std::vector<uint8_t>& data)
{
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    if (byteClass == nullptr)
        byteClass = FindClassInAssemblies("System", "Byte");
    ScriptingArray* array = ScriptingArrayNew(byteClass, 1, static_cast<int32_t>(data.size()));
    if (array != nullptr && !data.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), data.data(), data.size());
    return array;
}
} // namespace

// The document plugin's calls over the same stand-in, answered at once.
int32_t CloudDocuments_SyncKeyValues()
{
    return BoolToScriptingBool(Services::CloudDocumentsSyncKeyValues());
}

int32_t CloudDocuments_IsAvailable()
{
    return BoolToScriptingBool(Services::CloudDocumentsAvailable());
}

ManagedString* CloudDocuments_GetContainerPath()
{
    return ScriptingStringFromText(Services::CloudDocumentsContainer());
}

int32_t CloudDocuments_IsDownloaded(ManagedString* name)
{
    return BoolToScriptingBool(Services::CloudDocumentIsDownloaded(TextOf(name)));
}

int32_t CloudDocuments_Exists(ManagedString* name)
{
    return BoolToScriptingBool(Services::CloudDocumentExists(TextOf(name)));
}

// Reports nothing back; managed code that needs to know the outcome has to ask
// CloudDocuments_Exists.
void CloudDocuments_Delete(ManagedString* name)
{
    Services::CloudDocumentDelete(TextOf(name));
}

void CloudDocuments_Write(ManagedString* name, ScriptingArray* bytes)
{
    const int32_t length = bytes != nullptr ? GetScriptingArrayLength(bytes) : 0;
    // As in CloudStore_Begin, no element pointer is taken from an empty array, so null or empty
    // bytes reach the service as an empty span, and the write is still made.
    const auto* data = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(bytes, 0, 1)) : nullptr;
    Services::CloudDocumentWrite(TextOf(name), std::span<const uint8_t>(data, size_t(length)));
}

ScriptingArray* CloudDocuments_Read(ManagedString* name)
{
    const std::optional<std::vector<uint8_t>> data = Services::CloudDocumentRead(TextOf(name));
    // A missing value becomes null, while a document without content becomes an empty array, so
    // the optional must be tested and not the vector's size.
    return data.has_value() ? ByteArrayOf(*data) : nullptr;
}

// The full paths, NUL-separated as the store's names are.
ManagedString* CloudDocuments_ListFiles()
{
    return ScriptingStringFromText(JoinNames(Services::CloudDocumentList()));
}

// The oldest waiting notification, its records NUL-separated as the listing's names are ("name",
// tab, 0 or 1 for downloaded, tab, the modification time's ticks); null when none waits.
ManagedString* CloudDocuments_TakeChanges()
{
    // Takes one notification per call, so managed code has to call again until it gets null to
    // drain them.
    const std::optional<std::vector<Services::CloudDocumentRecord>> records = Services::CloudDocumentsTakeNotification();
    if (!records.has_value())
        return nullptr;
    std::vector<std::string> lines;
    // A downloaded "a.sav" with ticks 500 becomes a.sav, tab, 1, tab, 500. The last two fields
    // hold no tab themselves, so a reader that splits from the right finds them whatever the name
    // contains.
    for (const Services::CloudDocumentRecord& record : *records)
        lines.push_back(record.name + "\t" + (record.downloaded ? "1" : "0") + "\t" + std::to_string(record.modifiedTicks));
    // A notification without records still goes out, as an empty text; null is kept for the case
    // where none was waiting.
    return ScriptingStringFromText(JoinNames(lines));
}

// Ties each managed method, written as namespace, class and method, to its native function. The
// string holds no parameter list, so the compiler cannot compare the two sides: a changed name,
// parameter order or width has to be changed in the managed declaration as well. The C++ names can
// change freely. A new binding needs its line here, or managed code cannot reach it.
void RegisterServiceBindings()
{
    RegisterInternalCall("Mirel.Services.PluginRelaySender::Send", &PluginRelaySender_Send);
    RegisterInternalCall("Mirel.Services.VideoCapture::StartCapture", &VideoCapture_StartCapture);
    RegisterInternalCall("Mirel.Services.VideoCapture::StopCapture", &VideoCapture_StopCapture);
    RegisterInternalCall("Mirel.Services.VideoSharing::IsSupported", &VideoSharing_IsSupported);
    RegisterInternalCall("Mirel.Services.VideoSharing::IsRecordingSupported", &VideoSharing_IsRecordingSupported);
    RegisterInternalCall("Mirel.Services.VideoSharing::ExcludeSingleCore", &VideoSharing_ExcludeSingleCore);
    RegisterInternalCall("Mirel.Services.VideoSharing::StartRecording", &VideoSharing_StartRecording);
    RegisterInternalCall("Mirel.Services.VideoSharing::StopRecording", &VideoSharing_StopRecording);
    RegisterInternalCall("Mirel.Services.VideoSharing::PauseRecording", &VideoSharing_PauseRecording);
    RegisterInternalCall("Mirel.Services.VideoSharing::ResumeRecording", &VideoSharing_ResumeRecording);
    RegisterInternalCall("Mirel.Services.VideoSharing::ShowSharing", &VideoSharing_ShowSharing);
    RegisterInternalCall("Mirel.Services.VideoSharing::MergeMetadata", &VideoSharing_MergeMetadata);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::Initialize", &AnalyticsSink_Initialize);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportNote", &AnalyticsSink_ReportNote);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportError", &AnalyticsSink_ReportError);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportEvent", &AnalyticsSink_ReportEvent);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportEventWithParameters",
                         &AnalyticsSink_ReportEventWithParameters);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportAmountPurchase", &AnalyticsSink_ReportAmountPurchase);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportProductPurchase", &AnalyticsSink_ReportProductPurchase);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportItemPurchase", &AnalyticsSink_ReportItemPurchase);
    RegisterInternalCall("Mirel.Services.AnalyticsSink::ReportCount", &AnalyticsSink_ReportCount);
    RegisterInternalCall("Mirel.Services.AnalyticsBinding::StartSession", &AnalyticsBinding_StartSession);
    RegisterInternalCall("Mirel.Services.AnalyticsBinding::LogEvent", &AnalyticsBinding_LogEvent);
    RegisterInternalCall("Mirel.Services.AnalyticsBinding::EndTimedEvent", &AnalyticsBinding_EndTimedEvent);
    RegisterInternalCall("Mirel.Services.AnalyticsPackage::Configure", &AnalyticsPackage_Configure);
    RegisterInternalCall("Mirel.Services.AnalyticsPackage::Initialize", &AnalyticsPackage_Initialize);
    RegisterInternalCall("Mirel.Services.AnalyticsPackage::DesignEvent", &AnalyticsPackage_DesignEvent);
    RegisterInternalCall("Mirel.Services.AnalyticsPackage::ErrorEvent", &AnalyticsPackage_ErrorEvent);
    RegisterInternalCall("Mirel.Services.AnalyticsPackage::PurchaseEvent", &AnalyticsPackage_PurchaseEvent);
    RegisterInternalCall("Mirel.Services.NativeAnalytics::InstallExceptionHandler",
                         &NativeAnalytics_InstallExceptionHandler);
    RegisterInternalCall("Mirel.Services.NativeAnalytics::SetCrashReporting", &NativeAnalytics_SetCrashReporting);
    RegisterInternalCall("Mirel.Services.NativeAnalytics::ReportError", &NativeAnalytics_ReportError);
    RegisterInternalCall("Mirel.Services.NativeAnalytics::GetAdvertisingId", &NativeAnalytics_GetAdvertisingId);
    RegisterInternalCall("Mirel.Services.NativeAnalytics::Log", &NativeAnalytics_Log);
    RegisterInternalCall("Mirel.Services.NativeLog::LogLine", &NativeLog_LogLine);
    // The advertising, push-notification and game-services stand-ins (game start-up).
    RegisterInternalCall("Mirel.Services.Advertising::Start", &Advertising_Start);
    RegisterInternalCall("Mirel.Services.Advertising::SwitchOff", &Advertising_SwitchOff);
    RegisterInternalCall("Mirel.Services.Advertising::SetSuppressed", &Advertising_SetSuppressed);
    RegisterInternalCall("Mirel.Services.Advertising::Refresh", &Advertising_Refresh);
    using Kind = Services::AdSdkKind;
    RegisterInternalCall("Mirel.Services.AdSdk::Init", &AdSdk_Init);
    // Three operations for three kinds make nine instantiations. The kind appears both in the
    // managed name and in the template argument, and the two have to agree: a mismatch compiles
    // and acts on the wrong kind of advertisement.
    RegisterInternalCall("Mirel.Services.AdSdk::CacheInterstitial", &AdSdk_Cache<Kind::Interstitial>);
    RegisterInternalCall("Mirel.Services.AdSdk::HasInterstitial", &AdSdk_Has<Kind::Interstitial>);
    RegisterInternalCall("Mirel.Services.AdSdk::ShowInterstitial", &AdSdk_Show<Kind::Interstitial>);
    RegisterInternalCall("Mirel.Services.AdSdk::CacheRewardedVideo", &AdSdk_Cache<Kind::RewardedVideo>);
    RegisterInternalCall("Mirel.Services.AdSdk::HasRewardedVideo", &AdSdk_Has<Kind::RewardedVideo>);
    RegisterInternalCall("Mirel.Services.AdSdk::ShowRewardedVideo", &AdSdk_Show<Kind::RewardedVideo>);
    RegisterInternalCall("Mirel.Services.AdSdk::CacheMoreApps", &AdSdk_Cache<Kind::MoreApps>);
    RegisterInternalCall("Mirel.Services.AdSdk::HasMoreApps", &AdSdk_Has<Kind::MoreApps>);
    RegisterInternalCall("Mirel.Services.AdSdk::ShowMoreApps", &AdSdk_Show<Kind::MoreApps>);
    RegisterInternalCall("Mirel.Services.PushNotifications::SetDisabled", &PushNotifications_SetDisabled);
    RegisterInternalCall("Mirel.Services.PushNotifications::SetValue", &PushNotifications_SetValue);
    RegisterInternalCall("Mirel.Services.GameServices::SetImplementation", &GameServices_SetImplementation);
    RegisterInternalCall("Mirel.Services.GameCenter::Authenticate", &GameCenter_Authenticate);
    RegisterInternalCall("Mirel.Services.GameCenter::IsAuthenticated", &GameCenter_IsAuthenticated);
    RegisterInternalCall("Mirel.Services.GameCenter::ReportScore", &GameCenter_ReportScore);
    RegisterInternalCall("Mirel.Services.GameCenter::ReportAchievement", &GameCenter_ReportAchievement);
    RegisterInternalCall("Mirel.Services.GameCenter::LoadAchievements", &GameCenter_LoadAchievements);
    RegisterInternalCall("Mirel.Services.GameCenter::LoadDescriptions", &GameCenter_LoadDescriptions);
    RegisterInternalCall("Mirel.Services.GameCenter::ResetAchievements", &GameCenter_ResetAchievements);
    RegisterInternalCall("Mirel.Services.Social::ShowAchievementsUI", &Social_ShowAchievementsUI);
    RegisterInternalCall("Mirel.Services.Social::ShowLeaderboardUI", &Social_ShowLeaderboardUI);
    RegisterInternalCall("Mirel.Services.Store::Journal", &Store_Journal);
    RegisterInternalCall("Mirel.Services.Store::JournalSecret", &Store_JournalSecret);
    RegisterInternalCall("Mirel.Services.SocialNetwork::Initialize", &SocialNetwork_Initialize);
    RegisterInternalCall("Mirel.Services.SocialNetwork::LogIn", &SocialNetwork_LogIn);
    RegisterInternalCall("Mirel.Services.SocialNetwork::LogOut", &SocialNetwork_LogOut);
    RegisterInternalCall("Mirel.Services.SocialNetwork::GraphRequest", &SocialNetwork_GraphRequest);
    RegisterInternalCall("Mirel.Services.SocialNetwork::AppRequest", &SocialNetwork_AppRequest);
    RegisterInternalCall("Mirel.Services.SocialNetwork::FeedShare", &SocialNetwork_FeedShare);
    // The functions from here on are defined outside the unnamed namespace and so have external
    // linkage; their names must stay unique across the whole program.
    RegisterInternalCall("Mirel.Services.CloudStore::IsAvailable", &CloudStore_IsAvailable);
    RegisterInternalCall("Mirel.Services.CloudStore::Begin", &CloudStore_Begin);
    RegisterInternalCall("Mirel.Services.CloudStore::Poll", &CloudStore_Poll);
    RegisterInternalCall("Mirel.Services.CloudStore::GetBytes", &CloudStore_GetBytes);
    RegisterInternalCall("Mirel.Services.CloudStore::GetNames", &CloudStore_GetNames);
    RegisterInternalCall("Mirel.Services.CloudStore::GetError", &CloudStore_GetError);
    RegisterInternalCall("Mirel.Services.CloudStore::GetValue", &CloudStore_GetValue);
    RegisterInternalCall("Mirel.Services.CloudStore::Release", &CloudStore_Release);
    RegisterInternalCall("Mirel.Services.CloudDocuments::SyncKeyValues", &CloudDocuments_SyncKeyValues);
    RegisterInternalCall("Mirel.Services.CloudDocuments::IsAvailable", &CloudDocuments_IsAvailable);
    RegisterInternalCall("Mirel.Services.CloudDocuments::GetContainerPath", &CloudDocuments_GetContainerPath);
    RegisterInternalCall("Mirel.Services.CloudDocuments::IsDownloaded", &CloudDocuments_IsDownloaded);
    RegisterInternalCall("Mirel.Services.CloudDocuments::Exists", &CloudDocuments_Exists);
    RegisterInternalCall("Mirel.Services.CloudDocuments::Delete", &CloudDocuments_Delete);
    RegisterInternalCall("Mirel.Services.CloudDocuments::Write", &CloudDocuments_Write);
    RegisterInternalCall("Mirel.Services.CloudDocuments::Read", &CloudDocuments_Read);
    RegisterInternalCall("Mirel.Services.CloudDocuments::ListFiles", &CloudDocuments_ListFiles);
    RegisterInternalCall("Mirel.Services.CloudDocuments::TakeChanges", &CloudDocuments_TakeChanges);
}
