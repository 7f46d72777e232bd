#pragma once

// Where the lock goes: private to the single-copy lock and its tests.

#include "singleinstance.h"

#include <QString>

namespace platform {

// The first of the place's folders that belongs to its owner, is a real folder (not a link),
// can be written by no one else, and lies in a folder no one else can swap it in; empty when
// there is none.
[[nodiscard]] QString privateFolder(const LockPlace& place);

} // namespace platform
