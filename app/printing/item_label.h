#pragma once

#include "models/label_language.h"
#include "models/money_format.h"
#include "printing/receipt_data.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The label printer's settings, in millimetres, and the printer dots they come to (8 a mm).
struct LabelSettings {
    StoredWord<LabelLanguage> language = LabelLanguage::tspl; // an unknown word prints ESC/POS
    double widthMm = 50;
    double heightMm = 30;
    double shiftXMm = 0; // may be negative

    int widthDots() const;   // W, truncated
    int heightDots() const;  // H, truncated
    int shiftDots() const;   // S, truncated towards zero
    int bytesPerRow() const; // B: W padded to whole bytes
    double fontScale() const { return heightDots() / 240.0; }
};

// What a label shows besides the item and the document.
struct LabelContext {
    LabelSettings settings;
    bool printOrderWaitingNumber = false; // when the document does not say
    MoneyFormat money = MoneyFormat::standard();
};

// A sticker for one unit of one item line, drawn as a 1-bit bitmap exactly the label's size and
// wrapped in the label printer's language.
class ItemLabel {
public:
    // The complete job for unit `unit` of `quantity`. Empty when the label has no area.
    static QByteArray generateLabelBytes(const ReceiptData& item, int unit, int quantity, const ReceiptData& document,
                                         const LabelContext& context);

    // The picture, W × H, black on white. Null when the label has no area.
    static QImage drawLabel(const ReceiptData& item, int unit, int quantity, const ReceiptData& document,
                            const LabelContext& context);

    // H rows of B bytes from the top, the leftmost dot in bit 7; a dot where the luminance is
    // below 128; bits beyond W are 0. The image is read as W × H (cut or padded with paper).
    static QByteArray bitmap(const QImage& image, const LabelSettings& settings);

    static QByteArray convertImageToTSPLBitmap(const QImage& image, const LabelSettings& settings);
    static QByteArray convertImageToZPLGraphics(const QImage& image, const LabelSettings& settings);
    static QByteArray convertImageToEPLGraphics(const QImage& image, const LabelSettings& settings);
    // Initialise, the label as one raster image of its full height, then the cut. No shift.
    static QByteArray convertImageToEscPos(const QImage& image, const LabelSettings& settings);

    // How many labels an item line gets: a whole quantity gives that many, a fractional one is
    // rounded up (a weighed 0.35 kg gives one); zero, negative or missing gives none.
    static int labelCount(const ReceiptData& item);
};
