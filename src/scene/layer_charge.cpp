// The charge layer: a charging hero tracked toward its target.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_charge(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
