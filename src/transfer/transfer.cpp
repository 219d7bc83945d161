#include "transfer/transfer.hpp"

namespace transfer {

// Not built yet: the key loop's second Enter only redraws.
void TransferRegion() {}

}  // namespace transfer
