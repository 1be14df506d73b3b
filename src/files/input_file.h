// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>

class CancelSignal;

// Bytes read from a stream, held in one stretch of address space reserved up to a capacity and
// backed by memory only as far as it is filled (in huge pages where the system has them), so it
// grows without being copied and a large stream costs no more than its bytes.
class StreamBytes {
public:
    explicit StreamBytes(qint64 capacity);
    ~StreamBytes();
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    const char* data() const { return mData; }
    char* data() { return mData; }
    qint64 size() const { return mSize; }
    qint64 capacity() const { return mCapacity; }
    bool isEmpty() const { return mSize == 0; }
    // Grows or shrinks within the capacity (new bytes are zero).
    void resize(qint64 size) { mSize = size; }
    // The bytes as a QByteArray that shares them (valid while this lives, unmodified).
    QByteArray View() const { return QByteArray::fromRawData(mData, mSize); }

private:
    char* mData = nullptr;
    qint64 mSize = 0;
    qint64 mCapacity = 0;
};

// Where the program reads from: a file named by its path, or standard input ("-").
//
// A regular file's size is its length. Anything else (a pipe, a FIFO, a character device such as
// /dev/zero, a socket, standard input) is a stream: read from where it stands to its end, never
// sized up front, and never further than the reader's limit. No input is read without a bound.
//
// Opening never waits: a FIFO opens at once, and its reading waits for a writer and its bytes.
// Every wait for a stream watches a cancel signal when one is given, and gives up once it is
// raised.
class InputFile {
public:
    enum class Kind { RegularFile, StandardInput, Fifo, CharacterDevice, BlockDevice, Socket };

    // "-" stands for standard input. False when the path cannot be opened; `detail` then says why
    // ("no such file", "it is a folder", or the system's words). `cancel`, when given, must
    // outlive the reading.
    bool Open(const QString& path, QString* detail, const CancelSignal* cancel = nullptr);

    Kind kind() const { return mKind; }
    bool IsStream() const { return mKind != Kind::RegularFile; }
    // What the input is, for a message: "a file", "a FIFO", "a character device", ... (nothing
    // for standard input, which goes by that name).
    QString Description() const;
    // The open file; a stream reads from where it stands.
    QFile& File() { return mFile; }
    // A regular file's length in bytes (when it was opened).
    qint64 Size() const { return mSize; }

    enum class ReadEnd {
        End, // the input has ended
        OverLimit, // `bytes` holds more than the limit: the byte past it is there, no more
        Stopped, // `keepGoing` said to stop
        Failed, // a read failed; `detail` says why
        Abandoned, // the cancel signal was raised while the reading waited
    };
    // Reads on, appending to `bytes`, until the input ends or `bytes` holds limit + 1 bytes (which
    // must fit its capacity). `keepGoing`, when given, sees each new piece as it arrives and can
    // stop the reading.
    ReadEnd ReadUpTo(StreamBytes& bytes, qint64 limit, QString* detail,
        const std::function<bool(QByteArrayView piece)>& keepGoing = {});

private:
    // Reads what a stream has, waiting for it first: the bytes read, 0 at its end, -1 when the
    // read failed (`detail` says why) or -2 when the wait was abandoned.
    qint64 ReadStream(char* data, qint64 size, QString* detail);

    QFile mFile;
    const CancelSignal* mCancel = nullptr;
    Kind mKind = Kind::RegularFile;
    qint64 mSize = 0;
};
