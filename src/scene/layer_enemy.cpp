// The enemies panel ("E"): one row per enemy hero with buyback and abilities.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_enemies(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
