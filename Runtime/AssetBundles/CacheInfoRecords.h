#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <vector>

// The two text records of the bundle cache, both named "__info": the cache's own (expiration,
// version 1, last use of its least recently used entry) and one per entry folder (-1, last use,
// item count, the items). Lines end with '\n'; readers skip empty lines and read numbers as 32-bit
// integers. The parsers take the record's text, so that damaged records can be tried without a
// disk; a record read from disk is never trusted beyond the lines it holds. Any thread.

// The lines of the text, empty ones left out.
std::vector<core::string> SplitCacheRecordLines(const core::string& text);

// The cache record: false without lines; one line gives the expiration alone; otherwise line 2
// must be a positive version and a line 3 (the oldest use) must exist.
bool ParseCacheInfo(const core::string& text, uint64_t& expiration, uint64_t& oldest);
// "%llu\n%d\n%llu\n".
core::string FormatCacheInfo(uint64_t expiration, uint64_t oldest);

// An entry record is valid only when its first line is a negative number; lastUse comes from line
// 2 when present. Without items, true when a third line exists. With items, true only when a
// fourth line exists and the record holds at least as many item lines as its count says (extra
// lines are ignored); items is filled only then, and never sized beyond the lines present.
bool ParseCacheFolderInfo(const core::string& text, int64_t& lastUse, std::vector<core::string>* items);
core::string FormatCacheFolderInfo(const std::vector<core::string>& items, int64_t time);

// The entry record in the folder: written with five open attempts, hidden and excluded from
// backups. The bytes written, 0 on failure.
uint64_t WriteCacheFolderInfo(const core::string& folder, const std::vector<core::string>& items, int64_t time);
bool ReadCacheFolderInfo(const core::string& folder, int64_t& lastUse, std::vector<core::string>* items);
