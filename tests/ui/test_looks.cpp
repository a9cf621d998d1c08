#include "ink_pixels.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/look_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <iterator>

namespace test_looks {

// Inks that screens write texts in and that the sheet once had no text rule for.
const Look::Ink textInks[] = {&AppTheme::price,          &AppTheme::promotion,         &AppTheme::danger,
                              &AppTheme::statusBilling,  &AppTheme::memberCardBalance, &AppTheme::displayInk,
                              &AppTheme::displayInkSoft, &AppTheme::displayAccent};

// A pane that counts the Enter keys that reach it, as a dialog accepting by Enter would.
class EnterCounter : public QWidget {
public:
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++enters;
        event->accept();
    }
};

// A control of its own kind built on a button, as a picker or a row is.
class OwnControl : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

// A widget's look follows its last dressing, whether the application's sheet has a rule for it
// (dressed by name) or not (a sheet of the widget's own).
class TestLooks : public QObject {
    Q_OBJECT

private slots:
    // The shipped sheet names only tokens the kit fills, and every token the kit offers.
    void shippedSheetIsWhole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void shippedSheetIsWhole()
    {
        QFETCH(bool, dark);
        const AppTheme& theme = AppTheme::forMode(dark);
        const LookSheet::Filled filled = LookSheet::fill(LookSheet::shipped(), theme);
        QCOMPARE(filled.unknown, QStringList());
        QCOMPARE(filled.unused, QStringList());
        QVERIFY(!filled.sheet.contains(QLatin1Char('@')));
        QVERIFY(!filled.sheet.contains(QStringLiteral("/*")));
        // A rule of the file with its placeholders filled from this theme.
        QVERIFY(
            filled.sheet.contains(QStringLiteral("*[ink=\"title\"] { color: %1; }").arg(LookSheet::rgba(theme.title))));
        QVERIFY(filled.sheet.contains(QStringLiteral("QPushButton[solid=\"primary onBrand\"]:hover { background: %1; }")
                                          .arg(LookSheet::rgba(theme.primary.darker(110)))));
        QCOMPARE(Look::sheet(theme), filled.sheet);
    }

    // Texts that screens write in these inks are dressed by name, in the theme's own colour for
    // that ink, in either theme.
    void textInksHaveRules_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("ink");
        for (bool dark : {false, true})
            for (int i = 0; i < int(std::size(textInks)); ++i) {
                const char* name = LookSheet::inkName(textInks[i]);
                QTest::addRow("%s %s", name ? name : "unnamed", dark ? "dark" : "light") << dark << i;
            }
    }
    void textInksHaveRules()
    {
        QFETCH(bool, dark);
        QFETCH(int, ink);
        const Look::Ink member = textInks[ink];
        const AppTheme& theme = AppTheme::forMode(dark);
        Look::use(theme);
        QLabel label(QStringLiteral("12.50"));
        Look::text(&label, theme, AppTheme::Type::headline, member, AppTheme::Weight::bold);
        label.ensurePolished();
        QCOMPARE(label.styleSheet(), QString());
        QCOMPARE(label.palette().color(QPalette::WindowText), theme.*member);
    }

    // Placeholders: a token, a shade of it, and what the kit does not know, which it names.
    void fillsPlaceholders_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QStringList>("unknown");
        const AppTheme& t = AppTheme::darkTheme();
        const auto rule = [](const QString& value) { return QStringLiteral("QLabel { color: %1; }").arg(value); };
        QTest::newRow("token") << rule(QStringLiteral("@accent@")) << rule(LookSheet::rgba(t.accent)) << QStringList();
        QTest::newRow("wash") << rule(QStringLiteral("@statusFree:wash@"))
                              << rule(LookSheet::rgba(AppTheme::tinted(t.statusFree, AppTheme::Tint::wash)))
                              << QStringList();
        QTest::newRow("half") << rule(QStringLiteral("@promotion:half@"))
                              << rule(LookSheet::rgba(AppTheme::tinted(t.promotion, AppTheme::Tint::half)))
                              << QStringList();
        QTest::newRow("darker") << rule(QStringLiteral("@danger:darker125@"))
                                << rule(LookSheet::rgba(t.danger.darker(125))) << QStringList();
        // Every colour of the theme is a token, whether or not the shipped sheet uses it yet.
        QTest::newRow("any colour") << rule(QStringLiteral("@badgeTeal@")) << rule(LookSheet::rgba(t.badgeTeal))
                                    << QStringList();
        QTest::newRow("secondary button")
            << rule(QStringLiteral("@secondaryButtonInk@")) << rule(LookSheet::rgba(t.title)) << QStringList();
        QTest::newRow("family") << QStringLiteral("* { font-family: '@fontFamily@'; }")
                                << QStringLiteral("* { font-family: '%1'; }").arg(t.fontFamily) << QStringList();
        QTest::newRow("unknown token") << rule(QStringLiteral("@acent@")) << rule(QStringLiteral("@acent@"))
                                       << QStringList{QStringLiteral("acent")};
        QTest::newRow("unknown shade") << rule(QStringLiteral("@accent:faded@"))
                                       << rule(QStringLiteral("@accent:faded@"))
                                       << QStringList{QStringLiteral("accent:faded")};
        QTest::newRow("in a comment") << QStringLiteral("/* @nothing@ */") + rule(QStringLiteral("@title@"))
                                      << rule(LookSheet::rgba(t.title)) << QStringList();
    }
    void fillsPlaceholders()
    {
        QFETCH(QString, written);
        QFETCH(QString, filled);
        QFETCH(QStringList, unknown);
        const LookSheet::Filled result = LookSheet::fill(written, AppTheme::darkTheme());
        QCOMPARE(result.sheet, filled);
        QCOMPARE(result.unknown, unknown);
        QCOMPARE(result.unused.contains(QStringLiteral("fontFamily")),
                 !written.contains(QStringLiteral("@fontFamily@")));
    }

    // A widget is dressed by name only in a look the sheet has a rule for, in every ink it names;
    // any other look is a sheet of the widget's own.
    void dressedByNameWhereTheSheetHasARule_data()
    {
        QTest::addColumn<int>("hover");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<bool>("byName");
        QTest::newRow("face, border and hover of a rule") << 0 << int(AppTheme::Size::touch) << true;
        QTest::newRow("another hover") << 1 << int(AppTheme::Size::touch) << false;
        QTest::newRow("another diameter") << 0 << 40 << false;
    }
    void dressedByNameWhereTheSheetHasARule()
    {
        QFETCH(int, hover);
        QFETCH(int, diameter);
        QFETCH(bool, byName);
        const Look::Ink hovers[] = {&AppTheme::hover, &AppTheme::accent};
        const AppTheme& theme = AppTheme::light();
        QToolButton button;
        Look::roundIconButton(&button, theme, &AppTheme::card, &AppTheme::outline, hovers[hover], diameter);
        QCOMPARE(button.styleSheet().isEmpty(), byName);
        QCOMPARE(button.property("roundIcon").isValid(), byName);
    }

    // A round glyph button draws its glyph whatever its size, whether the sheet has a rule for
    // that size or the button carries a sheet of its own: a title's close and the order passes'
    // refresh are 36 across.
    void glyphButtonsDrawTheirGlyphAtEverySize_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("diameter");
        for (bool dark : {false, true})
            for (int diameter : {36, 40, 44, 48, 54})
                QTest::addRow("%d %s", diameter, dark ? "dark" : "light") << dark << diameter;
    }
    void glyphButtonsDrawTheirGlyphAtEverySize()
    {
        QFETCH(bool, dark);
        QFETCH(int, diameter);
        const AppTheme& theme = AppTheme::forMode(dark);
        Look::use(theme);
        QWidget dialog;
        QHBoxLayout* row = DialogTitleRow::create(
            &dialog, QStringLiteral("Orders"), QStringLiteral("close"), theme, AppTheme::Type::heading, [] {},
            diameter);
        auto* refresh = new QPushButton(QStringLiteral("\u21BB"), &dialog);
        refresh->setFixedSize(diameter, diameter);
        Look::glyphButton(refresh, theme, &AppTheme::accent, &AppTheme::divider, diameter, AppTheme::Type::lead);
        row->insertWidget(1, refresh);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(row);
        dialog.resize(400, 80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("close"));
        QVERIFY(close);
        QCOMPARE(close->size(), QSize(diameter, diameter));
        QVERIFY2(inkPixels(close, theme.bodyMedium, theme.card) >= 8, "the close glyph draws no ink");
        QVERIFY2(inkPixels(refresh, theme.accent, theme.card) >= 8, "the refresh glyph draws no ink");
    }

    void lastDressingHolds_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        // Indices into inks(): a card's border is no text's ink and has no text rule, the others have one.
        QTest::newRow("own sheet, then by name") << 0 << 1;
        QTest::newRow("by name, then own sheet") << 1 << 0;
        QTest::newRow("by name, then by name") << 1 << 2;
        QTest::newRow("own sheet, then own sheet") << 0 << 0;
    }
    void lastDressingHolds()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        const Look::Ink inks[] = {&AppTheme::cardBorder, &AppTheme::title, &AppTheme::accent};
        const AppTheme& theme = AppTheme::light();
        Look::use(theme);
        QLabel label(QStringLiteral("Total"));
        Look::text(&label, theme, AppTheme::Type::body, inks[first]);
        label.ensurePolished();
        Look::text(&label, theme, AppTheme::Type::body, inks[then]);
        QCOMPARE(label.palette().color(QPalette::WindowText), theme.*inks[then]);
        QCOMPARE(label.styleSheet().isEmpty(), then != 0);
    }

    // Enter on the button that has the keyboard acts as Space does, on any button of any screen,
    // with nothing asked of the screen; a choice (a checkable button) leaves Enter to what holds
    // it unless it asked for Enter, and Enter with Ctrl or held down presses nothing.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("passedOn");
        const int none = Qt::NoModifier;
        QTest::newRow("push button, Return") << "push" << int(Qt::Key_Return) << none << false << 1 << 0;
        QTest::newRow("push button, keypad Enter")
            << "push" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1 << 0;
        QTest::newRow("tool button") << "tool" << int(Qt::Key_Return) << none << false << 1 << 0;
        QTest::newRow("ringed button") << "ringed" << int(Qt::Key_Return) << none << false << 1 << 0;
        QTest::newRow("choice") << "choice" << int(Qt::Key_Return) << none << false << 0 << 1;
        QTest::newRow("choice chosen by Enter") << "enterChoice" << int(Qt::Key_Return) << none << false << 1 << 0;
        QTest::newRow("a control of its own kind") << "own" << int(Qt::Key_Return) << none << false << 0 << 1;
        QTest::newRow("a control of its own kind, pressed by Enter")
            << "enterOwn" << int(Qt::Key_Return) << none << false << 1 << 0;
        QTest::newRow("Ctrl+Return") << "push" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0 << 1;
        QTest::newRow("held Return") << "push" << int(Qt::Key_Return) << none << true << 0 << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, held);
        QFETCH(int, clicks);
        QFETCH(int, passedOn);
        const AppTheme& theme = AppTheme::light();
        Look::use(theme);
        EnterCounter pane;
        auto* layout = new QHBoxLayout(&pane);
        QAbstractButton* button = nullptr;
        if (kind == QLatin1String("tool"))
            button = new QToolButton(&pane);
        else if (kind == QLatin1String("own") || kind == QLatin1String("enterOwn"))
            button = new OwnControl(&pane);
        else
            button = new QPushButton(QStringLiteral("OK"), &pane);
        if (kind == QLatin1String("ringed"))
            Look::keyRing(button, theme);
        if (kind == QLatin1String("choice") || kind == QLatin1String("enterChoice")) {
            button->setCheckable(true);
            Look::choiceChip(button, theme);
        }
        if (kind == QLatin1String("enterChoice") || kind == QLatin1String("enterOwn"))
            Look::enterPresses(button);
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        int clicked = 0;
        QObject::connect(button, &QAbstractButton::clicked, &pane, [&clicked] { ++clicked; });
        pane.show();
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), held);
        QApplication::sendEvent(button, &press);
        QCOMPARE(clicked, clicks);
        QCOMPARE(pane.enters, passedOn);
    }
};

KIRRALO_TEST_MAIN(TestLooks)
} // namespace test_looks
#include "test_looks.moc"
