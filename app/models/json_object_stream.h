#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

// Reads a JSON array of objects one element at a time, without the tree of the whole text: a
// long list (the menu's thousands of products) then costs the scan of its text and the records
// it becomes, not a tree built and freed beside them.
//
// Each element reaches `each` as an object equal to the one a full parse holds at that place:
// the same keys in the same order (a repeated key keeps its first place and its last value) and
// the same values, nested ones included. The object is reused from one element to the next, so
// `each` must copy what it keeps.
//
// Answers false, having stopped, when the text is not a JSON array of objects or `each` threw;
// the caller then reads the text the ordinary way, which reports the fault as it always did.
class JsonObjectStream {
public:
    using Json = nlohmann::ordered_json;

    static bool read(std::string_view text, const std::function<void(const Json&)>& each);

    // A field every element may hold at its top level, looked at before the element is read; with
    // no key, every element is read.
    struct Pass {
        std::string_view key;
        // Given the field's text (a plain JSON string, without escapes), false passes the element
        // over unread. An element without the field, or holding another value there, is read.
        std::function<bool(std::string_view)> keep;
    };
    // As read() above, but the elements `pass` refuses cost only the scan that finds their end:
    // most of a day's order list is closed orders the table statuses never look at. A passed-over
    // element is checked for its shape (balanced, strings closed) only, so a fault inside one
    // goes unreported.
    static bool read(std::string_view text, const std::function<void(const Json&)>& each, const Pass& pass);

    // The most one element may hold, counted as it is read: its keys' and texts' bytes, and 8 for
    // every other value. Reading stops (read answers false) at the first element past it, before
    // that element reaches `each`, with `exceeded` set: a reply's length bounds the list, this
    // bounds what one record of it may cost.
    struct Bound {
        std::size_t elementBytes = 0; // 0: no bound
        bool exceeded = false;
    };
    static bool read(std::string_view text, const std::function<void(const Json&)>& each, const Pass& pass,
                     Bound& bound);
};
