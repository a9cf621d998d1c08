#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Shared by the fuzz targets. A reader may refuse what it is given with its own error type;
// any other exception escaping it is a fault, and so the targets catch only the expected one.
namespace fuzz {
using Json = nlohmann::ordered_json;

inline std::optional<Json> parseJson(const uint8_t* data, size_t size)
{
    Json json = Json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// Reads json with R::fromJson; what it reads must write and read back again.
template <class R, class Refusal>
void readAndReadBack(const Json& json)
{
    std::optional<R> record;
    try {
        record = R::fromJson(json);
    } catch (const Refusal&) {
        return;
    }
    const Json written = record->toJson();
    (void)R::fromJson(Json::parse(written.dump()));
}
} // namespace fuzz
