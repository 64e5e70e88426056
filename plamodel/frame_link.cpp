#include "plamodel/frame_link.h"

#include "foundation/allocator.h"
#include "foundation/entry.h"
#include "foundation/report.h"

namespace plamodel_frame {

void ConsoleWrite(const std::string& text) {
  if (!text.empty()) Con_printf("%s", text.c_str());
}

void ExitRun(int status) { Exit_program(status); }

unsigned long MemoryAvailable() { return static_cast<unsigned long>(Memory_available()); }

}  // namespace plamodel_frame
