// Named signals of a design and the two lists that hold them: by number
// (IndexedSignalList) and by name (LinkedSignalList). Names are compared
// without regard to case. A long list finds names through an index of their
// hashes (lookup.h); a renamed Signal makes every list index afresh at its
// next search, since a Signal may stand in several lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Polarity: 1 active high, 0 active low; 3 means "any" in searches and "keep"
// in updates. Logic type 0 means "any" in searches and "keep" in updates.
enum { POLARITY_LOW = 0, POLARITY_HIGH = 1, POLARITY_ANY = 3 };
enum { LOGIC_TYPE_ANY = 0, LOGIC_TYPE_RETIRED = 33 };

// Case-blind name equality used by the lists (null equals nothing).
bool SameSignalName(const char* a, const char* b);

class Signal {
public:
    Signal(const char* name, int polarity, int type, int pinState = 0);
    virtual ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // The name stays valid until the next SetName or the Signal's destruction.
    const char* GetName() const { return name_.c_str(); }
    int GetPolarity() const { return polarity_; }
    int GetType() const { return type_; }
    // 0 not yet known, 1 a pin, 2 not a pin.
    int GetPinState() const { return pinState_; }
    void SetPolarity(int polarity) { polarity_ = polarity; }
    void SetType(int type) { type_ = type; }
    void SetPinState(int pinState) { pinState_ = pinState; }
    void SetName(const char* name);

private:
    std::string name_;
    int polarity_;
    int type_;
    int pinState_;
};

// A fixed-size array of Signals addressed by number. The list does not own
// its Signals. Slot 0 is not used for signals (a search that matches only
// there answers 0). A slot number outside the list reads as an empty slot and
// is ignored by the setters.
class IndexedSignalList {
public:
    explicit IndexedSignalList(int n);
    virtual ~IndexedSignalList();
    IndexedSignalList(const IndexedSignalList&) = delete;
    IndexedSignalList& operator=(const IndexedSignalList&) = delete;

    int GetSize() const { return static_cast<int>(slots_.size()); }
    void SetSignal(int i, Signal* signal);
    void ClearSignal(int i);
    Signal* GetSignal(int i) const;
    void IncreaseSize(int n);

    // A new Signal (pin state 0) in slot i; internal error when the slot is out
    // of the list or occupied (the slot keeps its Signal). Returns the Signal
    // stored, or null.
    Signal* AddSignal(int i, const char* name, int polarity, int type);
    // Stores an existing Signal in an empty slot (same errors); 1 when stored.
    int AddSignal(int i, Signal* signal);

    void UpdateSignal(int i, int polarity, int type);
    void RenameSignal(int i, const char* name, int polarity, int type);
    void RenameAll(const char* name, const char* newName);

    int FindSignal(const char* name, int type) const;
    int FindType(int type) const;
    int FindSignalInTypeRange(const char* name, int low, int high) const;
    // From slot start upwards, the first slot with the name whose number is in
    // the literal list term as +slot (polarity 1) or -slot (otherwise).
    int FindSignalInTerm(const char* name, const int* term, int polarity, int start) const;
    // Every slot from low to high whose Signal has the name, ascending.
    std::vector<int> FindAllSignals(const char* name, int low, int high) const;
    // One past the highest occupied slot; 0 when every slot is empty.
    int GetEnd() const;

    const char* GetSignalName(int i) const;  // null for an empty slot
    int GetSignalPolarity(int i) const;      // 1 for an empty slot
    int GetSignalType(int i) const;          // 0 for an empty slot
    void DbgShowSignal(int i) const;

private:
    struct NameIndex {
        unsigned long renames = 0;
        // Name hash -> the slots holding such a name, ascending.
        std::unordered_map<uint64_t, std::vector<int>> slots;
        // Per slot the hash it is filed under: a Signal may be deleted before
        // its slot is cleared.
        std::vector<uint64_t> keys;
    };
    // The index as the slots stand, or null for a short list.
    NameIndex* Index() const;
    // Keep an index in step with a slot about to change or just changed.
    void Unfile(int i) const;
    void File(int i) const;
    // The slots that may hold the name, ascending; null when the list is
    // walked instead.
    const std::vector<int>* Candidates(const char* name) const;
    // Calls visit with each slot from `from` upwards whose Signal has the
    // name, through the index or the walk, until visit returns false.
    void ForEachNamed(const char* name, int from, const std::function<bool(int)>& visit) const;

    std::vector<Signal*> slots_;
    mutable std::unique_ptr<NameIndex> index_;
};

struct SignalNode {
    Signal* signal = nullptr;
    SignalNode* next = nullptr;
};

// An unordered list of Signals by name. It owns its nodes and their Signals
// (a Signal linked into two lists must be unlinked from one of them first).
class LinkedSignalList {
public:
    LinkedSignalList();
    virtual ~LinkedSignalList();
    LinkedSignalList(const LinkedSignalList&) = delete;
    LinkedSignalList& operator=(const LinkedSignalList&) = delete;

    int GetCount() const { return count_; }
    // A new Signal (pin state 0) in a new node at the head.
    Signal* AddSignal(const char* name, int polarity, int type);
    // An existing Signal in a new node at the head (shared, not copied).
    void LinkSignal(Signal* signal);
    // Links a node (and whatever follows it) at the tail.
    void AppendNode(SignalNode* node);
    void UpdateSignal(Signal* signal, int polarity, int type);
    Signal* FindSignal(const char* name) const;

    // Walk: start with null, stop at null.
    SignalNode* GetNextNode(SignalNode* node) const;
    Signal* GetNodeSignal(SignalNode* node) const;
    const char* GetNodeName(SignalNode* node) const;
    const char* GetSignalName(Signal* signal) const;
    int GetSignalPolarity(Signal* signal) const;
    int GetSignalType(Signal* signal) const;

    // Unlinks and returns the first node whose Signal has the name and matching
    // polarity (3 on either side matches) and type (0 on either side matches);
    // the node is the caller's; null when none.
    SignalNode* RemoveLinkedSignal(const char* name, int polarity, int type);
    // As RemoveLinkedSignal, then frees the node; the Signal stays. 1 when found.
    int DeleteLinkedSignal(const char* name, int polarity, int type);
    void DbgShowSignal(Signal* signal) const;

private:
    struct NameIndex {
        unsigned long renames = 0;
        // Name hash -> the nodes holding such a name, in list order.
        std::unordered_map<uint64_t, std::vector<SignalNode*>> nodes;
    };
    NameIndex* Index() const;
    // An index that a change of the list would leave behind is dropped.
    NameIndex* Current() const;
    static uint64_t Key(const SignalNode* node);

    int count_;
    SignalNode* head_;
    mutable std::unique_ptr<NameIndex> index_;
};
