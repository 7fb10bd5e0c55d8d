#pragma once
// A map document with its page views installed, helpers that edit it as commands do (one undo
// step each), and a canonical dump of what a page's controller shows.

#include <memory>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/project/CLPProject.h"

namespace ideora::test {

struct MapEditDoc {
  MapEditDoc();
  ~MapEditDoc();

  CSXStateUndoManager& Undo();
  CLMBranchManager& Branches();
  CLMRelationManager& Relations();
  std::vector<CLPProject*> Pages();
  ILMBranchPos* Central(CLPProject* page);
  CLMIdeoraViewController* Controller(CLPProject* page);
  // One undo step around f, with one kernel change inside.
  template <class F>
  void Command(F f) {
    Undo().BeginCommand(0);
    doc->GetKernel()->BeginChange();
    f();
    doc->GetKernel()->EndChange();
    Undo().EndCommand();
  }
  ILMBranchPos* AddTopic(ILMBranchPos* parent, const SXString& name);

  std::unique_ptr<CLMDocument> doc;
  CLMViewManager* views = nullptr;
};

// What the controller shows of its page: every topic with its drawing's text, place, size,
// visibility and parent, every relation with its ends, and the live drawings of the page.
std::string DumpPage(CLMIdeoraViewController& controller);
// The same page drawn from scratch by a controller of its own.
std::string DumpRebuilt(CLMDocument& doc, CLPProject* page, CLMIdeoraViewController* kept);

}  // namespace ideora::test
