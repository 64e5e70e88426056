#include "plamodel/signal_list.h"

#include <strings.h>

#include <string>

#include "plamodel/message.h"

bool SameSignalName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// ---------------------------------------------------------------- Signal

Signal::Signal(const char* name, int polarity, int type, int pinState)
    : name_(name ? name : ""), polarity_(polarity), type_(type), pinState_(pinState) {}

Signal::~Signal() = default;

void Signal::SetName(const char* name) { name_ = name ? name : ""; }

// ---------------------------------------------------------------- IndexedSignalList

IndexedSignalList::IndexedSignalList(int n) : slots_(n > 0 ? static_cast<size_t>(n) : 0, nullptr) {}

IndexedSignalList::~IndexedSignalList() = default;

void IndexedSignalList::SetSignal(int i, Signal* signal) {
    if (i >= 0 && i < GetSize()) slots_[i] = signal;
}

void IndexedSignalList::ClearSignal(int i) { SetSignal(i, nullptr); }

Signal* IndexedSignalList::GetSignal(int i) const { return i >= 0 && i < GetSize() ? slots_[i] : nullptr; }

void IndexedSignalList::IncreaseSize(int n) {
    if (n > 0) slots_.resize(slots_.size() + static_cast<size_t>(n), nullptr);
}

Signal* IndexedSignalList::AddSignal(int i, const char* name, int polarity, int type) {
    MESSAGE::Trace("IndexedSignalList::AddSignal");
    if (i < 0 || i >= GetSize()) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal ListSize");
        return nullptr;
    }
    Signal* signal = new Signal(name, polarity, type, 0);
    if (slots_[i]) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal");
        delete signal;
        return nullptr;
    }
    slots_[i] = signal;
    return signal;
}

int IndexedSignalList::AddSignal(int i, Signal* signal) {
    MESSAGE::Trace("IndexedSignalList::AddSignal");
    if (i < 0 || i >= GetSize()) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal ListSize");
        return 0;
    }
    if (slots_[i]) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal");
        return 0;
    }
    slots_[i] = signal;
    return 1;
}

void IndexedSignalList::UpdateSignal(int i, int polarity, int type) {
    Signal* signal = GetSignal(i);
    if (!signal) return;
    if (polarity != POLARITY_ANY) signal->SetPolarity(polarity);
    if (type != LOGIC_TYPE_ANY) signal->SetType(type);
}

void IndexedSignalList::RenameSignal(int i, const char* name, int polarity, int type) {
    Signal* signal = GetSignal(i);
    if (!signal) return;
    signal->SetName(name);
    UpdateSignal(i, polarity, type);
}

void IndexedSignalList::RenameAll(const char* name, const char* newName) {
    if (!name) return;
    std::string wanted = name;  // name may be one of the names renamed here
    for (Signal* signal : slots_)
        if (signal && SameSignalName(signal->GetName(), wanted.c_str())) signal->SetName(newName);
}

int IndexedSignalList::FindSignal(const char* name, int type) const {
    if (!name) return 0;
    for (int i = 0; i < GetSize(); ++i) {
        Signal* signal = slots_[i];
        if (signal && SameSignalName(signal->GetName(), name) && (type == LOGIC_TYPE_ANY || signal->GetType() == type))
            return i;
    }
    return 0;
}

int IndexedSignalList::FindType(int type) const {
    if (type == LOGIC_TYPE_ANY) return 0;
    for (int i = 0; i < GetSize(); ++i)
        if (slots_[i] && slots_[i]->GetType() == type) return i;
    return 0;
}

int IndexedSignalList::FindSignalInTypeRange(const char* name, int low, int high) const {
    if (!name) return 0;
    for (int i = 0; i < GetSize(); ++i) {
        Signal* signal = slots_[i];
        if (signal && SameSignalName(signal->GetName(), name) && signal->GetType() >= low && signal->GetType() <= high)
            return i;
    }
    return 0;
}

int IndexedSignalList::FindSignalInTerm(const char* name, const int* term, int polarity, int start) const {
    if (!name || !term) return 0;
    for (int i = start > 0 ? start : 0; i < GetSize(); ++i) {
        Signal* signal = slots_[i];
        if (!signal || !SameSignalName(signal->GetName(), name)) continue;
        int wanted = polarity == 1 ? i : -i;
        for (int k = 1; k <= term[0]; ++k)
            if (term[k] == wanted) return i;
    }
    return 0;
}

int IndexedSignalList::GetEnd() const {
    for (int i = GetSize(); i > 0; --i)
        if (slots_[i - 1]) return i;
    return 0;
}

const char* IndexedSignalList::GetSignalName(int i) const {
    Signal* signal = GetSignal(i);
    return signal ? signal->GetName() : nullptr;
}

int IndexedSignalList::GetSignalPolarity(int i) const {
    Signal* signal = GetSignal(i);
    return signal ? signal->GetPolarity() : 1;
}

int IndexedSignalList::GetSignalType(int i) const {
    Signal* signal = GetSignal(i);
    return signal ? signal->GetType() : 0;
}

// The trace lines of a signal after its number: name, polarity, type, a blank.
static void ShowSignalFields(const Signal* signal) {
    MESSAGE::DebugMessage(MSG_REPORT, 0, "  Name: ", signal->GetName(), "\n");
    MESSAGE::DebugMessage(MSG_REPORT, 0, "  Polarity: ", std::to_string(signal->GetPolarity()).c_str(), "\n");
    MESSAGE::DebugMessage(MSG_REPORT, 0, "  Type: ", std::to_string(signal->GetType()).c_str(), "\n");
    MESSAGE::DebugMessage(MSG_REPORT, 0, "\n");
}

void IndexedSignalList::DbgShowSignal(int i) const {
    Signal* signal = GetSignal(i);
    if (!MESSAGE::GetTraceLevel() || !signal) return;
    MESSAGE::DebugMessage(MSG_REPORT, 0, "  Signal #: ", std::to_string(i).c_str(), "\n");
    ShowSignalFields(signal);
}

// ---------------------------------------------------------------- LinkedSignalList

LinkedSignalList::LinkedSignalList() : count_(0), head_(nullptr) {}

LinkedSignalList::~LinkedSignalList() {
    SignalNode* node = head_;
    while (node) {
        SignalNode* next = node->next;
        delete node->signal;
        delete node;
        node = next;
    }
}

Signal* LinkedSignalList::AddSignal(const char* name, int polarity, int type) {
    Signal* signal = new Signal(name, polarity, type, 0);
    LinkSignal(signal);
    return signal;
}

void LinkedSignalList::LinkSignal(Signal* signal) {
    SignalNode* node = new SignalNode;
    node->signal = signal;
    node->next = head_;
    head_ = node;
    ++count_;
}

void LinkedSignalList::AppendNode(SignalNode* node) {
    if (!node) return;
    SignalNode** link = &head_;
    while (*link) link = &(*link)->next;
    *link = node;
    for (SignalNode* n = node; n; n = n->next) ++count_;
}

void LinkedSignalList::UpdateSignal(Signal* signal, int polarity, int type) {
    if (!signal) return;
    if (polarity != POLARITY_ANY) signal->SetPolarity(polarity);
    if (type != LOGIC_TYPE_ANY) signal->SetType(type);
}

Signal* LinkedSignalList::FindSignal(const char* name) const {
    for (SignalNode* node = head_; node; node = node->next)
        if (node->signal && SameSignalName(node->signal->GetName(), name)) return node->signal;
    return nullptr;
}

SignalNode* LinkedSignalList::GetNextNode(SignalNode* node) const { return node ? node->next : head_; }

Signal* LinkedSignalList::GetNodeSignal(SignalNode* node) const { return node ? node->signal : nullptr; }

const char* LinkedSignalList::GetNodeName(SignalNode* node) const { return GetSignalName(GetNodeSignal(node)); }

const char* LinkedSignalList::GetSignalName(Signal* signal) const { return signal ? signal->GetName() : nullptr; }

int LinkedSignalList::GetSignalPolarity(Signal* signal) const { return signal ? signal->GetPolarity() : 1; }

int LinkedSignalList::GetSignalType(Signal* signal) const { return signal ? signal->GetType() : 0; }

SignalNode* LinkedSignalList::RemoveLinkedSignal(const char* name, int polarity, int type) {
    MESSAGE::Trace("LinkedSignalList::RemoveLinkedSignal");
    for (SignalNode** link = &head_; *link; link = &(*link)->next) {
        Signal* signal = (*link)->signal;
        if (!signal || !SameSignalName(signal->GetName(), name)) continue;
        bool polarityMatches =
            polarity == POLARITY_ANY || signal->GetPolarity() == POLARITY_ANY || signal->GetPolarity() == polarity;
        bool typeMatches = type == LOGIC_TYPE_ANY || signal->GetType() == LOGIC_TYPE_ANY || signal->GetType() == type;
        if (!polarityMatches || !typeMatches) continue;
        SignalNode* node = *link;
        *link = node->next;
        node->next = nullptr;
        --count_;
        return node;
    }
    return nullptr;
}

int LinkedSignalList::DeleteLinkedSignal(const char* name, int polarity, int type) {
    SignalNode* node = RemoveLinkedSignal(name, polarity, type);
    if (!node) return 0;
    delete node;
    return 1;
}

void LinkedSignalList::DbgShowSignal(Signal* signal) const {
    if (!MESSAGE::GetTraceLevel() || !signal) return;
    ShowSignalFields(signal);
}
