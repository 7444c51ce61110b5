#pragma once

#include "Game/Framework/Audio/AudioController.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Camera.h"

// The whole game's freeze while something else owns the screen (the advertising SDK's more-apps
// page): time scale 0, frame rate 1, the active camera off and, when asked, every sound. Freezes
// nest: only the first freeze saves and freezes, only the release that ends the last freeze
// restores, and that release's flag decides whether the sound comes back. The saved values are
// those of the first freeze; what other code changes meanwhile is overwritten. Main thread; the
// state is one per process.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class ApplicationPauseHandler final : public System::Object
{
    MIREL_CLASS(ApplicationPauseHandler, System::Object, "Tarnwell", "ApplicationPauseHandler")

    using AudioObjectList = Game::AudioController::AudioObjectList;

    MIREL_STATIC_FIELD_F(int32_t, savedTargetFrameRate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(float, savedTimeScale, Mirel::ScriptRuntime::kFieldPrivate);
    // The camera the outermost freeze switched off; one destroyed meanwhile is not switched back on.
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::Camera>, disabledCamera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, freezeCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, savedSoundBlock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AudioObjectList>, pausedAudioObjects, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, savedListenerPause, Mirel::ScriptRuntime::kFieldPrivate);

    static void FreezeForOverlay(bool pauseAudio);
    // A release without a freeze logs an error and changes nothing (the count stays at 0).
    static void UnfreezeAfterOverlay(bool resumeAudio);
    static bool IsFrozen() { return freezeCount > 0; }
    MIREL_METHOD(FreezeForOverlay)
    MIREL_METHOD(UnfreezeAfterOverlay)
    MIREL_METHOD(IsFrozen)

    // Pauses the audio controller's playing objects and blocks new sounds (when there is a
    // controller), then the listener; Resume undoes both. Objects paused before stay paused.
    static void Pause();
    static void Resume();
    MIREL_METHOD(Pause)
    MIREL_METHOD(Resume)

    // The main camera when it is alive and enabled, else the first of the enabled cameras, else
    // null.
    static Ref<MirelEngine::Camera> FindActiveCamera();
    MIREL_METHOD(FindActiveCamera)
};

} // namespace Tarnwell
