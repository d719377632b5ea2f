#pragma once

#include <memory>

#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"

namespace sonvia {

// The three windows, created in order (main window, settings dialog, About window) and kept
// until the program ends.
struct SonviaWindows {
  SonviaWindows();
  ~SonviaWindows();
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;
};

}  // namespace sonvia
