#pragma once

#include "models/cart_item.h"
#include "models/category.h"
#include "models/floor_model.h"
#include "models/product.h"
#include "models/table_model.h"
#include "printing/printer_location_config.h"

#include <QString>
#include <optional>

// The records tests build by hand, with only what a test means to say: every other field keeps
// its member default. The records are aggregates, so a test that needs more sets the field on
// the result (or writes the record with designated initializers).
namespace kit {

inline Product product(int id, const QString& name, double price, std::optional<QString> station = std::nullopt)
{
    Product p;
    p.id = id;
    p.name = name;
    p.price = price;
    p.printerLocation = std::move(station);
    return p;
}

inline Category category(int id, const QString& name)
{
    Category c;
    c.id = id;
    c.name = name;
    return c;
}

inline CartItem cartLine(const Product& product, double quantity, double printed = 0)
{
    CartItem item;
    item.product = product;
    item.quantity = quantity;
    item.printedQuantity = printed;
    return item;
}

// A line of a product made on the spot; station is the kitchen location it prints at.
inline CartItem cartLine(int id, const QString& name, double price, double quantity, double printed = 0,
                         std::optional<QString> station = std::nullopt)
{
    return cartLine(product(id, name, price, std::move(station)), quantity, printed);
}

// A line as adding to the cart makes it: with the percentage discount type, at 0.
inline CartItem addedLine(int id, const QString& name, double price, double quantity, double printed = 0)
{
    CartItem item = cartLine(id, name, price, quantity, printed);
    item.discountType = DiscountType::percentage;
    return item;
}

inline TableModel table(int id, const QString& name, const QString& status = QStringLiteral("Available"))
{
    TableModel t;
    t.id = id;
    t.name = name;
    t.status = TableModel::statusOf(status);
    return t;
}

inline FloorModel floor(int id, const QString& name, const QList<TableModel>& tables = {})
{
    FloorModel f;
    f.id = id;
    f.name = name;
    f.tables = tables;
    return f;
}

// Floor "F<id>" with count tables numbered on from firstTableId, each named "T<id>".
inline FloorModel floorOfTables(int floorId, int firstTableId, int count)
{
    FloorModel f = floor(floorId, QStringLiteral("F%1").arg(floorId));
    for (int id = firstTableId; id < firstTableId + count; ++id)
        f.tables.append(table(id, QStringLiteral("T%1").arg(id)));
    return f;
}

inline PrinterLocationConfig printerLocation(const QString& name, const QString& kind)
{
    PrinterLocationConfig p;
    p.locationName = name;
    p.connectionType = StoredWord<PrinterKind>::fromStored(kind); // as stored
    return p;
}

// A location printing on a network printer on this machine (a virtual printer in tests).
inline PrinterLocationConfig networkPrinter(const QString& name, int port,
                                            const QString& kind = QStringLiteral("Network POS 80mm"))
{
    PrinterLocationConfig p = printerLocation(name, kind);
    p.ipAddress = QStringLiteral("127.0.0.1");
    p.port = port;
    return p;
}

} // namespace kit
