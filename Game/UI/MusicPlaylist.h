#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The level's music: one list of track audio ids for building and one for driving, each with a
// position that moves to the next track (cycling) whenever a level sets its music up, and the id
// of the track now playing, which the level's music writes. A position of -1 means no track was
// chosen yet. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MusicPlaylist : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MusicPlaylist, Tarnwell::InjectableBehaviour, "Game", "MusicPlaylist")
    MusicPlaylist() = default;

    using TrackArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    MIREL_FIELD(Ref<TrackArray>, buildingTracks);
    MIREL_FIELD(Ref<TrackArray>, drivingTracks);
    MIREL_FIELD(int32_t, buildingPosition) = -1;
    MIREL_FIELD(int32_t, drivingPosition) = -1;
    MIREL_FIELD(Ref<System::String>, nowPlaying);

    // Each list to its next track, back to the first after the last; an empty or missing list
    // stays at -1.
    void Advance();
    MIREL_METHOD(Advance)
    // The track at the list's position; null while the position is not on a track.
    Ref<System::String> get_CurrentBuildingTrack() { return TrackAt(buildingTracks, buildingPosition); }
    Ref<System::String> get_CurrentDrivingTrack() { return TrackAt(drivingTracks, drivingPosition); }
    Ref<System::String> get_NowPlaying() { return nowPlaying; }
    void set_NowPlaying(Ref<System::String> value) { nowPlaying = value; }
    MIREL_METHOD(get_CurrentBuildingTrack)
    MIREL_METHOD(get_CurrentDrivingTrack)
    MIREL_METHOD(get_NowPlaying)
    MIREL_METHOD(set_NowPlaying)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    static int32_t Next(const Ref<TrackArray>& tracks, int32_t position);
    static Ref<System::String> TrackAt(const Ref<TrackArray>& tracks, int32_t position);
};

} // namespace Game
