/*
 * Translates the "animation" JSON of a content object into the animation baker's source structures
 * and has the baker fill the object. Shape, key names and value types are checked here, while
 * rules about the values together, such as a length above 0 or thresholds in order, are left to
 * the baker, whose message is passed on with the location in front. A controller refers to clips
 * of the same file, so those objects must exist before it is applied.
 */
#include "Tools/ContentBuilder/AnimationContent.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Tools/AnimationBaker/GenericAnimation.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

namespace
{
// Turns a misspelt key into an error instead of a silently ignored setting. Missing keys are not
// noticed here; the callers test for those they need.
void RequireOnly(const ContentJson& json, std::initializer_list<const char*> allowed, const std::string& where)
{
    if (!json.is_object())
        Fail(where + ": an object is expected");
    for (const auto& item : json.items())
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || item.key() == key;
        if (!known)
            Fail(where + ": unknown key '" + item.key() + "'");
    }
}

float FiniteNumber(const ContentJson& json, const std::string& where)
{
    // The type test has to come first, because get on a value that is no number throws the JSON
    // library's own error, without the location.
    if (!json.is_number() || !std::isfinite(json.get<double>()))
        Fail(where + ": a finite number is expected");
    return json.get<float>();
}

std::string Text(const ContentJson& json, const char* key, const std::string& where)
{
    // The presence test guards the lookups after it, since operator[] on a const object must not
    // be given a missing key.
    if (!json.contains(key) || !json[key].is_string() || json[key].get<std::string>().empty())
        Fail(where + ": '" + key + "' must be a text");
    return json[key].get<std::string>();
}
} // namespace

void ApplyAnimationClipSource(Object& object, const ContentJson& animation, const std::string& where)
{
    // The cast is unchecked, so the caller must have established that the object is an
    // AnimationClip. Its name must be set already, as it is used in messages and written back to
    // the clip.
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    RequireOnly(animation, {"length", "curves"}, where);
    animationbaker::GenericClipSource source;
    source.name = clip.GetName();
    // Without the key the source's default of 1 second stays. A length of 0 or -1 passes here and
    // is refused by FillGenericClip.
    if (animation.contains("length"))
        source.length = FiniteNumber(animation["length"], where + ".length");
    if (!animation.contains("curves") || !animation["curves"].is_array() || animation["curves"].empty())
        Fail(where + ": 'curves' must be a list of curves");
    const ContentJson& curves = animation["curves"];
    for (size_t i = 0; i < curves.size(); ++i)
    {
        // The location grows with the nesting, so a bad z in the second curve is reported at
        // ".curves[1].value[2]".
        const std::string at = where + ".curves[" + std::to_string(i) + "]";
        const ContentJson& curve = curves[i];
        RequireOnly(curve, {"path", "property", "value"}, at);
        animationbaker::TransformCurveSource out;
        out.path = Text(curve, "path", at);
        const std::string property = Text(curve, "property", at);
        if (property == "localPosition")
            out.attribute = kClipSetPosition;
        else if (property == "localScale")
            out.attribute = kClipSetScale;
        else
            Fail(at + ".property: \"localPosition\" or \"localScale\" is expected, not \"" + property + "\"");
        if (!curve.contains("value") || !curve["value"].is_array() || curve["value"].size() != 3)
            Fail(at + ".value: [x, y, z] is expected");
        for (size_t k = 0; k < 3; ++k)
            out.value[k] = FiniteNumber(curve["value"][k], at + ".value[" + std::to_string(k) + "]");
        source.curves.push_back(out);
    }
    std::string error;
    if (!animationbaker::FillGenericClip(clip, source, error))
        Fail(where + ": " + error);
}

void ApplyAnimatorControllerSource(Object& object, const ContentJson& animation, const FileSource& file,
                                   const std::string& where)
{
    AnimatorController& controller = static_cast<AnimatorController&>(object);
    RequireOnly(animation, {"parameter", "state", "layer", "blendTree"}, where);
    animationbaker::BlendTreeControllerSource source;
    source.name = controller.GetName();
    source.parameter = Text(animation, "parameter", where);
    source.state = Text(animation, "state", where);
    if (animation.contains("layer"))
        source.layer = Text(animation, "layer", where);
    if (!animation.contains("blendTree") || !animation["blendTree"].is_array() || animation["blendTree"].empty())
        Fail(where + ": 'blendTree' must be a list of children");
    const ContentJson& children = animation["blendTree"];
    for (size_t i = 0; i < children.size(); ++i)
    {
        const std::string at = where + ".blendTree[" + std::to_string(i) + "]";
        RequireOnly(children[i], {"clip", "threshold"}, at);
        // Tested here because the lookup below needs the key to exist; Text makes the same test
        // for "clip".
        if (!children[i].contains("threshold"))
            Fail(at + ": 'threshold' is missing");
        // Children keep their order in the list and are not sorted, so a falling threshold ends in
        // an error from FillBlendTreeController.
        source.motions.push_back({Text(children[i], "clip", at), FiniteNumber(children[i]["threshold"], at + ".threshold")});
    }

    std::vector<PPtr<AnimationClip>> clips;
    // Going through the distinct names gives one pointer per clip in the order the leaves index.
    // Children WheelRest, WheelSpin, WheelRest give two pointers, and WheelRest's is used by both
    // of its leaves.
    for (const std::string& name : animationbaker::BlendTreeClipNames(source))
    {
        const auto found = file.objectsByName.find(name);
        const ObjectSource* clip = found != file.objectsByName.end() ? &file.objects[found->second] : nullptr;
        if (clip == nullptr || clip->classID != AnimationClip::kClassID || clip->object == nullptr)
            Fail(where + ".blendTree: '" + name + "' is no 'AnimationClip' of the file");
        // Only the instance ID is taken, so the clip's curves need not have been filled yet.
        clips.push_back(PPtr<AnimationClip>(clip->object->GetInstanceID()));
    }
    std::string error;
    if (!animationbaker::FillBlendTreeController(controller, source, clips, error))
        Fail(where + ": " + error);
}
