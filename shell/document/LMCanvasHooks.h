#pragma once
// What the document window's zoom, fit and tool commands do on a page's map canvas, and the
// canvas's context menus shown by the main frame's popup-menu controller.

#include "shell/document/CLMPageControllerAdapter.h"

CLMPageControllerAdapter::CanvasHooks LMMakeCanvasHooks();
