#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

class QTextDocument;

// Keeps the number of UTF-8 bytes of a document's text (line breaks as one byte each) up to date
// edit by edit, so the length label stays instant in a text of many megabytes: each edit measures
// only the paragraphs it touched. Each paragraph remembers its own count; a paragraph that goes
// away takes its count with it.
class TextByteCounter : public QObject {
    Q_OBJECT
public:
    explicit TextByteCounter(QTextDocument* document);

    std::int64_t Bytes() const;

private:
    void ContentsChange(int from, int charsRemoved, int charsAdded);

    QTextDocument* mDocument;
    std::shared_ptr<std::int64_t> mParagraphBytes; // the sum over the paragraphs, separators apart
};
