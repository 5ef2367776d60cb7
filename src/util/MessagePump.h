// The message pump that long operations call between steps.
#pragma once

// Dispatches every message waiting in this thread's queue without waiting. A quit
// message is posted again and ends the pumping, so the outer loop still ends the
// program. True when a quit message was met.
bool PumpMessages();
// Keeps dispatching this thread's messages for about `ms` milliseconds, so that a
// window stays alive during a wait; a quit message ends the wait early.
void PumpMessagesFor(unsigned long ms);
