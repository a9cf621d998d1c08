/*
 * Edits a number as text, key by key. While the replace mark is set, the next press starts a new
 * number and clears it; set, or a backspace that empties the text, puts the mark back.
 */
#include "ui/kit/keypad_entry.h"

KeypadEntry::KeypadEntry(int decimals, QString start) : m_decimals(decimals), m_text(std::move(start)) { }

double KeypadEntry::value() const
{
    bool ok = false;
    const double v = m_text.toDouble(&ok);
    return ok ? v : 0;
}

void KeypadEntry::press(const QString& key)
{
    const bool point = key == QLatin1String(".");
    if (m_replace) {
        m_text = point ? QStringLiteral("0.") : key;
        m_replace = false;
        return;
    }
    const int dot = m_text.indexOf(QLatin1Char('.'));
    if (point) {
        if (dot < 0)
            m_text += key;
        return;
    }
    // With two decimals, "1.25" has 4 - 1 - 1 = 2 digits after the point, so a further digit is
    // dropped.
    if (dot < 0 || m_text.size() - dot - 1 < m_decimals)
        m_text += key;
}

void KeypadEntry::backspace()
{
    m_replace = false;
    m_text.chop(1);
    if (m_text.isEmpty()) {
        m_text = QStringLiteral("0");
        m_replace = true;
    }
}

void KeypadEntry::clear() { set(QStringLiteral("0")); }

void KeypadEntry::set(const QString& text)
{
    m_text = text;
    m_replace = true;
}

QString KeypadEntry::startText(double value)
{
    // Written as a negation so that NaN gives "0" too.
    if (!(value > 0))
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}
