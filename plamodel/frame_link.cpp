/*
 * Forwards console output, program exit, the run-end callback and the memory query to the frame
 * library.
 */
#include "plamodel/frame_link.h"

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"

namespace plamodel_frame {

void ConsoleWrite(const std::string& text) {
    if (!text.empty()) Con_printf("%s", text.c_str());
}

void ExitRun(int status) { Exit_program(status); }

namespace {
void (*run_end_function)() = nullptr;
void RunEnd(int) { run_end_function(); }
}  // namespace

void AtRunEnd(void (*function)()) {
    // The function is stored before the hook is set because RunEnd calls it without a null test.
    run_end_function = function;
    Set_exit_hook(RunEnd, 0);
}

unsigned long MemoryAvailable() { return static_cast<unsigned long>(Memory_available()); }

}  // namespace plamodel_frame
