#pragma once
// The style attributes the mind-map drawings add to a drawing kernel's default style.

#include <cstdint>

enum LMStyleAttribId : int32_t {
  kLMTopicShape = 285,        // int: shape of the topic box
  kLMBranchLineKind = 286,    // int: line kind of the branch lines to the subtopics
  kLMSubtopicAnchor = 287,    // int: where the subtopics' branch lines meet the topic
  kLMImportedAttr288 = 288,   // int: kept for the older-format import
  kLMPicturePlacement = 289,  // int: picture beside (0, 1) or above and below (2, 3) the text
  kLMPictureAlignment = 290,  // int: read with 289 by the topic size
  kLMTopicMargins = 291,      // rectangle: margins between the box and its content
  kLMTopicSpacing = 292,      // int: spacing between symbols, text and picture
  kLMRelationAttr293 = 293,   // int: kept in relation styles
  kLMRelationAttr294 = 294,   // int: kept in relation styles
  kLMKeptColour295 = 295,     // colour: kept in the style
  kLMKeptAttr296 = 296,       // int: kept in the style
  kLMKeptAttr297 = 297,       // int: kept in the style
};
