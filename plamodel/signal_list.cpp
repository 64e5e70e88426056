/*
 * Keeps Signals in a numbered array and in a chain of nodes, and finds them by name. Once a list
 * reaches Lookup().nameIndexFrom entries, a search narrows to the entries that share the name's
 * hash and then compares the real names; a shorter list is walked. The first such search builds
 * the index, and later stores and removals patch it in place. SetName raises one counter that both
 * list kinds check against the count saved in their index, so a stale index is dropped or rebuilt
 * before use. Both routes meet entries in list order and so give the same first match.
 */
#include "plamodel/signal_list.h"

#include <strings.h>

#include <algorithm>
#include <functional>
#include <string>

#include "plamodel/lookup.h"
#include "plamodel/message.h"

namespace {

struct SignalListState {
    // Counts every rename of a Signal: a list's index made before a rename
    // may file a Signal under its old name.
    unsigned long renames = 0;
};

// One instance serves both list kinds, so a renamed Signal need not know which lists hold it.
SignalListState state;

}  // namespace

// The null tests come first because strcasecmp must not be given a null pointer. Two nulls are
// unequal, while two empty names are equal.
bool SameSignalName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// ---------------------------------------------------------------- Signal

Signal::Signal(const char* name, int polarity, int type, int pinState)
    : name_(name ? name : ""), polarity_(polarity), type_(type), pinState_(pinState) {}

Signal::~Signal() = default;

// A null name is stored as an empty one. The counter rises even when the new text equals the old,
// which costs at most an extra rebuild.
void Signal::SetName(const char* name) {
    name_ = name ? name : "";
    ++state.renames;
}

// ---------------------------------------------------------------- IndexedSignalList

IndexedSignalList::IndexedSignalList(int n) : slots_(n > 0 ? static_cast<size_t>(n) : 0, nullptr) {}

IndexedSignalList::~IndexedSignalList() = default;

IndexedSignalList::NameIndex* IndexedSignalList::Index() const {
    if (GetSize() < Lookup().nameIndexFrom) return nullptr;
    if (index_ && index_->renames == state.renames) return index_.get();
    index_ = std::make_unique<NameIndex>();
    // Set before the loop, because File drops an index whose count differs from the current one.
    index_->renames = state.renames;
    for (int i = 0; i < GetSize(); ++i) File(i);
    return index_.get();
}

// Must run while slots_[i] still holds the old Signal, since an empty slot is taken to have no
// entry. A stale index is thrown away, as the next search would have to rebuild it anyway.
void IndexedSignalList::Unfile(int i) const {
    if (!index_ || !slots_[i]) return;
    if (index_->renames != state.renames) {
        index_.reset();
        return;
    }
    std::vector<int>& same = index_->slots[index_->keys[static_cast<size_t>(i)]];
    // A filled slot is filed under its stored key and the bucket is sorted, so lower_bound lands
    // exactly on i. The erase relies on that, as it must not be given end().
    same.erase(std::lower_bound(same.begin(), same.end(), i));
}

// Must run once slots_[i] holds the new Signal, whose name gives the key.
void IndexedSignalList::File(int i) const {
    if (!index_ || !slots_[i]) return;
    if (index_->renames != state.renames) {
        index_.reset();
        return;
    }
    // IncreaseSize leaves keys alone, so it can be shorter than slots_ until a Signal is filed.
    if (index_->keys.size() < slots_.size()) index_->keys.resize(slots_.size());
    uint64_t key = FoldedNameHash(slots_[i]->GetName());
    index_->keys[static_cast<size_t>(i)] = key;
    std::vector<int>& same = index_->slots[key];
    // With slots 2 and 9 already under this key, slot 5 goes between them, so a search still meets
    // the lowest slot first.
    same.insert(std::lower_bound(same.begin(), same.end(), i), i);
}

const std::vector<int>* IndexedSignalList::Candidates(const char* name) const {
    NameIndex* index = Index();
    if (!index) return nullptr;
    // A name without a bucket gives this empty vector and not null, which would send ForEachNamed
    // on a needless walk of all slots.
    static const std::vector<int> none;
    auto found = index->slots.find(FoldedNameHash(name));
    return found == index->slots.end() ? &none : &found->second;
}

// The old Signal is replaced without being freed. A null signal empties the slot, which is how
// ClearSignal works.
void IndexedSignalList::SetSignal(int i, Signal* signal) {
    if (i < 0 || i >= GetSize()) return;
    Unfile(i);
    slots_[i] = signal;
    File(i);
}

void IndexedSignalList::ClearSignal(int i) { SetSignal(i, nullptr); }

Signal* IndexedSignalList::GetSignal(int i) const { return i >= 0 && i < GetSize() ? slots_[i] : nullptr; }

// The new slots are empty and need no index entry. A zero or negative n is ignored.
void IndexedSignalList::IncreaseSize(int n) {
    if (n > 0) slots_.resize(slots_.size() + static_cast<size_t>(n), nullptr);
}

Signal* IndexedSignalList::AddSignal(int i, const char* name, int polarity, int type) {
    MESSAGE::Trace("IndexedSignalList::AddSignal");
    if (i < 0 || i >= GetSize()) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal ListSize");
        return nullptr;
    }
    // Built before the occupancy test, so the failure path below has to free it again.
    Signal* signal = new Signal(name, polarity, type, 0);
    if (slots_[i]) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "IndexedSignalList::AddSignal");
        delete signal;
        return nullptr;
    }
    slots_[i] = signal;
    // The slot was empty, so there is no old entry to take out and File alone is enough.
    File(i);
    return signal;
}

// On failure the Signal is left untouched and stays with the caller.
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
    File(i);
    return 1;
}

// Because 3 and 0 mean "keep", neither can be stored through this call. The index files by name
// alone, so it needs no change here.
void IndexedSignalList::UpdateSignal(int i, int polarity, int type) {
    Signal* signal = GetSignal(i);
    if (!signal) return;
    if (polarity != POLARITY_ANY) signal->SetPolarity(polarity);
    if (type != LOGIC_TYPE_ANY) signal->SetType(type);
}

void IndexedSignalList::RenameSignal(int i, const char* name, int polarity, int type) {
    Signal* signal = GetSignal(i);
    if (!signal) return;
    // The raised rename count already marks the index as stale, so no Unfile or File is needed.
    signal->SetName(name);
    UpdateSignal(i, polarity, type);
}

void IndexedSignalList::RenameAll(const char* name, const char* newName) {
    if (!name) return;
    std::string wanted = name;  // name may be one of the names renamed here
    for (Signal* signal : slots_)
        if (signal && SameSignalName(signal->GetName(), wanted.c_str())) signal->SetName(newName);
}

// The name must not be null; the callers test it first. The visitor must not alter the list,
// because the loop holds iterators into the index.
void IndexedSignalList::ForEachNamed(const char* name, int from, const std::function<bool(int)>& visit) const {
    if (const std::vector<int>* candidates = Candidates(name)) {
        // Skips to the first slot not below from: with slots 2, 5 and 9 and from 3, the loop
        // starts at 5.
        for (auto i = std::lower_bound(candidates->begin(), candidates->end(), from); i != candidates->end(); ++i)
            if (slots_[*i] && SameSignalName(slots_[*i]->GetName(), name) && !visit(*i)) return;
        return;
    }
    for (int i = from; i < GetSize(); ++i)
        if (slots_[i] && SameSignalName(slots_[i]->GetName(), name) && !visit(i)) return;
}

// The visitor returns true to go on and false to stop at the first slot that fits.
int IndexedSignalList::FindSignal(const char* name, int type) const {
    int found = 0;
    if (name)
        ForEachNamed(name, 0, [&](int i) {
            if (type != LOGIC_TYPE_ANY && slots_[i]->GetType() != type) return true;
            found = i;
            return false;
        });
    return found;
}

// Types are not indexed, so this walks the slots. Asking for type 0 gives 0 at once and not the
// first occupied slot.
int IndexedSignalList::FindType(int type) const {
    if (type == LOGIC_TYPE_ANY) return 0;
    for (int i = 0; i < GetSize(); ++i)
        if (slots_[i] && slots_[i]->GetType() == type) return i;
    return 0;
}

// Both bounds belong to the range: low 4 and high 6 accept types 4, 5 and 6. Here 0 is an ordinary
// number and no wildcard.
int IndexedSignalList::FindSignalInTypeRange(const char* name, int low, int high) const {
    int found = 0;
    if (name)
        ForEachNamed(name, 0, [&](int i) {
            if (slots_[i]->GetType() < low || slots_[i]->GetType() > high) return true;
            found = i;
            return false;
        });
    return found;
}

// The count of literals stands in term[0]. For term {2, 5, -7} and a Signal in slot 7, polarity 0
// looks for -7 and returns 7, while polarity 1 looks for 7 and finds nothing. Polarity 3 also
// looks for the negative literal.
int IndexedSignalList::FindSignalInTerm(const char* name, const int* term, int polarity, int start) const {
    int found = 0;
    if (name && term)
        ForEachNamed(name, start > 0 ? start : 0, [&](int i) {
            int wanted = polarity == 1 ? i : -i;
            for (int k = 1; k <= term[0]; ++k)
                if (term[k] == wanted) {
                    found = i;
                    return false;
                }
            return true;
        });
    return found;
}

std::vector<int> IndexedSignalList::FindAllSignals(const char* name, int low, int high) const {
    std::vector<int> found;
    if (name)
        ForEachNamed(name, low > 0 ? low : 0, [&](int i) {
            // Slots arrive in ascending order, so the first one beyond high ends the search.
            if (i > high) return false;
            found.push_back(i);
            return true;
        });
    return found;
}

int IndexedSignalList::GetEnd() const {
    // In a list of 10 with slots 3 and 6 filled, i stops at 7 because slots_[6] is set.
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
        // Read before the node is freed, as node->next is gone afterwards.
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

// A node without a Signal is filed under the hash of a null name, so users of a bucket test
// node->signal before reading a name.
uint64_t LinkedSignalList::Key(const SignalNode* node) {
    return FoldedNameHash(node->signal ? node->signal->GetName() : nullptr);
}

// Never builds an index. Changes to the list call this, so a run of additions does not pay for an
// index that no search has asked for.
LinkedSignalList::NameIndex* LinkedSignalList::Current() const {
    if (index_ && index_->renames != state.renames) index_.reset();
    return index_.get();
}

LinkedSignalList::NameIndex* LinkedSignalList::Index() const {
    if (count_ < Lookup().nameIndexFrom) {
        // RemoveLinkedSignal does not patch an index when it works by walking, so one left from a
        // longer list is dropped here before it can keep a pointer to an unlinked node.
        index_.reset();
        return nullptr;
    }
    if (Current()) return index_.get();
    index_ = std::make_unique<NameIndex>();
    index_->renames = state.renames;
    for (SignalNode* node = head_; node; node = node->next) index_->nodes[Key(node)].push_back(node);
    return index_.get();
}

void LinkedSignalList::LinkSignal(Signal* signal) {
    SignalNode* node = new SignalNode;
    node->signal = signal;
    node->next = head_;
    head_ = node;
    ++count_;
    if (NameIndex* index = Current()) {
        std::vector<SignalNode*>& same = index->nodes[Key(node)];
        // The new node is the head, so it goes to the front of its bucket. At the back, FindSignal
        // would return an older Signal of the same name.
        same.insert(same.begin(), node);
    }
}

// Walks to the tail, so the cost grows with the list. The chain must end in null and must not
// already be part of this list, or the counting loop would run in a circle.
void LinkedSignalList::AppendNode(SignalNode* node) {
    if (!node) return;
    SignalNode** link = &head_;
    while (*link) link = &(*link)->next;
    *link = node;
    NameIndex* index = Current();
    for (SignalNode* n = node; n; n = n->next) {
        ++count_;
        if (index) index->nodes[Key(n)].push_back(n);
    }
}

void LinkedSignalList::UpdateSignal(Signal* signal, int polarity, int type) {
    if (!signal) return;
    if (polarity != POLARITY_ANY) signal->SetPolarity(polarity);
    if (type != LOGIC_TYPE_ANY) signal->SetType(type);
}

Signal* LinkedSignalList::FindSignal(const char* name) const {
    // A null name takes the walk, where SameSignalName rejects each node, so the result is null.
    if (NameIndex* index = name ? Index() : nullptr) {
        auto found = index->nodes.find(FoldedNameHash(name));
        if (found == index->nodes.end()) return nullptr;
        for (SignalNode* node : found->second)
            if (node->signal && SameSignalName(node->signal->GetName(), name)) return node->signal;
        return nullptr;
    }
    for (SignalNode* node = head_; node; node = node->next)
        if (node->signal && SameSignalName(node->signal->GetName(), name)) return node->signal;
    return nullptr;
}

// Passing in the null that ended a walk starts again at the head, so a loop must test for null
// before the next call.
SignalNode* LinkedSignalList::GetNextNode(SignalNode* node) const { return node ? node->next : head_; }

Signal* LinkedSignalList::GetNodeSignal(SignalNode* node) const { return node ? node->signal : nullptr; }

const char* LinkedSignalList::GetNodeName(SignalNode* node) const { return GetSignalName(GetNodeSignal(node)); }

const char* LinkedSignalList::GetSignalName(Signal* signal) const { return signal ? signal->GetName() : nullptr; }

int LinkedSignalList::GetSignalPolarity(Signal* signal) const { return signal ? signal->GetPolarity() : 1; }

int LinkedSignalList::GetSignalType(Signal* signal) const { return signal ? signal->GetType() : 0; }

// The index only picks the node. Nodes know no predecessor, so the walk is still needed to find
// the pointer that leads to it.
SignalNode* LinkedSignalList::RemoveLinkedSignal(const char* name, int polarity, int type) {
    MESSAGE::Trace("LinkedSignalList::RemoveLinkedSignal");
    // A request for polarity 1 accepts Signals of polarity 1 or 3 and rejects 0. Type works the
    // same way with 0 as the wildcard.
    auto matches = [&](const Signal* signal) {
        if (!signal || !SameSignalName(signal->GetName(), name)) return false;
        bool polarityMatches =
            polarity == POLARITY_ANY || signal->GetPolarity() == POLARITY_ANY || signal->GetPolarity() == polarity;
        bool typeMatches = type == LOGIC_TYPE_ANY || signal->GetType() == LOGIC_TYPE_ANY || signal->GetType() == type;
        return polarityMatches && typeMatches;
    };
    SignalNode* wanted = nullptr;
    NameIndex* index = name ? Index() : nullptr;
    std::vector<SignalNode*>* same = nullptr;
    if (index) {
        auto found = index->nodes.find(FoldedNameHash(name));
        if (found == index->nodes.end()) return nullptr;
        same = &found->second;
        for (SignalNode* node : *same)
            if (matches(node->signal)) {
                wanted = node;
                break;
            }
        if (!wanted) return nullptr;
    }
    // link addresses either head_ or the next field of the node before, so removing the first node
    // is no special case.
    for (SignalNode** link = &head_; *link; link = &(*link)->next) {
        if (wanted ? *link != wanted : !matches((*link)->signal)) continue;
        SignalNode* node = *link;
        *link = node->next;
        // Without this cut, AppendNode on another list would take the rest of this list along.
        node->next = nullptr;
        --count_;
        // The caller may free the node, so the bucket must not go on pointing at it.
        if (same) same->erase(std::find(same->begin(), same->end(), node));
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
