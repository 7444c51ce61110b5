/*
 * Fills the test assembly "Tests.dll" with its script classes and opens it. OpenTestAssembly
 * initialises the runtime, hands RegisterTestAssembly over as a callback and then opens the
 * assembly by name; the callback registers the ordinary classes into the image it receives and
 * passes the same image on for the generic ones.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Tests/Platform/ScriptRuntime/GenericScripts.h"

namespace TestGame
{
using namespace Mirel::ScriptRuntime;

// The test assembly's one registration list, bases first.
void RegisterTestAssembly(AssemblyImage* image)
{
    RegisterClass<TestEngine::SerializeField>(image);
    RegisterClass<TestEngine::HideInInspector>(image);
    RegisterClass<TestEngine::Vector3>(image);
    RegisterClass<TestEngine::Gauge>(image);
    RegisterEnum<TestEngine::Mode>(image);
    RegisterEnum<TestEngine::Gear>(image);
    RegisterEnum<TestEngine::Layer>(image);
    RegisterClass<TestEngine::Object>(image);
    RegisterClass<TestEngine::Behaviour>(image);
    RegisterClass<Mover>(image);
    RegisterClass<FastMover>(image);
    RegisterClass<Ticker>(image);
    RegisterClass<DoubleTicker>(image);
    RegisterClass<Settings>(image);
    RegisterClass<Outer>(image);
    // A nested class needs its own entry after the class that encloses it.
    RegisterClass<Outer::Inner>(image);
    RegisterClass<Roster>(image);
    RegisterClass<Finalizable>(image);
    RegisterClass<ThrowingFinalizer>(image);
    RegisterClass<Constructed>(image);
    RegisterClass<Counter>(image);
    RegisterClass<DisposableCounter>(image);
    RegisterClass<InspectedBase>(image);
    RegisterClass<Inspected>(image);
    RegisterClass<Marked>(image);
    RegisterClass<Reflected>(image);
    TestGeneric::RegisterGenericTestClasses(image);
}

AssemblyImage* OpenTestAssembly()
{
    RuntimeApiInitialize("Test Root Domain");
    // Registration comes before the open, and both must use the same assembly name.
    RuntimeApiRegisterAssembly("Tests.dll", &RegisterTestAssembly);
    return RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "Tests.dll");
}

} // namespace TestGame

namespace TestGeneric
{
using namespace Mirel::ScriptRuntime;

void RegisterGenericTestClasses(AssemblyImage* image)
{
    // The first four are named without type arguments; LevelScore is registered like an ordinary
    // class.
    RegisterGenericClass<IValue>(image);
    RegisterGenericClass<ComputedValue>(image);
    RegisterGenericClass<KeyedValue>(image);
    RegisterGenericClass<Singleton>(image);
    RegisterClass<LevelScore>(image);
}

} // namespace TestGeneric
