#include "plamodel/frame_link.h"

#include <cstdio>
#include <cstdlib>

namespace plamodel_frame {

void ConsoleWrite(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void ExitRun(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

unsigned long MemoryAvailable() { return 2147483647UL; }

}  // namespace plamodel_frame
