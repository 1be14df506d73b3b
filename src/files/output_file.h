// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <memory>

// Where the program writes: a file named by its path, or standard output ("-").
//
// A new path, or an existing regular file, is written through a temporary file beside it that
// takes the file's name only once everything is written and on disk (QSaveFile): a failure leaves
// an existing file exactly as it was. A symlink is followed to its target.
//
// An existing regular file keeps its owner, group and mode where the process may give them.
//
// An existing path that is a character device such as /dev/null or a FIFO (or a symlink to
// one) is opened and written into directly, as cp does, and never replaced; so is a path that
// names a descriptor the program already has open (/dev/stdout, /dev/fd/N). A folder is
// refused, and so is a socket, which takes connections rather than being opened.
class OutputFile {
public:
    // A FIFO without a reader: wait for one (a command-line tool), or fail at once, for a window
    // that must not freeze.
    enum class FifoReader { Wait, Required };

    explicit OutputFile(QString path, FifoReader fifoReader = FifoReader::Wait);
    // An output never committed: the temporary file goes, an existing file stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the output cannot be opened; `detail` then says why.
    bool Open(QString* detail);
    // Where to write, gathered into large writes; its errorString() says why a write failed.
    QIODevice* Device();
    bool Write(const char* data, qint64 size, QString* detail);
    // Writes out what is gathered and, for a regular file, puts it in place under its name.
    bool Commit(QString* detail);

private:
    class Writer;

    bool OpenDirect(int fd, bool owned, QString* detail);
    // `existing`: what the file that is replaced was (its owner and mode are kept), or none.
    bool OpenAtomic(QString* detail, const struct stat* existing);

    QString mPath;
    FifoReader mFifoReader;
    std::unique_ptr<QSaveFile> mSaveFile;
    int mFd = -1;
    bool mOwnsFd = false;
    std::unique_ptr<Writer> mWriter;
};
