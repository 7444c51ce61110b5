/*
 * Declares two script doubles that the tests put on game objects in place of real collaborators.
 * The playback double appends one letter per interface call to a string and answers from constants
 * or from fields the test sets, so a test can compare which calls came and in what order. The
 * advertisement double answers its kind and readiness from two fields. Both classes have to be
 * registered in the suite's assembly before a test adds them.
 */
#pragma once

#include "Game/LevelState/PlaybackFlow.h"
#include "Game/Online/Ads/AdProviders.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"
#include "ScriptAPI/Core/Component.h"

// Scripts of the suite of the game's small classes, in their own "GameClassTests.dll".
namespace gameclass_test
{
using Mirel::ScriptRuntime::Ref;

// A playback flow that writes down the operations called on it, one letter each, and answers
// from its fields.
class RecordingPlayback final : public Tarnwell::InjectableBehaviour, public Game::IPlaybackFlow
{
    MIREL_CLASS(RecordingPlayback, Tarnwell::InjectableBehaviour, "GameClassTests", "RecordingPlayback")
    MIREL_IMPLEMENTS(Game::IPlaybackFlow)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }

    // These three fields are the answers to get_IsPlaying, get_PlaybackWindow and
    // ClampPlaybackWindow; a test sets them before it clicks.
    MIREL_FIELD(bool, playing) = false;
    MIREL_FIELD(MirelEngine::Vector4, window);
    MIREL_FIELD(MirelEngine::Vector4, clamped);
    // The last window given to the setter. It stays zero when the setter is not called, which is
    // how a test sees that no window was taken.
    MIREL_FIELD(MirelEngine::Vector4, applied);
    // Null until the first call; a test sets it back to null to drop what was noted earlier.
    MIREL_FIELD(Ref<System::String>, calls);

    // The comma operator notes the letter first and then returns the value behind it. Letters
    // differ in case: "w" is the window being read, "W" the window being set.
    bool get_HasRecording() override { return Note("h"), true; }
    float get_Duration() override { return Note("d"), 0.0f; }
    float get_CurrentTime() override { return Note("t"), 0.0f; }
    void SetTime(float) override { Note("T"); }
    bool get_IsPaused() override { return Note("p"), false; }
    void Stop() override { Note("S"); }
    void Rewind() override { Note("R"); }
    MirelEngine::Vector4 get_PlaybackWindow() override { return Note("w"), window; }
    float get_Speed() override { return Note("s"), 1.0f; }
    // The argument is ignored, so the test alone decides whether the clamp seems to have moved the
    // start.
    MirelEngine::Vector4 ClampPlaybackWindow(MirelEngine::Vector4) override { return Note("c"), clamped; }
    bool get_IsPlaying() override { return Note("i"), playing; }
    void set_Speed(float) override { Note("V"); }
    bool get_IsAtEnd() override { return Note("e"), false; }
    void Play() override { Note("P"); }
    void Pause() override { Note("Z"); }
    void set_PlaybackWindow(MirelEngine::Vector4 value) override
    {
        Note("W");
        applied = value;
    }
    MIREL_METHOD(get_HasRecording)
    MIREL_METHOD(get_Duration)
    MIREL_METHOD(get_CurrentTime)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(Stop)
    MIREL_METHOD(Rewind)
    MIREL_METHOD(get_PlaybackWindow)
    MIREL_METHOD(get_Speed)
    MIREL_METHOD(ClampPlaybackWindow)
    MIREL_METHOD(get_IsPlaying)
    MIREL_METHOD(set_Speed)
    MIREL_METHOD(get_IsAtEnd)
    MIREL_METHOD(Play)
    MIREL_METHOD(Pause)
    MIREL_METHOD(set_PlaybackWindow)

private:
    void Note(const char* letter)
    {
        // Builds a new string per call, starting from an empty one while the field is still null.
        calls = System::String::Concat(calls.IsNull() ? System::String::New("") : calls, System::String::New(letter));
    }
};

// An advertisement provider of one kind on the scheduler's object.
class StubAdProvider final : public Game::Online::StandInAdProvider
{
    MIREL_CLASS(StubAdProvider, Game::Online::StandInAdProvider, "GameClassTests", "StubAdProvider")
    MIREL_FIELD(int32_t, kind) = 0;
    // Off at first, so a test has to switch readiness on.
    MIREL_FIELD(bool, ready) = false;
    int32_t get_AdKind() override { return kind; }
    bool IsReady() override { return ready; }
    Ref<System::String> get_ProviderName() override { return Ref<System::String>(System::String::New("StubAdProvider")); }
    MIREL_METHOD(get_AdKind)
    MIREL_METHOD(IsReady)
    MIREL_METHOD(get_ProviderName)
};

// Has the signature that OpenAssemblies takes as its callback.
void RegisterGameClassTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace gameclass_test
