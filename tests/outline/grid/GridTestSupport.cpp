#include "tests/outline/grid/GridTestSupportImpl.h"
