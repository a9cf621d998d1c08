#pragma once

#include <QString>

// A number typed on on-screen keys, kept as the text shown. The first key after opening, after a
// quick value, a tab change or Clear replaces the number; one point; at most `decimals` digits
// after it. Nothing else limits it: a leading zero stays ("05" reads 5).
class KeypadEntry {
public:
    explicit KeypadEntry(int decimals, QString start = QStringLiteral("0"));

    const QString& text() const { return m_text; }
    bool replacing() const { return m_replace; }
    // The entry read as a number; 0 when it does not read as one.
    double value() const;

    void press(const QString& key); // a digit or "."
    void backspace();
    void clear();
    // A quick value or a limit: the entry becomes `text` and the next key replaces it.
    void set(const QString& text);
    // A limit rewrites the entry but leaves the replace mark as it was.
    void rewrite(const QString& text) { m_text = text; }

    // The shortest decimal text of a stored value: "0" for 0 or less, 10 for 10.0, 12.5 for 12.5.
    static QString startText(double value);

private:
    int m_decimals;
    QString m_text;
    bool m_replace = true;
};
