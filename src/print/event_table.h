// The events as lines for a person to read (--list): one line each, its number, YES or NO (as
// the screens show Active: nothing for another value), name, path, file and switches, in columns
// that fit a width. The texts are as the screens use them, without their leading and trailing
// blanks; a column too wide for the line is narrowed, the texts it cuts ending in "~", the
// switches first, then the path, then the name. Pure: no I/O.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/character_set.h"
#include "store/event_record.h"

namespace cuebatch {

// The lines, each ended by "\n", for events numbered from 1; "" for none.
std::string EventTable(std::span<const EventRecord> events, int width, const CharacterSet& set);

// Code page 437 text for a person, in the set: each byte as its character, "?" for a byte the set
// has no character for and for a control byte.
std::string ShownText(std::string_view cp437, const CharacterSet& set);

}  // namespace cuebatch
