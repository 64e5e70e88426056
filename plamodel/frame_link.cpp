#include "plamodel/frame_link.h"

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"

namespace plamodel_frame {

void ConsoleWrite(const std::string& text) {
    if (!text.empty()) Con_printf("%s", text.c_str());
}

void ExitRun(int status) { Exit_program(status); }

unsigned long MemoryAvailable() { return static_cast<unsigned long>(Memory_available()); }

}  // namespace plamodel_frame
