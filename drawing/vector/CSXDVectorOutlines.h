#pragma once
// The outlines of a display list's content, grouped by line width, from which the extent of the
// content is computed: geometries, text boxes and picture rectangles as hit-test paths.

#include <memory>
#include <optional>
#include <vector>

#include "drawing/vector/CSXDVectorFormat.h"
#include "view/graphics/CSXDPath.h"
#include "view/graphics/CTKFont.h"

class ISXDVectorPlayDefaults;

class CSXDVectorOutlines {
 public:
  struct Group {
    double width = 0.0;
    std::unique_ptr<ISXDPath> filled;
    std::unique_ptr<ISXDPath> outline;
    std::vector<std::unique_ptr<ISXDPath>> extra;
  };

  // Drops the groups and builds them again from every shape of the list.
  void Rebuild(const CSXDVectorFormat& list, ISXDVectorPlayDefaults& defaults);
  void Clear();
  bool IsBuilt() const { return built_; }
  // The smallest rectangle holding (0, 0) and every path of every group; computed once until
  // the next rebuild.
  SXRectD ComputeBounds();
  const std::vector<Group>& Groups() const { return groups_; }
  double GetGroupLineWidth() const { return groupLineWidth_; }

 private:
  Group& GroupOf(double width);
  void AddGeometryShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape,
                        ISXDVectorPlayDefaults& defaults);
  void AddTextShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape,
                    ISXDVectorPlayDefaults& defaults);
  void AddRasterShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape);

  std::vector<Group> groups_;
  double groupLineWidth_ = 0.0;
  std::optional<CTKFont> cachedFont_;
  bool built_ = false;
  bool boundsComputed_ = false;
  SXRectD bounds_;
};
