// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

class QTextDocument;

// Keeps the number of UTF-8 bytes of a document's text up to date edit by edit, so the length
// label stays instant in a text of many megabytes: each edit measures only the paragraphs it
// touched. Each paragraph remembers its own count; a paragraph that goes away takes its count
// with it. A line break counts as the bytes of the text's line-break style.
class TextByteCounter : public QObject {
    Q_OBJECT
public:
    explicit TextByteCounter(QTextDocument* document);

    std::int64_t Bytes();
    // Bytes of one line break between paragraphs: 1, or 2 for CRLF.
    void SetLineBreakBytes(int bytes) { mLineBreakBytes = bytes; }
    // Stops measuring edits, for a text whose length the caller knows; the next call of Bytes()
    // measures the whole text once and goes on edit by edit from there.
    void Pause() { mPaused = true; }

private:
    void ContentsChange(int from, int charsRemoved, int charsAdded);
    void Measure(int from, int to);

    QTextDocument* mDocument;
    std::shared_ptr<std::int64_t> mParagraphBytes; // the sum over the paragraphs, separators apart
    int mLineBreakBytes = 1;
    bool mPaused = false;
};
