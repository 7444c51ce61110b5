#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/Controls/IDriveInput.h"

// The game's input settings on the input object: one input source component per input kind, and
// the kind in use. Selecting the source switches that kind's component on and every other one
// off, so only the chosen input reads the device. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class InputSettingsHolder : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InputSettingsHolder, Tarnwell::InjectableBehaviour, "Game", "InputSettingsHolder")
    InputSettingsHolder();

    using SourceArray = System::TypeArrayOf<MirelEngine::MonoBehaviour>;

    static constexpr int32_t kInputKindCount = 6;
    static constexpr const char* kUnknownKind = "No input source for the input kind ";

    MIREL_FIELD(int32_t, inputKind) = 0;
    // Indexed by input kind; each an input component on this object that implements IDriveInput,
    // or none.
    MIREL_FIELD(Ref<SourceArray>, inputSources);

    // The source of inputKind, enabled, with every other source disabled. A kind outside 0-5, or
    // one without a living source that implements IDriveInput, is logged as an error and gives
    // null; the sources are then left as they are.
    Ref<IDriveInput> SelectInputSource();
    MIREL_METHOD(SelectInputSource)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
