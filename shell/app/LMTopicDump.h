#pragma once
// Reads a map file without showing it and writes its topics as an indented outline, one topic a
// line, page by page: what a script checks a saved map by.

#include <QString>
#include <cstdio>

// 0 when the file was read; 1 with a message on error when it was not.
int LMDumpTopics(const QString& path, std::FILE* out);
