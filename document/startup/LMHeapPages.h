#pragma once
// A large map holds millions of small heap blocks, and on the machines we run on the first touch
// of each 4 KB page of a growing heap costs more than the reads that fill it. The allocator lays
// its heap on 2 MB pages when started with its large-page setting, which only takes effect when
// the process starts: the program starts itself again once with the setting added.

#include <optional>
#include <string>

// Call first in main, before anything else runs: starts this program again with the setting
// and does not return, unless the setting is there already, was turned off by
// IDEORA_SMALL_HEAP_PAGES=1, or the restart fails (then the program goes on as it is).
void LMUseLargeHeapPages(char** argv);

// The allocator settings to restart with, given the ones the process has (null for none); none
// when no restart is wanted: the large-page setting is there already (whatever its value: the
// user's own stands, and a restarted program finds it), `off` is set and not "0", or the
// preloaded libraries are a memory checker's (a restart would leave the checker behind).
std::optional<std::string> LMLargeHeapPagesSettings(const char* current, const char* off,
                                                    const char* preload);
