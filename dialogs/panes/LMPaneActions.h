#pragma once
// What the panes do to the topics selected on a page, each as one undo step of the document:
// write a note, toggle a quick symbol, give a picture; and the move and rename of pages.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/SXString.h"

class CLMDocument;
class CLMIdeoraViewController;
class CLMQSymbolLibrary;
class ILMBranchPos;
class ILPProject;
class ISXPicture;

// The page controller the panes act on (the page shown in the active document window); null
// without one.
using LMControllerSource = std::function<CLMIdeoraViewController*()>;

namespace lmpane {

// The selected topics of the page, in selection order, each once.
std::vector<ILMBranchPos*> SelectedTopics(CLMIdeoraViewController* controller);
SXString NoteOf(ILMBranchPos* topic);
// Gives every topic the note (RTF, or empty for none) in one undo step; topics that have it
// already are left alone, and nothing is recorded when none changes.
void SetNote(CLMIdeoraViewController* controller, const std::vector<ILMBranchPos*>& topics,
             const SXString& note);
// The symbols every topic carries, in the first topic's order.
std::vector<int32_t> CommonSymbols(const CLMQSymbolLibrary& library,
                                   const std::vector<ILMBranchPos*>& topics);
// Takes the symbol off all topics when each carries it, else adds it to those without it.
void ToggleSymbol(CLMIdeoraViewController* controller, const CLMQSymbolLibrary& library,
                  const std::vector<ILMBranchPos*>& topics, int32_t symbol);
// The picture (a global picture index, -1 none) on every topic, in one undo step.
void SetPicture(CLMIdeoraViewController* controller, const std::vector<ILMBranchPos*>& topics,
                int32_t index);
// A picture on the map by itself, in one undo step; false without a picture.
bool InsertPicture(CLMIdeoraViewController* controller, ISXPicture* picture);
// The pages of the document in their order.
std::vector<ILPProject*> Pages(CLMDocument* document);
// Moves a page in the document's page order, in one undo step; false when nothing moved.
bool MovePage(CLMDocument* document, int32_t from, int32_t to);
// Names a page, in one undo step.
void RenamePage(CLMDocument* document, ILPProject* page, const SXString& name);

}  // namespace lmpane
