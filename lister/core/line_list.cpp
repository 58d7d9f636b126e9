/*
 * Keeps a page's lines in a chain of heap nodes the list owns and joins them for saving. Adding a
 * line only relinks neighbours, so node pointers stay usable until Clear.
 */
#include "lister/core/line_list.h"

#include "shared/atomic_file.h"

namespace lister {

void TLineListStr::Clear() {
    Node* node = first_;
    while (node != nullptr) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    first_ = nullptr;
}

TLineListStr::Node* TLineListStr::Append(std::string_view text, Node* start) {
    Node* node = new Node{nullptr, nullptr, std::string(text)};
    // The walk to the end begins here, so a late node saves steps. It must belong to this list, or
    // the line joins another chain.
    Node* last = start != nullptr ? start : first_;
    if (last == nullptr) {
        first_ = node;
        return node;
    }
    while (last->next != nullptr)
        last = last->next;
    last->next = node;
    node->previous = last;
    return node;
}

TLineListStr::Node* TLineListStr::InsertBefore(Node* before, std::string_view text) {
    if (before == nullptr)
        return nullptr;
    Node* node = new Node{before, before->previous, std::string(text)};
    if (before->previous != nullptr)
        before->previous->next = node;
    else
        first_ = node;
    // Changed last, because the steps above still need the old link.
    before->previous = node;
    return node;
}

std::string TLineListStr::Joined() const {
    std::string page;
    for (const Node* node = first_; node != nullptr; node = node->next) {
        page += node->text;
        page += "\r\n";
    }
    return page;
}

bool TLineListStr::SaveToFile(const std::string& path) const {
    return shared::ReplaceFileAtomically(path, Joined());
}

} // namespace lister
