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
  // As the map's commands add a topic: placed by the layout and finished by its page's
  // controller (its level's look, selected), in one undo step.
  ILMBranchPos* AddFinishedTopic(ILMBranchPos* parent, const SXString& name);
  // As an edit of the topic's text stores it: with its level's look, in one undo step.
  void RenameFinished(ILMBranchPos* topic, const SXString& name);
  CLMIdeoraViewController* ControllerOf(ILMBranchPos* topic);

  std::unique_ptr<CLMDocument> doc;
  CLMViewManager* views = nullptr;
};

// What the controller shows of its page: every topic with its drawing's text, place, size,
// visibility and parent, every relation with its ends, and the live drawings of the page.
std::string DumpPage(CLMIdeoraViewController& controller);
// The same page built afresh from the kernel, on a copy of the document read back from its file,
// so that the live document is left as it is.
std::string DumpRebuilt(CLMDocument& doc, CLPProject* page, CLMIdeoraViewController* kept);

// A topic's name as plain text ("-" for no topic).
std::string TopicName(ILMBranchPos* p);
// The topic tree under a topic as names: "M(A(A1),B)".
std::string TopicShape(ILMBranchPos* p);

}  // namespace ideora::test
