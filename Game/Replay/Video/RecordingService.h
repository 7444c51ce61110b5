#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Video/RecordingProviders.h"
#include "Game/Replay/Video/RecordingWrapper.h"
#include "Game/Replay/Video/VideoRecordingService.h"

// The recording service the recording setters ask: whether recording is on offer on this device
// (the video recording service's switch), whether the recording object has chosen a back end, and
// whether that back end is available. It answers from the components on its own object. Main
// thread only.
namespace Game
{

class RecordingService : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingService, Tarnwell::InjectableBehaviour, "Game", "RecordingService")
    RecordingService() : InjectableBehaviour() {}

    bool RecorderQuery9()
    {
        Ref<VideoRecordingService> video = GetComponent<VideoRecordingService>();
        return MirelEngine::IsAlive(Ref<MirelEngine::Object>(video.Get())) && video->IsSupported();
    }
    bool RecorderQuery10()
    {
        Ref<RecordingWrapper> wrapper = GetComponent<RecordingWrapper>();
        return MirelEngine::IsAlive(Ref<MirelEngine::Object>(wrapper.Get())) && !wrapper->get_Provider().IsNull();
    }
    bool RecorderQuery11()
    {
        Ref<RecordingWrapper> wrapper = GetComponent<RecordingWrapper>();
        if (!MirelEngine::IsAlive(Ref<MirelEngine::Object>(wrapper.Get())))
            return false;
        Ref<RecordingProvider> provider = wrapper->get_Provider();
        return MirelEngine::IsAlive(Ref<MirelEngine::Object>(provider.Get())) && provider->IsAvailable();
    }
    MIREL_METHOD(RecorderQuery9)
    MIREL_METHOD(RecorderQuery10)
    MIREL_METHOD(RecorderQuery11)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
