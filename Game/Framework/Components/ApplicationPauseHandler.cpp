/*
 * Freezing and releasing run through one static counter: the step from 0 to 1 saves the time
 * scale, frame rate and camera before overriding them, and the step back to 0 writes the saved
 * values back. Sound is a separate pair, called from those two steps only when their flag asks for
 * it, which keeps its own saved state in the same static fields.
 */
#include "Game/Framework/Components/ApplicationPauseHandler.h"

#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

namespace Tarnwell
{

namespace
{
void LogMessage(const char* text)
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(text)));
}
} // namespace

void ApplicationPauseHandler::FreezeForOverlay(bool pauseAudio)
{
    // A nested freeze must not save again: it would record the frozen time scale 0 and frame rate
    // 1 as the values to restore.
    if (freezeCount == 0)
    {
        LogMessage("Application paused");
        savedTimeScale = MirelEngine::Time::get_timeScale();
        MirelEngine::Time::set_timeScale(0.0f);
        savedTargetFrameRate = MirelEngine::Application::get_targetFrameRate();
        MirelEngine::Application::set_targetFrameRate(1);
        // Kept for the release, because a switched-off main camera no longer passes the enabled
        // check in FindActiveCamera.
        disabledCamera = FindActiveCamera();
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(disabledCamera.Get())))
            disabledCamera->set_enabled(false);
        if (pauseAudio)
            Pause();
    }
    freezeCount = freezeCount + 1;
}

void ApplicationPauseHandler::UnfreezeAfterOverlay(bool resumeAudio)
{
    if (freezeCount == 0)
    {
        MirelEngine::Debug::DebugLogErrorMessage(
            Ref<System::Object>(System::String::New("Application resumed without a pause")));
        return;
    }
    // After two freezes the first release takes the count from 2 to 1 and returns with everything
    // still frozen; the second reaches 0 and restores.
    freezeCount = freezeCount - 1;
    if (freezeCount > 0)
        return;
    LogMessage("Application resumed");
    MirelEngine::Time::set_timeScale(savedTimeScale);
    MirelEngine::Application::set_targetFrameRate(savedTargetFrameRate);
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(disabledCamera.Get())))
        disabledCamera->set_enabled(true);
    disabledCamera = nullptr;
    if (resumeAudio)
        Resume();
}

Ref<MirelEngine::Camera> ApplicationPauseHandler::FindActiveCamera()
{
    Ref<MirelEngine::Camera> main = MirelEngine::Camera::get_main();
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(main.Get())) && main->get_enabled())
        return main;
    Ref<MirelEngine::Camera::CameraArray> all = MirelEngine::Camera::get_allCameras();
    if (!all.IsNull() && all->GetLength() > 0)
        return (*all)[0];
    return nullptr;
}

void ApplicationPauseHandler::Pause()
{
    Ref<Game::AudioController> controller = Game::AudioController::get_InstanceIfExists();
    if (!controller.IsNull())
    {
        // Read before the block is switched on below, so that sounds already disabled before the
        // pause stay disabled after Resume.
        savedSoundBlock = controller->get_AudioDisabled();
        pausedAudioObjects = Game::AudioController::GetPlayingAudioObjects(false);
        const int32_t count = pausedAudioObjects->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Game::AudioObject> object = (*pausedAudioObjects)[i];
            // With true, an object still in its pause fade counts as paused and is left to finish
            // it.
            if (!object->IsPaused(true))
                object->Pause();
        }
        if (!controller->get_AudioDisabled())
            controller->set_AudioDisabled(true);
    }
    savedListenerPause = MirelEngine::AudioListener::get_pause();
    MirelEngine::AudioListener::set_pause(true);
}

void ApplicationPauseHandler::Resume()
{
    MirelEngine::AudioListener::set_pause(savedListenerPause);
    Ref<Game::AudioController> controller = Game::AudioController::get_InstanceIfExists();
    if (!controller.IsNull())
    {
        if (controller->get_AudioDisabled() != savedSoundBlock)
            controller->set_AudioDisabled(savedSoundBlock);
        if (!pausedAudioObjects.IsNull())
        {
            const int32_t count = pausedAudioObjects->Count();
            for (int32_t i = 0; i < count; ++i)
                (*pausedAudioObjects)[i]->Unpause();
        }
    }
    // Drops the references, so a later Resume without a new Pause finds no list and unpauses
    // nothing.
    pausedAudioObjects = nullptr;
}

} // namespace Tarnwell
