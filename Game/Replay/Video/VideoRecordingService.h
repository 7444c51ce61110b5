#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The video recording service the screens ask whether recording a video is on offer on this
// device. What stands here so far is its availability, a switch of the scene: off until the
// gameplay video capture comes, so the texts that depend on it show their fallback. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingService : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingService, Tarnwell::InjectableBehaviour, "Game",
                                    "VideoRecordingService")
    VideoRecordingService() : InjectableBehaviour() {}

    MIREL_FIELD(bool, available) = false;

    bool IsAvailable() const { return available; }
    MIREL_METHOD(IsAvailable)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
