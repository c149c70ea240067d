// The timers panel ("T"): Roshan, aegis, glyph and scan boxes.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_timers(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
