/*
 * Appends through a tail pointer and finds or removes texts by walking from the head. AddString
 * leaves the cursor alone, so a read needs ResetStringListPtr or GetString before the first
 * GetNext.
 */
#include "plamodel/str_list.h"

#include <strings.h>

STR_LIST::STR_LIST() : head_(nullptr), tail_(nullptr), cursor_(nullptr) {}

STR_LIST::~STR_LIST() {
    StrNode* node = head_;
    while (node) {
        StrNode* next = node->next;
        delete node;
        node = next;
    }
}

void STR_LIST::AddString(const char* text) {
    StrNode* node = new StrNode;
    node->text = text ? text : "";
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
}

void STR_LIST::ResetStringListPtr() { cursor_ = head_; }

const char* STR_LIST::GetNext() {
    if (!cursor_) return nullptr;
    const char* text = cursor_->text.c_str();
    cursor_ = cursor_->next;
    return text;
}

// The cursor stays on the text returned, so after GetString(2) the next GetNext gives the second
// text again. A number beyond the list leaves the cursor where it was.
const char* STR_LIST::GetString(int n) {
    if (n <= 0) return "";
    StrNode* node = head_;
    for (int i = 1; node && i < n; ++i) node = node->next;
    if (!node) return nullptr;
    cursor_ = node;
    return node->text.c_str();
}

StrNode* STR_LIST::FindString(const char* text) const {
    if (!text) return nullptr;
    for (StrNode* node = head_; node; node = node->next)
        if (strcasecmp(node->text.c_str(), text) == 0) return node;
    return nullptr;
}

StrNode* STR_LIST::RemoveString(const char* text) {
    if (!text) return nullptr;
    StrNode* previous = nullptr;
    for (StrNode* node = head_; node; previous = node, node = node->next) {
        if (strcasecmp(node->text.c_str(), text) != 0) continue;
        if (previous)
            previous->next = node->next;
        else
            head_ = node->next;
        // When the only node goes, previous is null and so tail_ becomes null, which makes the
        // next AddString set head_ again.
        if (tail_ == node) tail_ = previous;
        if (cursor_ == node) cursor_ = node->next;
        node->next = nullptr;
        return node;
    }
    return nullptr;
}
