// The wisdom-rune layer: rune spots with their capturers.
#include "scene/scene.h"

namespace plinq {

void Scene::draw_wis(DrawCtx&, const Json&, const LayerFrame&) {}

}  // namespace plinq
