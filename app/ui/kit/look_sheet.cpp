/*
 * Fills a style sheet's @token@ placeholders from a theme and answers what the shipped sheet
 * holds. fill() strips the comments, cuts the rest at its @ signs and asks valueOf() for each
 * token, which finds the colour by name and then applies the shade. shipped() reads the resource
 * once, and ruled() builds its set of selectors from that text on first use.
 */
#include "ui/kit/look_sheet.h"

#include "shell/log_categories.h"
#include "ui/kit/look_rules.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <utility>

namespace {
// Tokens that are no colour of the theme (themeInks lists those).
constexpr char fontFamilyToken[] = "fontFamily";
constexpr char secondaryButtonToken[] = "secondaryButtonInk";

std::optional<QColor> inkOf(QStringView name, const AppTheme& theme)
{
    // This ink comes from a function, not from a member of the theme, so it is tried before the
    // table.
    if (name == QLatin1String(secondaryButtonToken))
        return LookRules::secondaryButtonInk(theme);
    for (const auto& [each, ink] : themeInks)
        if (name == QLatin1String(each))
            return theme.*ink;
    return std::nullopt;
}

// A shade of a token's colour, as `:shade` after its name writes it.
std::optional<QColor> shaded(const QColor& colour, QStringView shade)
{
    static const std::pair<const char*, AppTheme::Tint> tints[] = {{"wash", AppTheme::Tint::wash},
                                                                   {"soft", AppTheme::Tint::soft},
                                                                   {"mark", AppTheme::Tint::mark},
                                                                   {"edge", AppTheme::Tint::edge},
                                                                   {"half", AppTheme::Tint::half}};
    if (shade.isEmpty())
        return colour;
    for (const auto& [name, tint] : tints)
        if (shade == QLatin1String(name))
            return AppTheme::tinted(colour, tint);
    // darker() divides the colour's HSV value by the factor over 100: at 110 a value of 220
    // becomes about 200.
    if (shade == QLatin1String("darker110"))
        return colour.darker(110);
    if (shade == QLatin1String("darker125"))
        return colour.darker(125);
    return std::nullopt;
}

// A placeholder's value, or none for a name or shade the kit does not know.
std::optional<QString> valueOf(QStringView token, const AppTheme& theme)
{
    if (token == QLatin1String(fontFamilyToken))
        return theme.fontFamily;
    // `name:wash` splits at the first colon into `name` and `wash`; a bare `name` gets an empty
    // shade, which leaves its colour as it is.
    const qsizetype colon = token.indexOf(QLatin1Char(':'));
    const std::optional<QColor> ink = inkOf(colon < 0 ? token : token.left(colon), theme);
    if (!ink)
        return std::nullopt;
    const std::optional<QColor> colour = shaded(*ink, colon < 0 ? QStringView() : token.mid(colon + 1));
    if (!colour)
        return std::nullopt;
    return LookSheet::rgba(*colour);
}

QString withoutComments(QString text)
{
    // The match is lazy, so it ends at the first closing mark; a greedy one would swallow the
    // rules between two comments. The dot must match line breaks for comments of several lines.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return text.remove(comment);
}
} // namespace

namespace LookSheet {
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

Filled fill(QStringView written, const AppTheme& theme)
{
    // Comments explain placeholders by writing them: they go before any is filled.
    const QString bare = withoutComments(written.toString());
    // The tokens below are views into `bare`, which must outlive the loop unchanged.
    const QStringView text = bare;
    Filled filled;
    QSet<QString> named;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('@'), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('@'), open + 1);
        // An @ without a partner opens no placeholder: the rest is copied as it stands.
        if (close < 0) {
            filled.sheet += text.mid(from);
            break;
        }
        filled.sheet += text.mid(from, open - from);
        const QStringView token = text.mid(open + 1, close - open - 1);
        // Noted without its shade, even when the value turns out unknown. With no colon indexOf()
        // gives -1, and left(-1) is the whole token.
        named.insert(token.left(token.indexOf(QLatin1Char(':'))).toString());
        if (const std::optional<QString> value = valueOf(token, theme)) {
            filled.sheet += *value;
        } else {
            filled.unknown << token.toString();
            filled.sheet += text.mid(open, close - open + 1);
        }
        from = close + 1;
    }
    for (const char* token : {fontFamilyToken, secondaryButtonToken})
        if (!named.contains(QLatin1String(token)))
            filled.unused << QLatin1String(token);
    return filled;
}

const QString& shipped()
{
    // If the resource cannot be opened this stays empty for the whole run, and ruled() then finds
    // no selector.
    static const QString text = [] {
        QFile file(QStringLiteral(":/kit/look.qss"));
        if (!file.open(QIODevice::ReadOnly))
            qCCritical(lcUi) << "the application's style sheet is missing from the resources";
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

bool ruled(const QString& selector)
{
    static const QSet<QString> selectors = [] {
        // A rule's selectors, each without the state or sub-control that ends it.
        static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{[^}]*\\}"));
        // Only what follows an attribute's bracket is cut: `A[b="c"]:hover` is kept as `A[b="c"]`,
        // while `A:hover` stays whole.
        static const QRegularExpression state(QStringLiteral("\\](::?[\\w-]+)+$"));
        QSet<QString> all;
        const QString text = withoutComments(shipped());
        for (const QRegularExpressionMatch& match : rule.globalMatch(text))
            for (QString each : match.captured(1).split(QLatin1Char(',')))
                all.insert(each.trimmed().replace(state, QStringLiteral("]")));
        return all;
    }();
    return selectors.contains(selector);
}

const char* inkName(Ink ink)
{
    // Compares member pointers, not colours, so two tokens of equal colour keep their own names.
    // An ink outside the table gives null.
    for (const auto& [name, member] : themeInks)
        if (member == ink)
            return name;
    return nullptr;
}
} // namespace LookSheet
