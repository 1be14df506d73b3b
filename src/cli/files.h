#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <memory>
#include <span>

// The name a file goes by in messages: the path as given, or "standard input/output" for "-".
QString InputName(const QString& path);
QString OutputName(const QString& path);

// The bytes of a text file, or of standard input for "-". A regular file is mapped rather than
// copied, and the pages already used can be let go as the walk moves on, so that the text and
// the picture are not both held whole.
class InputBytes {
public:
    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // False when the input cannot be read; `detail` then says why.
    bool Open(const QString& path, QString* detail);
    std::span<const std::uint8_t> Bytes() const { return mBytes; }
    // The bytes before `position` are no longer needed.
    void Release(std::int64_t position);

private:
    QFile mFile;
    QByteArray mBuffer;
    uchar* mMap = nullptr;
    std::int64_t mReleased = 0;
    std::span<const std::uint8_t> mBytes;
};

// A picture named on the command line, as a file the canvas can load: standard input ("-") is
// first copied to a temporary file.
class PictureSource {
public:
    // False when standard input cannot be read; `detail` then says why.
    bool Open(const QString& path, QString* detail);
    QString Path() const { return mPath; }

private:
    QString mPath;
    std::unique_ptr<QTemporaryFile> mCopy;
};

// Gathers small writes into large ones on their way to a file: the image writers write a row
// at a time, and thousands of system calls cost more than the bytes themselves.
class WriteBuffer : public QIODevice {
public:
    explicit WriteBuffer(QFileDevice& target);
    bool isSequential() const override { return true; }
    // Writes out what is gathered; false (see errorString()) when the file refuses it.
    bool Drain();

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Send(const char* data, qint64 size);

    QFileDevice& mTarget;
    QByteArray mBuffer;
};

// An output file written through QSaveFile, so that a failure leaves no partial file and an
// existing one as it was, or standard output for "-".
class OutputFile {
public:
    explicit OutputFile(const QString& path);

    bool Open(QString* detail);
    // Where to write (buffered); its errorString() says what went wrong.
    QIODevice* Device() { return &mBuffer; }
    bool Write(const char* data, std::int64_t size, QString* detail);
    // Makes the file appear under its name (standard output: flushes).
    bool Commit(QString* detail);

private:
    QFileDevice& Target();

    bool mStandardOutput;
    QSaveFile mSaveFile;
    QFile mOutput;
    WriteBuffer mBuffer;
};
