#pragma once
// Converters of element and attribute texts into values, for tag tables. Dates and times come
// out as day numbers (the fraction is the time of day). A null text reads as 0.

#include "framework/core/SXString.h"

template <class T>
class CPropT {
 public:
  virtual ~CPropT() = default;
  // False when the text is not of the expected form; `value` is then left as it was.
  virtual bool FromText(const SXString* text, T& value) const = 0;
};

// "2007-03-14T09:30:00", with any one character between the six numbers.
class CPropDate : public CPropT<double> {
 public:
  bool FromText(const SXString* text, double& value) const override;
};

// "h:m:s" as a fraction of a day, with any one character between the numbers.
class CPropTime : public CPropT<double> {
 public:
  bool FromText(const SXString* text, double& value) const override;
};

// "PT" then a time as above ("PT8H30M0S"); a text without "PT" reads as 0.
class CPropDuration : public CPropT<double> {
 public:
  bool FromText(const SXString* text, double& value) const override;
};
