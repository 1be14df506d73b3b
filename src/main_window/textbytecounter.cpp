// SPDX-License-Identifier: MIT
#include "main_window/textbytecounter.h"

#include "main_window/text_codec.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Each paragraph's count lives in its block's user data: it adds itself to the shared total when
// made and subtracts itself when destroyed, so a deleted block lowers the total on its own; the
// shared_ptr keeps the total alive as long as any block holds it.
class ParagraphBytes : public QTextBlockUserData {
public:
    ParagraphBytes(std::shared_ptr<std::int64_t> total, std::int64_t bytes)
        : mTotal(std::move(total))
        , mBytes(bytes)
    {
        *mTotal += mBytes;
    }
    ~ParagraphBytes() override { *mTotal -= mBytes; }

    // Only the difference is applied: going from 10 to 14 bytes adds 4 to the total.
    void Set(std::int64_t bytes)
    {
        *mTotal += bytes - mBytes;
        mBytes = bytes;
    }

private:
    std::shared_ptr<std::int64_t> mTotal;
    std::int64_t mBytes;
};

} // namespace

TextByteCounter::TextByteCounter(QTextDocument* document)
    : QObject(document)
    , mDocument(document)
    , mParagraphBytes(std::make_shared<std::int64_t>(0))
{
    connect(document, &QTextDocument::contentsChange, this, &TextByteCounter::ContentsChange);
    Measure(0, document->characterCount());
}

// Removed characters need no work of their own: blocks that vanish drop their counts, and the
// block at `from` is measured again.
void TextByteCounter::ContentsChange(int from, int, int charsAdded)
{
    if (!mPaused)
        Measure(from, from + charsAdded);
}

void TextByteCounter::Measure(int from, int to)
{
    // Every block from the one holding `from` up to the one holding `to` is re-measured.
    for (QTextBlock block = mDocument->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const std::int64_t bytes = TextCodec::Utf8Length(block.text());
        if (auto* data = static_cast<ParagraphBytes*>(block.userData()))
            data->Set(bytes);
        else
            block.setUserData(new ParagraphBytes(mParagraphBytes, bytes));
    }
}

std::int64_t TextByteCounter::Bytes()
{
    if (mPaused) {
        mPaused = false;
        Measure(0, mDocument->characterCount());
    }
    // Paragraph separators are counted apart: three paragraphs of 5 bytes with CRLF give 15 + 2 ×
    // 2 = 19.
    return *mParagraphBytes + (mDocument->blockCount() - 1) * std::int64_t { mLineBreakBytes };
}
