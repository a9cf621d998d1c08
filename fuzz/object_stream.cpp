// The list reader that hands a reply's objects over one at a time, against the whole parse of
// the same text: it must take exactly the texts that are a JSON array of objects, and hand over
// objects equal to the parsed ones, key order included.
#include "fuzz_support.h"

#include "models/json_object_stream.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> streamed;
    const bool read = JsonObjectStream::read(text, [&streamed](const fuzz::Json& e) { streamed.push_back(e.dump()); });

    const auto whole = fuzz::parseJson(data, size);
    bool listOfObjects = whole && whole->is_array();
    if (listOfObjects) {
        for (const fuzz::Json& e : *whole)
            listOfObjects = listOfObjects && e.is_object();
    }
    if (read != listOfObjects)
        std::abort();

    // Reading every element through the scan that frames them must take exactly the same texts.
    const JsonObjectStream::Pass all{"status", [](std::string_view) { return true; }};
    std::vector<std::string> framed;
    if (JsonObjectStream::read(
            text, [&framed](const fuzz::Json& e) { framed.push_back(e.dump()); }, all)
            != read
        || framed != streamed)
        std::abort();
    // Passing over one status: what is read is the whole list less some elements holding it.
    const JsonObjectStream::Pass open{"status", [](std::string_view status) { return status != "Invoice"; }};
    std::vector<std::string> passed;
    const bool passedRead = JsonObjectStream::read(
        text, [&passed](const fuzz::Json& e) { passed.push_back(e.dump()); }, open);
    if (read) {
        if (!passedRead)
            std::abort();
        std::size_t next = 0;
        for (const fuzz::Json& e : *whole) {
            if (next < passed.size() && passed[next] == e.dump())
                ++next;
            else if (!(e.contains("status") && e["status"] == "Invoice"))
                std::abort();
        }
        if (next != passed.size())
            std::abort();
    }
    if (!read)
        return 0;
    if (streamed.size() != whole->size())
        std::abort();
    for (size_t i = 0; i < streamed.size(); ++i) {
        if (streamed[i] != (*whole)[i].dump())
            std::abort();
    }
    return 0;
}
