#pragma once
// Microsoft Project XML files into the planning model: one new page with the file's task tree,
// calendars, resources and assignments, and, in a kernel that schedules by dependencies, its
// links. The file is read whole first; one that does not read changes nothing.

#include <functional>
#include <string>

#include "framework/core/SXString.h"
#include "interchange/msproject/MSProjectRecords.h"

class CSXKernel;
class CLLFormatManager;
class CLMDocument;
class ILPProject;
class ILPTask;

// The page the records are built into, and the task under which the tasks of the first outline
// level go (the page's root task, or in a map the page's main topic).
struct MSProjectTarget {
  ILPProject* page = nullptr;
  ILPTask* top = nullptr;
};
using MSProjectPageMaker = std::function<MSProjectTarget(CSXKernel& kernel)>;

class CMSProjectImporter {
 public:
  CMSProjectImporter(CSXKernel& kernel, CLLFormatManager* formats)
      : kernel_(kernel), formats_(formats) {}
  // Builds the records inside one kernel change. Without a page maker the page is a new project
  // whose root task takes the first level. Answers false when no page could be made.
  bool Apply(const MSProjectRecords& records, const MSProjectPageMaker& makePage = {});
  // Every task made, in the order made.
  const std::vector<ILPTask*>& GetTasks() const { return made_; }
  ILPProject* GetPage() const { return target_.page; }
  // Whether a calendar of the file was loaded into the kernel's standard calendar.
  bool LoadedStandardCalendar() const { return loadedStandard_; }

 private:
  struct Impl;
  CSXKernel& kernel_;
  CLLFormatManager* formats_;
  MSProjectTarget target_;
  std::vector<ILPTask*> made_;
  bool loadedStandard_ = false;
};

// Reads the file into the kernel as a new page; false with the reason when the file does not
// read (the kernel is then as it was).
bool ImportMSProjectXmlFile(const SXString& path, CSXKernel& kernel, CLLFormatManager* formats,
                            SXString& error);

// The map document's import: the page's main topic is named after the project and takes the
// file's first outline level; the topics show their task information; nothing is left to undo.
bool ImportMSProjectXml(CLMDocument& document, const SXString& path, SXString& error);

// How that import makes the page's topics: at once, with no event per task and the views built
// once from the finished page (what the import above does), or task by task, as the kernel's
// events make them. Both leave the same document.
enum class MSProjectPageBuild { kAtOnce, kTaskByTask };
bool ImportMSProjectXml(CLMDocument& document, const SXString& path, SXString& error,
                        MSProjectPageBuild build);

// The local name of the first element of an XML file ("Project", "Map" for "ap:Map"), empty when
// none is found near its start.
std::string IXXmlRootName(const std::string& path);

// Joins the document's import dispatch.
void IXRegisterProjectImporter();
