/*
 * Supplies a routine that yields nothing and ends when first advanced.
 */
#include "Game/Presentation/BackgroundSetup.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"

namespace Game::Presentation
{

Ref<System::Collections::IEnumerator> BackgroundSetup::Run()
{
    co_return;
}
} // namespace Game::Presentation
