// The tests' processes and files are in support/process.h; this name stays for the tests that
// still include it.
#pragma once

#include "support/process.h"
