/*
 * Filters the type registry's audio objects into a new list in one pass.
 */
#include "Game/Audio/AudioController.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<AudioController::AudioObjectList> AudioController::GetPlayingAudioObjects(bool includePaused)
{
    using Registered = Tarnwell::TypeRegistry::ObjectArray;
    Ref<Registered> all = Tarnwell::TypeRegistry::GetAllOfType(SR::TypeOf<AudioObject>());
    const int32_t count = all->GetLength();
    Ref<AudioObjectList> playing = AudioObjectList::New();
    // Room for the worst case, in which every object passes, so Add need not grow the array.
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
        // One condition covers both cases, so an object that is playing and also marked paused is
        // added once.
        if (object->IsPlaying() || (includePaused && object->isPaused))
            playing->Add(object);
    }
    return playing;
}

} // namespace Game
