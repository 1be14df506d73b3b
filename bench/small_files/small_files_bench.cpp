// SPDX-License-Identifier: MIT
// tintscribe-cli decode on files under 10 KB that claim large pictures, or hold the largest
// picture so few bytes can: each must be refused or decoded within 1 s and 300 MB of peak
// memory. Prints one line per file: its size, the exit status, the time and the peak memory.
//   small_files_bench [path/to/tintscribe-cli]

#include "fixtures/picture_files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kMostBytes = 10 * 1024;
constexpr double kMostSeconds = 1.0;
constexpr qint64 kMostMemory = 300 * 1024 * 1024;

// zlib data for `raw` (qCompress puts the length in front of it).
QByteArray Deflate(const QByteArray& raw)
{
    return qCompress(raw, 9).mid(4);
}

// A complete PNG of `side` x `side` pixels, all zero, as large as still compresses to under
// 10 KB: the largest picture a small PNG of that kind holds. `readable`: the largest that the
// program still reads (one-bit pixels count as two against what the data can inflate to).
QByteArray LargestSmallPng(int colourType, int depth, bool readable, int* sideOut)
{
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    int low = 1, high = 16384;
    QByteArray best;
    while (low <= high) {
        const int side = (low + high) / 2;
        const qint64 rowBytes = (qint64 { side } * channels * depth + 7) / 8;
        const QByteArray raw((1 + rowBytes) * side, '\0');
        const QByteArray data = Deflate(raw);
        const QByteArray png = PictureFiles::PngClaiming(side, side, colourType, depth, data);
        const qint64 counted = (qint64 { side } * std::max(channels * depth, 2) + 7) / 8 * side;
        if (png.size() <= kMostBytes && (!readable || data.size() * 1032 >= counted)) {
            best = png;
            *sideOut = side;
            low = side + 1;
        } else {
            high = side - 1;
        }
    }
    return best;
}

struct Run {
    int code = -1;
    double seconds = 0;
    qint64 peakBytes = 0;
};

Run Decode(const QString& cli, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray program = QFile::encodeName(cli);
        const QByteArray file = QFile::encodeName(path);
        // The decoded bytes are not what is measured.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execl(program.constData(), program.constData(), "decode", file.constData(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakBytes = qint64 { usage.ru_maxrss } * 1024;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString cli = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TINTSCRIBE_CLI);
    QTemporaryDir dir;
    QList<std::pair<QString, QByteArray>> files;
    for (const QString& name : PictureFiles::BrokenNames())
        files.append({ name, PictureFiles::Broken(name) });
    const struct {
        const char* name;
        int colourType;
        int depth;
    } kinds[] = { { "grey_1bit", 0, 1 }, { "grey_2bit", 0, 2 }, { "grey_8bit", 0, 8 },
        { "grey_16bit", 0, 16 }, { "palette_1bit", 3, 1 }, { "palette_2bit", 3, 2 },
        { "palette_4bit", 3, 4 }, { "palette_8bit", 3, 8 }, { "rgb_8bit", 2, 8 },
        { "rgb_16bit", 2, 16 }, { "rgba_16bit", 6, 16 } };
    for (const auto& kind : kinds) {
        for (const bool readable : { false, true }) {
            int side = 0;
            const QByteArray png = LargestSmallPng(kind.colourType, kind.depth, readable, &side);
            const QString name = QStringLiteral("%1_png_%2_%3x%3.png")
                                     .arg(QLatin1String(readable ? "largest_read" : "largest"))
                                     .arg(QLatin1String(kind.name))
                                     .arg(side);
            if (!files.contains(std::pair { name, png }))
                files.append({ name, png });
        }
    }

    std::printf("%-50s %7s %5s %8s %9s  %s\n", "file", "bytes", "exit", "seconds", "peak MB",
        "within 1 s and 300 MB");
    bool allWithin = true;
    for (const auto& [name, bytes] : files) {
        if (bytes.size() > kMostBytes)
            continue;
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        const Run run = Decode(cli, path);
        const bool within = run.seconds <= kMostSeconds && run.peakBytes <= kMostMemory;
        allWithin = allWithin && within;
        std::printf("%-50s %7lld %5d %8.3f %9.1f  %s\n", qPrintable(name),
            static_cast<long long>(bytes.size()), run.code, run.seconds,
            static_cast<double>(run.peakBytes) / (1024 * 1024), within ? "yes" : "NO");
    }
    std::printf("%s\n", allWithin ? "every file within the target" : "TARGET MISSED");
    return allWithin ? 0 : 1;
}
