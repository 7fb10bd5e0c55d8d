#pragma once
// What the rich-text controls read of the application's spelling settings: the switch for
// checking while typing and the engine that checks. The application sets both at start-up.
// Controls share the engine: when the preferences replace or discard it, the helpers already
// running keep the one they started with until they stop.

#include <future>
#include <memory>

class CQVSpellCheckerEngine;

bool IsSpellCheckEnabled();
void SetSpellCheckEnabled(bool enabled);
// Null when the application has none; spell checking is then off whatever the switch says.
std::shared_ptr<CQVSpellCheckerEngine> GetSpellCheckerEngine();
void SetSpellCheckerEngine(std::shared_ptr<CQVSpellCheckerEngine> engine);
// An engine still being built on another thread (loading a dictionary takes a while): the first
// caller that asks for the engine waits for it, so every caller sees what it would have seen had
// the engine been set here. A later set replaces it, once its build is over.
void SetSpellCheckerEngineWhenBuilt(std::future<std::shared_ptr<CQVSpellCheckerEngine>> engine);
