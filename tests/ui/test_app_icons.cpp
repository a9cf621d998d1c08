#include "test_registry.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QDir>
#include <QImage>
#include <QMetaEnum>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

namespace test_app_icons {

namespace {
using Kind = AppIcons::Kind;

QImage picture(Kind kind, int size, const QColor& color, qreal devicePixelRatio = 2.0)
{
    return AppIcons::pixmap(kind, size, color, devicePixelRatio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The share of the picture that carries ink.
qreal inkedShare(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return qreal(inked) / (image.width() * image.height());
}
} // namespace

// The line icons are SVG files among the resources, drawn at the size and density asked for and
// tinted in the caller's colour.
class TestAppIcons : public QObject {
    Q_OBJECT

private slots:
    void everyKindLoadsAndTakesTheColour_data()
    {
        QTest::addColumn<int>("kind");
        const QMetaEnum kinds = QMetaEnum::fromType<Kind>();
        for (int i = 0; i < kinds.keyCount(); ++i)
            QTest::newRow(kinds.key(i)) << kinds.value(i);
    }

    void everyKindLoadsAndTakesTheColour()
    {
        QFETCH(int, kind);
        const QString path = AppIcons::resourcePath(Kind(kind));
        QSvgRenderer renderer(path);
        QVERIFY2(renderer.isValid(), qPrintable(path));
        QCOMPARE(renderer.viewBox(), QRect(0, 0, 24, 24));

        const QColor ink = AppTheme::light().danger;
        for (const int size : {24, 48}) {
            const QPixmap pm = AppIcons::pixmap(Kind(kind), size, ink);
            QCOMPARE(pm.size(), QSize(size, size) * 2);
            QCOMPARE(pm.devicePixelRatio(), 2.0);
            const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(inkedShare(image) > 0.05, qPrintable(path));
            // Every pixel the icon covers is the caller's colour; only its cover varies.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    if (qAlpha(px) == 255)
                        QCOMPARE(QColor(px), ink);
                }
        }
        // A see-through colour covers the icon evenly, where its strokes overlap too.
        QColor glass = AppTheme::light().accent;
        glass.setAlpha(96);
        const QImage tinted = picture(Kind(kind), 48, glass);
        int most = 0;
        for (int y = 0; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x)
                most = qMax(most, qAlpha(tinted.pixel(x, y)));
        QCOMPARE(most, 96);
    }

    // The folder holds one file per kind and none that no kind names.
    void oneFilePerKind()
    {
        QSet<QString> named;
        const QMetaEnum kinds = QMetaEnum::fromType<Kind>();
        for (int i = 0; i < kinds.keyCount(); ++i)
            named.insert(AppIcons::resourcePath(Kind(kinds.value(i))));
        QCOMPARE(named.size(), kinds.keyCount());
        QSet<QString> files;
        const QDir folder(QFileInfo(AppIcons::resourcePath(Kind::key)).path());
        for (const QString& file : folder.entryList(QDir::Files))
            files.insert(folder.filePath(file));
        QCOMPARE(files, named);
    }

    // Cut-outs show the ground through the icon: the tick of the marked choice and the cross of
    // the cancel mark are clear, the disc round them inked.
    void cutOutsAreClear_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPointF>("clear"); // on the 24-unit grid
        QTest::addColumn<QPointF>("inked");
        QTest::newRow("marked choice") << int(Kind::checkCircleFilled) << QPointF(10.7, 15.4) << QPointF(12, 5);
        QTest::newRow("cancel") << int(Kind::cancelCircle) << QPointF(12, 12) << QPointF(12, 5);
        QTest::newRow("keyhole") << int(Kind::lock) << QPointF(12, 16.2) << QPointF(8, 16.2);
    }

    void cutOutsAreClear()
    {
        QFETCH(int, kind);
        QFETCH(QPointF, clear);
        QFETCH(QPointF, inked);
        const QImage image = picture(Kind(kind), 48, Qt::black, 1.0);
        QCOMPARE(qAlpha(image.pixel((clear * 2).toPoint())), 0);
        QCOMPARE(qAlpha(image.pixel((inked * 2).toPoint())), 255);
    }

    // A screen asks for its icons on every refresh: the same kind, colour, size and density give
    // the picture drawn the first time; any of them changed gives a picture of its own.
    void aRepeatedAskIsServedFromTheCache()
    {
        const QColor ink = AppTheme::light().accent;
        const QPixmap first = AppIcons::pixmap(Kind::bell, 24, ink);
        QCOMPARE(AppIcons::pixmap(Kind::bell, 24, ink).cacheKey(), first.cacheKey());
        const QList<QPixmap> others = {
            AppIcons::pixmap(Kind::bell, 24, AppTheme::light().danger), AppIcons::pixmap(Kind::bell, 48, ink),
            AppIcons::pixmap(Kind::bell, 24, ink, 1.0), AppIcons::pixmap(Kind::cart, 24, ink)};
        for (const QPixmap& other : others)
            QVERIFY(other.cacheKey() != first.cacheKey());
        QCOMPARE(others[2].size(), QSize(24, 24));
        QCOMPARE(picture(Kind::bell, 24, AppTheme::light().danger).pixel(24, 8),
                 QColor(AppTheme::light().danger).rgba());
    }
};

KIRRALO_TEST_MAIN(TestAppIcons)
} // namespace test_app_icons
#include "test_app_icons.moc"
