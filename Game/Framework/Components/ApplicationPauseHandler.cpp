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

void ApplicationPauseHandler::Pause(bool withAudio)
{
    if (pauseCount == 0)
    {
        LogMessage("Application paused");
        savedTimeScale = MirelEngine::Time::get_timeScale();
        MirelEngine::Time::set_timeScale(0.0f);
        savedFrameRate = MirelEngine::Application::get_targetFrameRate();
        MirelEngine::Application::set_targetFrameRate(1);
        disabledCamera = FindActiveCamera();
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(disabledCamera.Get())))
            disabledCamera->set_enabled(false);
        if (withAudio)
            PauseAudio();
    }
    pauseCount = pauseCount + 1;
}

void ApplicationPauseHandler::Resume(bool withAudio)
{
    if (pauseCount == 0)
    {
        MirelEngine::Debug::DebugLogErrorMessage(
            Ref<System::Object>(System::String::New("Application resumed without a pause")));
        return;
    }
    pauseCount = pauseCount - 1;
    if (pauseCount > 0)
        return;
    LogMessage("Application resumed");
    MirelEngine::Time::set_timeScale(savedTimeScale);
    MirelEngine::Application::set_targetFrameRate(savedFrameRate);
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(disabledCamera.Get())))
        disabledCamera->set_enabled(true);
    disabledCamera = nullptr;
    if (withAudio)
        ResumeAudio();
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

void ApplicationPauseHandler::PauseAudio()
{
    Ref<Game::AudioController> controller = Game::AudioController::get_InstanceIfExists();
    if (!controller.IsNull())
    {
        savedSoundBlock = controller->get_AudioDisabled();
        pausedAudioObjects = Game::AudioController::GetPlayingAudioObjects(false);
        const int32_t count = pausedAudioObjects->Count();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Game::AudioObject> object = (*pausedAudioObjects)[i];
            if (!object->IsPaused(true))
                object->Pause();
        }
        if (!controller->get_AudioDisabled())
            controller->set_AudioDisabled(true);
    }
    savedListenerPause = MirelEngine::AudioListener::get_pause();
    MirelEngine::AudioListener::set_pause(true);
}

void ApplicationPauseHandler::ResumeAudio()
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
    pausedAudioObjects = nullptr;
}

} // namespace Tarnwell
