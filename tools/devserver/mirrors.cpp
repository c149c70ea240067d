#include "devserver.h"

namespace plinq::dev {

void register_mirrors(Hosts&, const Options&) {}

}  // namespace plinq::dev
