#pragma once

// The internal calls of the tween kit (Platform/Tween): the scripts' only road to it.
// - "MirelTween.TweenKit::Clear()": kills every live tween and resets the kit's defaults; answers
//   how many tweens were killed.
// - "MirelTween.TweenKit::get_liveCount()": the live tweens.
// Main thread.
void RegisterTweenBindings();
