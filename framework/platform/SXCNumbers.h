#pragma once
// Numbers written as text in stored data use the C locale, whatever locale the process runs in.

#include <string>
#include <string_view>

// As "%lf" writes in the C locale: six digits after the point ("2.500000").
std::string SXFormatDoubleC(double value);
// As "%f" writes a float.
std::string SXFormatFloatC(float value);
// Reads a number as strtod does in the C locale: leading white space skipped, the conversion
// stops at the first character that cannot belong to it. False when no number starts the text.
bool SXParseDoubleC(std::string_view text, double& value);
