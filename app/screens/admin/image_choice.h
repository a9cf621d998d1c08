#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <qcorotask.h>

class BusySpinner;
class PosState;
class QLabel;
class QToolButton;

// The picture area of a catalogue form: shows the form's picture, and a tap lets the user
// choose an image file that is uploaded to the back office; the address that comes back
// becomes the form's image address.
class ImageChoice : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageChoice)
public:
    // Asks the user for a file over `anchor` (in dark colours when `dark`); answers its path, or
    // the empty text when cancelled.
    using Chooser = std::function<QCoro::Task<QString>(QWidget* anchor, bool dark)>;

    explicit ImageChoice(PosState& state, QWidget* parent = nullptr);

    // Both the shown picture and the address the form saves.
    void setImageUrl(const QString& url);
    QString imageUrl() const { return m_imageUrl; }
    bool isUploading() const { return m_uploading; }

    // The chooser every picture area uses; tests put in one that answers at once. An empty one
    // restores Qt's file dialog, shown inside the window.
    static void setChooser(Chooser chooser);
    static QCoro::Task<QString> chooseWithFileDialog(QWidget* anchor, bool dark);

    // What a tap does: choose, check, upload, take the address. Completes when done or refused.
    QCoro::Task<void> pickAndUpload();

    QSize sizeHint() const override;

signals:
    void imageChanged();
    void uploadingChanged(bool uploading);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUploading(bool on);
    void refresh();

    PosState& m_state;
    QString m_imageUrl;
    bool m_uploading = false;
    QLabel* m_picture = nullptr;
    BusySpinner* m_spinner = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_remove = nullptr;
};
