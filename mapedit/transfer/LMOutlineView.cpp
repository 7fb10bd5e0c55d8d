/*
 * Casts a kernel's header manager to ISXView; null without a kernel or for another type.
 */
#include "mapedit/transfer/LMOutlineView.h"

#include "outline/grid/CSXGridControlHeaderManager.h"
#include "outline/grid/CSXGridKernel.h"
#include "view/views/ISXView.h"

ISXView* LMOutlineViewOf(CSXGridKernel* kernel) {
  return kernel ? dynamic_cast<ISXView*>(kernel->GetHeaderManager()) : nullptr;
}
