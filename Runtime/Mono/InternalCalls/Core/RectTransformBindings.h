#pragma once

// The internal calls of "MirelEngine.RectTransform": the layout rectangle (computed first while it
// was never computed) and the anchors, anchored position, size delta and pivot of canvas
// user-interface transforms, value types through addresses. A setter given a value within the
// rect transform's tolerance of the stored one changes nothing and notifies nobody. Main thread.
void RegisterRectTransformBindings();
