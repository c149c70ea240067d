// The notifications panel ("N"): the newest three cards.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_toasts(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
