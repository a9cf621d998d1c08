#pragma once

#include <QByteArray>
#include <QString>

// The demo tenant's product and category pictures, drawn on request as if they had been
// uploaded: a flat illustration per category on a gradient that varies with the id. Names are
// "demo-product-<id>.png" and "demo-category-<id>.png"; any other name answers empty.
QByteArray demoPicture(const QString& fileName);
