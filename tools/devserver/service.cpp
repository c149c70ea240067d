#include "devserver.h"

namespace plinq::dev {

void register_service(Hosts&, const Options&) {}

}  // namespace plinq::dev
