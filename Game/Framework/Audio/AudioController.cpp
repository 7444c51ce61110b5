#include "Game/Framework/Audio/AudioController.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kNoController = "AudioController: no audio controller exists to play ";
}

Ref<AudioController::AudioObjectList> AudioController::GetPlayingAudioObjects(bool includePaused)
{
    using Registered = Tarnwell::TypeRegistry::ObjectArray;
    Ref<Registered> all = Tarnwell::TypeRegistry::GetAllOfType(SR::TypeOf<AudioObject>());
    const int32_t count = all->GetLength();
    Ref<AudioObjectList> playing = AudioObjectList::New();
    if (count > 0)
        playing->_items = AudioObjectList::Items::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Object> member = (*all)[i];
        if (member.IsNull())
            SR::ThrowNullReference();
        Ref<AudioObject> object = SR::RefCast<AudioObject>(member);
        if (object.IsNull())
            SR::Raise<System::InvalidCastException>();
        if (object->IsPlaying() || (includePaused && object->isPaused))
            playing->Add(object);
    }
    return playing;
}

Ref<AudioController> AudioController::PlayingController(Ref<System::String> audioId)
{
    Ref<AudioController> controller = get_InstanceIfExists();
    if (controller.IsNull())
    {
        Ref<System::String> message = System::String::Concat(
            Ref<System::String>(System::String::New(kNoController)),
            audioId.IsNull() ? Ref<System::String>(System::String::New("(null)")) : audioId);
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(message.Get()));
    }
    return controller;
}

Ref<AudioObject> AudioController::Play(Ref<System::String> audioId)
{
    PlayingController(audioId);
    return nullptr;
}

Ref<AudioObject> AudioController::PlayAtTransform(Ref<System::String> audioId, Ref<MirelEngine::Transform>)
{
    PlayingController(audioId);
    return nullptr;
}

Ref<AudioObject> AudioController::PlayMusic(Ref<System::String> audioId, float, float, float)
{
    PlayingController(audioId);
    return nullptr;
}

void AudioController::Stop(Ref<System::String> audioId)
{
    if (audioId.IsNull())
        return;
    Ref<Tarnwell::TypeRegistry::ObjectArray> all = Tarnwell::TypeRegistry::GetAllOfType(SR::TypeOf<AudioObject>());
    const int32_t count = all->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioObject> object = SR::RefCast<AudioObject>((*all)[i]);
        if (!object.IsNull() && System::String::Equals(object->audioId, audioId))
            object->Stop();
    }
}

} // namespace Game
