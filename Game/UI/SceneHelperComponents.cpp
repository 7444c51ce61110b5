/*
 * Implements scene components that work independently of one another and share no state. The
 * spawning ones keep references to their clones and test them with Alive before destroying, since
 * a clone can be destroyed elsewhere in the meantime. The style lookup and the text source work on
 * managed lists and arrays instead; the text source depends on indices that start at -1 and are
 * put back there by DeclareDependencies.
 */
#include "Game/UI/SceneHelperComponents.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// A reference can be non-null while its engine object is already destroyed, so a plain null check
// would not do here.
bool Alive(const Ref<ME::GameObject>& object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get()));
}
} // namespace

// --- PersistentSingleInstance ---

void PersistentSingleInstance::Start()
{
    // Asked as the editor build asks it; the answer changes nothing here.
    (void)ME::Application::get_isEditor();
    // The flag records that an instance was kept, not that it still exists: if the kept object is
    // destroyed, later instances still remove themselves.
    if (instanceKept)
    {
        // Destroys the whole game object, so its other components and its children go with it.
        ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
        return;
    }
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject().Get()));
    instanceKept = true;
}

// --- ParticleEffectSpawner ---

namespace
{
Ref<ME::GameObject> SpawnChild(const Ref<ME::GameObject>& prefab, const Ref<ME::Transform>& parent)
{
    // The clone is created at the parent's world position and rotation, and is attached to the
    // parent only afterwards.
    Ref<ME::Object> clone =
        ME::Object::ObjectInstantiateAt(Ref<ME::Object>(prefab.Get()), parent->get_position(), parent->get_rotation());
    Ref<ME::GameObject> spawned = SR::RefCast<ME::GameObject>(clone);
    // A null cast result from a non-null clone means the wrong type. A null clone passes this
    // check and fails at the next use instead.
    if (spawned.IsNull() && !clone.IsNull())
        SR::Raise<System::InvalidCastException>();
    spawned->get_transform()->set_parent(parent);
    return spawned;
}

void RemoveIfFinished(const Ref<ME::GameObject>& instance)
{
    if (!Alive(instance))
        return;
    Ref<ME::ParticleSystem> system = instance->GetComponent<ME::ParticleSystem>();
    // The component is tested first, so that IsAlive is not called on a missing particle system.
    const bool alive = ME::EngineObjectIsAlive(Ref<ME::Object>(system.Get())) && system->IsAlive(true);
    if (!alive)
        ME::Object::Destroy(Ref<ME::Object>(instance.Get()), 0.0f);
}

void RemoveIfAlive(const Ref<ME::GameObject>& instance)
{
    // The spawner does not clear its references after a removal; this test is what makes later
    // calls skip instances that are gone.
    if (Alive(instance))
        ME::Object::Destroy(Ref<ME::Object>(instance.Get()), 0.0f);
}
} // namespace

void ParticleEffectSpawner::Spawn()
{
    Ref<ME::Transform> own = get_transform();
    // Stored before the second spawn, so if that one raises, the removal methods still reach the
    // first clone. Spawning again overwrites both references, and the removal methods then see the
    // newest pair only.
    firstInstance = SpawnChild(firstPrefab, own);
    secondInstance = SpawnChild(secondPrefab, own);
}

void ParticleEffectSpawner::RemoveFinished()
{
    RemoveIfFinished(firstInstance);
    RemoveIfFinished(secondInstance);
}

void ParticleEffectSpawner::RemoveAll()
{
    RemoveIfAlive(firstInstance);
    RemoveIfAlive(secondInstance);
}

// --- PrefabChildInstance ---

void PrefabChildInstance::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (!Alive(prefab))
        return;
    instance = Tarnwell::GameObjectHelpers::Instantiate(prefab, get_transform(), std::nullopt, std::nullopt,
                                                        std::nullopt, nullptr, Tarnwell::SpawnActivation::LikeTemplate);
}

void PrefabChildInstance::OnDestroyEx()
{
    InjectableBehaviour::OnDestroyEx();
    if (!Alive(instance))
        return;
    ME::Object::DestroyImmediate(Ref<ME::Object>(instance.Get()), false);
    // From here get_Instance gives null, and a repeated call stops at the check above.
    instance = nullptr;
}

// --- GuiStyleSet ---

bool GuiStyleSet::TryGetStyle(Ref<System::String> name, Ref<ME::GUIStyle>& style)
{
    // Cleared before the search, so a failed lookup does not leave the caller holding a style from
    // an earlier one.
    style = nullptr;
    if (styles.IsNull())
        return false;
    for (int32_t i = 0; i < styles->get_Count(); ++i)
    {
        Ref<ME::GUIStyle> candidate = styles->get_Item(i);
        // Null entries are skipped, because reading a name from one would raise.
        if (!candidate.IsNull() &&
            System::String::Equals(candidate->get_name(), name, System::StringComparison::Ordinal))
        {
            style = candidate;
            return true;
        }
    }
    return false;
}

// --- AlternatingTexts ---

namespace
{
// N is deduced from the constant array, so adding a text there needs no length changed here.
template <size_t N>
Ref<AlternatingTexts::TextArray> TextsOf(const char* const (&texts)[N])
{
    Ref<AlternatingTexts::TextArray> array = AlternatingTexts::TextArray::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        (*array)[int32_t(i)] = System::String::New(texts[i]);
    return array;
}

// The next place in a list of the length; -1 means that nothing was picked yet. An empty list
// keeps 0, so the pick raises IndexOutOfRangeException rather than dividing by zero.
int32_t NextIndex(int32_t index, int32_t length)
{
    if (index == -1 || length <= 0)
        return 0;
    return (index + 1) % length;
}
} // namespace

AlternatingTexts::AlternatingTexts() : InjectableBehaviour()
{
    unusedText = System::String::Empty();
    firstTexts = TextsOf(kFirstTexts);
    secondTexts = TextsOf(kSecondTexts);
    // The default is the last entry, "Cross the gap" with the present list. The list must not be
    // empty, or the index would be -1.
    defaultText = (*secondTexts)[secondTexts->GetLength() - 1];
}

void AlternatingTexts::Next()
{
    // Both indices advance on each call, with lengths 2 and 3. From the start the pairs
    // (firstIndex, secondIndex) run (0,0), (1,1), (0,2), (1,0), (0,1), (1,2) and then repeat.
    secondIndex = NextIndex(secondIndex, secondTexts->GetLength());
    firstIndex = NextIndex(firstIndex, firstTexts->GetLength());
    firstText = (*firstTexts)[firstIndex];
    secondText = (*secondTexts)[secondIndex];
}

Ref<Tarnwell::DependencySet> AlternatingTexts::DeclareDependencies()
{
    // The reset value is -1 and not 0, so that the next pick takes entry 0 instead of skipping to
    // entry 1. The lists and defaultText are left as they are.
    firstIndex = -1;
    secondIndex = -1;
    firstText = System::String::Empty();
    secondText = System::String::Empty();
    unusedText = System::String::Empty();
    return Empty();
}

// --- LocalOffsetMover ---

void LocalOffsetMover::Start()
{
    // The move is relative to the current position; the default offset of -0.35 lowers an upright
    // object.
    get_transform()->TransformTranslateSelf(ME::Vector3{0.0f, offset, 0.0f});
}

} // namespace Game
