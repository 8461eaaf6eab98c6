#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace vorlix {

// Byte strings (names, paths, typed criteria) and the texts the window shows. A
// shown text is never turned back into a path: paths come from the store.
inline QString ShownText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string TypedBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace vorlix
