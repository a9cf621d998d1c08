#pragma once

#include <QString>

class QWidget;

// Starts one of the two applications this library holds, chosen by the platform's initial route.
class AppMain {
public:
    static QWidget* createRootView(const QString& initialRoute);
};
