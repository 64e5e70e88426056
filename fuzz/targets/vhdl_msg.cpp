// vhdl.msg, the message file: its index read at the start of a run, then
// texts loaded on first use and printed with the arguments of their codes.
#include <string>

#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "fuzz/fuzz_target.h"

namespace {

// Reports a record whose text of record takes only strings (at most three),
// as a call site of that code would.
void report(Text_msg& msg, void*) {
    const char* builtin = msg.builtin();
    if (!builtin || msg.number() < 0) return;
    static const char* const shapes[] = {"", "%s", "%s%s", "%s%s%s"};
    for (const char* shape : shapes)
        if (Msg_conversions_match(builtin, shape)) {
            Warning(msg, builtin, "a", "b", "c");
            return;
        }
}

}  // namespace

ZYRA_FUZZ_TARGET(vhdl_msg) {
    Fuzz_work_dir dir;
    const std::string path = dir.write("vhdl.msg", data, size);
    const int warning_limit = Warning_limit;
    int status = Fuzz_run([&] {
        Forget_text_msgs();
        Warning_count = 0;
        Warning_limit = 0;
        Read_text_msgs(path.c_str());
        Check_text_msgs();
        For_each_text_msg(report, nullptr);
    });
    Warning_limit = warning_limit;
    Forget_text_msgs();
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "message file run ended with status 0");
}
