/*
 * Asks for the video recording flow as an optional dependency and forwards a click to its Share,
 * guarding for a flow that is null.
 */
#include "Game/Levels/Replay/VideoShareButton.h"

#include "Game/Levels/Replay/VideoRecordingFlow.h"

namespace Game
{

Ref<Tarnwell::DependencySet> VideoShareButton::DeclareDependencies()
{
    Ref<VideoShareButton> self(this);
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<VideoRecordingFlow>(self, flow, nullptr, false, false));
}

void VideoShareButton::OnClick()
{
    if (!flow.IsNull())
        flow->Share();
}

} // namespace Game
