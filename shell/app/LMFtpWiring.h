#pragma once
// File > Open from FTP Server and Save to FTP Server: the FTP dialog, started from the main
// window, and what happens to a downloaded file.

class CQVIdeoraApp;
class QString;
class QWidget;

void LMInstallFtpCommands(QWidget* window, CQVIdeoraApp* app);
void LMRemoveFtpCommands(CQVIdeoraApp* app);

// Whether a downloaded file opens without asking: only the program's own maps and templates.
bool LMOpensWithoutAsking(const QString& path);
