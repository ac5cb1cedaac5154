// The object list of a document: a count, then each action as a
// class-tagged object (a class descriptor the first time a class appears,
// a back reference to its class index after that) with its settings block.
#pragma once

#include <cstddef>
#include <cstdint>

class CArchive;
class CActionList;

// Tag of a class that has not appeared earlier in the file.
constexpr uint16_t kNewClassTag = 0xFFFF;
// Tag bit of a class index (0x8000 + k); tags below it are object references.
constexpr uint16_t kClassTag = 0x8000;
// The index counter may not pass this value.
constexpr uint32_t kMaxMapCount = 0x7FFE;
// Longest class name a descriptor may carry.
constexpr uint16_t kMaxClassNameLength = 63;
// The least an entry can take: its tag and the 16-byte base block.
constexpr size_t kMinEntryBytes = 2 + 16;

// Writes the count and every action of the list. FALSE (and the archive
// failed) when the list cannot be written: too many entries for the count
// or for the index counter, or a class without a usable name.
bool StoreActionList(CArchive& ar, CActionList& list);

// Reads the count and the actions into list, appending each with one
// reference as soon as it is made. FALSE (and the archive failed) on any
// format error; list then holds the actions read so far and the caller
// throws them away.
bool LoadActionList(CArchive& ar, CActionList& list);
