// The events as lines for a person to read (--list): one line each, its number, YES or NO (as
// the screens show Active: nothing for another value), name, path, file and switches, in columns
// that fit a width. The texts are as the screens use them, without their leading and trailing
// blanks; a column too wide for the line is narrowed, the texts it cuts ending in "~", the
// switches first, then the path, then the name. The lines are code page 437, one byte a column,
// for the host to show in the locale's set. Pure: no I/O.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "store/event_record.h"

namespace cuebatch {

// The lines, without line ends, for events numbered from 1.
std::vector<std::string> EventTable(std::span<const EventRecord> events, int width);

}  // namespace cuebatch
