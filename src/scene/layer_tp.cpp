// The teleport layer: destinations with a shrinking ring, arrow and countdown.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_tp(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
