// The GROUP requests of a design: one group per kind, each with the names of
// its members, or without a member list when the request was made for ALL
// signals. The passes of both programs ask whether a signal belongs to a
// group (keep or choose polarities, do not minimize, force register types,
// float or keep nodes, reserve pins, put signals into logic blocks).
#pragma once

class LinkedSignalList;

// Group kinds: indexes into the kind-name table.
enum {
    GROUP_DEFAULT = 0,
    GROUP_ACTIVELOW = 1,
    GROUP_ACTIVEHIGH = 2,
    GROUP_NOMIN = 3,
    GROUP_USEPOL = 4,
    GROUP_KEEPPOL = 5,
    GROUP_KEEPXOR = 6,
    GROUP_DFORCE = 7,
    GROUP_TFORCE = 8,
    GROUP_DTOPT = 9,
    GROUP_FLOAT = 10,
    GROUP_FLOAT_NODES = 11,
    GROUP_MCELL = 14,
    GROUP_SOFT = 15,
    GROUP_APAR_DC = 16,
    GROUP_SAVE_POL_AH = 19,
    GROUP_SAVE_POL_AL = 20,
    GROUP_RESERVE_PINS = 21,
    GROUP_USELAB_A = 22,   // .. 47 USELAB_Z: one logic block each
    GROUP_USELAB_A1 = 48,  // .. 73 USELAB_Z1: first half of a logic block
    GROUP_USELAB_A2 = 74,  // .. 99 USELAB_Z2: second half
    GROUP_KIND_COUNT = 100
};

struct GroupRec {
    int kind = 0;
    // Owned; null: the group holds all signals.
    LinkedSignalList* members = nullptr;
    GroupRec* next = nullptr;
};

class GroupList {
public:
    GroupList();
    // Deletes every group with its member list.
    virtual ~GroupList();
    GroupList(const GroupList&) = delete;
    GroupList& operator=(const GroupList&) = delete;

    int GetCount() const { return count_; }
    // Appends a group (taking the member list, null for ALL); returns it.
    GroupRec* AddGroup(LinkedSignalList* members, int kind);
    // Group n counted from 1; past the last, forced internal error and null.
    GroupRec* GetGroupAdr(int n);
    // The group after the given one, or the first for null.
    GroupRec* GetNextGroup(GroupRec* group) const;
    // The kind's name with its trailing blank ("" outside the table).
    static const char* GetGroupName(int kind);
    // The kind whose name equals the word (case ignored); 0 when none.
    static int GetGroupKind(const char* word);
    // The first group of the kind, or null.
    GroupRec* FindGroup(int kind) const;

    // Membership: 1 member, 0 not a member or no such group, -1 the group has
    // no member list (it applies to all signals).
    static int SignalInNode(const char* name, const GroupRec* group);
    int SignalInGroup(const char* name, int kind) const;
    // Creates the group when the kind has none, then adds the name unless it
    // is a member already; nothing for an ALL group.
    void AddSignalToGroup(const char* name, int kind);
    // The half-block kind (48..99) of the one half-block group that holds the
    // name; 100 when more than one does, 0 when none.
    int GetUseLabHalf(const char* name) const;
    // nameB joins every group (with a member list) that holds nameA; the
    // logic-block groups USELAB_A..Z only with withBlocks set and when nameB is
    // in none of them yet.
    void CopyGroupMembership(const char* nameA, const char* nameB, int withBlocks);
    // Drops members that are no longer pin or node signals of the design
    // (RESERVE_PINS keeps its members).
    void RemoveUnknownSignals();
    // A signal in two of the groups USELAB_A..Z is an error.
    void CheckUseLabConflicts();

private:
    int count_;
    GroupRec* head_;
    GroupRec* tail_;
};

// The GROUP requests of the design (made by the PLA reader).
extern GroupList* DesignGroups;
