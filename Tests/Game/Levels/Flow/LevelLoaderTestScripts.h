#pragma once

#include "Game/Bridge/Input/MaterialSelection.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"

#include <vector>

// The level loader suites' test scripts.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The building input's double for the level start, for "LevelLoaderTests.dll" (which also holds
// the level suites' doubles).
namespace loader_test
{
using Mirel::ScriptRuntime::Ref;

// Remembers every material it was asked to select.
class MaterialSelectionDouble final : public Tarnwell::InjectableBehaviour, public Game::IMaterialSelection
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialSelectionDouble, Tarnwell::InjectableBehaviour, "LevelLoaderTests",
                                    "MaterialSelectionDouble")
    MIREL_IMPLEMENTS(Game::IMaterialSelection)
    MaterialSelectionDouble() : InjectableBehaviour() {}

    void SelectMaterial(Game::PartMaterial material) override { Selected().push_back(static_cast<int>(material)); }
    MIREL_METHOD(SelectMaterial)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    static std::vector<int>& Selected();
};

void RegisterLoaderTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace loader_test
