// The content builder's generic animation: clips of constant transform values and the blend-tree
// controllers over them, refused with the file, object and field when their description is bad.
// The baked animation itself plays in Tests/Runtime/Animation/AnimatorTests and, as the game's
// content, in Tests/Classes/GameContentTests.
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Objects shared by the documents that Controller builds: two valid clips, one with a length and
// one without, and a GameObject that the file does hold but that is not a clip. A blend tree
// naming 'Marker' is therefore refused for its class, not because the name is unknown. The text
// ends in a comma, so another object has to follow it.
const char kClips[] = R"(
    {"name": "Rest", "class": "AnimationClip", "animation": {"curves": [
        {"path": "Spin", "property": "localScale", "value": [1, 0.1, 1]}]}},
    {"name": "Fast", "class": "AnimationClip", "animation": {"length": 0.5, "curves": [
        {"path": "Spin", "property": "localScale", "value": [1, 0.9, 1]},
        {"path": "Arm/Hand", "property": "localPosition", "value": [0, 2, 0]}]}},
    {"name": "Marker", "class": "GameObject"},)";

// Pastes the argument unescaped as the value of 'animation', so it must be a complete JSON value
// with its own braces. The controller is named 'Spinner', which the expected errors rely on, and
// it stands after the clips it refers to.
std::string Controller(const std::string& animation)
{
    std::string text = R"({"objects": [)";
    text.append(kClips);
    text.append(R"({"name": "Spinner", "class": "AnimatorController", "animation": )");
    text.append(animation);
    text.append("}]}");
    return text;
}
} // namespace

TEST(AnimationContent, BuildsClipsAndTheBlendTreeControllerOverThem)
{
    BuiltContent built;
    std::string error;
    const std::string text = Controller(
        R"({"parameter": "speed", "state": "Spin", "blendTree": [{"clip": "Rest", "threshold": 0}, {"clip": "Fast", "threshold": 2}]})");
    // Both clips exist and the thresholds rise from 0 to 2, so nothing here gives cause for
    // refusal. One source yields one serialized file, however many objects it describes.
    ASSERT_TRUE(BuildContent({ContentSource{"anim.json", "anim", text}}, built, error)) << error;
    ASSERT_EQ(built.serializedFiles.size(), 1u);
}

TEST(AnimationContent, RefusesBadDescriptionsNamingFileObjectAndField)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Common start of the controller errors. Adding ".blendTree[0]: 'threshold' is missing" to it
    // gives the path down to the first child, with children counted from 0.
    const std::string at = "anim.json: object 'Spinner': field 'animation'";
    // A valid tree for the cases whose fault lies beside it, so that the absent 'parameter' or the
    // unknown key is the only thing wrong.
    const std::string tree = R"("blendTree": [{"clip": "Rest", "threshold": 0}])";
    // Errors are compared whole, so a change of wording in the builder has to be made here too. In
    // the falling case the thresholds run 1 then 0, and the message blames motion 1, the second
    // child.
    const Case cases[] = {
        {Controller(R"({"state": "Spin", )" + tree + "}"), at + ": 'parameter' must be a text"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "blendTree": []})"), at + ": 'blendTree' must be a list of children"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "blendTree": [{"clip": "Rest"}]})"),
         at + ".blendTree[0]: 'threshold' is missing"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "blendTree": [{"clip": "Marker", "threshold": 0}]})"),
         at + ".blendTree: 'Marker' is no 'AnimationClip' of the file"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "blendTree": [{"clip": "Nobody", "threshold": 0}]})"),
         at + ".blendTree: 'Nobody' is no 'AnimationClip' of the file"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "blendTree": [{"clip": "Fast", "threshold": 1},
                                                                             {"clip": "Rest", "threshold": 0}]})"),
         at + ": the controller 'Spinner': the thresholds must not fall (motion 1)"},
        {Controller(R"({"parameter": "speed", "state": "Spin", "speed": 2, )" + tree + "}"), at + ": unknown key 'speed'"},
        {R"({"objects": [{"name": "C", "class": "AnimationClip", "animation": {"curves": [
             {"path": "Spin", "property": "localRotation", "value": [0, 0, 0]}]}}]})",
         "anim.json: object 'C': field 'animation'.curves[0].property: \"localPosition\" or \"localScale\" is expected, not "
         "\"localRotation\""},
        {R"({"objects": [{"name": "C", "class": "AnimationClip", "animation": {"curves": [
             {"path": "Spin", "property": "localScale", "value": [1, 1]}]}}]})",
         "anim.json: object 'C': field 'animation'.curves[0].value: [x, y, z] is expected"},
        {R"({"objects": [{"name": "C", "class": "AnimationClip", "animation": {"length": 0, "curves": [
             {"path": "Spin", "property": "localScale", "value": [1, 1, 1]}]}}]})",
         "anim.json: object 'C': field 'animation': the clip 'C' needs a length above 0"},
        {R"({"objects": [{"name": "C", "class": "Material", "animation": {}}]})",
         "anim.json: object 'C': only an 'AnimationClip' or an 'AnimatorController' takes 'animation'"},
    };
    // Taken once before the loop, so objects left by one case also fail the count in the cases
    // after it; the first failing trace is the one to look at.
    const size_t objectsBefore = GetInstanceIDMapSize();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        BuiltContent built;
        std::string error;
        EXPECT_FALSE(BuildContent({ContentSource{"anim.json", "anim", c.text}}, built, error));
        EXPECT_EQ(error, c.expected);
        EXPECT_TRUE(built.serializedFiles.empty());
        // Nothing the failed build made is left behind.
        EXPECT_EQ(GetInstanceIDMapSize(), objectsBefore);
    }
}
