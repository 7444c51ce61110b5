/*
 * Registers the managed classes of the test assembly and keeps the records that its callbacks
 * make. CallLogCallback and SendEvents append what they are handed to file-level lists, and
 * TakeLogged and TakeSent move those lists out, so that a test sees what came since the last take.
 * The log list has a mutex because its callback may come from another thread; the batch list has
 * none and relies on being used by one thread at a time.
 */
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <mutex>

namespace MonoTestGame
{
using namespace Mirel::ScriptRuntime;

// Bases first.
void RegisterMonoTestAssembly(AssemblyImage* image)
{
    RegisterClass<MonoTestEngine::Object>(image);
    RegisterClass<MonoTestEngine::Component>(image);
    RegisterClass<MonoTestEngine::Behaviour>(image);
    RegisterClass<MonoTestEngine::Transform>(image);
    RegisterClass<MonoTestEngine::RectTransform>(image);
    RegisterClass<MonoTestEngine::TestGizmo>(image);
    RegisterClass<MonoTestEngine::GameObject>(image);
    RegisterClass<MonoTestEngine::TextAsset>(image);
    RegisterClass<MonoTestEngine::Camera>(image);
    RegisterClass<MonoTestEngine::CullingGroup>(image);
    RegisterClass<MonoTestEngine::AudioCamera>(image);
    RegisterClass<MonoTestEngine::MonoBehaviour>(image);
    RegisterClass<MonoTestEngine::ScriptableObject>(image);
    RegisterClass<MonoTestEngine::RenderTexture>(image);
    RegisterClass<MonoTestEngine::Collision>(image);
    RegisterClass<MonoTestEngine::BitStream>(image);
    RegisterClass<MonoTestEngine::NetworkMessageInfo>(image);
    RegisterClass<MonoTestEngine::UnhandledExceptionHandler>(image);
    RegisterClass<MonoTestEngine::Application>(image);
    RegisterClass<MonoTestEngine::Keyframe>(image);
    RegisterClass<UpdateFirst>(image);
    RegisterClass<UpdateSecond>(image);
    RegisterClass<BaseMover>(image);
    RegisterClass<DerivedMover>(image);
    RegisterClass<StaticUpdater>(image);
    RegisterClass<CoroutineStart>(image);
    RegisterClass<PlainStart>(image);
    RegisterClass<CoroutineUpdate>(image);
    RegisterClass<Collides>(image);
    RegisterClass<CollidesTwice>(image);
    RegisterClass<Pauses>(image);
    RegisterClass<TakesObjects>(image);
    RegisterClass<RendersOne>(image);
    RegisterClass<AbstractScript>(image);
    RegisterClass<NotAScript>(image);
    RegisterClass<Settings>(image);
    RegisterClass<LoadHooksBase>(image);
    RegisterClass<LoadHooks>(image);
    RegisterClass<Outer>(image);
    // Follows Outer, which it names as its enclosing class.
    RegisterClass<Outer::Inner>(image);
}

} // namespace MonoTestGame

namespace MonoTestEngine
{
namespace
{
std::mutex s_LoggedMutex;
std::vector<Application::LoggedEntry> s_Logged;
} // namespace

void Application::CallLogCallback(Ref<System::String> message, Ref<System::String> stackTrace, int32_t type,
                                  bool isMainThread)
{
    std::lock_guard<std::mutex> lock(s_LoggedMutex);
    // The managed strings are stored as UTF-8 copies, so an entry holds no reference to managed
    // objects and stays valid after they are collected.
    s_Logged.push_back({Mirel::ScriptRuntime::ToUTF8(message.Get()), Mirel::ScriptRuntime::ToUTF8(stackTrace.Get()),
                        type, isMainThread});
}

namespace
{
std::vector<CullingGroup::Batch> s_Sent;
} // namespace

void CullingGroup::SendEvents(Ref<CullingGroup> group, System::IntPtr events, int32_t count)
{
    // The group is kept as a bare address, good for comparing identity but not for keeping the
    // object alive.
    Batch batch {group.Get(), {}};
    // The events come as one block of 8-byte records. With a count of 2, bytes 0 to 7 become the
    // first entry and bytes 8 to 15 the second; a count of 0 still records a batch, with no
    // events. The bytes are copied, so the caller may reuse the block.
    const uint8_t* bytes = static_cast<const uint8_t*>(events.value);
    for (int32_t i = 0; i < count; ++i)
        batch.events.push_back(std::vector<uint8_t>(bytes + 8 * i, bytes + 8 * (i + 1)));
    s_Sent.push_back(std::move(batch));
}

std::vector<CullingGroup::Batch> CullingGroup::TakeSent()
{
    std::vector<Batch> sent;
    // The swap leaves the shared list empty without copying the batches.
    sent.swap(s_Sent);
    return sent;
}

std::vector<Application::LoggedEntry> Application::TakeLogged()
{
    // Held over the swap, so an entry logged meanwhile lands either in this result or in the next
    // one, never in both.
    std::lock_guard<std::mutex> lock(s_LoggedMutex);
    std::vector<LoggedEntry> logged;
    logged.swap(s_Logged);
    return logged;
}
} // namespace MonoTestEngine
