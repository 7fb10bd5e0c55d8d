#pragma once
// Reads a map file without showing it and writes its topics as an indented outline, one topic a
// line, page by page: what a script checks a saved map by.

#include <QString>
#include <cstdio>

// 0 when the file was read; 1 with a message on error when it was not.
int LMDumpTopics(const QString& path, std::FILE* out);
// The task information of every topic, one topic a line: name, task-field flags, start and due
// dates, duration with its unit, completion in percent and the resources. 0 when read.
int LMDumpTasks(const QString& path, std::FILE* out);
// Where every topic stands, one topic a line: name, then x, y, width and height of its box on
// the page. 0 when read.
int LMDumpBoxes(const QString& path, std::FILE* out);
// The hyperlink of every topic, one topic a line: name, then the link's kind keyword and its
// target; a topic link names its target topic. 0 when read.
int LMDumpLinks(const QString& path, std::FILE* out);
