#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// The catalogue of level names: records stored with the scene, each pairing a level's name (its
// identifier in the level table) with the localization key of the name the screens show. Read
// only; nothing adds or removes records at run time. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelNameRecord final : public System::Object
{
    MIREL_CLASS(LevelNameRecord, System::Object, "Game", "LevelNameRecord")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, nameKey);
};

class LevelNameCatalogue : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelNameCatalogue, Tarnwell::InjectableBehaviour, "Game", "LevelNameCatalogue")
    LevelNameCatalogue() : InjectableBehaviour() {}

    using RecordArray = Mirel::ScriptRuntime::ManagedArray<Ref<LevelNameRecord>>;

    MIREL_FIELD(Ref<RecordArray>, records);

    // The name key of the first record whose key equals the key (ordinally); null when none does,
    // for a null key, and without records. Records left empty in the scene are passed over.
    Ref<System::String> FindNameKey(Ref<System::String> key);
    MIREL_METHOD(FindNameKey)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
