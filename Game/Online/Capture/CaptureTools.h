#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/CaptureSource.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedRandom.h"
#include "ScriptAPI/Network/WWW.h"

#include <string>
#include <vector>

// The desktop tools over the scene's movie capture, each with the capture source injected:
// CaptureUploader posts the movie as a multipart web form and logs the answer's headers;
// CaptureConverterLauncher hands the movie to the converter program and opens the page of the
// converted movies; CapturePathLogger writes the movie's path to the log. The movie must lie inside
// the game's player-data folder: the uploader reads it through the local file store, and the
// launcher refuses any other path with ArgumentException before it starts anything. The converter
// is started directly with an argument vector, never through a shell, so a path's spaces,
// semicolons or quotes reach it as part of one argument. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class CaptureUploader final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CaptureUploader, Tarnwell::InjectableBehaviour, "Game.Online", "CaptureUploader")
    CaptureUploader() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<CaptureSource>, source);
    MIREL_FIELD(Ref<MirelEngine::WWW>, request);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The upload as a routine for the caller's coroutine: it yields the running request once and
    // logs its answer when resumed after the request is done.
    Ref<System::Collections::IEnumerator> UploadRoutine();
    MIREL_METHOD(UploadRoutine)

    // Five characters of the id alphabet drawn with the generator; the upload's generator is seeded
    // from the system tick count, so two ids made within one tick are equal.
    static Ref<System::String> RandomId(Ref<System::Random> random);
    MIREL_METHOD(RandomId)

    // Seam for tests: the address posted to in place of the fixed one; empty restores it.
    static void SetUploadAddressForTesting(const std::string& address);
    static std::string UploadAddress();
};

class CaptureConverterLauncher final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CaptureConverterLauncher, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "CaptureConverterLauncher")
    CaptureConverterLauncher() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<CaptureSource>, source);
    // 0, 1 or 2 pick a quality; any other value adds no quality arguments.
    MIREL_FIELD(int32_t, mode) = 1;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void Launch() { Launch(-1); }
    // -1 converts the whole movie, any other index that part of it.
    void Launch(int32_t index);
    MIREL_METHOD_SIG(Launch, void (CaptureConverterLauncher::*)())
    MIREL_METHOD_SIG(Launch, void (CaptureConverterLauncher::*)(int32_t))

    // The converter's arguments after its program name, for the contained path of the movie.
    std::vector<std::string> ConverterArguments(const std::string& path, int32_t index) const;

    // Seam for tests: the program started in place of the converter; empty restores it.
    static void SetProgramForTesting(const std::string& program);
};

class CapturePathLogger final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CapturePathLogger, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "CapturePathLogger")
    CapturePathLogger() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<CaptureSource>, source);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void LogPath();
    MIREL_METHOD(LogPath)
};

} // namespace Game::Online
