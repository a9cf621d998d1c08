/*
 * Answers the root view's start-up questions from its arguments and the translation table alone:
 * the first page, its title, the language and whether a route is the customer display's. The list
 * of languages is built once, on first use, and resolveLocale() picks from it.
 */
#include "shell/app_frame.h"

#include "l10n/app_localizations.h"

#include <QLocale>

FirstPage AppFrame::chooseFirstPage(bool isLoading, const QString& clientCode, bool isLoggedIn)
{
    // Loading outranks the other two values, so neither a client code nor a login changes the page
    // until it ends.
    if (isLoading)
        return FirstPage::loading;
    if (!clientCode.isEmpty())
        return isLoggedIn ? FirstPage::sale : FirstPage::signIn;
    return FirstPage::clientSetup;
}

QString AppFrame::titleFor(FirstPage page)
{
    switch (page) {
    case FirstPage::loading: return QString();
    case FirstPage::sale:
    case FirstPage::signIn: return QStringLiteral("KIRRALO Cashier Screen");
    case FirstPage::clientSetup: return QStringLiteral("KIRRALO Client Setup");
    }
    return QString();
}

const QStringList& AppFrame::supportedLocales()
{
    static const QStringList locales = [] {
        QStringList codes;
        for (const Language& language : AppLocalizations::languages())
            codes.append(language.code);
        return codes;
    }();
    return locales;
}

QString AppFrame::resolveLocale(const std::optional<QString>& requested)
{
    // "km" serves only when the table lists no language at all.
    const QString fallback = supportedLocales().value(0, QStringLiteral("km"));
    if (!requested)
        return fallback;
    // QLocale maps retired subtags and region forms ("zh_CN", "km-KH") to the current language.
    const QLocale locale(*requested);
    // QLocale falls back to C for a name it does not know; the part before the first "_" or "-" is
    // then taken as the language.
    QString canonical = locale.language() == QLocale::C
        ? requested->section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0)
        : QLocale::languageToCode(locale.language());
    const QString wanted = AppLocalizations::normalizeLanguageCode(canonical);
    for (const QString& supported : supportedLocales())
        if (supported == wanted)
            return supported;
    return fallback;
}

bool AppFrame::isCustomerDisplayRoute(const QString& initialRoute)
{
    return initialRoute == QLatin1String("secondaryDisplayMain")
        || initialRoute == QLatin1String("/secondaryDisplayMain");
}
