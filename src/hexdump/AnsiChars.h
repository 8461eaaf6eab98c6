#pragma once
#include <QChar>

namespace vorlix {

// The character a byte stands for in the dump's character column: Windows-1252,
// the 8-bit code page of a German desktop, one character per byte. Bytes below
// 32 and the five bytes that code page leaves undefined show as "_".
QChar AnsiChar(unsigned char byte);

} // namespace vorlix
