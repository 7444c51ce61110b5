#pragma once

#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The tutorial suites' test scripts.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The tutorial suites' scripts for "TutorialTests.dll": a localization of one table from a text,
// and the level suites' doubles.
namespace tutorial_test
{
using Mirel::ScriptRuntime::Ref;

class StepTexts final : public Game::LocalizationService
{
    MIREL_CLASS(StepTexts, Game::LocalizationService, "TutorialTests", "StepTexts")

    MIREL_FIELD(Ref<System::String>, tableText);

    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override;
    MIREL_METHOD(LoadTable)
};

void RegisterTutorialTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace tutorial_test
