#include "tests/mapdrawing/MapDrawingTestSupport.h"

namespace ideora::test {
SX_IMPLEMENT_RTTI(StandInTopic, CSXDDrawing)
SX_IMPLEMENT_RTTI(StandInManager, CSXDManager)
}  // namespace ideora::test
