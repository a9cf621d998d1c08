#include "shell/qr_code.h"

#include <memory>
#include <qrencode.h>

QVector<QVector<bool>> QrCode::modules(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the encoder pick the smallest version that holds the text.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    QVector<QVector<bool>> modules;
    if (!code)
        return modules;
    const int n = code->width;
    modules.resize(n);
    for (int row = 0; row < n; ++row) {
        modules[row].resize(n);
        for (int col = 0; col < n; ++col)
            modules[row][col] = (code->data[row * n + col] & 1) != 0; // bit 0 is the dark module
    }
    return modules;
}
