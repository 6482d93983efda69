// The pause that follows a look at an empty input queue: the one poll that readers repeat while a
// port is idle. Such a pause lasts at least what was asked and ends when something gives the reader
// work: input, a hang-up, the port's close, or its owner stopping (fw_EndIdlePauses). An idle reader
// therefore wakes only when something happens. A thread that watches the modem lines, itself within
// the last second or through the port's modem events, may miss a line change while it waits for
// input: its pauses are bounded by a clock interval, as are longer pauses that other work shares.
#pragma once

#include "win/types.h"

namespace fw::serial {

// The pause a reader makes before each look.
constexpr DWORD kLookPauseMs = 1;
// Windows' default clock interval (15.6 ms), rounded up: what a short pause may last with no input
// when it cannot wait for input alone. Pauses at least this long are never lengthened.
constexpr DWORD kIdlePauseMs = 16;

// ClearCommError found the queue of `port` empty: this thread's next pause may wait for its input.
void NoteEmptyLook(HANDLE port);
// Any other call on a port: the next pause is an ordinary one.
void ForgetEmptyLook();
// This thread asked a port for its modem lines.
void NoteLinesAsked();

} // namespace fw::serial
