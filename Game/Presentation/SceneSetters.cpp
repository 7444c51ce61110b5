/*
 * One-shot adjustments that components apply to engine-wide settings, materials, a camera or an
 * animator, plus a stepwise shader loader. Most check their preconditions first and return without
 * a change when one is missing. The lens copier and the shader loader work across several calls:
 * the first gets its camera in an injection step and copies in Update, the second advances one
 * name per resumption and publishes its materials as it goes.
 */
#include "Game/Presentation/SceneSetters.h"

#include "Game/Bridge/BuildingController.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Shader.h"

namespace Game::Presentation
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// Takes the base object reference, which is why callers rewrap their typed references before
// asking.
bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}
} // namespace

// --- Quality level ---

void QualityLevelSetter::Apply()
{
    if (ME::Application::get_isEditor())
        return;
    // Logged before the remaining tests, so the line appears outside the editor even when the
    // level stays as it is.
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kApplyLine)));
    if (BuildingController::GetQualityTier() != 1)
        return;
    Ref<ME::QualitySettings::Names> names = ME::QualitySettings::get_names();
    if (names.IsNull() || names->GetLength() == 0)
        return;
    // Level 0 is selected by index below, so its name is checked first; a project whose first
    // level has another name is left alone.
    Ref<System::String> first = (*names)[0];
    if (first.IsNull() || first->ToUTF8() != kQualityLevelNames[0])
        return;
    // The limit is inclusive: a width of 512 switches down, 513 does not.
    if (ME::Screen::get_width() <= kMaxNarrowWidth)
        ME::QualitySettings::SetQualityLevel(0, false);
}

// --- Screen orientation ---

void ScreenOrientationSetter::Apply()
{
    if (skip)
        return;
    bool portrait = false;
    bool landscape = false;
    switch (orientationMode)
    {
    case 1:
        landscape = true;
        break;
    case 2:
        portrait = true;
        break;
    case 3:
        portrait = true;
        landscape = true;
        break;
    default:
        // Leaves before the setters, so an unknown mode keeps the current rotation settings
        // intact.
        return;
    }
    // Both portrait directions share one flag and both landscape directions the other. Mode 1
    // therefore forbids the two portrait ones and allows the two landscape ones.
    ME::Screen::set_autorotateToPortrait(portrait);
    ME::Screen::set_autorotateToPortraitUpsideDown(portrait);
    ME::Screen::set_autorotateToLandscapeLeft(landscape);
    ME::Screen::set_autorotateToLandscapeRight(landscape);
    // Comes last, so automatic rotation is requested with the allowed directions already in place.
    ME::Screen::set_orientation(ME::ScreenOrientation::AutoRotation);
}

// --- Render queues ---

void RenderQueueSetter::Start()
{
    const int32_t count = entries.IsNull() ? 0 : entries->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RenderQueueEntry> entry = (*entries)[i];
        // An empty entry or one without materials is passed over; later entries still apply. A
        // material listed in two entries ends with the queue of the later one.
        if (entry.IsNull() || entry->materials.IsNull())
            continue;
        for (int32_t m = 0; m < entry->materials->GetLength(); ++m)
        {
            Ref<ME::Material> material = (*entry->materials)[m];
            if (Alive(Ref<ME::Object>(material.Get())))
                material->set_renderQueue(entry->renderQueue);
        }
    }
    // Destroys this component only, not its game object, and does so even when there were no
    // entries.
    ME::Object::Destroy(Ref<ME::Object>(this), 0.0f);
}

// --- Parent camera lens ---

namespace
{
// The empty dependency set is yielded first, and the camera is looked up only when the routine is
// resumed. Until then the camera field stays as it was.
Ref<System::Collections::IEnumerator> LensSetUp(Ref<ParentCameraLensCopier> copier)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    copier->camera = copier->GetComponent<ME::Camera>();
}
} // namespace

Ref<Tarnwell::DependencySet> ParentCameraLensCopier::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&LensSetUp>(Ref<ParentCameraLensCopier>(this)).GetObject());
}

// The parent is looked up a single time, so a later change of parent or of the parent's lens is
// not followed.
void ParentCameraLensCopier::Update()
{
    if (done)
        return;
    Ref<ME::Transform> parent = get_transform()->get_parent();
    Ref<ME::Camera> source;
    // An object without a live parent leaves source empty, and the copy below is skipped.
    if (Alive(Ref<ME::Object>(parent.Get())))
        source = parent->GetComponent<ME::Camera>();
    if (Alive(Ref<ME::Object>(camera.Get())) && Alive(Ref<ME::Object>(source.Get())))
    {
        camera->set_nearClipPlane(source->get_nearClipPlane());
        camera->set_farClipPlane(source->get_farClipPlane());
        camera->set_fieldOfView(source->get_fieldOfView());
    }
    done = true;
}

// --- Animator state ---

void AnimatorStatePlayer::Awake()
{
    // Looked up once here and kept, since PlayState runs at every enabling and reads both fields.
    requiredComponent = get_gameObject()->GetComponent<ME::RectTransform>();
    animator = get_gameObject()->GetComponent<ME::Animator>();
}

void AnimatorStatePlayer::PlayState()
{
    if (!Alive(Ref<ME::Object>(requiredComponent.Get())))
        return;
    animator->Play(Ref<System::String>(System::String::New(kStateName)));
}

// --- Shader preloading ---

namespace
{
Ref<System::Collections::IEnumerator> PreloadSteps(Ref<ShaderPreloader> preloader)
{
    // Raised before the new array is made, so a handler of this first call still sees the
    // materials of an earlier run, if there was one.
    preloader->progressChanged.Raise(0.0f);
    Ref<ShaderPreloader::NameList> names = preloader->shaderNames;
    // Fixed at the start, as it sizes the array and is the divisor for the progress.
    const int32_t count = names.IsNull() ? 0 : names->get_Count();
    preloader->materials = ME::Material::MaterialArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::Shader> shader = ME::Shader::Find(names->get_Item(i));
        // A missing shader leaves its slot empty but still counts as progress, so indices match
        // the name list and the last value is 1. Four names tell 0, 0.25, 0.5, 0.75 and 1.
        if (Alive(Ref<ME::Object>(shader.Get())))
            (*preloader->materials)[i] = SR::New<ME::Material>(shader);
        // count is at least 1 here: an empty list never reaches the division.
        preloader->progressChanged.Raise(static_cast<float>(i + 1) / static_cast<float>(count));
        co_yield nullptr;
    }
}
} // namespace

// Whoever takes the enumerator has to advance it to the end; stopping early leaves the remaining
// slots empty and the progress below 1.
Ref<System::Collections::IEnumerator> ShaderPreloader::Preload()
{
    return PreloadSteps(Ref<ShaderPreloader>(this));
}

} // namespace Game::Presentation
