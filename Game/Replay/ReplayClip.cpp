/*
 * Answers questions about a clip's samples by walking its tracks, skipping null tracks and those
 * without samples. Both getters use the same test, so while the tracks stay unchanged a true
 * get_HasData means get_Length will not raise.
 */
#include "Game/Replay/ReplayClip.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <algorithm>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

ReplayClip::ReplayClip()
    : tracks(Tracks::New())
{
}

ReplayClip::ReplayClip(Ref<Tracks> tracks, ReplaySettings settings)
    : tracks(tracks)
    , settings(settings)
{
}

float ReplayClip::get_Length()
{
    bool any = false;
    float length = 0.0f;
    if (!tracks.IsNull())
        for (const Ref<Persistence::RecordedObject>& track : *tracks)
        {
            if (track.IsNull() || !track->get_HasSamples())
                continue;
            // The first track with samples sets the length outright instead of competing with the
            // initial 0. Last times 2 and 5.5 give 5.5.
            length = any ? std::max(length, track->lastTime) : track->lastTime;
            any = true;
        }
    if (!any)
        SR::Raise<System::IndexOutOfRangeException>("The replay clip has no track with samples.");
    return length;
}

bool ReplayClip::get_HasData()
{
    if (tracks.IsNull())
        return false;
    for (const Ref<Persistence::RecordedObject>& track : *tracks)
        if (!track.IsNull() && track->get_HasSamples())
            return true;
    return false;
}

} // namespace Game
