/*
 * Keeps a list of platforms and tells whether the one the game runs on is absent from it. The
 * constructors make the list up front, yet the list's methods still accept a null one: the test
 * passes, Add makes a new list and Remove does nothing.
 */
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"

namespace Game
{

PlatformList::PlatformList()
{
    values = ValueList::New();
}

namespace
{
int32_t IndexOf(PlatformList::ValueList& list, MirelEngine::RuntimePlatform value)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i] == value)
            return i;
    return -1;
}
} // namespace

bool PlatformList::IsActiveOnCurrentPlatform()
{
    // A list stored as none excludes nothing, like an empty one.
    if (values.IsNull())
        return true;
    const MirelEngine::RuntimePlatform current = MirelEngine::Application::get_platform();
    for (int32_t i = 0; i < values->Count(); ++i)
    {
        if ((*values)[i] == current)
            return false;
    }
    return true;
}

void PlatformList::Add(MirelEngine::RuntimePlatform value)
{
    if (values.IsNull())
        values = ValueList::New();
    // Keeping values unique here lets Remove, which takes out one occurrence, fully undo an Add.
    if (IndexOf(*values, value) < 0)
        values->Add(value);
}

void PlatformList::Remove(MirelEngine::RuntimePlatform value)
{
    if (values.IsNull())
        return;
    if (const int32_t at = IndexOf(*values, value); at >= 0)
        values->RemoveAt(at);
}

PlatformExclusion::PlatformExclusion()
{
    platforms = Mirel::ScriptRuntime::New<PlatformList>();
}

} // namespace Game
