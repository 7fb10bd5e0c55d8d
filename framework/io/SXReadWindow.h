#pragma once
// The typed reads of a file stream ask here first: an archive loading a disk file reads ahead
// into a window (see CSXArch.cpp), and a value the window holds is copied from it at once
// instead of through the calls of the general way.

#include <cstddef>
#include <cstdint>

class ISXBaseFileStream;

// The next `count` bytes, taken, when `stream` is an archive reading through its window, the
// window holds them, no error is set and the innermost block has room for them (what Read
// checks); null for any other stream or read, which then goes the general way.
const uint8_t* SXTakeFromReadWindow(ISXBaseFileStream& stream, size_t count);
