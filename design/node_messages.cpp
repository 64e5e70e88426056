// Messages at a node and the call trace.
#include "design/node_messages.h"

#include <cstdarg>
#include <string>

#include "design/call_exprs.h"
#include "design/source_position.h"
#include "design/tree_node_list.h"
#include "design/vsymbol.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "foundation/store/error_list.h"

namespace {

struct Call_trace_state {
    Tree_node_list* calls = nullptr;  // innermost first
};

Call_trace_state trace;

// For one message the report names the node's source file; the name in use
// before comes back afterwards.  A file number without a name keeps the
// current name, so the message still carries its line and column.
class Node_file_scope {
public:
    Node_file_scope(const Tree_node* node, int& line, int& column) {
        const char* previous = Source_name();
        had_name_ = previous != nullptr;
        if (previous) previous_ = previous;
        if (const char* name = Source_file_name(node ? node->file_number : 0)) Set_source_name(name);
        const Design_sources& s = The_design_sources();
        line = node ? node->line : s.line;
        column = node ? node->column : s.column;
    }
    ~Node_file_scope() { Set_source_name(had_name_ ? previous_.c_str() : nullptr); }
    Node_file_scope(const Node_file_scope&) = delete;
    Node_file_scope& operator=(const Node_file_scope&) = delete;

private:
    bool had_name_ = false;
    std::string previous_;
};

// The record's text when it takes the call site's arguments, else the call
// site's own text.
const char* Text_for(Text_msg& msg, const char* format) {
    const char* text = msg.resolve(format).text();
    if (!text || (format && text != format && !Msg_conversions_match(text, format))) return format;
    return text;
}

}  // namespace

// A counted message at the node's position, then the call trace.
static void Report_at(const Tree_node* node, Text_msg& msg, const char* format, va_list args,
                      void (*worker)(int number, int line, int column, const char* format, va_list args)) {
    const char* text = Text_for(msg, format);
    {
        int line, column;
        Node_file_scope scope(node, line, column);
        worker(msg.number(), line, column, text, args);
    }
    Print_call_trace();
}

void Tree_node::error(const Tree_node* node, Text_msg& msg, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report_at(node, msg, format, args, Error_v);
    va_end(args);
}

void Tree_node::warning(const Tree_node* node, Text_msg& msg, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report_at(node, msg, format, args, Warning_v);
    va_end(args);
}

void Tree_node::fatal(const Tree_node* node, Text_msg& msg, const char* format, ...) {
    const char* text = Text_for(msg, format);
    int line, column;
    Node_file_scope scope(node, line, column);
    va_list args;
    va_start(args, format);
    Fatal_v(msg.number(), line, column, text, args);
}

void Tree_node::report_error_log(const Tree_node* node, Object* holder) {
    if (!holder) return;
    int line, column;
    Node_file_scope scope(node, line, column);
    if (Error_log* log = holder->take_error_log()) {
        log->report(line, column);
        delete log;
    }
}

void Call_trace_push(Tree_node* call) {
    if (!trace.calls) trace.calls = new Tree_node_list;
    call->acquire();
    trace.calls->nodes.insert(call);
}

void Call_trace_pop() {
    if (!trace.calls || trace.calls->nodes.is_empty()) return;
    Object* first = trace.calls->nodes.remove_first();
    if (Tree_node* node = Cast_to<Tree_node>(first)) node->release();
}

void Print_call_trace() {
    Tree_node_iterator it(trace.calls);
    while (Tree_node* node = it.next()) {
        const char* kind = nullptr;
        const char* name = nullptr;
        if (Function_call* call = Cast_to<Function_call>(node)) {
            kind = "Function";
            name = call->function ? call->function->name() : nullptr;
        }
        if (!kind) continue;
        const char* file = Source_file_name(node->file_number);
        Report r;
        r << '\t' << kind << " '" << (name ? name : "") << "' called from " << (file ? file : "") << " (line "
          << node->line << ", col " << static_cast<int>(node->column) << ")\n";
    }
}

Function_call* Innermost_function_call() {
    Tree_node_iterator it(trace.calls);
    while (Tree_node* node = it.next())
        if (Function_call* call = Cast_to<Function_call>(node)) return call;
    return nullptr;
}

void Reset_call_trace() {
    while (trace.calls && !trace.calls->nodes.is_empty()) Call_trace_pop();
}
