#include "shell/app_fonts.h"
#include "test_registry.h"
#include "ui/kit/word_wrap_label.h"
#include "word_cuts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace test_word_wrap_label {

// The kit's wrapping label, as a product's or a customer's name stands in a row beside a button:
// the name wraps whole onto its lines, between words in every script (a Khmer name of many words
// too), and the row keeps the button inside.
class TestWordWrapLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::registerBundledFonts(); }

    void wrapsBetweenWordsBesideItsButton_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const QString khmer = QStringLiteral("នំបញ្ចុកសម្លខ្មែរសាច់មាន់ពិសេសរបស់យើងជាមួយបន្លែស្រស់");
        const QString chinese = QStringLiteral("我们的特制香辣海鲜炒饭配新鲜时令蔬菜和荷包蛋");
        const QString english = QStringLiteral("Grilled Chicken Breast with Garlic Butter Sauce");
        for (const int width : {220, 320}) {
            QTest::addRow("khmer %d", width) << khmer << width;
            QTest::addRow("khmer and chinese %d", width) << khmer + QLatin1Char(' ') + chinese << width;
            QTest::addRow("chinese %d", width) << chinese << width;
            QTest::addRow("english %d", width) << english << width;
        }
    }
    void wrapsBetweenWordsBesideItsButton()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QWidget row;
        auto* line = new QHBoxLayout(&row);
        auto* texts = new QVBoxLayout;
        auto* name = new WordWrapLabel(text, &row);
        QFont font(QStringLiteral("NotoSansKhmer"));
        font.setPixelSize(16);
        name->setFont(font);
        texts->addWidget(name);
        texts->addStretch();
        line->addLayout(texts, 1);
        auto* button = new QPushButton(QStringLiteral("+"), &row);
        button->setFixedSize(48, 48);
        line->addWidget(button, 0, Qt::AlignTop);
        row.setFixedSize(width, 400); // room below for every line, as a screen's column has
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCoreApplication::processEvents();

        QCOMPARE(name->text(), text); // the marks that place the breaks are not the label's text
        const QStringList lines = name->shownLines();
        QVERIFY2(lines.size() > 1, qPrintable(lines.join(QStringLiteral(" / "))));
        const QStringList cut = wordsCut(text, lines);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        for (const QString& shown : lines)
            QVERIFY2(name->fontMetrics().horizontalAdvance(shown.trimmed()) <= name->contentsRect().width(),
                     qPrintable(shown));
        // Every line has its height, and the button stays in the row.
        QVERIFY(name->height() >= name->heightForWidth(name->width()));
        QVERIFY(name->height() >= int(lines.size()) * name->fontMetrics().height() * 9 / 10);
        QVERIFY(button->geometry().right() < row.width());
        // The last lines are painted: the label's lower half is not one blank colour.
        const QImage lower = name->grab(QRect(0, name->height() / 2, name->width(), name->height() / 2)).toImage();
        bool ink = false;
        for (int y = 0; y < lower.height() && !ink; ++y)
            for (int x = 0; x < lower.width() && !ink; ++x)
                ink = lower.pixel(x, y) != lower.pixel(0, 0);
        QVERIFY2(ink, "the label's last lines draw nothing");
    }
};

KIRRALO_TEST_MAIN(TestWordWrapLabel)
} // namespace test_word_wrap_label
#include "test_word_wrap_label.moc"
