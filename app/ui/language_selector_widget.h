#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class PosState;
class LanguageButton;
class LanguageMenu;

// The language chooser: a small button showing the current language's flag and short label;
// pressing it opens a menu of the languages just below it, inside the window. Choosing a
// row switches the whole interface through the store. The control keeps no state of its own:
// what it shows follows the store's language on every change notification.
class LanguageSelectorWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageSelectorWidget)
public:
    struct Row {
        QString code;  // the translation table's code, which the store keeps: "km", "en", "zh"
        QString name;  // native name shown in the menu
        QString label; // short label shown on the button
        QString flag;  // packaged SVG
    };
    // One row per language of the translation table, in its order.
    static const QList<Row>& rows();
    // The row the button shows and the menu marks for a stored language code: the first whose
    // code normalises the same way, else the table's first language.
    static int shownRow(const QString& selectedLanguage);

    // onHeaderBar: the control sits on a coloured header bar and is drawn light on colour;
    // otherwise it follows the light or dark theme.
    LanguageSelectorWidget(PosState& state, bool onHeaderBar, QWidget* parent = nullptr);
    ~LanguageSelectorWidget() override;

    bool onHeaderBar() const { return m_onHeaderBar; }
    void openMenu();
    void closeMenu();
    // The open menu, or null.
    QWidget* menu() const;

    QSize sizeHint() const override;

private:
    void choose(const QString& code);
    void rebuild();

    PosState& m_state;
    bool m_onHeaderBar;
    LanguageButton* m_button;
    QPointer<LanguageMenu> m_menu;
};
