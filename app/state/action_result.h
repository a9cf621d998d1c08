#pragma once

#include <QString>

// The outcome of an operation whose screen shows a reason when it fails.
struct ActionResult {
    bool ok = false;
    QString error; // empty when ok

    static ActionResult success() { return {true, {}}; }
    static ActionResult failure(const QString& error) { return {false, error}; }
};
