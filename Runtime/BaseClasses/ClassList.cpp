/*
 * Expands one macro list of classes into a lookup table and one register function per class.
 * RegisterClassList stores the caller's table of implemented classes and adds a registration for
 * each listed class but Object. When a register function runs, it goes through
 * RegisterListedClass, which makes sure the base has a record and then adds the class's own, with
 * size and factory if the class is implemented. Both lookups are linear searches by id.
 */
#include "Runtime/BaseClasses/ClassList.h"

#include "Runtime/Core/Diagnostics/Assert.h"

// Every registered class: id, name, base id (-1: none) and whether it is abstract. The ids are
// stored in files and never change. A class whose C++ type exists registers its own factory and
// size; the others are recorded without factory so that ids, names and derivation are complete.
#define MIREL_REGISTERED_CLASSES(X) \
    X(0, Object, -1, true) \
    X(1, GameObject, 18, false) \
    X(2, Component, 18, false) \
    X(3, LevelGameManager, 9, true) \
    X(4, Transform, 2, false) \
    X(5, TimeManager, 6, false) \
    X(6, GlobalGameManager, 9, true) \
    X(8, Behaviour, 2, true) \
    X(9, GameManager, 0, true) \
    X(11, AudioManager, 6, false) \
    X(12, ParticleAnimator, 2, false) \
    X(13, InputManager, 6, false) \
    X(18, EditorExtension, 0, false) \
    X(19, Physics2DSettings, 6, false) \
    X(20, Camera, 8, false) \
    X(21, Material, 130, false) \
    X(23, MeshRenderer, 25, false) \
    X(25, Renderer, 2, true) \
    X(26, ParticleRenderer, 25, false) \
    X(27, Texture, 130, true) \
    X(28, Texture2D, 27, false) \
    X(30, GraphicsSettings, 6, false) \
    X(33, MeshFilter, 2, false) \
    X(43, Mesh, 130, false) \
    X(45, Skybox, 8, false) \
    X(47, QualitySettings, 6, false) \
    X(48, Shader, 49, false) \
    X(49, TextAsset, 130, false) \
    X(50, Rigidbody2D, 2, false) \
    X(53, Collider2D, 8, true) \
    X(54, Rigidbody, 2, false) \
    X(55, PhysicsManager, 6, false) \
    X(56, Collider, 2, true) \
    X(57, Joint, 2, true) \
    X(59, HingeJoint, 57, false) \
    X(64, MeshCollider, 56, false) \
    X(65, BoxCollider, 56, false) \
    X(74, AnimationClip, 207, false) \
    X(78, TagManager, 6, false) \
    X(81, AudioListener, 180, false) \
    X(82, AudioSource, 180, false) \
    X(83, AudioClip, 271, false) \
    X(84, RenderTexture, 27, false) \
    X(88, ParticleEmitter, 2, true) \
    X(89, Cubemap, 28, false) \
    X(90, Avatar, 130, false) \
    X(91, AnimatorController, 93, false) \
    X(92, GUILayer, 8, false) \
    X(93, RuntimeAnimatorController, 130, true) \
    X(94, ScriptMapper, 6, false) \
    X(95, Animator, 320, false) \
    X(96, TrailRenderer, 25, false) \
    X(98, DelayedCallManager, 6, false) \
    X(102, TextMesh, 2, false) \
    X(104, RenderSettings, 3, false) \
    X(108, Light, 8, false) \
    X(111, Animation, 8, false) \
    X(114, MonoBehaviour, 8, false) \
    X(115, MonoScript, 49, false) \
    X(116, MonoManager, 6, false) \
    X(117, Texture3D, 27, false) \
    X(119, Projector, 8, false) \
    X(120, LineRenderer, 25, false) \
    X(121, Flare, 130, false) \
    X(124, FlareLayer, 8, false) \
    X(128, Font, 130, false) \
    X(129, PlayerSettings, 6, false) \
    X(130, NamedObject, 18, true) \
    X(132, GUIText, 133, false) \
    X(133, GUIElement, 8, true) \
    X(134, PhysicMaterial, 130, false) \
    X(135, SphereCollider, 56, false) \
    X(136, CapsuleCollider, 56, false) \
    X(137, SkinnedMeshRenderer, 25, false) \
    X(138, FixedJoint, 57, false) \
    X(141, BuildSettings, 6, false) \
    X(142, AssetBundle, 130, false) \
    X(145, SpringJoint, 57, false) \
    X(146, WheelCollider, 56, false) \
    X(147, ResourceManager, 6, false) \
    X(148, NetworkView, 8, false) \
    X(149, NetworkManager, 6, false) \
    X(150, PreloadData, 130, false) \
    X(153, ConfigurableJoint, 57, false) \
    X(155, MasterServerInterface, 6, false) \
    X(156, TerrainData, 130, false) \
    X(157, LightmapSettings, 3, false) \
    X(180, AudioBehaviour, 8, true) \
    X(198, ParticleSystem, 2, false) \
    X(199, ParticleSystemRenderer, 25, false) \
    X(200, ShaderVariantCollection, 130, false) \
    X(207, Motion, 130, true) \
    X(212, SpriteRenderer, 25, false) \
    X(213, Sprite, 130, false) \
    X(218, Terrain, 8, false) \
    X(222, CanvasRenderer, 2, false) \
    X(223, Canvas, 8, false) \
    X(224, RectTransform, 4, false) \
    X(225, CanvasGroup, 8, false) \
    X(258, LightProbes, 130, false) \
    X(271, SampleClip, 130, false) \
    X(273, AudioMixerGroup, 130, false) \
    X(300, RuntimeInitializeOnLoadManager, 6, false) \
    X(320, DirectorPlayer, 8, true)

namespace
{
// One row of the list. registerFunction takes no arguments, so it cannot be told which class it
// serves; each class therefore has a function of its own with the id built in.
struct RegisteredClass
{
    ClassID classID;
    // Points at a string literal made from the list's name, so it stays valid for the whole run.
    const char* name;
    ClassID baseClassID;
    bool isAbstract;
    void (*registerFunction)();
};

#define MIREL_DECLARE_REGISTER_FUNCTION(id, Name, base, abstract) void Register##Name##Class();
// The functions are declared first because the table below takes their addresses, while their
// bodies need RegisterListedClass, which searches that table. For X(4, Transform, 2, false) the
// three expansions give the declaration of RegisterTransformClass, the row {4, "Transform", 2,
// false, &RegisterTransformClass} and a body that calls RegisterListedClass(4).
MIREL_REGISTERED_CLASSES(MIREL_DECLARE_REGISTER_FUNCTION)
#undef MIREL_DECLARE_REGISTER_FUNCTION

#define MIREL_CLASS_ENTRY(id, Name, base, abstract) {id, #Name, base, abstract, &Register##Name##Class},
constexpr RegisteredClass kRegisteredClasses[] = {MIREL_REGISTERED_CLASSES(MIREL_CLASS_ENTRY)};
#undef MIREL_CLASS_ENTRY

// Null for an id that is not listed, such as 7. The ids have gaps, so an id is not an index into
// the table.
const RegisteredClass* FindRegisteredClass(ClassID classID)
{
    for (const RegisteredClass& entry : kRegisteredClasses)
    {
        if (entry.classID == classID)
            return &entry;
    }
    return nullptr;
}

// The caller's array is kept by pointer, not copied. Register functions read it whenever they run,
// so it must stay alive and unchanged until the last of them has. With a count of 0 the pointer is
// never read.
const ImplementedClass* g_ImplementedClasses = nullptr;
size_t g_ImplementedClassCount = 0;

// Null means the class is listed but has no C++ type registered, which both callers accept.
const ImplementedClass* FindImplementedClass(ClassID classID)
{
    for (size_t i = 0; i < g_ImplementedClassCount; ++i)
    {
        const ImplementedClass& entry = g_ImplementedClasses[i];
        if (entry.classID == classID)
            return &entry;
    }
    return nullptr;
}

// Bases first, recursively down to Object, so that every record links to its base's record.
void RegisterListedClass(ClassID classID)
{
    const RegisteredClass* entry = FindRegisteredClass(classID);
    MIREL_ASSERT(entry != nullptr);
    if (entry == nullptr)
        return;
    // GameObject (1) has base 18, which stands after it in the list, and 18 has base 0.
    // Registering 1 first therefore adds the records in the order 0, 18, 1, and the list needs no
    // particular order. Object's base of -1 ends the recursion, and a base that already has a
    // record is not registered again for its next derived class. The bases must not form a cycle,
    // or the recursion would not end.
    if (entry->baseClassID >= 0 && FindClassRecord(entry->baseClassID) == nullptr)
    {
        const RegisteredClass* base = FindRegisteredClass(entry->baseClassID);
        MIREL_ASSERT(base != nullptr);
        // Goes through the base's own register function, which comes back here with the base's id.
        if (base != nullptr)
            base->registerFunction();
    }
    const ImplementedClass* implemented = FindImplementedClass(classID);
    // A class without an implementation still gets a record, with size 0 and no factory, so
    // classes derived from it find their base.
    AddClassRecord(entry->classID, entry->baseClassID, entry->name, implemented ? implemented->size : 0,
                   implemented ? implemented->factory : nullptr, entry->isAbstract);
}

#define MIREL_DEFINE_REGISTER_FUNCTION(id, Name, base, abstract)                                      \
    void Register##Name##Class() { RegisterListedClass(id); }
// Defined after RegisterListedClass, which the bodies call.
MIREL_REGISTERED_CLASSES(MIREL_DEFINE_REGISTER_FUNCTION)
#undef MIREL_DEFINE_REGISTER_FUNCTION
}

void RegisterClassList(const ImplementedClass* implemented, size_t count)
{
    // Both must be set before the loop, as FindImplementedClass searches them.
    g_ImplementedClasses = implemented;
    g_ImplementedClassCount = count;
    for (const RegisteredClass& entry : kRegisteredClasses)
    {
        // Object gets no registration of its own. Its record appears when a class directly below
        // it, such as EditorExtension (18) or GameManager (9), is registered and pulls in its
        // base.
        if (entry.classID == 0)
            continue;
        const ImplementedClass* implemented = FindImplementedClass(entry.classID);
        // Only the hooks are handed over here, null where the class has none; size and factory are
        // looked up again when the register function runs.
        AddClassRegistration(entry.classID, entry.registerFunction, implemented ? implemented->init : nullptr,
                             implemented ? implemented->postInit : nullptr,
                             implemented ? implemented->cleanup : nullptr);
    }
}
