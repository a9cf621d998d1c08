#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which first page the root view shows, decided from the store's state alone.
enum class FirstPage { loading, sale, signIn, clientSetup };

struct AppFrame {
    static FirstPage chooseFirstPage(bool isLoading, const QString& clientCode, bool isLoggedIn);
    static QString titleFor(FirstPage page);
    // The translation table's languages: "km", "en", "zh".
    static const QStringList& supportedLocales();
    // The locale the frame uses for a requested one; the table's first language when none or
    // unsupported.
    static QString resolveLocale(const std::optional<QString>& requested);
    static bool isCustomerDisplayRoute(const QString& initialRoute);
};
