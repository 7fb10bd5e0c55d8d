#include "framework/core/CSXAlive.h"

void CSXAliveToken::Life::Release() {
  if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
