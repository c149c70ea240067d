// The smoke layer: smokes on the map as dashed area circles with the smoke icon.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_smoke(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
