/*
 * Checks the language chooser against a real page, with a white-on-brand copy in the header and a
 * plain one in the body, both built on one PosState. Tests change the language from either end:
 * they write the setting and call notify(), or they click through the menu and read the setting
 * back. The page lays out and shows itself, so visibility and positions can be checked, and the
 * menu exists only between opening and closing.
 */
#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace test_language_selector {

namespace {
// A page with a coloured header bar holding the chooser, and some content below it.
struct Page {
    // Declared before the page so that it is destroyed after it: the choosers built on this state
    // are children of the page and go first.
    PosState state;
    QWidget page;
    // Both choosers are owned by the page through its layouts; these pointers are only for
    // reaching them.
    LanguageSelectorWidget* onBar = nullptr;
    LanguageSelectorWidget* plain = nullptr;

    Page()
    {
        page.setObjectName(QStringLiteral("page"));
        page.setAutoFillBackground(true);
        page.setPalette(Look::palette(AppTheme::light()));
        Look::use(AppTheme::light());
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* header = new QWidget;
        // A child widget paints its palette's Window colour only with this on; without it the
        // brand colour would not show.
        header->setAutoFillBackground(true);
        QPalette brand;
        brand.setColor(QPalette::Window, AppColors::brand());
        header->setPalette(brand);
        header->setFixedHeight(64);
        auto* bar = new QHBoxLayout(header);
        bar->setContentsMargins(20, 0, 20, 0);
        auto* title = new QLabel(QStringLiteral("KIRRALO POS"));
        title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
        bar->addWidget(title);
        bar->addStretch();
        onBar = new LanguageSelectorWidget(state, true);
        bar->addWidget(onBar);
        column->addWidget(header);

        auto* body = new QVBoxLayout;
        body->setContentsMargins(24, 24, 24, 24);
        body->setSpacing(16);
        auto* hint = new QLabel(AppLocalizations(QStringLiteral("km")).translate(QStringLiteral("enter_pin")));
        hint->setStyleSheet(QStringLiteral("font-size: 18px;"));
        body->addWidget(hint);
        plain = new LanguageSelectorWidget(state, false);
        body->addWidget(plain, 0, Qt::AlignLeft);
        column->addLayout(body);
        column->addStretch();
        // Fixed so that the tap at (10, 400) in tapOutsideClosesWithoutChange has a known place on
        // the page.
        page.resize(900, 520);
        page.show();
    }
};

QAbstractButton* button(LanguageSelectorWidget* selector)
{
    return selector->findChild<QAbstractButton*>(QStringLiteral("languageButton"));
}

// Null while the menu is closed, so open it first. The code is the row's own, such as "km", not an
// alias like "kh" that the store may hold.
QAbstractButton* row(LanguageSelectorWidget* selector, const QString& code)
{
    return selector->menu() ? selector->menu()->findChild<QAbstractButton*>(QStringLiteral("languageRow_") + code)
                            : nullptr;
}
} // namespace

// Each test builds its own Page, so a language chosen in one data row never carries over to the
// next.
class TestLanguageSelector : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::registerBundledFonts(); }

    void shownRowFollowsTheStore_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("label");
        QTest::newRow("kh") << "kh"
                            << "ខ្មែរ";
        QTest::newRow("en") << "en"
                            << "EN";
        QTest::newRow("ch") << "ch"
                            << "中文";
        QTest::newRow("zh") << "zh"
                            << "中文";
        QTest::newRow("cn") << "cn"
                            << "中文";
        // A code no row knows falls back to Khmer.
        QTest::newRow("unknown") << "fr"
                                 << "ខ្មែរ";
    }

    void shownRowFollowsTheStore()
    {
        QFETCH(QString, selected);
        QFETCH(QString, label);
        Page p;
        p.state.settings().selectedLanguage = selected;
        // The setting is a plain field here, so the write alone announces nothing; notify() makes
        // the choosers read it again.
        p.state.notify();
        QCOMPARE(button(p.onBar)->text(), label);
        p.onBar->openMenu();
        // Matched by label, since the stored code may be an alias: with "cn" stored no row has
        // that code, yet the row labelled 中文 must be the one marked current.
        for (const auto& r : LanguageSelectorWidget::rows())
            QCOMPARE(row(p.onBar, r.code)->property("current").toBool(), r.label == label);
    }

    void menuListsTheThreeLanguagesBelowTheButton()
    {
        Page p;
        QVERIFY(!p.onBar->menu());
        // The leading :: picks the application's own function; inside a QObject class a bare tr
        // would find QObject::tr.
        QCOMPARE(button(p.onBar)->toolTip(), ::tr(QStringLiteral("select_language")));
        QTest::mouseClick(button(p.onBar), Qt::LeftButton);
        QVERIFY(p.onBar->menu() && p.onBar->menu()->isVisible());
        const QStringList names{QStringLiteral("ភាសាខ្មែរ"), QStringLiteral("English"), QStringLiteral("中文")};
        // Starts below zero so the first row passes at any top from 0 on; after that each row must
        // start lower than the one before.
        int lastTop = -1;
        // Button and rows are both measured in page coordinates, which mapTo allows only because
        // the menu lies inside the page.
        const QPoint buttonBottom = button(p.onBar)->mapTo(&p.page, QPoint(0, button(p.onBar)->height()));
        for (int i = 0; i < 3; ++i) {
            QAbstractButton* item = row(p.onBar, LanguageSelectorWidget::rows().at(i).code);
            QVERIFY(item && item->isVisible());
            QCOMPARE(item->text(), names.at(i));
            const QPoint top = item->mapTo(&p.page, QPoint(0, 0));
            QVERIFY(top.y() > lastTop);
            QVERIFY(top.y() >= buttonBottom.y());
            lastTop = top.y();
        }
        // Nothing was chosen on this fresh state, so Khmer is the starting language.
        QVERIFY(row(p.onBar, QStringLiteral("km"))->property("current").toBool());
    }

    void choosingARowSetsTheStoreCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("khmer, the current row") << "km"
                                                << "ខ្មែរ";
        QTest::newRow("english") << "en"
                                 << "EN";
        QTest::newRow("chinese") << "zh"
                                 << "中文";
    }

    // The store keeps the translation table's code.
    void choosingARowSetsTheStoreCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        Page p;
        QSignalSpy changed(&p.state, &PosState::changed);
        p.plain->openMenu();
        QTest::mouseClick(row(p.plain, code), Qt::LeftButton);
        QCOMPARE(p.state.settings().selectedLanguage, code);
        // One announcement per choice, also for "km", whose row is already the current one.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!p.plain->menu());
        QCOMPARE(button(p.plain)->text(), label);
        // The choice was made on the plain chooser; the bar's label follows through the shared
        // state.
        QCOMPARE(button(p.onBar)->text(), label);
    }

    void tapOutsideClosesWithoutChange()
    {
        Page p;
        p.state.settings().selectedLanguage = QStringLiteral("en");
        // Attached after the setting is written, so the count covers only what opening and closing
        // the menu do.
        QSignalSpy changed(&p.state, &PosState::changed);
        p.onBar->openMenu();
        // The point is in the menu widget's own coordinates: near the left edge and far below the
        // rows, while the bar's chooser sits at the right.
        QTest::mouseClick(p.onBar->menu(), Qt::LeftButton, {}, QPoint(10, 400));
        QVERIFY(!p.onBar->menu());
        QCOMPARE(p.state.settings().selectedLanguage, QStringLiteral("en"));
        QCOMPARE(changed.count(), 0);
    }

    void screenshotOfTheOpenMenu()
    {
        Page p;
        p.state.settings().selectedLanguage = QStringLiteral("kh");
        p.state.notify();
        QTest::mouseClick(button(p.onBar), Qt::LeftButton);
        QVERIFY(p.onBar->menu());
        // Grabbing the page renders its children too, so the open menu is in the picture.
        const QImage shot = p.page.grab().toImage();
        QVERIFY(shot.save(QStringLiteral("/tmp/language_selector.png")));
        // The menu card is drawn over the page below the header bar: not the page's own colour.
        const QPoint inCard = row(p.onBar, QStringLiteral("en"))->mapTo(&p.page, QPoint(60, 24));
        QVERIFY(shot.pixelColor(inCard) != AppTheme::light().pageBackground);
    }
};

KIRRALO_TEST_MAIN(TestLanguageSelector)
} // namespace test_language_selector
#include "test_language_selector.moc"
