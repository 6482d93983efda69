// A pause that follows a look at an empty input queue: the one poll that readers repeat while a port is
// idle. Such a pause lasts at least what was asked, ends when the port's input arrives, and otherwise
// lasts a clock interval, so an idle reader costs a few wake-ups a second instead of a thousand. A
// thread that has asked for modem lines within the last second pauses as asked.
#pragma once

#include "win/types.h"

namespace fw::serial {

// Windows' default clock interval (15.6 ms), rounded up: what a short pause may last with no input.
constexpr DWORD kIdlePauseMs = 16;

// ClearCommError found the queue of `port` empty: this thread's next pause may wait for its input.
void NoteEmptyLook(HANDLE port);
// Any other call on a port: the next pause is an ordinary one.
void ForgetEmptyLook();
// A pause of `milliseconds`; false, with no time spent, when it is not one that follows an empty look.
bool PauseAfterEmptyLook(DWORD milliseconds);

} // namespace fw::serial
