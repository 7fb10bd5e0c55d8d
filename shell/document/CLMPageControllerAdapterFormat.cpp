/*
 * Forwards the text format and theme requests of the format commands to the page's map controller
 * and passes its success flag back. The window side holds effects and colours as unsigned values
 * and the controller as signed ones, so those calls convert on the way in or out.
 */
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/document/CLMPageControllerAdapter.h"

// Each asks the page's controller; without one (the page view was undone away) nothing is read
// or applied.

bool CLMPageControllerAdapter::GetSelectionFontName(SXString& face) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->GetSelectionFontName(face);
}

bool CLMPageControllerAdapter::GetSelectionFontSize(int32_t& twips) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->GetSelectionFontSize(twips);
}

// Reads into a local first, so the caller's bits keep their value when the result is false. The
// two colour getters below work the same way.
bool CLMPageControllerAdapter::GetSelectionFontEffects(uint32_t& bits) {
  CLMIdeoraViewController* c = Controller();
  int32_t flags = 0;
  if (c == nullptr || !c->GetSelectionFontEffects(flags)) return false;
  bits = static_cast<uint32_t>(flags);
  return true;
}

bool CLMPageControllerAdapter::GetSelectionTextColor(uint32_t& color) {
  CLMIdeoraViewController* c = Controller();
  int32_t value = 0;
  if (c == nullptr || !c->GetSelectionTextColor(value)) return false;
  // The cast keeps the bit pattern: a signed -1 comes out as 0xFFFFFFFF.
  color = static_cast<uint32_t>(value);
  return true;
}

bool CLMPageControllerAdapter::GetSelectionTextBackColor(uint32_t& color) {
  CLMIdeoraViewController* c = Controller();
  int32_t value = 0;
  if (c == nullptr || !c->GetSelectionTextBackColor(value)) return false;
  color = static_cast<uint32_t>(value);
  return true;
}

bool CLMPageControllerAdapter::SetSelectionFontName(const SXString& face) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SetSelectionFontName(face);
}

bool CLMPageControllerAdapter::SetSelectionFontSize(int32_t twips) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SetSelectionFontSize(twips);
}

// The bits replace nothing here by themselves; how they combine with the present effects is up to
// the controller's SetSelectionTextEffects.
bool CLMPageControllerAdapter::SetSelectionFontEffects(uint32_t bits) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SetSelectionTextEffects(static_cast<int32_t>(bits));
}

bool CLMPageControllerAdapter::SetSelectionTextColor(uint32_t color) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SetSelectionTextColor(static_cast<int32_t>(color));
}

bool CLMPageControllerAdapter::SetSelectionTextBackColor(uint32_t color) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SetSelectionTextBackground(static_cast<int32_t>(color));
}

bool CLMPageControllerAdapter::StepSelectionFontSize(bool up) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->StepSelectionFontSize(up);
}

bool CLMPageControllerAdapter::LoadThemeFromFile(const SXString& path) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->LoadThemeFromFile(path);
}

bool CLMPageControllerAdapter::SaveThemeAs(const SXString& path) {
  CLMIdeoraViewController* c = Controller();
  return c != nullptr && c->SaveThemeAs(path);
}

// True means only that a controller was there to take the request, since no result of ApplyTheme
// is looked at.
bool CLMPageControllerAdapter::ApplyPreset(int32_t presetIndex) {
  CLMIdeoraViewController* c = Controller();
  if (c == nullptr) return false;
  c->ApplyTheme(presetIndex);
  return true;
}
