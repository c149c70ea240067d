// The fog layer: enemies last seen, marked where they were seen.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_fog(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
