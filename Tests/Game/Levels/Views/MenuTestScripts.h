#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

#include <initializer_list>

// The menu suites' test scripts, and a script manager for copies' script components.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The menu suites' doubles, for "LevelMenuTests.dll" beside the level suites' own: a localization
// service that answers from a few texts the test gives.
namespace menu_test
{
using Mirel::ScriptRuntime::Ref;

class TextsDouble final : public Game::LocalizationService
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextsDouble, Game::LocalizationService, "LevelMenuTests", "TextsDouble")
    using TextMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    TextsDouble();

    MIREL_FIELD(Ref<TextMap>, texts);

    // The given text of the key; the key itself for any other.
    Ref<System::String> GetText(Ref<System::String> key) override;
    Ref<Game::LanguageTable> LoadTable(Ref<System::String>) override { return nullptr; }
    MIREL_METHOD(GetText)
    MIREL_METHOD(LoadTable)

    void Set(const char* key, const char* text);
};

// Copies bind their script components through the scripts' assets, which only a script manager
// makes: without one a copy's scripts are missing. Installs a manager (unless one runs) with a
// script for each class, and answers it for the uninstall, which removes both; null when one ran.
void* InstallScriptManager(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> classes);
void UninstallScriptManager(void* manager);

// The level suites' doubles and these.
void RegisterMenuTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace menu_test
