#include "plamodel/frame_link.h"

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "platform/close_signals.h"

namespace plamodel_frame {

void ConsoleWrite(const std::string& text) {
  if (!text.empty()) Con_printf("%s", text.c_str());
}

void ExitRun(int status) { Exit_program(status); }

void OnEndOfRun(void (*function)(int)) { Set_exit_hook(function, 0); }

void RemoveOnCloseSignal(const char* path) { Set_close_signal_file(path); }

unsigned long MemoryAvailable() { return static_cast<unsigned long>(Memory_available()); }

}  // namespace plamodel_frame
