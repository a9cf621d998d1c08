/*
 * Finds what one reading of an order holds beyond another. Both missing() and shown() first pass
 * their rows through counted(), so they work on totals per product and name rather than on single
 * rows, and the rows missing() builds can be read by counted() again.
 */
#include "state/lines_left_out.h"

#include "state/order_json.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

struct Counted {
    int productId = 0;
    std::string name;
    double quantity = 0;
};

// Each line once, its quantities summed, in the order the reading first names it.
std::vector<Counted> counted(const Json& lines)
{
    std::vector<Counted> out;
    if (!lines.is_array())
        return out;
    for (const Json& line : lines) {
        // Checked before the reads below, since get() throws on a value of the wrong type; a
        // malformed row is skipped and the rest still count.
        if (!line.is_array() || line.size() < 3 || !line[0].is_number_integer())
            continue;
        const std::string name = line[1].is_string() ? line[1].get<std::string>() : std::string();
        if (OrderJson::isModifierRow(QString::fromStdString(name)))
            continue;
        // A quantity that is not a number counts as one piece.
        const double quantity = line[2].is_number() ? line[2].get<double>() : 1.0;
        const int id = line[0].get<int>();
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const Counted& seen) { return seen.productId == id && seen.name == name; });
        if (it == out.end())
            out.push_back({id, name, quantity});
        else
            it->quantity += quantity;
    }
    return out;
}
} // namespace

LinesLeftOut::Json LinesLeftOut::missing(const Json& had, const Json& has)
{
    const std::vector<Counted> kept = counted(has);
    Json out = Json::array();
    for (const Counted& line : counted(had)) {
        double left = line.quantity;
        for (const Counted& still : kept) {
            if (still.productId == line.productId && still.name == line.name)
                left -= still.quantity;
        }
        // Summed fractions may not cancel exactly: 0.1 + 0.2 less 0.3 leaves about 5.6e-17, which
        // is no line. A negative rest, where `has` holds more, is dropped too.
        if (left > 0.0005)
            out.push_back(Json::array({line.productId, line.name, left}));
    }
    return out;
}

QString LinesLeftOut::shown(const Json& lines)
{
    QStringList parts;
    for (const Counted& line : counted(lines))
        parts << QStringLiteral("%1 \u00d7%2").arg(QString::fromStdString(line.name), QString::number(line.quantity));
    return parts.join(QStringLiteral(", "));
}
