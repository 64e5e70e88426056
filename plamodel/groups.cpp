/*
 * Keeps group requests as a singly linked list in the order they were added. A kind number is also
 * an index into the name table. Lookups by kind go through FindGroup and so see just the first
 * group of that kind, while the copying and cleanup passes walk the whole list. A group without a
 * member list stands for all signals: membership tests answer -1 for it, and code that edits
 * members skips it.
 */
#include "plamodel/groups.h"

#include <strings.h>

#include <string>
#include <vector>

#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/signal_list.h"

GroupList* DesignGroups = nullptr;

namespace {

// The kind-name table: every name followed by one blank.
const std::vector<std::string>& KindNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"DefaultGROUP ", "ACTIVELOW ",   "ACTIVEHIGH ", "NOMIN ",    "USEPOL ",
                                      "KEEPPOL ",      "KEEPXOR ",     "DFORCE ",     "TFORCE ",   "DT-OPT ",
                                      "FLOAT ",        "FLOAT_NODES ", "EXP-FULLOP ", "FACTOR ",   "MCELL ",
                                      "SOFT ",         "APAR=DC ",     "MIN_SS ",     "KEEPNODE ", "SAVE_POL_AH ",
                                      "SAVE_POL_AL ",  "RESERVE_PINS "};
        // The loops add 78 names after the 22 fixed ones, a whole alphabet per suffix, to match
        // the kind numbers: USELAB_C1 lands at 22 + 26 + 2 = 50. A name inserted earlier would
        // shift every later kind.
        for (const char* half : {"", "1", "2"})
            for (char c = 'A'; c <= 'Z'; ++c) n.push_back(std::string("USELAB_") + c + half + " ");
        return n;
    }();
    return names;
}

// True for the whole-block kinds 22 to 47; the half-block kinds from 48 up are treated as ordinary
// groups by the copying below.
bool IsBlockKind(int kind) { return kind >= GROUP_USELAB_A && kind < GROUP_USELAB_A1; }

// A null list is skipped, so with all three null every name counts as unknown.
bool KnownPinOrNode(const char* name) {
    if (PinNodeList && PinNodeList->FindSignal(name, 0)) return true;
    if (FloatPinList && FloatPinList->FindSignal(name)) return true;
    if (FloatNodeList && FloatNodeList->FindSignal(name)) return true;
    return false;
}

}  // namespace

GroupList::GroupList() : count_(0), head_(nullptr), tail_(nullptr) {}

GroupList::~GroupList() {
    GroupRec* g = head_;
    while (g) {
        GroupRec* next = g->next;
        delete g->members;
        delete g;
        g = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

// The kind is not checked for duplicates: a second group of a kind is appended, but FindGroup
// keeps returning the earlier one.
GroupRec* GroupList::AddGroup(LinkedSignalList* members, int kind) {
    GroupRec* g = new GroupRec;
    g->kind = kind;
    g->members = members;
    if (tail_)
        tail_->next = g;
    else
        head_ = g;
    tail_ = g;
    ++count_;
    return g;
}

GroupRec* GroupList::GetGroupAdr(int n) {
    MESSAGE::Trace("GroupList::GetGroupAdr");
    GroupRec* g = n >= 1 ? head_ : nullptr;
    for (int i = 1; g && i < n; ++i) g = g->next;
    if (!g) MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "GetGroupAdr", "", "");
    return g;
}

GroupRec* GroupList::GetNextGroup(GroupRec* group) const { return group ? group->next : head_; }

const char* GroupList::GetGroupName(int kind) {
    const std::vector<std::string>& names = KindNames();
    if (kind < 0 || kind >= static_cast<int>(names.size())) return "";
    return names[static_cast<size_t>(kind)].c_str();
}

int GroupList::GetGroupKind(const char* word) {
    if (!word) return 0;
    // Table names end in a blank, so the word gets one before comparing; a word that already
    // carries it finds no match.
    std::string key = std::string(word) + " ";
    const std::vector<std::string>& names = KindNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), key.c_str()) == 0) return static_cast<int>(i);
    // DefaultGROUP has kind 0 as well, so its name and an unknown word give the same result.
    return 0;
}

GroupRec* GroupList::FindGroup(int kind) const {
    for (GroupRec* g = head_; g; g = g->next)
        if (g->kind == kind) return g;
    return nullptr;
}

int GroupList::SignalInNode(const char* name, const GroupRec* group) {
    if (!group) return 0;
    if (!group->members) return -1;
    return group->members->FindSignal(name) ? 1 : 0;
}

int GroupList::SignalInGroup(const char* name, int kind) const { return SignalInNode(name, FindGroup(kind)); }

void GroupList::AddSignalToGroup(const char* name, int kind) {
    MESSAGE::Trace("GroupList::AddSignalToGroup");
    GroupRec* g = FindGroup(kind);
    if (!g) g = AddGroup(new LinkedSignalList, kind);
    if (!g->members) return;
    if (!g->members->FindSignal(name)) g->members->AddSignal(name, POLARITY_ANY, LOGIC_TYPE_ANY);
}

int GroupList::GetUseLabHalf(const char* name) const {
    MESSAGE::Trace("GroupList::GetUseLabHalf");
    int found = 0;
    for (int kind = GROUP_USELAB_A1; kind < GROUP_KIND_COUNT; ++kind) {
        // An ALL group answers -1 and so counts as holding the name. A name in USELAB_A1 (48) and
        // USELAB_B2 (75) sets found to 48, then returns 100 on reaching 75.
        if (SignalInGroup(name, kind) == 0) continue;
        if (found) return GROUP_KIND_COUNT;
        found = kind;
    }
    return found;
}

void GroupList::CopyGroupMembership(const char* nameA, const char* nameB, int withBlocks) {
    MESSAGE::Trace("GroupList::CopyGroupMembership");
    // The blocks of nameB are looked up over the whole list before any copying, so that a block
    // further down also bars a new one; an ALL block group counts too.
    bool bInABlock = false;
    for (GroupRec* g = head_; g; g = g->next)
        if (IsBlockKind(g->kind) && SignalInNode(nameB, g) != 0) bInABlock = true;
    for (GroupRec* g = head_; g; g = g->next) {
        if (!g->members || !g->members->FindSignal(nameA)) continue;
        if (IsBlockKind(g->kind)) {
            if (!withBlocks || bInABlock) continue;
            bInABlock = true;  // one logic block only
        }
        if (!g->members->FindSignal(nameB)) g->members->AddSignal(nameB, POLARITY_ANY, LOGIC_TYPE_ANY);
    }
}

void GroupList::RemoveUnknownSignals() {
    MESSAGE::Trace("GroupList::RemoveUnknownSignals");
    for (GroupRec* g = head_; g; g = g->next) {
        if (!g->members || g->kind == GROUP_RESERVE_PINS) continue;
        // Names are gathered first and removed after the walk, since deleting a node during it
        // would lose the way to the next one.
        std::vector<std::string> unknown;
        for (SignalNode* n = g->members->GetNextNode(nullptr); n; n = g->members->GetNextNode(n))
            if (!KnownPinOrNode(g->members->GetNodeName(n))) unknown.push_back(g->members->GetNodeName(n));
        for (const std::string& name : unknown) {
            SignalNode* node = g->members->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
            if (!node) continue;
            delete node->signal;
            delete node;
        }
    }
}

void GroupList::CheckUseLabConflicts() {
    MESSAGE::Trace("GroupList::CheckUseLabConflicts");
    int number = IsDevplace() ? 92 : 28;
    for (int k1 = GROUP_USELAB_A; k1 < GROUP_USELAB_A1; ++k1) {
        GroupRec* g1 = FindGroup(k1);
        if (!g1 || !g1->members) continue;
        // Starting at k1 + 1 takes each pair of blocks once; a name held once by each of three
        // blocks gives three messages.
        for (int k2 = k1 + 1; k2 < GROUP_USELAB_A1; ++k2) {
            GroupRec* g2 = FindGroup(k2);
            if (!g2 || !g2->members) continue;
            for (SignalNode* n = g1->members->GetNextNode(nullptr); n; n = g1->members->GetNextNode(n)) {
                const char* name = g1->members->GetNodeName(n);
                if (g2->members->FindSignal(name))
                    MESSAGE::Message(MSG_ERROR, number, name, GetGroupName(k1), GetGroupName(k2));
            }
        }
    }
}
