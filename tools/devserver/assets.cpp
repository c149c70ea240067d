#include "devserver.h"

namespace plinq::dev {

void register_assets(Hosts&, const Options&) {}

}  // namespace plinq::dev
