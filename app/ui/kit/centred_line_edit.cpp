/*
 * Paints the hint itself in the one case described in the header, an empty entry with the focus,
 * after the base class has drawn the entry and its caret.
 */
#include "ui/kit/centred_line_edit.h"

#include <QPainter>

CentredLineEdit::CentredLineEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignCenter); }

void CentredLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || placeholderText().isEmpty() || !hasFocus())
        return;
    QPainter p(this);
    QFont hintFont = font();
    // Letter spacing and weight set for the typed text do not carry over to the hint.
    hintFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    hintFont.setWeight(QFont::Normal);
    p.setFont(hintFont);
    p.setPen(palette().color(QPalette::PlaceholderText));
    // Beside the caret, which sits in the middle.
    const QRect area = rect().adjusted(16, 0, -16, 0);
    const QString hint = QFontMetrics(hintFont).elidedText(placeholderText(), Qt::ElideRight, area.width());
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, hint);
}
