#include "models/json_object_stream.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Json = JsonObjectStream::Json;

// Event handler of the library's push parser. The element object keeps its entries between
// elements: a list whose elements share their keys and order (every list the back office sends)
// then writes values into places that already exist, and text values into strings that already
// have room, so an element costs almost no allocation.
class ListReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    ListReader(const std::function<void(const Json&)>& each, JsonObjectStream::Bound& bound)
        : m_each(each), m_bound(bound)
    { }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(number_integer_t value) { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) { return scalar(value); }
    bool binary(binary_t&) { return false; }

    bool string(string_t& value)
    {
        if (!grow(value.size()))
            return false;
        if (!m_nested.empty()) {
            nestedValue(Json(value));
            return true;
        }
        if (m_where != Where::element)
            return false;
        if (m_slot->is_string())
            m_slot->get_ref<string_t&>() = value; // keeps the room of the previous element's text
        else
            *m_slot = value;
        return true;
    }

    // Reads one element alone, `text` being exactly that object, as if met in the list.
    bool readElement(std::string_view text)
    {
        m_where = Where::list;
        return Json::sax_parse(text.data(), text.data() + text.size(), this) && m_where == Where::list;
    }

    bool start_object(std::size_t) { return open(Json::object(), Where::list, Where::element); }
    bool start_array(std::size_t) { return open(Json::array(), Where::start, Where::list); }

    bool key(string_t& name)
    {
        if (!grow(name.size()))
            return false;
        if (!m_nested.empty())
            m_nestedKey = &(*m_nested.back())[name];
        else
            m_slot = place(name);
        return true;
    }

    bool end_object()
    {
        if (!m_nested.empty()) {
            m_nested.pop_back();
            return true;
        }
        // Keys the previous element had after this one's last are not this element's.
        auto& entries = elementEntries();
        while (entries.size() > m_position)
            entries.pop_back();
        m_where = Where::list;
        try {
            m_each(m_element);
        } catch (...) {
            return false; // the ordinary reading reports it
        }
        return true;
    }

    bool end_array()
    {
        if (!m_nested.empty()) {
            m_nested.pop_back();
            return true;
        }
        m_where = Where::done;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Where { start, list, element, done };

    // Counts what the element being read holds; false, the bound marked, once it passes it.
    bool grow(std::size_t bytes)
    {
        m_size += bytes;
        if (m_bound.elementBytes == 0 || m_size <= m_bound.elementBytes)
            return true;
        m_bound.exceeded = true;
        return false;
    }

    template <class V>
    bool scalar(V value)
    {
        if (!grow(8))
            return false;
        if (!m_nested.empty()) {
            nestedValue(Json(value));
            return true;
        }
        if (m_where != Where::element)
            return false; // a list of something else than objects, or no list
        *m_slot = value;
        return true;
    }

    // An object or array begins: inside an element it is (part of) a value; elsewhere it must be
    // what the reader waits for, `expected`, after which it reads `next`.
    bool open(Json&& container, Where expected, Where next)
    {
        if (!grow(8))
            return false;
        if (!m_nested.empty()) {
            m_nested.push_back(nestedValue(std::move(container)));
            return true;
        }
        if (m_where == Where::element) {
            *m_slot = std::move(container);
            m_nested.push_back(m_slot);
            return true;
        }
        if (m_where != expected)
            return false;
        m_where = next;
        m_position = 0;
        m_size = 0;
        return true;
    }

    // The element's entries as the plain list the ordered map keeps them in.
    Json::object_t::Container& elementEntries() { return m_element.get_ref<Json::object_t&>(); }

    // The entry for `name` in the element being read. Entries before m_position are this
    // element's keys so far, in their first order; from m_position on they are the previous
    // element's, reused while the keys come in the same order.
    Json* place(const string_t& name)
    {
        auto& entries = elementEntries();
        if (m_position < entries.size() && entries[m_position].first == name)
            return &entries[m_position++].second;
        for (std::size_t i = 0; i < m_position; ++i) {
            if (entries[i].first == name)
                return &entries[i].second; // a repeated key: its last value counts, in its first place
        }
        while (entries.size() > m_position)
            entries.pop_back();
        entries.emplace_back(name, nullptr);
        ++m_position;
        return &entries.back().second;
    }

    // Places a value inside a nested object or array, as the library's own tree builder does.
    Json* nestedValue(Json&& value)
    {
        Json* parent = m_nested.back();
        if (parent->is_array()) {
            auto& items = parent->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *m_nestedKey = std::move(value);
        return m_nestedKey;
    }

    const std::function<void(const Json&)>& m_each;
    JsonObjectStream::Bound& m_bound;
    std::size_t m_size = 0; // what the element being read holds so far (see Bound)
    Where m_where = Where::start;
    Json m_element = Json::object();
    std::size_t m_position = 0;
    Json* m_slot = nullptr;
    std::vector<Json*> m_nested; // the open objects and arrays inside the element's current value
    Json* m_nestedKey = nullptr;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// The end of the string whose opening quote is at `at`: the place after its closing quote, or
// npos when it is not closed. `plain` says whether it holds no escape.
std::size_t stringEnd(std::string_view text, std::size_t at, bool* plain)
{
    *plain = true;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '"')
            return i + 1;
        if (text[i] == '\\') {
            *plain = false;
            ++i;
        }
    }
    return std::string_view::npos;
}

// One element met by the scan: where it ends, and the text of its top-level `key` when that is
// a plain string (the last one, as a repeated key's last value counts).
struct Scanned {
    std::size_t end = std::string_view::npos;
    std::optional<std::string_view> value;
};

// Finds the end of the object starting at `at` without reading it, and what it holds under `key`.
Scanned scanObject(std::string_view text, std::size_t at, std::string_view key)
{
    Scanned found;
    int depth = 0;
    bool keyNext = false;   // at the top level, the next string is a key
    bool valueNext = false; // the top-level value after a key equal to `key` comes next
    bool wanted = false;
    bool escapedKey = false; // might spell `key` too: then the element is read to know
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c))
            continue;
        if (valueNext && c != ':') {
            valueNext = false;
            found.value.reset();
            if (c == '"') {
                bool plain = false;
                const std::size_t end = stringEnd(text, i, &plain);
                if (end == std::string_view::npos)
                    return {};
                if (plain)
                    found.value = text.substr(i + 1, end - i - 2);
                i = end - 1;
                continue;
            }
        }
        switch (c) {
        case '"': {
            bool plain = false;
            const std::size_t end = stringEnd(text, i, &plain);
            if (end == std::string_view::npos)
                return {};
            if (depth == 1 && keyNext) {
                keyNext = false;
                wanted = plain && text.substr(i + 1, end - i - 2) == key;
                escapedKey = escapedKey || !plain;
            }
            i = end - 1;
            break;
        }
        case ':':
            if (depth == 1 && wanted) {
                valueNext = true;
                wanted = false;
            }
            break;
        case ',': keyNext = depth == 1; break;
        case '{': keyNext = ++depth == 1; break;
        case '[': ++depth; break;
        case '}':
        case ']':
            if (--depth == 0) {
                found.end = i + 1;
                if (escapedKey)
                    found.value.reset();
                return found;
            }
            if (depth < 0)
                return {};
            break;
        default: break;
        }
    }
    return {};
}

} // namespace

bool JsonObjectStream::read(std::string_view text, const std::function<void(const Json&)>& each, const Pass& pass)
{
    Bound none;
    return read(text, each, pass, none);
}

bool JsonObjectStream::read(std::string_view text, const std::function<void(const Json&)>& each, const Pass& pass,
                            Bound& bound)
{
    bound.exceeded = false;
    if (pass.key.empty() || !pass.keep) {
        ListReader reader(each, bound);
        return Json::sax_parse(text.data(), text.data() + text.size(), &reader);
    }
    ListReader reader(each, bound);
    // The parser takes a NUL byte for the end of the text, whatever follows; so does the scan.
    text = text.substr(0, text.find('\0'));
    // The parser allows a byte order mark before the text; so does the scan.
    std::size_t at = skipBlanks(text, text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (at >= text.size() || text[at] != '[')
        return false;
    at = skipBlanks(text, at + 1);
    if (at < text.size() && text[at] == ']')
        return skipBlanks(text, at + 1) == text.size();
    while (at < text.size()) {
        if (text[at] != '{')
            return false;
        const Scanned element = scanObject(text, at, pass.key);
        if (element.end == std::string_view::npos)
            return false;
        const bool skip = element.value && !pass.keep(*element.value);
        if (!skip && !reader.readElement(text.substr(at, element.end - at)))
            return false;
        at = skipBlanks(text, element.end);
        if (at >= text.size())
            return false;
        if (text[at] == ']')
            return skipBlanks(text, at + 1) == text.size();
        if (text[at] != ',')
            return false;
        at = skipBlanks(text, at + 1);
    }
    return false;
}

bool JsonObjectStream::read(std::string_view text, const std::function<void(const Json&)>& each)
{
    Bound none;
    return read(text, each, Pass{}, none);
}
