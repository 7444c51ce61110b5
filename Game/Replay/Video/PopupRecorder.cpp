/*
 * The popup layer is written before the notice goes out, so a listener told here already finds it
 * set.
 */
#include "Game/Replay/Video/PopupRecorder.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game
{

void PopupRecorder::ShowSharing()
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kShowing)));
    keyedValues->SetValue(System::String::New(kPopupLayer), System::String::New(kVideoPopup));
    NotifyChanged();
}

} // namespace Game
