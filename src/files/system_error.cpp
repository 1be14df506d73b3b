// SPDX-License-Identifier: MIT
#include "files/system_error.h"

#include <cstring>
#include <type_traits>

QString SystemError(int error)
{
    if (error == 0)
        return QStringLiteral("Unknown error");
    char buffer[256] = {};
    // The GNU strerror_r returns its own string or fills the buffer; the XSI one returns 0.
    const auto result = strerror_r(error, buffer, sizeof buffer);
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(result)>, char*>)
        return QString::fromLocal8Bit(result);
    else
        return QString::fromLocal8Bit(buffer);
}

QString PrintablePath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // C0 and C1 controls, DEL, and the line and paragraph separators.
            if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
                out += QString::fromLatin1(u > 0xff ? "\\u%1" : "\\x%1")
                           .arg(static_cast<int>(u), u > 0xff ? 4 : 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}
