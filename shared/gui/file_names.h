// File and folder names as the windows show and take them. A name is the file system's own
// bytes; on screen it is those bytes decoded the way the platform decodes file names, and a name
// typed or picked in a window goes back to bytes the same way, so every name survives the trip.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace shared::gui {

inline QString FromPath(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

inline std::string ToPath(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace shared::gui
