/*
 * Puts the audio options, sliders, click sound, music starters and play log classes into the
 * script assembly's image. One function makes a registration call per class on the image it
 * receives and keeps no state of its own. The area order in GameClassAreas.h applies: a line moved
 * to another area must still come after the bases of its class.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Audio/AudioOptions.h"
#include "Game/Audio/AudioTestButtons.h"
#include "Game/Audio/MenuSounds.h"
#include "Game/Audio/MusicStarter.h"
#include "Game/Utilities/AudioPlayLog.h"
#include "Game/Utilities/SliderSettingBehaviour.h"
#include "Game/Persistence/PrefsValue.h"
#include "Game/UI/MusicPlaylist.h"

namespace Game
{

void RegisterGameAudioClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<SliderSettingBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<AudioOptions>(image);
    Mirel::ScriptRuntime::RegisterClass<VolumeSlider>(image);
    Mirel::ScriptRuntime::RegisterClass<MusicVolumeSlider>(image);
    Mirel::ScriptRuntime::RegisterClass<SoundVolumeSlider>(image);
    Mirel::ScriptRuntime::RegisterClass<MusicStarter>(image);
    Mirel::ScriptRuntime::RegisterClass<AudioTestButtons>(image);
    Mirel::ScriptRuntime::RegisterClass<ControlClickSound>(image);
    Mirel::ScriptRuntime::RegisterClass<PlaylistStarter>(image);
    Mirel::ScriptRuntime::RegisterClass<AudioPlayLog>(image);
}

} // namespace Game
