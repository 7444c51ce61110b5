#include "Game/Online/Ludovane.h"

namespace Game::Online
{

void Ludovane::Awake()
{
    Tarnwell::SingletonComponent<Ludovane>::Awake();
    InitializeImplementation();
}

void Ludovane::SetImplementation(Ref<LudovaneBackend> backend)
{
    implementation = backend;
    Ref<System::String> name;
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(backend.Get())))
        name = backend->GetType()->get_Name();
    s_SetImplementation(name.Get());
}
} // namespace Game::Online
