#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The one object that outside senders (native plugins) address by name: their notifications
// arrive as queued messages to its entries and leave as events; the user-interface layer raises
// requests through it, reads its busy state and places a square preview by its settings. It
// survives scene loads and is reached through its static instance. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// Where the preview square sits, in the consumer's pixel coordinates: at the origin, at the far end
// of x, of y or of both (the square's side taken off), or at the offset alone.
enum class PreviewCorner : int32_t
{
    MinXMinY = 0,
    MaxXMinY = 1,
    MinXMaxY = 2,
    MaxXMaxY = 3,
    Absolute = 4,
};
MIREL_ENUM(PreviewCorner, "Tarnwell", "PreviewCorner")
MIREL_ENUM_VALUES(PreviewCorner, {"MinXMinY", PreviewCorner::MinXMinY}, {"MaxXMinY", PreviewCorner::MaxXMinY},
                  {"MinXMaxY", PreviewCorner::MinXMaxY}, {"MaxXMaxY", PreviewCorner::MaxXMaxY},
                  {"Absolute", PreviewCorner::Absolute})

using RelayEvent = Mirel::ScriptRuntime::Event<void()>;
using RelayCodeEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;
using RelayHandler = Mirel::ScriptRuntime::Delegate<void()>;
using RelayCodeHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

class PluginEventRelay : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PluginEventRelay, MirelEngine::MonoBehaviour, "Tarnwell", "PluginEventRelay")

    // The name outside senders address; the platform's stand-in sender uses the same text.
    static constexpr const char* kObjectName = "PluginEventRelay";
    static constexpr const char* kBadNumberText = "Not a decimal 32-bit integer: ";

    // The live relay; set when one wakes (a later one replaces it) and left set when it is
    // destroyed, so callers test it with the engine's null test.
    MIREL_STATIC_FIELD_F(Ref<PluginEventRelay>, Instance, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_FIELD(bool, keepAcrossScenes) = true;
    // Kept for its accessors; nothing here reads it.
    MIREL_FIELD(bool, optionFlag) = true;
    // Raise the follow-up request after every end notification.
    MIREL_FIELD(bool, autoFollowUp) = true;
    MIREL_FIELD(PreviewCorner, previewCorner) = PreviewCorner::MaxXMinY;
    MIREL_FIELD(MirelEngine::Vector2, previewOffset) = {0.0f, 0.0f};
    MIREL_FIELD(float, previewSize) = 100.0f;
    // A fraction of the screen height.
    MIREL_FIELD(float, previewRelativeSize) = 0.1f;
    MIREL_FIELD(bool, useRelativeSize) = true;
    // Scene data only.
    MIREL_FIELD(Ref<MirelEngine::Object>, sceneReference);
    MIREL_FIELD(Ref<MirelEngine::Object>, referenceA);
    MIREL_FIELD(Ref<MirelEngine::Object>, referenceB);
    MIREL_FIELD(int32_t, counter) = 0;
    MIREL_FIELD(bool, isSupported) = false;
    // The events and the run state below are the running game's, never scene data.
    MIREL_FIELD_F(RelayCodeEvent, ResultReceived, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, RunStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayCodeEvent, Closed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, RunEnded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, NoticeA, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, NoticeB, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, StartRequested, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, SecondaryRequested, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, FollowUpRequested, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(RelayEvent, StopRequested, Mirel::ScriptRuntime::kFieldPrivate);
    // A follow-up asked for while busy, released by the next end notification.
    MIREL_FIELD_F(bool, followUpPending, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Between a start notification and the next end, result or close notification.
    MIREL_FIELD_F(bool, isBusy, Mirel::ScriptRuntime::kFieldPrivate) = false;

    static Ref<PluginEventRelay> get_Instance() { return Instance; }
    MIREL_METHOD(get_Instance)

    // Registers, keeps the object across scene loads when asked, and takes the fixed name: on the
    // awake message, so the instance is there before any user-interface component enables.
    void Awake();

    // --- Settings ---------------------------------------------------------------------------------
    bool get_keepAcrossScenes() { return keepAcrossScenes; }
    void set_keepAcrossScenes(bool value) { keepAcrossScenes = value; }
    bool get_optionFlag() { return optionFlag; }
    void set_optionFlag(bool value) { optionFlag = value; }
    bool get_autoFollowUp() { return autoFollowUp; }
    void set_autoFollowUp(bool value) { autoFollowUp = value; }
    Ref<MirelEngine::Object> get_referenceA() { return referenceA; }
    Ref<MirelEngine::Object> get_referenceB() { return referenceB; }
    bool get_isSupported() { return isSupported; }
    bool get_isBusy() { return isBusy; }
    void set_isBusy(bool value) { isBusy = value; }
    bool get_followUpPending() { return followUpPending; }
    void set_followUpPending(bool value) { followUpPending = value; }
    MirelEngine::Vector2 get_previewOffset() { return previewOffset; }
    void set_previewOffset(MirelEngine::Vector2 value) { previewOffset = value; }
    PreviewCorner get_previewCorner() { return previewCorner; }
    void set_previewCorner(PreviewCorner value) { previewCorner = value; }
    float get_previewSize() { return previewSize; }
    void set_previewSize(float value) { previewSize = value; }
    float get_previewRelativeSize() { return previewRelativeSize; }
    void set_previewRelativeSize(float value) { previewRelativeSize = value; }
    bool get_useRelativeSize() { return useRelativeSize; }
    void set_useRelativeSize(bool value) { useRelativeSize = value; }
    int32_t get_counter() { return counter; }
    void set_counter(int32_t value) { counter = value; }
    MIREL_METHOD(get_keepAcrossScenes)
    MIREL_METHOD(set_keepAcrossScenes)
    MIREL_METHOD(get_optionFlag)
    MIREL_METHOD(set_optionFlag)
    MIREL_METHOD(get_autoFollowUp)
    MIREL_METHOD(set_autoFollowUp)
    MIREL_METHOD(get_referenceA)
    MIREL_METHOD(get_referenceB)
    MIREL_METHOD(get_isSupported)
    MIREL_METHOD(get_isBusy)
    MIREL_METHOD(set_isBusy)
    MIREL_METHOD(get_followUpPending)
    MIREL_METHOD(set_followUpPending)
    MIREL_METHOD(get_previewOffset)
    MIREL_METHOD(set_previewOffset)
    MIREL_METHOD(get_previewCorner)
    MIREL_METHOD(set_previewCorner)
    MIREL_METHOD(get_previewSize)
    MIREL_METHOD(set_previewSize)
    MIREL_METHOD(get_previewRelativeSize)
    MIREL_METHOD(set_previewRelativeSize)
    MIREL_METHOD(get_useRelativeSize)
    MIREL_METHOD(set_useRelativeSize)
    MIREL_METHOD(get_counter)
    MIREL_METHOD(set_counter)

    // --- The preview square -----------------------------------------------------------------------
    // Pixels: the relative size times the screen height, or the fixed size.
    float GetPreviewSide();
    // By the corner, with the screen size read now; a corner outside the enumeration is placed at
    // the offset, as the absolute one is.
    MirelEngine::Vector2 GetPreviewPosition();
    MIREL_METHOD(GetPreviewSide)
    MIREL_METHOD(GetPreviewPosition)

    // --- Requests from game code: one event each, no state ----------------------------------------
    void RequestStart() { StartRequested.Raise(); }
    void RequestSecondary() { SecondaryRequested.Raise(); }
    void RequestFollowUp() { FollowUpRequested.Raise(); }
    void RequestStop() { StopRequested.Raise(); }
    // While busy the request is held for the next end notification.
    void RequestFollowUpWhenIdle();
    MIREL_METHOD(RequestStart)
    MIREL_METHOD(RequestSecondary)
    MIREL_METHOD(RequestFollowUp)
    MIREL_METHOD(RequestStop)
    MIREL_METHOD(RequestFollowUpWhenIdle)

    // --- Notification entries, called by name by outside senders only ----------------------------
    void OnRunStarted();
    // RunEnded, then the follow-up when automatic or pending.
    void OnRunEnded();
    // Leaves busy (a pending follow-up stays); with handlers, raises the parsed number. Text that
    // is not a decimal 32-bit integer logs one warning and raises nothing.
    void OnResult(Ref<System::String> text);
    // Leaves busy and drops a pending follow-up; with handlers, as OnResult.
    void OnClosed(Ref<System::String> text);
    void OnNoticeA() { NoticeA.Raise(); }
    void OnNoticeB() { NoticeB.Raise(); }
    MIREL_METHOD(OnRunStarted)
    MIREL_METHOD(OnRunEnded)
    MIREL_METHOD(OnResult)
    MIREL_METHOD(OnClosed)
    MIREL_METHOD(OnNoticeA)
    MIREL_METHOD(OnNoticeB)

    // The invariant Int32 parse: optional white space around an optional sign and decimal digits,
    // within the 32-bit range. False, nothing logged, for anything else (a missing text among it).
    static bool TryParseInteger(Ref<System::String> text, int32_t& value);
    // The entries' parse; 0 with one warning naming the quoted text when it is not such a number.
    static int32_t ParseInteger(Ref<System::String> text);
    MIREL_METHOD(ParseInteger)

private:
    // The number, or one warning (with the relay as context) and false.
    bool ParseEntryNumber(Ref<System::String> text, int32_t& value);
};
} // namespace Tarnwell
