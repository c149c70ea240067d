// The scan layer: enemy scans on the map as pulsing area circles.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_scan(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
