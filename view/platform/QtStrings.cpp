#include "view/platform/QtStrings.h"
