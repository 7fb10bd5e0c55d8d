#pragma once
// How much heap opening a file will take, estimated from a quick look at its bytes, so that room
// for it can be set aside and its pages filled ahead of the reading thread. The figures err
// below the real growth: room filled and left unused would stay in the process's memory.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "shell/document/LMFileTypes.h"

// The topics a file of the type will make, counted from its bytes without parsing them: the
// lines of a text outline that hold text, the outline elements of OPML, the topic elements of a
// bare MindManager document (of a zipped one, from its document member's size), the tasks of a
// Project XML file. Zero for other types and for bytes that do not read as the type.
size_t LMExpectedTopics(ELMFileTypeCode code, std::string_view bytes);

// The heap the file at `path` is expected to grow by once opened: by its topics for the types
// above, by its size for a map of our own (whose records are about as large as their store) and
// the other types that open; zero for a type that does not open or a file that cannot be read.
size_t LMExpectedHeapGrowth(const char* path, bool xmlAsMindManager);

// Room set aside for the heap while a file opens in the running program, where the program's
// heap can set it aside (see main.cpp); the open holds it until the file's window is made.
class ILMHeapRoom {
 public:
  virtual ~ILMHeapRoom() = default;
};
using LMHeapRoomMaker =
    std::function<std::unique_ptr<ILMHeapRoom>(const QString& path, bool xmlAsMindManager)>;
// Set by the program once its launch is done; an empty maker stops making rooms.
void LMSetHeapRoomMaker(LMHeapRoomMaker maker);
// None without a maker.
std::unique_ptr<ILMHeapRoom> LMMakeHeapRoom(const QString& path, bool xmlAsMindManager);
