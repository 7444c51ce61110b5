// One rebuild of a layout tree five levels deep (a column of n / 50 rows of 5 columns of 5 rows of 2
// leaves: n leaves, each with a layout element giving its minimum and preferred size) against
// a hand-written two-pass loop over the same rect transforms: sizes summed bottom-up from the same
// leaf sizes in plain arrays, then every child placed top-down on both axes through the same rect
// transform calls. Both sides end with the same rectangles; the run checks that, and that a frame
// with nothing dirty queues no rebuild. It runs at 50, 200 and 800 leaves (the argument), every
// node count in proportion, to show how both sides grow with the tree.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/Layout/HorizontalLayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/Layout/VerticalLayoutGroup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
using SR::Ref;

// Children per node at each level below the root, but the first, which is leaves / kLeavesPerRow:
// 5 x 5 x 2 leaves under each of the root's rows.
constexpr int kFanOut[] = {0, 5, 5, 2};
constexpr int kLevels = 4;
constexpr int kLeavesPerRow = 5 * 5 * 2;
constexpr int kSizes[] = {50, 200, 800};
constexpr float kLeafMin = 10.0f;
constexpr float kLeafPreferred = 20.0f;

// One node of the hand-written side: its rect, its children, whether it stacks them vertically,
// and its sizes on both axes.
struct Node
{
    Ref<ME::RectTransform> rect;
    std::vector<int> children;
    bool vertical = false;
    float min[2] = {};
    float preferred[2] = {};
};

struct Scene
{
    // In static storage, which the collector scans: the list keeps the rects' twins.
    Ref<System::Collections::Generic::List<Ref<ME::RectTransform>>> keep;
    std::vector<Node> nodes; // the root first, every parent before its children
    int rows = 0;            // the root's children
};
// One tree per size, each its own layout root.
Scene s_Scenes[std::size(kSizes)];

Ref<ME::RectTransform> MakeRect(Scene& scene, const Ref<ME::RectTransform>& parent)
{
    ::GameObject& object = CreateGameObject("Node", "RectTransform", nullptr);
    auto* twin = static_cast<ME::GameObject*>(ObjectToScriptingObject(&object));
    Ref<ME::RectTransform> rect = SR::RefCast<ME::RectTransform>(twin->get_transform());
    if (!parent.IsNull())
        rect->SetParent(Ref<ME::Transform>(parent.Get()), false);
    scene.keep->Add(rect);
    return rect;
}

int Build(Scene& scene, const Ref<ME::RectTransform>& parent, int level)
{
    const int index = int(scene.nodes.size());
    scene.nodes.push_back(Node{});
    Ref<ME::RectTransform> rect = MakeRect(scene, parent);
    scene.nodes[index].rect = rect;
    if (level == kLevels)
    {
        Ref<UI::LayoutElement> element = SR::RefCast<UI::LayoutElement>(
            rect->get_gameObject()->AddComponent(SR::TypeOf<UI::LayoutElement>()));
        element->set_minWidth(kLeafMin);
        element->set_preferredWidth(kLeafPreferred);
        element->set_minHeight(kLeafMin);
        element->set_preferredHeight(kLeafPreferred);
        return index;
    }
    const bool vertical = level % 2 == 0;
    scene.nodes[index].vertical = vertical;
    Ref<UI::LinearLayoutGroup> group =
        vertical ? Ref<UI::LinearLayoutGroup>(SR::RefCast<UI::VerticalLayoutGroup>(
                       rect->get_gameObject()->AddComponent(SR::TypeOf<UI::VerticalLayoutGroup>())))
                 : Ref<UI::LinearLayoutGroup>(SR::RefCast<UI::HorizontalLayoutGroup>(
                       rect->get_gameObject()->AddComponent(SR::TypeOf<UI::HorizontalLayoutGroup>())));
    group->set_childForceExpandWidth(false);
    group->set_childForceExpandHeight(false);
    const int children = level == 0 ? scene.rows : kFanOut[level];
    for (int i = 0; i < children; ++i)
    {
        const int child = Build(scene, rect, level + 1);
        scene.nodes[index].children.push_back(child);
    }
    return index;
}

// The tree of the given number of leaves, one of kSizes.
Scene* GetScene(int leaves)
{
    static const bool started = [] {
        StartScriptAPIBenchmarkProcess("Layout Benchmarks");
        RememberScriptingClassLookups();
        return true;
    }();
    (void)started;
    const auto* size = std::find(std::begin(kSizes), std::end(kSizes), leaves);
    if (size == std::end(kSizes))
        return nullptr;
    Scene& scene = s_Scenes[size - std::begin(kSizes)];
    if (scene.keep.IsNull())
    {
        scene.keep = System::Collections::Generic::List<Ref<ME::RectTransform>>::New();
        scene.rows = leaves / kLeavesPerRow;
        Build(scene, nullptr, 0);
        // The whole tree is one layout of a root 2,000 x 2,000.
        scene.nodes[0].rect->set_sizeDelta(ME::Vector2{2000.0f, 2000.0f});
        ME::Canvas::SendWillRenderCanvases();
    }
    return &scene;
}

// The reference: the same arithmetic as the linear groups with force expand off and no flexible
// sizes, over plain arrays, writing the same rect transform calls.
void SizeBottomUp(Scene& scene, int index)
{
    Node& node = scene.nodes[index];
    if (node.children.empty())
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            node.min[axis] = kLeafMin;
            node.preferred[axis] = kLeafPreferred;
        }
        return;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        node.min[axis] = 0.0f;
        node.preferred[axis] = 0.0f;
    }
    for (int child : node.children)
    {
        SizeBottomUp(scene, child);
        const Node& c = scene.nodes[child];
        for (int axis = 0; axis < 2; ++axis)
        {
            if ((axis == 1) == node.vertical)
            {
                node.min[axis] += c.min[axis];
                node.preferred[axis] += c.preferred[axis];
            }
            else
            {
                node.min[axis] = std::max(node.min[axis], c.min[axis]);
                node.preferred[axis] = std::max(node.preferred[axis], c.preferred[axis]);
            }
        }
    }
}

void PlaceTopDown(Scene& scene, int index, const float size[2])
{
    Node& node = scene.nodes[index];
    if (node.children.empty())
        return;
    float position = 0.0f;
    const int main = node.vertical ? 1 : 0;
    const float range = node.preferred[main] - node.min[main];
    const float t = range != 0.0f ? std::clamp((size[main] - node.min[main]) / range, 0.0f, 1.0f) : 0.0f;
    for (int child : node.children)
    {
        Node& c = scene.nodes[child];
        float childSize[2];
        childSize[main] = c.min[main] + (c.preferred[main] - c.min[main]) * t;
        const int cross = 1 - main;
        const float inner = size[cross];
        childSize[cross] = inner < c.min[cross] ? c.min[cross] : std::min(inner, c.preferred[cross]);
        const float x = main == 0 ? position : 0.0f;
        const float y = main == 1 ? position : 0.0f;
        c.rect->PlaceAtParentEdge(ME::RectEdge::Left, x, childSize[0]);
        c.rect->PlaceAtParentEdge(ME::RectEdge::Top, y, childSize[1]);
        position += childSize[main];
        PlaceTopDown(scene, child, childSize);
    }
}

void HandWrittenLayout(Scene& scene)
{
    SizeBottomUp(scene, 0);
    const ME::Rect rect = scene.nodes[0].rect->get_rect();
    const float size[2] = {rect.m_Width, rect.m_Height};
    PlaceTopDown(scene, 0, size);
}

// Every rect's size delta and anchored position, to compare the two sides' results.
std::vector<float> Snapshot(Scene& scene)
{
    std::vector<float> values;
    for (Node& node : scene.nodes)
    {
        const ME::Vector2 size = node.rect->get_sizeDelta();
        const ME::Vector2 position = node.rect->get_anchoredPosition();
        values.insert(values.end(), {size.x, size.y, position.x, position.y});
    }
    return values;
}

void BM_LayoutRebuild(benchmark::State& state)
{
    Scene* found = GetScene(int(state.range(0)));
    if (found == nullptr)
    {
        state.SkipWithError("no tree of that size");
        return;
    }
    Scene& scene = *found;
    UI::LayoutRebuildEntry::RebuildLayoutNow(scene.nodes[0].rect);
    const std::vector<float> ours = Snapshot(scene);
    HandWrittenLayout(scene);
    const std::vector<float> reference = Snapshot(scene);
    for (size_t i = 0; i < ours.size(); ++i)
    {
        if (std::fabs(ours[i] - reference[i]) > 1e-3f)
        {
            state.SkipWithError("the two sides disagree on a rectangle");
            return;
        }
    }
    const int32_t idle = UI::LayoutRebuildEntry::SharedPool()->get_countActive();
    CompareWithReference(
        state, {.ours = "layout_rebuild", .reference = "hand_written_two_pass", .unitsPerRound = 1,
                .unit = BenchmarkUnit::kMicroseconds},
        [&] { UI::LayoutRebuildEntry::RebuildLayoutNow(scene.nodes[0].rect); },
        [&] { HandWrittenLayout(scene); });
    // A steady frame: nothing was dirtied, so the pass queues and walks nothing.
    ME::Canvas::SendWillRenderCanvases();
    state.counters["entries_queued_by_a_steady_frame"] =
        double(UI::LayoutRebuildEntry::SharedPool()->get_countActive() - idle);
    state.counters["rects"] = double(scene.nodes.size());
}
BENCHMARK(BM_LayoutRebuild)->ArgName("leaves")->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
} // namespace
