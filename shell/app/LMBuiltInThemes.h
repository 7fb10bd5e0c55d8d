#pragma once
// The map themes that ship with the program: the built-in look in other colours. The build
// writes them into the program's theme folder, so that the theme list and Next Theme have
// themes on a fresh install.

#include <QString>
#include <QStringList>

// Writes each theme as "<folder>/<name>.ixsp" (the folder is made when missing); the names of
// the themes written.
QStringList LMWriteBuiltInThemes(const QString& folder);
