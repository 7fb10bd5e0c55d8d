#pragma once
// Runs the clipart manager's notifications on the user-interface thread: each call is queued
// to the application object and runs when the event loop gets to it.

#include "shell/app/CLMClipartManager.h"

CLMClipartManager::Poster LMQtPoster();
