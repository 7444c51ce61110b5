#pragma once

#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Replay/Video/VideoRecordingService.h"

// The localized texts that choose their key or fill their text differently: the text that names
// the achievements and leaderboards service, the text with a second key for devices without video
// recording, and the selector that sets a localized text's key by the platform the game runs on.
// Main thread.
namespace Game
{

// Replaces every kPlaceholder in its text by the name of the achievements and leaderboards
// service's back end; without a live service or back end, one warning and the text unchanged.
class PlaceholderLocalizedText : public LocalizedText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlaceholderLocalizedText, LocalizedText, "Game", "PlaceholderLocalizedText")
    PlaceholderLocalizedText() : LocalizedText() {}

    static constexpr const char* kPlaceholder = "{service}";
    static constexpr const char* kNoServiceWarning =
        "PlaceholderLocalizedText: no game services back end names the service; the text is shown unfilled";

    Ref<System::String> PostProcess(Ref<System::String> text) override;
    MIREL_METHOD(PostProcess)
};

// Shows its key while the video recording service is available, else alternateKey.
class AlternateKeyText : public LocalizedText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AlternateKeyText, LocalizedText, "Game", "AlternateKeyText")
    AlternateKeyText() : LocalizedText() {}

    MIREL_FIELD_F(Ref<VideoRecordingService>, condition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, alternateKey);

    Ref<System::String> GetKey() override;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(GetKey)
    MIREL_METHOD(DeclareDependencies)
};

// Once its target is injected, sets the target's key to the key of the platform the engine
// reports and updates the target's text. A platform key left empty falls back to defaultKey; an
// empty defaultKey is an error and leaves the target as it is.
class PlatformKeySelector : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlatformKeySelector, Tarnwell::InjectableBehaviour, "Game", "PlatformKeySelector")
    PlatformKeySelector() : InjectableBehaviour() {}

    static constexpr const char* kNoDefaultKeyError = "PlatformKeySelector: no default key is set; the key is left";

    MIREL_FIELD(Ref<System::String>, defaultKey);
    MIREL_FIELD(Ref<System::String>, windowsKey);
    MIREL_FIELD(Ref<System::String>, macKey);
    MIREL_FIELD(Ref<System::String>, linuxKey);
    MIREL_FIELD(Ref<System::String>, iosKey);
    MIREL_FIELD(Ref<System::String>, androidKey);
    MIREL_FIELD_F(Ref<LocalizedText>, target, Mirel::ScriptRuntime::kFieldPrivate);

    // The key of the platform the engine reports.
    Ref<System::String> KeyForPlatform();
    // The key of a runtime platform value.
    Ref<System::String> KeyFor(int32_t platform);
    // After the target's injection: its key and text, or the missing default key's error.
    void ApplyKey();
    MIREL_METHOD(KeyForPlatform)
    MIREL_METHOD(KeyFor)
    MIREL_METHOD(ApplyKey)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
