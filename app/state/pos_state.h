#pragma once

#include <QObject>
#include <QString>

// The one central store of the terminal. Screens receive it by reference, read its fields and
// call its operations; every change that must be shown ends in one changed() signal.
class PosState : public QObject {
    Q_OBJECT
public:
    explicit PosState(QObject* parent = nullptr);

    // Shell and sign-in
    bool isLoading = false;
    QString clientCode;
    bool isLoggedIn = false;
    bool isDarkMode = false;
    QString selectedLanguage = QStringLiteral("kh");

    void notify() { emit changed(); }
    void toggleTheme();
    void setLanguage(const QString& code);

signals:
    void changed();
};
