#pragma once

#include "Game/Framework/Audio/AudioController.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Camera.h"

// The whole game's pause while something else owns the screen (the advertising flow around its
// full-screen advertisements): time scale 0, frame rate 1, the active camera off and, when asked,
// every sound. Pauses
// nest: only the outermost Pause saves and freezes, only the Resume that ends the outermost pause
// restores, and that Resume's flag decides whether the sound comes back. The saved values are those
// of the outermost Pause; what other code changes meanwhile is overwritten. Main thread; the state
// is one per process.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class ApplicationPauseHandler final : public System::Object
{
    MIREL_CLASS(ApplicationPauseHandler, System::Object, "Tarnwell", "ApplicationPauseHandler")

    using AudioObjectList = Game::AudioController::AudioObjectList;

    MIREL_STATIC_FIELD_F(int32_t, savedFrameRate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(float, savedTimeScale, Mirel::ScriptRuntime::kFieldPrivate);
    // The camera the outermost Pause switched off; one destroyed meanwhile is not switched back on.
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::Camera>, disabledCamera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, pauseCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, savedSoundBlock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AudioObjectList>, pausedAudioObjects, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, savedListenerPause, Mirel::ScriptRuntime::kFieldPrivate);

    static void Pause(bool withAudio);
    // An unbalanced Resume logs an error and changes nothing.
    static void Resume(bool withAudio);
    static bool IsPaused() { return pauseCount > 0; }
    MIREL_METHOD(Pause)
    MIREL_METHOD(Resume)
    MIREL_METHOD(IsPaused)

    // Pauses the audio controller's playing objects and blocks new sounds (when there is a
    // controller), then the listener; ResumeAudio undoes both. Objects paused before stay paused.
    static void PauseAudio();
    static void ResumeAudio();
    MIREL_METHOD(PauseAudio)
    MIREL_METHOD(ResumeAudio)

    // The main camera when it is alive and enabled, else the first of the enabled cameras, else
    // null.
    static Ref<MirelEngine::Camera> FindActiveCamera();
    MIREL_METHOD(FindActiveCamera)
};

} // namespace Tarnwell
