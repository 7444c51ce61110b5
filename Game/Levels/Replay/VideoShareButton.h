#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"

// The result screen's share button: a click hands the run's video, or the run's replay to be
// recorded as one, to the level's video recording flow; in a scene without a flow it does
// nothing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingFlow;

class VideoShareButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoShareButton, Tarnwell::CachedComponentBehaviour, "Game", "VideoShareButton")
    VideoShareButton() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<VideoRecordingFlow>, flow, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

} // namespace Game
