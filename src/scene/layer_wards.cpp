// The wards layer: ward icons with their vision circles.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_wards(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
