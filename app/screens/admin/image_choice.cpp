#include "screens/admin/image_choice.h"

#include "state/pos_state.h"

ImageChoice::ImageChoice(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("imageChoice"));
    setFixedSize(120, 120);
}

void ImageChoice::setImageUrl(const QString& url)
{
    m_imageUrl = url;
    emit imageChanged();
}
