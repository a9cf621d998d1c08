#pragma once

#include <QString>

// The on-disk cache of downloaded pictures, emptied at every start of the cashier application.
class PictureCache {
public:
    static QString directory();
    // Empties the cache; on failure answers false and fills error.
    static bool clear(QString* error = nullptr);
};
