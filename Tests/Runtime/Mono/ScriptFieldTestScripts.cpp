/*
 * Builds the fixture that the script field tests run over: native values behind script wrappers,
 * callbacks that log what they observe, a byte image of one fully populated script, and a one-time
 * startup of the script runtime. Wrapper constructors allocate their native value in a shared,
 * mutex-guarded store and keep only a raw pointer to it. The startup hands the runtime two
 * registration functions, one for each test assembly, then loads both assemblies through the
 * script manager and installs a GUI module. The byte image and the class declarations describe the
 * same layout, so a change to one must be matched in the other.
 */
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/IMGUIModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace FieldTestEngine
{
namespace
{
// The native values of the wrappers, owned here rather than by the collected wrappers: the process
// frees them at its end (or ReleaseNativeValues does), so none outlives its owner unseen.
struct NativeValues
{
    // Guards the four vectors below, both when a wrapper adds a value and when all values are
    // released.
    std::mutex mutex;
    std::vector<std::unique_ptr<::AnimationCurve>> curves;
    std::vector<std::unique_ptr<::Gradient>> gradients;
    std::vector<std::unique_ptr<::RectOffset>> offsets;
    std::vector<std::unique_ptr<::GUIStyle>> styles;
};
NativeValues& Natives()
{
    static NativeValues values;
    return values;
}

// Creates a value, stores its owner in the given vector and returns the raw address for the
// wrapper's m_Ptr. The address survives growth of the vector, because reallocation moves the
// unique_ptrs and not the objects they point at.
template <class T>
void* Keep(std::vector<std::unique_ptr<T>>& values)
{
    std::lock_guard<std::mutex> lock(Natives().mutex);
    values.push_back(std::make_unique<T>());
    return values.back().get();
}
} // namespace

AnimationCurve::AnimationCurve()
{
    m_Ptr.value = Keep(Natives().curves);
}
Gradient::Gradient()
{
    m_Ptr.value = Keep(Natives().gradients);
}
RectOffset::RectOffset()
{
    m_Ptr.value = Keep(Natives().offsets);
}
GUIStyle::GUIStyle()
{
    m_Ptr.value = Keep(Natives().styles);
    // Starts the count that InternalOnAfterDeserialize increments, so a test can tell how often
    // that method ran on this style.
    m_AfterDeserializeCalls = 0;
}

// Destroys the values but leaves each wrapper's m_Ptr unchanged, so those pointers dangle
// afterwards. Wrappers constructed later get fresh values and work as usual.
void ReleaseNativeValues()
{
    NativeValues& values = Natives();
    std::lock_guard<std::mutex> lock(values.mutex);
    values.curves.clear();
    values.gradients.clear();
    values.offsets.clear();
    values.styles.clear();
}

namespace
{
void RegisterFieldTestEngine(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<Object>(image);
    RegisterClass<Component>(image);
    RegisterClass<Transform>(image);
    RegisterClass<GameObject>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<MonoBehaviour>(image);
    RegisterClass<ScriptableObject>(image);
    RegisterClass<SerializeField>(image);
    RegisterClass<SerializePrivateVariables>(image);
    RegisterClass<ISerializationCallbackReceiver>(image);
    RegisterClass<Vector2>(image);
    RegisterClass<Vector3>(image);
    RegisterClass<Vector4>(image);
    RegisterClass<Quaternion>(image);
    RegisterClass<Rect>(image);
    RegisterClass<Matrix4x4>(image);
    RegisterClass<Bounds>(image);
    RegisterClass<Color>(image);
    RegisterClass<Color32>(image);
    RegisterClass<LayerMask>(image);
    RegisterClass<AnimationCurve>(image);
    RegisterClass<Gradient>(image);
    RegisterClass<RectOffset>(image);
    RegisterClass<GUIStyle>(image);
}
} // namespace
} // namespace FieldTestEngine

namespace FieldTestGame
{
// The log lasts for the whole process and nothing here empties it, so entries from an earlier read
// remain until a caller clears the returned vector.
std::vector<std::string>& CallbackEvents()
{
    static std::vector<std::string> events;
    return events;
}

void Payload::OnAfterDeserialize()
{
    std::string event = "payload " + std::to_string(m_Value);
    // Records how far the enclosing receiver had been read when this callback ran. With m_Value 41
    // and m_Later still at its initial -1, the event is "payload 41 later -1"; a stored value in
    // place of -1 shows that the later field was already filled. Without a current receiver the
    // suffix is left out.
    if (Receiver::s_Reading != nullptr)
        event += " later " + std::to_string(Receiver::s_Reading->m_Later);
    CallbackEvents().push_back(event);
}

void Payload::OnBeforeSerialize()
{
    CallbackEvents().push_back("before payload " + std::to_string(m_Value));
}

void Receiver::OnBeforeSerialize()
{
    CallbackEvents().push_back("before receiver");
}

void Receiver::OnAfterDeserialize()
{
    CallbackEvents().push_back("receiver later " + std::to_string(m_Later));
}

// Writes the values in the declaration order of AllKinds. The stream carries no field names here,
// so inserting, removing or reordering a field there requires the same change at the matching
// position.
StoredBytes AllKindsBytes(InstanceID target, InstanceID transform, bool bigEndian)
{
    StoredBytes bytes(bigEndian);
    // Several numbers expose a wrong signedness: 200 read as int8_t would give -56, and 60000 read
    // as int16_t would give -5536.
    bytes.Small(uint8_t(1)).Small(char16_t(u'Z')).Small(int8_t(-5)).Small(uint8_t(200)).Small(int16_t(-300));
    // The 64-bit values need their full width: -1 shifted by 40 is -1099511627776, which a 32-bit
    // read would cut to 0.
    bytes.Small(uint16_t(60000)).I32(-70000).Value(uint32_t(4000000000u)).Value(int64_t(-1) << 40);
    bytes.Value(uint64_t(1) << 63).F32(1.5f).Value(2.25);
    bytes.String("bridge");
    // Vector3, Vector2, Vector4, Rect and Quaternion in turn; the running numbers 1 to 13 make a
    // shifted or swapped component visible.
    bytes.Floats({1, 2, 3}).Floats({4, 5}).Floats({6, 7, 8, 9}).Floats({10, 11, 12, 13}).Floats({0, 0, 0, 1});
    // The matrix row by row: eRC holds 10 * R + C.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            bytes.F32(float(10 * row + column));
    bytes.Floats({1, 2, 3, 4, 5, 6}).Floats({0.25f, 0.5f, 0.75f, 1});
    bytes.Rgba(0x44332211).Value(uint32_t(0x80000001));
    // Both enums hold their second member: Driving as four bytes, High as a single small value.
    bytes.I32(1).Small(uint8_t(1));
    // A curve of one key, a gradient, offsets and a style.
    bytes.I32(1).Floats({0.5f, 2, 0, 0}).I32(1).I32(2).I32(4);
    for (uint32_t key = 0; key < 8; ++key)
        bytes.Rgba(key == 1 ? 0xFF0000FF : 0xFFFFFFFF);
    // The first two times lie at the ends of the uint16_t range, 0 and 65535, and the other six
    // slots are zero.
    for (uint16_t time : {0, 65535, 0, 0, 0, 0, 0, 0})
        bytes.Value(time);
    for (uint16_t time : {0, 65535, 0, 0, 0, 0, 0, 0})
        bytes.Value(time);
    // The two bytes sit side by side and are aligned once as a pair, unlike separate small fields.
    bytes.Value(uint8_t(2)).Value(uint8_t(2)).Align();
    bytes.I32(1).I32(2).I32(3).I32(4);
    // The style begins here and runs up to the two object references.
    bytes.String("box");
    for (int state = 0; state < 8; ++state)
        bytes.Reference(0).Floats({1, 1, 1, 1});
    // The first number of each group is its index, 0 to 3, so that swapped groups can be told
    // apart.
    for (int offsets = 0; offsets < 4; ++offsets)
        bytes.I32(offsets).I32(0).I32(0).I32(0);
    bytes.Reference(0).I32(14).I32(1).I32(4).Value(uint8_t(1)).Value(uint8_t(0)).Align();
    bytes.I32(1).I32(0).Floats({0, 0}).Floats({0, 0}).Value(uint8_t(1)).Value(uint8_t(0)).Align();
    bytes.Reference(target).Reference(transform);
    // The inline Inner: m_A is 41 and m_B is 0.5.
    bytes.I32(41).F32(0.5f);
    // Payload contributes only m_Value; m_Untouched is marked NonSerialized and has no bytes here.
    bytes.I32(99);
    // m_Last acts as an end marker: if an earlier field consumed too many or too few bytes, it
    // would not read back as 12345.
    bytes.I32(12345);
    return bytes;
}

void RegisterFieldTestGame(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    using Mirel::ScriptRuntime::RegisterEnum;
    RegisterEnum<IntMode>(image);
    RegisterEnum<ByteMode>(image);
    RegisterEnum<LongMode>(image);
    RegisterClass<Inner>(image);
    RegisterClass<Payload>(image);
    RegisterClass<AllKinds>(image);
    RegisterClass<AllArrays>(image);
    RegisterClass<AllLists>(image);
    RegisterClass<SelfLinked>(image);
    RegisterClass<FieldRules>(image);
    RegisterClass<RulesBase>(image);
    RegisterClass<PrivateKeeper>(image);
    RegisterClass<CycleA>(image);
    RegisterClass<CycleB>(image);
    RegisterClass<Cycle>(image);
    RegisterClass<Receiver>(image);
    RegisterClass<ByteThenInt>(image);
    RegisterClass<SmallLayout>(image);
    RegisterClass<Linked>(image);
    RegisterClass<LinkHolder>(image);
    RegisterClass<PartnerHolder>(image);
    RegisterClass<ByteArrayHolder>(image);
    RegisterClass<LongNamedAsset>(image);
    RegisterClass<LongNameHolder>(image);
    RegisterClass<FiftyFields>(image);
    RegisterClass<GUISkin>(image);
    RegisterClass<EditedScript>(image);
    // Pair and Tracked are templates, so they are registered as generic definitions; TrackedCount
    // uses both closed over int32_t.
    Mirel::ScriptRuntime::RegisterGenericClass<Pair>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Tracked>(image);
    RegisterClass<TrackedCount>(image);
}
} // namespace FieldTestGame

namespace
{
// The GUI module as the script field reads see it: it reports the test assembly's style class.
class TestIMGUIModule final : public IIMGUI
{
public:
    Mirel::ScriptRuntime::RuntimeClass* GetGUIStyleClass() const override
    {
        return FieldTestEngine::GUIStyle::StaticClass();
    }
};

void WriteMarker(const std::string& folder, const char* name)
{
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the runtime looks at the folder.
    std::ofstream(folder + "/" + name, std::ios::binary) << MakeAssemblyMarkerText(name);
}
} // namespace

void StartScriptFieldTestRuntime()
{
    // The initializer of a function-local static runs once, so later calls return without
    // repeating the startup. A failed setup step aborts the process, since no test could run
    // without the runtime.
    static const bool started = [] {
        // Quiet: the small engine assembly lacks most of what the script manager looks for.
        LogCapture quiet;
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
        FillManagerClassIds();

        // A writable array is required, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/mirel-fields-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        const std::string folder = made;
        WriteMarker(folder, "mscorlib.dll");
        WriteMarker(folder, "MirelEngine.dll");
        WriteMarker(folder, "FieldTests.dll");
        // Both assemblies are registered under the same file names as their markers, and before
        // the runtime is initialized over the folder.
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &FieldTestEngine::RegisterFieldTestEngine);
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("FieldTests.dll", &FieldTestGame::RegisterFieldTestGame);
        const char* argv[] = {""};
        if (!InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv))
            std::abort();
        auto* manager =
            static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The names must be set before InitializeAfterLoad, which starts the manager over them.
        manager->SetAssemblyNames({core::string("MirelEngine.dll"), core::string("FieldTests.dll")});
        manager->InitializeAfterLoad(0);
        SetGlobalManager(kManagerMonoManager, manager);
        // The folder is needed only during startup; the classes themselves come from the
        // registration functions.
        std::filesystem::remove_all(folder);

        // Static storage keeps the module alive after this lambda returns, as only its address is
        // handed over.
        static TestIMGUIModule module;
        SetIMGUIModule(&module);
        return true;
    }();
    (void)started;
}
