// Messages at a node and the call trace.
#include "design/node_messages.h"

#include <cstdarg>
#include <string>
#include <unordered_set>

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

namespace {

// The errors said so far, each as its code, place, text and the places of
// the calls it was met in (kept while `once` is set).  A count set back
// (a new run in the same process) forgets them.
struct Said_errors {
    bool once = false;
    std::unordered_set<std::string> keys;
    int through = 0;  // Error_count after the last one said
};

Said_errors said;

// Whether the same error was said before: a walk that meets one fault more
// than once (a value read for each index of a table, a reset branch that is
// scanned before it is recorded) says it once and counts it once.
bool Said_before(const Tree_node* node, Text_msg& msg, const char* text, va_list args) {
    if (!said.once) return false;
    if (Error_count < said.through) said.keys.clear();
    std::string said_text;
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, text ? text : "", copy);
    va_end(copy);
    if (n > 0) {
        said_text.resize(static_cast<size_t>(n) + 1);
        va_copy(copy, args);
        vsnprintf(&said_text[0], said_text.size(), text ? text : "", copy);
        va_end(copy);
        said_text.resize(static_cast<size_t>(n));
    }
    std::string key = std::to_string(msg.number());
    auto place = [&key](const Tree_node* at) {
        key +=
            " " + std::to_string(at->file_number) + ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
    };
    if (node) {
        place(node);
    } else {
        // Without a node the message is at the current place.
        const Design_sources& s = The_design_sources();
        const char* file = Source_name();
        key += std::string(" ") + (file ? file : "") + ":" + std::to_string(s.line) + ":" + std::to_string(s.column);
    }
    Tree_node_iterator it(trace.calls);
    while (Tree_node* call = it.next()) place(call);
    key += " ";
    key += said_text;
    return !said.keys.insert(key).second;
}

}  // namespace

void Say_each_error_once(bool on) {
    said.once = on;
    said.keys.clear();
}

void Tree_node::error(const Tree_node* node, Text_msg& msg, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!Said_before(node, msg, Text_for(msg, format), args)) {
        Report_at(node, msg, format, args, Error_v);
        said.through = Error_count;
    }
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
