#include "textbytecounter.h"

#include "text_codec.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

class ParagraphBytes : public QTextBlockUserData {
public:
    ParagraphBytes(std::shared_ptr<std::int64_t> total, std::int64_t bytes)
        : mTotal(std::move(total))
        , mBytes(bytes)
    {
        *mTotal += mBytes;
    }
    ~ParagraphBytes() override { *mTotal -= mBytes; }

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
    ContentsChange(0, 0, document->characterCount());
}

void TextByteCounter::ContentsChange(int from, int, int charsAdded)
{
    const int end = from + charsAdded;
    for (QTextBlock block = mDocument->findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        const std::int64_t bytes = TextCodec::Utf8Length(block.text());
        if (auto* data = static_cast<ParagraphBytes*>(block.userData()))
            data->Set(bytes);
        else
            block.setUserData(new ParagraphBytes(mParagraphBytes, bytes));
    }
}

std::int64_t TextByteCounter::Bytes() const
{
    return *mParagraphBytes + (mDocument->blockCount() - 1);
}
