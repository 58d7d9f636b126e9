// TLineListStr: the lines of a page being built, as a doubly linked chain whose nodes stay
// valid while lines are added, so the page writer can keep a node and insert before it later.
#pragma once

#include <string>
#include <string_view>

namespace lister {

class TLineListStr {
public:
    struct Node {
        Node* next = nullptr;
        Node* previous = nullptr;
        std::string text;
    };

    TLineListStr() = default;
    ~TLineListStr() { Clear(); }
    TLineListStr(const TLineListStr&) = delete;
    TLineListStr& operator=(const TLineListStr&) = delete;

    // Frees every node; the list becomes empty.
    void Clear();
    // Adds the text as the new last line. The search for the last node starts at `start`
    // (or the first node when none is given). Returns the new node.
    Node* Append(std::string_view text, Node* start = nullptr);
    // Adds the text directly before `node` and returns the new node; nothing for no node.
    Node* InsertBefore(Node* node, std::string_view text);

    Node* First() const { return first_; }
    // Every line followed by CR LF, in order.
    std::string Joined() const;
    // Replaces the file at path with the lines, each ended by CR LF (atomically: readers see
    // the old page or the new one). False when it could not be written; nothing is reported.
    bool SaveToFile(const std::string& path) const;

private:
    Node* first_ = nullptr;
};

} // namespace lister
