#pragma once

#include <QString>
#include <QWidget>

class PosState;

// The picture area of a catalogue form: shows the form's picture, and a tap lets the user
// choose an image file that is uploaded to the back office; the address that comes back
// becomes the form's image address.
class ImageChoice : public QWidget {
    Q_OBJECT
public:
    explicit ImageChoice(PosState& state, QWidget* parent = nullptr);

    // Both the shown picture and the address the form saves.
    void setImageUrl(const QString& url);
    QString imageUrl() const { return m_imageUrl; }
    bool isUploading() const { return m_uploading; }

signals:
    void imageChanged();

private:
    PosState& m_state;
    QString m_imageUrl;
    bool m_uploading = false;
};
