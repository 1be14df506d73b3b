// SPDX-License-Identifier: MIT
#include "main_window/windowcascade.h"

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

#ifdef __linux__
// A socket bound to `name` in the abstract namespace, or -1 when another holds the name.
int Bind(const QByteArray& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    // A name that starts with a NUL lives in the abstract namespace: no file, and gone with
    // the last socket that holds it.
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto length
        = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

WindowCascade::WindowCascade([[maybe_unused]] const QString& prefix)
{
#ifdef __linux__
    for (int number = 0; number < kPlaces; ++number) {
        mSocket = Bind((prefix + QString::number(number)).toUtf8());
        if (mSocket >= 0) {
            mNumber = number;
            return;
        }
    }
    // Every place taken: the windows go round again.
    mNumber = kPlaces;
#endif
}

WindowCascade::~WindowCascade()
{
#ifdef __linux__
    if (mSocket >= 0)
        ::close(mSocket);
#endif
}

QString WindowCascade::DefaultPrefix()
{
#ifdef __linux__
    return QStringLiteral("tintscribe-window-%1-").arg(::getuid());
#else
    return QStringLiteral("tintscribe-window-");
#endif
}

QPoint WindowCascade::Position(const QRect& available, const QSize& frame, int number, QPoint step)
{
    const QPoint centred = available.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // How many steps the frame can go down and right from the centre and stay inside.
    const auto room = [](int from, int size, int end, int by) {
        return by > 0 ? std::max(0, (end - (from + size)) / by) : 0;
    };
    const int places = std::min({ room(centred.x(), frame.width(),
                                      available.left() + available.width(), step.x()),
        room(centred.y(), frame.height(), available.top() + available.height(), step.y()),
        kPlaces - 1 });
    const int place = std::max(number, 0) % (places + 1);
    const QPoint at = centred + step * place;
    return { std::max(at.x(), available.left()), std::max(at.y(), available.top()) };
}
