// SPDX-License-Identifier: MIT
// tintscribe-cli decode on files under 10 KB that claim large pictures, or hold the largest
// picture so few bytes can (PictureFiles::SmallHostileFiles): each must be refused or decoded
// within 1 s and 300 MB of peak memory. Prints one line per file: its size, the exit status, the
// time and the peak memory. tst_cli holds the memory half under a limit in every test run.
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

constexpr double kMostSeconds = 1.0;
constexpr qint64 kMostMemory = 300 * 1024 * 1024;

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
    const QList<std::pair<QString, QByteArray>> files = PictureFiles::SmallHostileFiles();

    std::printf("%-50s %7s %5s %8s %9s  %s\n", "file", "bytes", "exit", "seconds", "peak MB",
        "within 1 s and 300 MB");
    bool allWithin = true;
    for (const auto& [name, bytes] : files) {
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
