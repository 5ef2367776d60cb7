// CPelorinApp: prepares the common controls and runs the main window.
#pragma once

class CPelorinApp {
 public:
  // Runs the main window to its end; the program then ends.
  int Run();
};
