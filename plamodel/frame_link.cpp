#include "plamodel/frame_link.h"

#include <cstdlib>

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

int MakeFileRemovedOnCloseSignal(std::string& pattern) {
    Close_signals_blocked guard;
    int fd = mkstemp(&pattern[0]);
    if (fd >= 0) Set_close_signal_file(pattern.c_str());
    return fd;
}

void KeepOnCloseSignal() { Set_close_signal_file(nullptr); }

unsigned long MemoryAvailable() { return static_cast<unsigned long>(Memory_available()); }

}  // namespace plamodel_frame
