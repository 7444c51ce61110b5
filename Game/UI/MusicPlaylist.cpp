#include "Game/UI/MusicPlaylist.h"

namespace Game
{

int32_t MusicPlaylist::Next(const Ref<TrackArray>& tracks, int32_t position)
{
    const int32_t count = tracks.IsNull() ? 0 : tracks->GetLength();
    if (count == 0)
        return -1;
    // From the last track, and from a stored position outside the list, back to the first.
    return position < 0 || position >= count - 1 ? 0 : position + 1;
}

Ref<System::String> MusicPlaylist::TrackAt(const Ref<TrackArray>& tracks, int32_t position)
{
    if (tracks.IsNull() || position < 0 || position >= tracks->GetLength())
        return nullptr;
    return (*tracks)[position];
}

void MusicPlaylist::Advance()
{
    buildingPosition = Next(buildingTracks, buildingPosition);
    drivingPosition = Next(drivingTracks, drivingPosition);
}

} // namespace Game
