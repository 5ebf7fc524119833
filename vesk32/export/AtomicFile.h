#pragma once
// The exports' atomic files are the project's one helper.
#include "base/AtomicFile.h"
