// The message pump that long operations call between steps.
#pragma once

// Dispatches every message waiting in this thread's queue without waiting. A quit
// message is posted again and ends the pumping, so the outer loop still ends the
// program. True when a quit message was met.
bool PumpMessages();
