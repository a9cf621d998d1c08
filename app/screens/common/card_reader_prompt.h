#pragma once

#include "services/rfid_nfc_service.h"
#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QTimer>

class AppTheme;
class BusySpinner;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;

// A dialog that waits at the card reader. While it is open it holds one registration with the
// card input service and hands on every code that reaches it while it is in front, with where
// the code came from: a reader's tap or wedge scan, or keys typed by hand. An invisible entry
// catches what reaches it as text (an on-screen keyboard, a paste) and a reader that never sends
// Enter is read once it falls quiet; both go through the service, so every code keeps its rules.
// Escape and the action button close it without a result.
class CardReaderPrompt : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardReaderPrompt)
public:
    struct Texts {
        AppIcons::Kind titleIcon = AppIcons::Kind::nfc;
        QString title;
        AppIcons::Kind bigIcon = AppIcons::Kind::contactless;
        QString heading;
        QString prose;
        QString action; // the one button, which closes the prompt
    };
    // `progressBar`: an endless bar tells the prompt waits; otherwise its big icon turns into a
    // spinner while setBusy holds.
    CardReaderPrompt(const AppTheme& theme, const Texts& texts, bool progressBar, const QString& name,
                     QWidget* parent = nullptr);
    ~CardReaderPrompt() override;

    // While busy, the big icon is a spinner; during a lookup at the back office a line under it
    // says the back office is slow once the lookup has lasted its share of the request limit.
    enum class Lookup { onTheTill, atBackOffice };
    void setBusy(bool busy, Lookup lookup = Lookup::onTheTill);
    bool isBusy() const { return m_busy; }
    // A refusal in the red box; the entry is emptied and takes the focus for the next card.
    void showError(const QString& text);
    void clearError();
    void setProse(const QString& text);

    QSize sizeHint() const override;

signals:
    void codeRead(const QString& code, RfidNfcService::CodeSource source);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The prompt's parts, top to bottom, then what it listens to.
    QHBoxLayout* buildTitle(const AppTheme& theme, const Texts& texts);
    QLineEdit* buildCatcher();
    QWidget* buildHalo(const AppTheme& theme, const Texts& texts);
    void buildMessage(QVBoxLayout* layout, const AppTheme& theme, const Texts& texts);
    QLabel* buildErrorBox(const AppTheme& theme);
    QPushButton* buildAction(const AppTheme& theme, const QString& text);
    void watchCatcher();
    void listenToReader();
    void refocus();
    void readWhenQuiet();
    void release();

    QLineEdit* m_field = nullptr;
    QLabel* m_icon = nullptr;
    BusySpinner* m_spinner = nullptr;
    QLabel* m_prose = nullptr;
    QLabel* m_error = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QTimer m_quiet;
    bool m_busy = false;
    bool m_registered = false;
};
