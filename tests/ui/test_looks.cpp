#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QLabel>
#include <QtTest>

namespace test_looks {

// A widget's look follows its last dressing, whether the application's sheet has a rule for it
// (dressed by name) or not (a sheet of the widget's own).
class TestLooks : public QObject {
    Q_OBJECT

private slots:
    void lastDressingHolds_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        // Indices into inks(): the promotion colour has no text rule, the others have one.
        QTest::newRow("own sheet, then by name") << 0 << 1;
        QTest::newRow("by name, then own sheet") << 1 << 0;
        QTest::newRow("by name, then by name") << 1 << 2;
        QTest::newRow("own sheet, then own sheet") << 0 << 0;
    }
    void lastDressingHolds()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        const Look::Ink inks[] = {&AppTheme::promotion, &AppTheme::title, &AppTheme::accent};
        const AppTheme& theme = AppTheme::light();
        Look::use(theme);
        QLabel label(QStringLiteral("Total"));
        Look::text(&label, theme, AppTheme::Type::body, inks[first]);
        label.ensurePolished();
        Look::text(&label, theme, AppTheme::Type::body, inks[then]);
        QCOMPARE(label.palette().color(QPalette::WindowText), theme.*inks[then]);
        QCOMPARE(label.styleSheet().isEmpty(), then != 0);
    }
};

KIRRALO_TEST_MAIN(TestLooks)
} // namespace test_looks
#include "test_looks.moc"
