#pragma once

#include <QByteArray>
#include <string>

// Bytes a printer was sent, as text a summary can hold. A printer prints what it is sent in any
// code page, so a label's "Café" may come in Latin-1: valid UTF-8 stays as it is, and every byte
// that is not part of it is written as \xHH, so the job is still written and nothing is lost.
namespace JobText {
std::string escaped(const QByteArray& bytes);
} // namespace JobText
