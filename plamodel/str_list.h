// A plain list of owned texts with a read cursor: file names, word lists,
// name pairs. Texts are found without regard to case.
#pragma once

#include <string>

struct StrNode {
    std::string text;
    StrNode* next = nullptr;
};

class STR_LIST {
public:
    STR_LIST();
    ~STR_LIST();
    STR_LIST(const STR_LIST&) = delete;
    STR_LIST& operator=(const STR_LIST&) = delete;

    // Appends a copy of the text at the tail.
    void AddString(const char* text);
    void ResetStringListPtr();
    // The text at the cursor, the cursor moving on; null at the end.
    const char* GetNext();
    // The n-th text counted from 1, the cursor left on it; "" for n = 0 and
    // null for n beyond the list.
    const char* GetString(int n);
    StrNode* FindString(const char* text) const;
    // Unlinks and returns the node holding the text (the caller deletes it);
    // null when none.
    StrNode* RemoveString(const char* text);

private:
    StrNode* head_;
    StrNode* tail_;
    StrNode* cursor_;
};
