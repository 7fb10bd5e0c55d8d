#pragma once
// What the rich-text controls read of the application's spelling settings: the switch for
// checking while typing and the engine that checks. The application sets both at start-up.

class CQVSpellCheckerEngine;

bool IsSpellCheckEnabled();
void SetSpellCheckEnabled(bool enabled);
// Null when the application has none; spell checking is then off whatever the switch says.
CQVSpellCheckerEngine* GetSpellCheckerEngine();
void SetSpellCheckerEngine(CQVSpellCheckerEngine* engine);
