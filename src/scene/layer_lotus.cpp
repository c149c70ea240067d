// The lotus layer: the number of lotuses at each pool.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_lotus(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
