// CPelorinApp: prepares the common controls and runs the main window.
#pragma once

// Registers the common controls the windows use (the list view among them).
void InitAppControls();

class CPelorinApp {
 public:
  // Runs the main window to its end; the program then ends.
  int Run();
};
