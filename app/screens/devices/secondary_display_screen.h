#pragma once

#include <QWidget>

// The customer-facing display: a separate instance of the app with no store of its own.
class SecondaryDisplayScreen : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryDisplayScreen(QWidget* parent = nullptr);
};
