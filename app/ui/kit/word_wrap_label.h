#pragma once

#include <QLabel>
#include <QStringList>

// A label of plain text that wraps onto as many lines as it needs and breaks them between words:
// at spaces, between the words of Khmer (written without spaces: see WordBreaks), between any two
// Chinese characters; only a word wider than the whole line breaks inside itself. Qt alone breaks
// a Khmer run wherever its line is full, inside a word. text() is the text as given, and so are
// the lines, without the marks that place the breaks.
class WordWrapLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WordWrapLabel)
public:
    explicit WordWrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The lines `text` takes in `font` by the same rule: the first `firstWidth` wide, the others
    // `width`; no width yet, one line. For rows that paint their own text.
    static QStringList lines(const QString& text, const QFont& font, int firstWidth, int width);
    // The lines as painted at the label's present width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room left of the label's width for its text (frame, padding, margin).
    QSize chrome() const;
    // The height of the text laid out `width` wide.
    int textHeight(int width) const;

    mutable QString m_measuredText; // what the last height was measured for
    mutable QFont m_measuredFont;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
    mutable QString m_widestText; // what the widest word was measured for
    mutable QFont m_widestFont;
    mutable int m_widest = 0;
};
