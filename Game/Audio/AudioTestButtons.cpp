/*
 * Button both draws itself and reports its click, so a press plays its sound within the same OnGUI
 * call.
 */
#include "Game/Audio/AudioTestButtons.h"

#include "Game/Framework/Audio/AudioController.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/Math/Rect.h"

namespace Game
{
namespace ME = MirelEngine;

void AudioTestButtons::OnGUI()
{
    if (ME::GUI::Button(ME::RectCtor(10.0f, 10.0f, 100.0f, 30.0f), System::String::New(kFirstLabel)))
        AudioController::Play(System::String::New(kFirstAudioId));
    // Top edge 50 = 10 + height 30 + a gap of 10.
    if (ME::GUI::Button(ME::RectCtor(10.0f, 50.0f, 100.0f, 30.0f), System::String::New(kSecondLabel)))
        AudioController::Play(System::String::New(kSecondAudioId));
}

} // namespace Game
