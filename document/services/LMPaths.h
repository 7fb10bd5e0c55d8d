#pragma once
// Paths of file hyperlinks relative to a document. Stored links keep the form the program has
// always written: a relative link begins with "..\" and separates folders with "\", each "..\"
// taking one trailing component off the document's full file path (the first one its file
// name). Both '\' and '/' separate folders when a path is read, so Windows-made and local paths
// work alike; LMStoredPathToLocal is the one place a stored path turns into a local one.

#include "framework/core/SXString.h"

// True when the first non-blank characters are "..\" (or "../").
bool LMIsDocumentRelativePath(SXStringView path);

// The path relative to `base` (a full file path). A path already relative, an empty base or a
// path sharing not even its first component with the base comes back unchanged. Components are
// compared whole and from the start, so "C:\MapsOld" does not match the folder "C:\Maps".
SXString LMMakeRelativePath(SXStringView path, SXStringView base);

// The inverse: a relative path made absolute against `base`, with the base's separator. A path
// that is not relative comes back unchanged. False, with `out` unchanged, when the path climbs
// above the base's first folder or the base is empty.
bool LMMakeAbsolutePath(SXString& out, SXStringView path, SXStringView base);

// A stored path as the local file system spells it ('\' becomes '/').
SXString LMStoredPathToLocal(SXStringView path);
